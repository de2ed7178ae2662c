#pragma once
// Heap blocks of the screen library: one per held screen image, and the two
// buffers of a window while it opens (its background stays while it is open).
#include <cstddef>
#include <cstdint>
#include <memory>

using ScreenBuffer = std::unique_ptr<uint8_t[]>;

// A zero-filled block of `bytes` bytes, or an empty pointer when none can be had.
ScreenBuffer alloc_screen_buffer(size_t bytes);

// Test seam for the out-of-memory paths: the next `successes` allocations
// succeed and every later one fails. A negative value (the default) never
// refuses on purpose.
void set_screen_alloc_budget(int successes);
