#include "console/error_reason.h"

#include <cctype>
#include <cerrno>

#include "console/cp437.h"
#include "console/shown_text.h"
#include "console/text_console.h"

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

std::string kept_backup_message(int err, const std::string& backup) {
    std::string text = std::string(" ") + error_reason(err) + ", ancien contenu : ";
    text[1] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[1])));
    // Cells, not bytes: the row shows code page 437, one byte a cell, from
    // column 10; the leading space gives way to a text this long.
    const size_t room = static_cast<size_t>(SCREEN_COLS - 10) + 1 - cp437_from_utf8(text).size();
    return text + path_for_row(backup, room);
}
