#pragma once
// The file the document belongs to: its name, what the file was on disk when
// it was last loaded or saved (so that a save can tell that another program
// changed it since) and the text it then held (so that the `*` can tell
// whether the document differs from it).
//
// One record per file: every load and save of a path updates the same
// record, so that whatever refers to it (the current document, the steps of
// the history) always sees what is last known of that file. A document
// without a file gets a record of its own, holding the text it started from
// (blank, or the lines a failed read left). The history carries the record
// with each step that changes it (a load, a new document, a save under
// another name), and undo and redo put it back with the lines.
#include <sys/types.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

struct stat;

struct FileIdentity {
    bool known = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
};

struct DocumentFile {
    std::string name;  // as typed (PC bytes, extension included); "" for none
    std::string path;  // the file system's name, as given
    FileIdentity identity;
    // Positions 0..24 of lines 1.. as the file held them, up to its last
    // line with text. Not known after a load that left lines past 999 out:
    // no document is then that file.
    std::vector<unsigned char> text;
    bool text_known = true;
};

using DocumentFileRef = std::shared_ptr<DocumentFile>;

// The record of the document's file, and the same record put back (undo and
// redo): the `*` is not touched.
DocumentFileRef current_document_file();
void restore_document_file(DocumentFileRef file);
// Bytes one record holds, for the history's bound.
size_t document_file_bytes(const DocumentFile& file);

// The document now belongs to the file `path` (named `name` as typed), whose
// state on disk is `st` (nullptr: not known), and the document as it stands
// is what that file holds, unless `text_known` is false. Sets the `*` from
// that: clear, or set when the text is not known.
void bind_document_file(const std::string& name, const std::string& path, const struct stat* st, bool text_known);
// The document now has no file; what it holds as it stands is what "not
// changed" means. The record stays when the document already had none and
// held the same text (a second new document changes nothing).
void bind_no_document_file();
// The file's state on disk after a failed rewrite in place that put the old
// content back: the same file, another time.
void note_document_file_identity(const struct stat& st);

// The name of the file last loaded or saved, as typed (PC bytes, extension
// included); "" when the document has none.
const char* document_file_name();
// Whether `st`, found at `path` by a save, is the document's file (the same
// name or the same file), and whether it changed since it was last loaded
// or saved (another file under its name, or another size or time).
bool is_document_file(const std::string& path, const struct stat& st);
bool document_file_changed_on_disk(const std::string& path, const struct stat& st);

// Whether positions 0..24 of lines 1..999 of the store are what the
// document's file holds.
bool document_text_as_saved();
// The document as it stands is what its file holds (tests, and the pages
// they set up).
void note_document_text_saved();

// A counter that every change to the record of the document's file moves:
// the history tells from it that a command changed the file.
unsigned document_file_generation();

// A new session: no file, a blank text, no record of any file.
void reset_document_file();
