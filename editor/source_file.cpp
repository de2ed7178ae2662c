#include "editor/source_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/error_reason.h"
#include "console/text_console.h"
#include "editor/commands.h"
#include "editor/document_file.h"
#include "editor/edit_state.h"
#include "console/file_write.h"
#include "console/shown_text.h"
#include "editor/line_store.h"
#include "editor/message_row.h"
#include "editor/name_completion.h"
#include "output/output_channel.h"
#include "output/page_commands.h"

namespace {
// Each message is written at column 10 of the message row; the 35-character
// ones cover columns 10..44, the question only 10..39.
constexpr char NAME_PROMPT[] = " Nom de l'image [.src] : ........  ";
constexpr char SAVING[]      = " Sauvegarde en cours               ";
constexpr char OVERWRITE[]   = " Fichier existant: ecraser?   ";
// The question instead when the document's own file changed on disk since
// it was loaded or saved (UTF-8; the row shows it in code page 437).
constexpr char CHANGED_ON_DISK[] = " Fichier modifié depuis sa lecture : écraser ?";
constexpr char LOADING[]     = " Lecture en cours                  ";
constexpr char READ_ERROR[]  = " Erreur en lecture                 ";
// A failed save in a directory that takes no new file, until the next key.
constexpr char READ_ONLY_DIRECTORY[] = " Dossier en lecture seule";
// A load that left out what followed line 999 (its beep), until the next key.
constexpr char LINES_LEFT_OUT[] = " Lignes au-delà de 999 omises";
// A loaded page whose backup copy is left from a save that was killed
// halfway, until the next key: the copy holds the page as it was before.
constexpr char BACKUP_COPY[] = " Copie de secours : ";

// The message of the backup copies of `path` left behind, "" for none: the
// first one's path (its start given up when too long), and how many more.
// The copies tied to this file come first; then those of its name made
// before copies had a folder's key, which may hold this page as well as a
// same-named one elsewhere: named, as nothing else would point at them, but
// never removed by a save (remove_leftover_backups leaves them).
std::string backup_copy_text(const std::string& path) {
    std::vector<std::string> copies = leftover_backups(path, false);
    const std::vector<std::string> folderless = folderless_backups(path);
    copies.insert(copies.end(), folderless.begin(), folderless.end());
    if (copies.empty()) return "";
    const std::string more = copies.size() > 1 ? " (+" + std::to_string(copies.size() - 1) + ")" : "";
    // One byte a cell on the row, from column 10; the leading space gives way.
    const size_t used = cp437_from_utf8(BACKUP_COPY).size() - 1 + more.size();
    return BACKUP_COPY + path_for_row(copies.front(), static_cast<size_t>(SCREEN_COLS - MESSAGE_COL) - used) + more;
}
static_assert(sizeof NAME_PROMPT - 1 == 35 && sizeof SAVING - 1 == 35 && sizeof LOADING - 1 == 35 &&
              sizeof READ_ERROR - 1 == 35 && sizeof OVERWRITE - 1 == 30);

// The largest file a save writes: lines 1..999.
constexpr size_t MAX_RECORD_BYTES = static_cast<size_t>(LAST_SLOT) * LINE_TEXT;

void show_message(const char* text) { show_message_text(text); }

// Prompts for a name and reads it into `name` (NAME_BUFFER_SIZE bytes, empty
// on entry), echoed from column 35. Input that would not leave room for the
// terminator is refused at the prompt with a beep. The name is used as the
// author typed it: nothing expands, globs or otherwise interprets it.
// Returns false when the author cancelled: Escape at the prompt, or Enter
// with no name (which would otherwise name the hidden file ".src"); the
// message row is then cleared and the command ends there, silently.
bool read_file_name(char* name, const char* offer = "") {
    show_message(NAME_PROMPT);
    set_cursor(INPUT_COL, MESSAGE_ROW);
    std::memcpy(name, offer, strnlen(offer, NAME_INPUT_CAPACITY - 1));
    if (!read_text_line(name, NAME_INPUT_CAPACITY, complete_name_at_prompt) || name[0] == '\0') {
        clear_message_row();
        return false;
    }
    add_default_extension(name, NAME_BUFFER_SIZE);
    return true;
}

// The name the file system gets for a name typed in PC bytes: its code page
// 437 characters as UTF-8, so that "Caf\x82" names the file "Café" as every
// other program on the system sees it. ASCII stays as it is.
std::string file_system_name(const char* typed) { return cp437_to_utf8(typed); }

// The message of a failed save, until the next key. The backup copy kept
// by a failed rewrite in place is named; a long path gives up its start.
std::string save_failure_text(const ReplaceReport& r) {
    if (r.failure == ReplaceFailure::READ_ONLY_DIRECTORY) return READ_ONLY_DIRECTORY;
    if (r.failure == ReplaceFailure::NO_BACKUP)
        return std::string(" Pas de copie de secours : ") + error_reason(r.error);
    if (r.failure != ReplaceFailure::IN_PLACE || r.backup.empty())
        return std::string(" Écriture impossible : ") + error_reason(r.error);
    return kept_backup_message(r.error, r.backup);
}

// The common end of both commands.
void clean_up() {
    clear_message_row();
    g_output.byte_count = 0;
    clear_seconds_field();
}

// Positions 0..24 of lines 1..L, one record each, L being the last line that
// holds text: every line with text is saved wherever last_line stands, blank
// lines before it are kept, and trailing blank lines are not written (so a
// load, which leaves last_line two past the records, then a save gives back
// the same file). Nothing for a document without text. Returns the number of
// bytes.
size_t build_records(unsigned char* out) {
    const int records = last_text_line();
    for (int n = 1; n <= records; ++n)
        std::memcpy(out + static_cast<size_t>(n - 1) * LINE_TEXT, line_slot(n), LINE_TEXT);
    return static_cast<size_t>(records) * LINE_TEXT;
}

// Reads records into lines last_line, last_line + 1, ... until one comes
// back incomplete, adding 1 to last_line after every attempt, the incomplete
// one included. Returns false when a read error stopped it (the lines read
// before stay, and last_line counts the failed attempt like an end of file
// there).
//
// Lines 1..999 hold at most 999 records. Once slot 999 holds a complete one,
// a file with more bytes beyond gets one beep to say they were left out, and
// last_line never passes 999 (the store's bounds policy): a file of 998
// records or more leaves last_line at 999.
bool read_records(int fd, bool* dropped) {
    bool ok = true;
    for (;;) {
        if (g_edit.last_line > LAST_SLOT) {
            unsigned char probe = 0;
            const ReadResult rest = read_full(fd, &probe, 1);
            ok = !rest.failed;
            if (rest.count > 0) {
                beep();
                if (dropped != nullptr) *dropped = true;
            }
            break;
        }
        const ReadResult r = read_full(fd, line_slot(g_edit.last_line), LINE_TEXT);
        ++g_edit.last_line;
        ok = !r.failed;
        if (r.count < LINE_TEXT) break;
    }
    g_edit.last_line = static_cast<int16_t>(std::min<int>(g_edit.last_line, LAST_SLOT));
    return ok;
}

// Reads an open source file into the store as F9 does: lines 1, 2, ...
// blanked first, last_line set by read_records.
bool read_open_source(int fd, bool* dropped) {
    if (dropped != nullptr) *dropped = false;
    blank_document();
    g_edit.last_line = 1;
    return read_records(fd, dropped);
}
}  // namespace

void add_default_extension(char* name, size_t capacity) {
    static constexpr char EXTENSION[] = ".src";
    const char* slash = std::strrchr(name, '/');
    const char* file_name = slash != nullptr ? slash + 1 : name;
    if (*file_name == '\0' || std::strchr(file_name, '.') != nullptr) return;
    const size_t len = std::strlen(name);
    if (len + sizeof EXTENSION > capacity) return;
    std::memcpy(name + len, EXTENSION, sizeof EXTENSION);
}

void save_source_file() {
    char name[NAME_BUFFER_SIZE] = {};
    // The name last loaded or saved is offered; F9 offers none (the file to
    // load is a new choice).
    if (!read_file_name(name, document_file_name())) return;
    const std::string path = file_system_name(name);
    show_message(SAVING);

    // The question comes whenever the name names something that exists, also
    // a file this user may not read, so nothing is replaced without asking.
    struct stat st{};
    bool document_as_read = false;  // the document's file, unchanged since
    if (stat(path.c_str(), &st) == 0) {
        const bool changed = document_file_changed_on_disk(path, st);
        document_as_read = !changed && is_document_file(path, st);
        show_message(changed ? cp437_from_utf8(CHANGED_ON_DISK).c_str() : OVERWRITE);
        // One whole key: an extended key means no, and its scan code is not
        // left behind to be typed.
        int k = read_whole_key();
        if (k >= 'a' && k <= 'z') k -= 'a' - 'A';
        if (k != 'O') {
            clean_up();
            return;
        }
    }

    // The records go to a temporary file that replaces the old one only once
    // they are all safely on the disk: a failed save (one beep) leaves the old
    // file exactly as it was, where truncating it first would lose it.
    // A directory that takes no new file gets its existing file written in
    // place (see replace_file); when that fails too, the message row says
    // why after the clean-up.
    std::vector<unsigned char> records(MAX_RECORD_BYTES);
    const size_t size = build_records(records.data());
    ReplaceReport report;
    if (replace_file(path.c_str(), records.data(), size, &report)) {
        // The document now belongs to the file written: a step of the
        // history when that is another file than before.
        const bool identified = stat(path.c_str(), &st) == 0;
        bind_document_file(name, path, identified ? &st : nullptr, true);
        // The file is whole again: the copies that killed saves left of it
        // hold nothing needed.
        remove_leftover_backups(path);
        clean_up();
        return;
    }
    // A failed rewrite in place wrote the old content back, which moved the
    // file's time: no other program changed it.
    if (report.failure == ReplaceFailure::IN_PLACE && document_as_read && stat(path.c_str(), &st) == 0)
        note_document_file_identity(st);
    beep();
    clean_up();
    show_failure_message(save_failure_text(report).c_str());
}

void load_source_file() {
    // Nothing is discarded before the file is open: an empty name or Escape
    // at the prompt leaves everything as it was, and so does a name that
    // cannot be opened (after the read-error message).
    char name[NAME_BUFFER_SIZE] = {};
    if (!read_file_name(name)) return;
    load_named_source(file_system_name(name).c_str(), name);
}

bool ask_source_name(char* name, std::string& path) {
    if (!read_file_name(name)) return false;
    path = file_system_name(name);
    clear_message_row();
    return true;
}

bool read_source_into_store(const char* name, bool* dropped) {
    if (dropped != nullptr) *dropped = false;
    // Only a regular file is read: a FIFO or a device would block or never end.
    const int fd = open_regular_file(name);
    if (fd < 0) return false;
    const bool ok = read_open_source(fd, dropped);
    ::close(fd);
    return ok;
}

void load_named_source(const char* name, const char* typed) {
    show_message(LOADING);
    const int fd = open_regular_file(name);
    bool ok = fd >= 0;
    bool dropped = false;
    if (ok) {
        // A read error is reported like a file that cannot be opened rather
        // than taken for the end of the file, so a damaged file is not
        // mistaken for a short one; the lines read before it stay, as a
        // document of its own, without a name.
        ok = read_open_source(fd, &dropped);
        struct stat st{};
        const bool identified = fstat(fd, &st) == 0;
        ::close(fd);
        // The name shown is in PC bytes, as typed; a name from the command
        // line is UTF-8 and shown through code page 437.
        // A load that left out the lines past 999 is not the file: the page
        // counts as changed (saving it would shorten the file).
        if (ok)
            bind_document_file(typed != nullptr ? typed : cp437_from_utf8(name), name, identified ? &st : nullptr,
                               !dropped);
        else
            bind_no_document_file();
        if (!ok && dropped) note_document_changed();
        // The block marks keep their values.
        place_edit_cursor(WINDOW_LEFT, WINDOW_TOP, 1);
    }
    clean_up();
    // Until the next key, which then acts as usual.
    if (!ok) {
        beep();
        show_failure_message(READ_ERROR);
    }
    if (ok && dropped) show_failure_message(LINES_LEFT_OUT);
    // A save of this file was killed halfway: what was loaded may be torn,
    // and the copy holds the file as it was before (it says more than the
    // lines left out, which it replaces).
    if (ok) {
        const std::string copy = backup_copy_text(name);
        if (!copy.empty()) show_failure_message(copy.c_str());
    }
}
