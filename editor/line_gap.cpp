#include "editor/line_gap.h"

#include <algorithm>

#include "editor/edit_state.h"
#include "editor/line_store.h"

int open_line_gap(int p) {
    ++g_edit.last_line;
    for (int i = g_edit.last_line; i > p; --i) copy_slot(i - 1, i);
    return std::min(p, static_cast<int>(g_edit.last_line));
}

void close_line_gap(int q) {
    if (q > g_edit.last_line) {
        blank_slot(q);
        return;
    }
    --g_edit.last_line;
    for (int i = q; i <= g_edit.last_line; ++i) copy_slot(i + 1, i);
    blank_slot(std::max(q, g_edit.last_line + 1));
}

bool line_gaps_fit(int p, int count) {
    if (count <= 0) return true;
    // The copies of each gap touch slots gap..new last_line; the gap slots only
    // grow from one gap to the next, so the first one is the lowest.
    const int first_gap = std::min(p, g_edit.last_line + 1);
    return g_edit.last_line + count <= LAST_SLOT && first_gap >= 0;
}

bool line_closes_fit(int q, int count) {
    if (count <= 0) return true;
    // The copies touch slots q..old last_line and the blanked slot lies in
    // q..old last_line as well (or is q itself). `last_line` falls only while
    // q lies at or below it, so it never goes below q - 1.
    return slot_in_store(q) && g_edit.last_line <= LAST_SLOT;
}
