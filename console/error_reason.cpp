#include "console/error_reason.h"

#include <cerrno>

// Short enough that " Écriture impossible : " and the reason fit in the
// 35 cells of a message (the leading space gives way when needed), all but
// the link loop's; no errno shows as a bare number.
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
        case EFBIG:
        case EOVERFLOW: return "trop grand";
        case ENAMETOOLONG: return "nom trop long";
        case ELOOP: return "boucle de liens";
        case EWOULDBLOCK: return "déjà pris";
        case ENXIO:
        case ENODEV: return "aucun lecteur";
        case EIO: return "erreur d'E/S";
        case EBUSY:
        case ETXTBSY: return "occupé";
        case EINVAL: return "non ordinaire";
        case EXDEV: return "autre disque";
        case EMLINK: return "trop de liens";
        case EMFILE:
        case ENFILE: return "trop ouverts";
        case ENOMEM: return "mémoire pleine";
        case EEXIST: return "existe déjà";
        case EINTR: return "interrompu";
#if defined(ESTALE)
        case ESTALE: return "disque perdu";
#endif
#if defined(EOPNOTSUPP)
        case EOPNOTSUPP: return "non permis";
#endif
#if defined(ENOTSUP) && ENOTSUP != EOPNOTSUPP
        case ENOTSUP: return "non permis";
#endif
        default: break;
    }
    return "erreur système";
}
