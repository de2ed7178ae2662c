#pragma once
#include <string>
// The French reason for an errno value, for the messages of the editor and
// the whole-page commands ("disque plein"): at most 15 characters, never a
// bare number.
const char* error_reason(int err);

// The message of a rewrite in place that failed and kept the backup copy of
// the old content (F10, F7): " Disque plein, ancien contenu : ~/vtxed-backup-
// PID-KEY-NAME", the path cut at its start to end at the message row's end.
std::string kept_backup_message(int err, const std::string& backup);
