#include "console/error_reason.h"

#include <cerrno>
#include <cstdio>

// At most 13 characters, so that " Écriture impossible : " and the reason
// fit in the 35 cells (the leading space gives way when needed).
const char* error_reason(int err) {
    switch (err) {
        case ENOSPC: return "disque plein";
#ifdef EDQUOT
        case EDQUOT: return "quota plein";
#endif
        case EACCES:
        case EPERM: return "accès refusé";
        case EROFS: return "lecture seule";
        case ENOENT: return "introuvable";
        case ENOTDIR: return "chemin absent";
        case EISDIR: return "un dossier";
        case EFBIG: return "trop grand";
        case ENAMETOOLONG: return "nom trop long";
        case EWOULDBLOCK: return "déjà pris";
        case ENXIO: return "aucun lecteur";
        case EIO: return "erreur d'E/S";
        case EBUSY: return "occupé";
        case EINVAL: return "non ordinaire";
        default: break;
    }
    static char other[24];
    std::snprintf(other, sizeof other, "erreur %d", err);
    return other;
}
