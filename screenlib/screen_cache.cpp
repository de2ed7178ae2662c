#include "screenlib/screen_cache.h"

#include <unistd.h>

#include <cstring>
#include <utility>

#include "screenlib/data_path.h"

ScreenCache g_screen_cache{};

namespace {
const char kPlaceholder[] = "*";

// True for a name the cache can hold: not null, at most SCREEN_NAME_MAX
// characters. Longer names are refused rather than cut short, so a name is
// never taken for another one that shares its first 29 characters.
bool name_fits(const char* name) {
    return name != nullptr && std::strlen(name) <= static_cast<size_t>(SCREEN_NAME_MAX);
}

int find_slot(const char* name) {
    for (int i = 0; i < MAX_SCREENS; ++i) {
        const ScreenSlot& s = g_screen_cache.slots[i];
        if (s.used == 1 && std::strcmp(s.name, name) == 0) return i;
    }
    return -1;
}

void empty_slot(ScreenSlot& s) {
    s.image.reset();
    s.used = 0;
}

int16_t cache_load(const char* name) {
    if (g_screen_cache.count >= MAX_SCREENS) return 0;
    int free_slot = -1;
    for (int i = 0; i < MAX_SCREENS && free_slot < 0; ++i)
        if (g_screen_cache.slots[i].used == 0) free_slot = i;
    if (free_slot < 0) return 0;

    const int fd = open_data_file(name);
    if (fd < 0) return 0;
    ScreenBuffer image = alloc_screen_buffer(SCREEN_BYTES);
    if (!image) {
        close(fd);
        return 0;
    }
    // A short file or a failing read leaves the rest of the image zero.
    read_up_to(fd, image.get(), SCREEN_BYTES);
    close(fd);

    ScreenSlot& s = g_screen_cache.slots[free_slot];
    s.image = std::move(image);
    std::memset(s.name, 0, sizeof s.name);
    std::memcpy(s.name, name, std::strlen(name));
    s.used = 1;
    ++g_screen_cache.count;
    return 1;
}

int16_t cache_show(const char* name) {
    const int i = find_slot(name);
    if (i < 0) return 0;
    copy_to_screen(g_screen_cache.slots[i].image.get());
    return 1;
}

int16_t cache_free(const char* name) {
    const int i = find_slot(name);
    if (i < 0) return 0;
    empty_slot(g_screen_cache.slots[i]);
    --g_screen_cache.count;
    return 1;
}

// No caller reads this result; 1 says "done", as the other operations do.
int16_t cache_free_all() {
    for (ScreenSlot& s : g_screen_cache.slots)
        if (s.used == 1) empty_slot(s);
    g_screen_cache.count = 0;
    return 1;
}
}  // namespace

int16_t screen_cache(const char* name, int16_t operation) {
    switch (operation) {
        case CACHE_FREE_ALL: return cache_free_all();
        case CACHE_COUNT: return g_screen_cache.count;
        case CACHE_LOAD:
        case CACHE_SHOW:
        case CACHE_FREE:
        case CACHE_LOAD_SHOW: break;
        default: return 0;
    }
    if (!name_fits(name)) return 0;
    switch (operation) {
        case CACHE_LOAD: return cache_load(name);
        case CACHE_SHOW: return cache_show(name);
        case CACHE_FREE: return cache_free(name);
        default: return cache_load(name) == 1 ? cache_show(name) : 0;  // CACHE_LOAD_SHOW
    }
}

namespace {
// The wrappers hand the dispatcher a copy of the name in a field of 30
// characters; a name that does not fit is refused here already.
int16_t with_name(const char* name, int16_t operation) {
    if (!name_fits(name)) return 0;
    char field[SCREEN_NAME_MAX + 1] = {};
    std::memcpy(field, name, std::strlen(name));
    return screen_cache(field, operation);
}
}  // namespace

int16_t load_screen(const char* name) { return with_name(name, CACHE_LOAD); }
int16_t show_screen(const char* name) { return with_name(name, CACHE_SHOW); }
int16_t load_show_screen(const char* name) { return with_name(name, CACHE_LOAD_SHOW); }
int16_t free_screen(const char* name) { return with_name(name, CACHE_FREE); }
int16_t free_all_screens() { return screen_cache(kPlaceholder, CACHE_FREE_ALL); }
int16_t count_screens() { return screen_cache(kPlaceholder, CACHE_COUNT); }

int16_t load_screen_list(int n, const char* const* names) {
    if (n < 0 || n > SCREEN_LIST_MAX || (n > 0 && names == nullptr)) return -1;
    int8_t last_failed = 0;
    for (int k = 0; k < n; ++k) {
        const auto position = static_cast<int8_t>(k + 1);
        if (load_screen(names[k]) == 0) last_failed = position;
    }
    return last_failed;
}

int16_t load_screen_list(std::initializer_list<const char*> names) {
    if (names.size() > static_cast<size_t>(SCREEN_LIST_MAX)) return -1;
    return load_screen_list(static_cast<int>(names.size()), names.begin());
}

int16_t flash_screen(const char* name) {
    if (load_screen(name) != 1) return 0;
    show_screen(name);
    free_screen(name);
    return 1;
}

void reset_screen_cache() { cache_free_all(); }
