// The text form of source records on arbitrary bytes, both ways: as text,
// records come out only for text they can stand for, and list them again
// gives text that reads back to the same records; as records, the listing
// always reads back to them (padded to whole records). Each 25-byte piece
// also goes through explain_line, which has a reason exactly for the lines
// no rule matches.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "compiler/explain_line.h"
#include "editor/line_store.h"
#include "editor/source_listing.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    // The bytes as text.
    std::vector<unsigned char> records;
    ListingError error{};
    if (listing_to_records(text, LAST_SLOT, records, error)) {
        FUZZ_CHECK(records.size() % LINE_TEXT == 0);
        FUZZ_CHECK(records.size() / LINE_TEXT <= static_cast<size_t>(LAST_SLOT));
        const std::string again = records_to_listing(records.data(), records.size());
        std::vector<unsigned char> back;
        FUZZ_CHECK(listing_to_records(again, LAST_SLOT, back, error));
        FUZZ_CHECK(back == records);
    } else {
        FUZZ_CHECK(error.line >= 1 && !error.message.empty());
        FUZZ_CHECK(records.empty());
    }

    // The bytes as records (as many as records takes back).
    const size_t kept = std::min(size, static_cast<size_t>(LAST_SLOT) * LINE_TEXT);
    const std::string listing = records_to_listing(data, kept);
    std::vector<unsigned char> back;
    FUZZ_CHECK(listing_to_records(listing, LAST_SLOT, back, error));
    std::vector<unsigned char> want(data, data + kept);
    want.resize((kept + LINE_TEXT - 1) / LINE_TEXT * LINE_TEXT, ' ');
    FUZZ_CHECK(back == want);

    for (size_t at = 0; at + LINE_TEXT <= size && at < 40 * LINE_TEXT; at += LINE_TEXT)
        FUZZ_CHECK(explain_line(data + at).empty() == line_matches_a_rule(data + at));
    return 0;
}
