#pragma once
// Photo messages for tests, in the form pages carry them: ESC 0x70, three
// parameter bytes, the length of the type byte and payload in 5-bit groups
// (0x20 on all but the last), the type byte, the payload.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

std::vector<uint8_t> photo_message(uint8_t type, const std::vector<uint8_t>& payload);

std::vector<uint8_t> cat_bytes(std::initializer_list<std::vector<uint8_t>> parts);

// A small JFIF picture as photo messages (a header, the picture, an end
// mark): a few hundred bytes holding every byte value 00..FF once, among
// them the accents and symbols a text line sends through SS2, both quotes,
// ESC and NUL. `seed` changes the order of the values.
std::vector<uint8_t> small_photo(unsigned seed = 0);
