#include "console/screen_dump.h"

#include <cstdlib>
#include <cstring>

#include "console/error_reason.h"
#include "console/file_write.h"
#include "console/text_console.h"

namespace {
std::string g_path;               // empty: no dump asked for
uint8_t g_written[SCREEN_BYTES];  // what the file holds
bool g_written_known = false;

// The cell buffer into the dump file, replaced as every file is (see
// replace_file); not synced, since nothing needs it after a crash.
bool write_dump(std::string& error) {
    ReplaceReport report;
    if (!replace_file(g_path.c_str(), g_console.cells, SCREEN_BYTES, &report, REPLACE_NO_SYNC)) {
        error = "écriture impossible de la copie d'écran '" + g_path + "' : " + error_reason(report.error);
        return false;
    }
    std::memcpy(g_written, g_console.cells, SCREEN_BYTES);
    g_written_known = true;
    return true;
}
}  // namespace

bool screen_dump_start(std::string& error) {
    const char* path = std::getenv("VTXED_SCREEN_DUMP");
    g_path = path != nullptr ? path : "";
    g_written_known = false;
    return g_path.empty() || write_dump(error);
}

void screen_dump_update() {
    if (g_path.empty()) return;
    if (g_written_known && std::memcmp(g_written, g_console.cells, SCREEN_BYTES) == 0) return;
    std::string ignored;
    write_dump(ignored);
}
