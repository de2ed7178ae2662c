// The screen model as JSON: well formed, and the fields scripts rely on.
#include "videotex/vtx_json.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/photo_fixture.h"
#include "videotex/vtx_model.h"

namespace {

// A small JSON reader, enough to walk the dump: objects, arrays, strings
// (escapes \" and \\ only, which is all the dump writes), integers, booleans.
struct Json {
    enum Type { NONE, OBJECT, ARRAY, STRING, NUMBER, BOOL } type = NONE;
    std::map<std::string, Json> object;
    std::vector<Json> array;
    std::string str;
    long number = 0;
    bool boolean = false;
    // A missing key gives a shared value of type NONE instead of throwing or inserting, so lookups
    // can be chained. Such a value also reads as 0, false and empty, so a test that cares about
    // presence must check the type.
    const Json& operator[](const std::string& k) const {
        static const Json none;
        const auto it = object.find(k);
        return it == object.end() ? none : it->second;
    }
};

// A recursive descent reader over one text. It keeps a reference, so the text must outlive it. The
// flag ok only ever goes from true to false, and the position i may pass the end after an
// unterminated string, which is why it is tested against the size before each access.
struct Reader {
    const std::string& s;
    size_t i = 0;
    bool ok = true;

    void ws() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\n')) ++i;
    }
    // Consumes the character only on a match and leaves ok alone, so it can also probe for
    // optional tokens; callers for whom the character is required clear ok themselves.
    bool eat(char c) {
        ws();
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    std::string string() {
        std::string out;
        if (!eat('"')) {
            ok = false;
            return out;
        }
        while (i < s.size() && s[i] != '"') {
            // Skipping the backslash makes the next character an ordinary one, so an escaped quote
            // does not end the string.
            if (s[i] == '\\') ++i;
            if (i < s.size()) out += s[i++];
        }
        // Reaching the end here means the closing quote is missing.
        if (i >= s.size()) ok = false;
        ++i;
        return out;
    }
    Json value() {
        Json v;
        ws();
        if (i >= s.size()) {
            ok = false;
        } else if (s[i] == '{') {
            v.type = Json::OBJECT;
            ++i;
            // The closing brace is tried first because an empty object has no key to read. After a
            // comma a key is required, so a trailing comma is refused.
            if (!eat('}')) {
                do {
                    const std::string k = string();
                    if (!eat(':')) ok = false;
                    // Reading a value can recurse to any depth the text has; a repeated key keeps
                    // its last value.
                    v.object[k] = value();
                } while (ok && eat(','));
                if (!eat('}')) ok = false;
            }
        } else if (s[i] == '[') {
            v.type = Json::ARRAY;
            ++i;
            if (!eat(']')) {
                // As with objects, a value must follow each comma, and the loop stops at the first
                // failure.
                do v.array.push_back(value());
                while (ok && eat(','));
                if (!eat(']')) ok = false;
            }
        } else if (s[i] == '"') {
            v.type = Json::STRING;
            v.str = string();
        } else if (s.compare(i, 4, "true") == 0 || s.compare(i, 5, "false") == 0) {
            v.type = Json::BOOL;
            // One of the two words has already matched, so the first letter is enough to tell them
            // apart and to choose the 4 or 5 characters to skip.
            v.boolean = s[i] == 't';
            i += v.boolean ? 4 : 5;
        } else if (s[i] == '-' || (s[i] >= '0' && s[i] <= '9')) {
            v.type = Json::NUMBER;
            size_t used = 0;
            // Only integers are taken: for 12.5 the conversion stops at the point, which no caller
            // accepts next, so the text counts as malformed.
            v.number = std::stol(s.substr(i), &used);
            i += used;
        } else {
            ok = false;
        }
        return v;
    }
};

Json parse(const std::string& text) {
    Reader r{text};
    Json v = r.value();
    r.ws();
    // Besides being well formed, the value must be the whole text: anything but blanks after it
    // fails the test.
    EXPECT_TRUE(r.ok && r.i == text.size()) << "malformed JSON near offset " << r.i;
    return v;
}

// Decodes a byte stream from the reset state and returns its JSON dump, parsed. A malformed dump
// is reported inside parse, so callers only look at fields.
Json dump(const std::vector<uint8_t>& in) {
    VtxDecoder d;
    vtx_reset(d);
    vtx_feed(d, in.data(), in.size());
    return parse(vtx_json(d.screen));
}

TEST(VtxJson, ShapeAndCursor) {
    // US 0x4A 0x45: row 10, column 5; cursor on; roll mode on.
    const Json j = dump({0x11, 0x1B, 0x3A, 0x69, 0x43, 0x1F, 0x4A, 0x45, 'Q'});
    ASSERT_EQ(j.type, Json::OBJECT);
    EXPECT_EQ(j["cursor"]["row"].number, 10);
    // Q is drawn in column 5 and moves the cursor on by one.
    EXPECT_EQ(j["cursor"]["col"].number, 6);
    EXPECT_TRUE(j["cursor"]["visible"].boolean);
    EXPECT_TRUE(j["roll"].boolean);
    // Rows 0 to 24, row 0 included, so the array index is the row number itself. The sizes are
    // asserted because the cells are indexed directly below.
    ASSERT_EQ(j["rows"].array.size(), 25u);
    for (const Json& row : j["rows"].array) ASSERT_EQ(row.array.size(), 40u);
    // rows[r][c - 1] is row r, column c.
    const Json& q = j["rows"].array[10].array[4];
    EXPECT_EQ(q["ch"].str, "Q");
    EXPECT_EQ(q["code"].number, 0x51);
    EXPECT_EQ(q["set"].str, "G0");
    EXPECT_EQ(q["size"].str, "normal");
}

TEST(VtxJson, CellFieldsWithZoneAttributesResolved) {
    // "A" on the blue zone after a delimiter, underlined, inverse, flashing;
    // then a separated green mosaic; a G2 pound; a double-width "W"; a quote
    // and a backslash, escaped.
    const Json j = dump({0x1B, 0x54, 0x1B, 0x5A, 0x20, 0x1B, 0x5D, 0x1B, 0x48, 'A', 0x0E, 0x1B, 0x42, 0x1B, 0x5A, 0x61,
                         0x0F, 0x19, 0x23, 0x1B, 0x4E, 'W', 0x1B, 0x4C, '"', '\\'});
    const std::vector<Json>& row = j["rows"].array[1].array;
    ASSERT_EQ(row.size(), 40u);
    // Index 0 is the delimiter space in column 1, so the A in column 2 is at index 1.
    const Json& a = row[1];
    EXPECT_EQ(a["ch"].str, "A");
    // The background is the low digit of its attribute code, 0x54 giving 4. The foreground stays
    // at 7 because no colour was set before the A.
    EXPECT_EQ(a["bg"].number, 4);
    EXPECT_EQ(a["fg"].number, 7);
    EXPECT_TRUE(a["underline"].boolean);
    EXPECT_TRUE(a["inverse"].boolean);
    EXPECT_TRUE(a["flash"].boolean);
    EXPECT_FALSE(a["conceal"].boolean);
    const Json& m = row[2];
    EXPECT_EQ(m["set"].str, "G1");
    // 0x61 lights the top left and bottom right blocks, with weights 1 and 32, so pattern 33.
    // Unicode numbers its sextants from pattern 1 at U+1FB00 but leaves out pattern 21, a plain
    // half block: 33 - 1 - 1 = 31, hence U+1FB1F.
    EXPECT_EQ(m["ch"].str, "\U0001FB1F");
    EXPECT_EQ(m["fg"].number, 2);
    // The same attribute code 0x5A underlines text but separates mosaics, so each cell must report
    // only the meaning that suits its set.
    EXPECT_TRUE(m["separated"].boolean);
    EXPECT_FALSE(m["underline"].boolean);
    const Json& pound = row[3];
    EXPECT_EQ(pound["set"].str, "G2");
    EXPECT_EQ(pound["ch"].str, "\u00a3");
    // A double-width character fills two cells and both report the size, which puts the quote at
    // index 6.
    EXPECT_EQ(row[4]["size"].str, "width");
    EXPECT_EQ(row[5]["size"].str, "width");
    EXPECT_EQ(row[6]["ch"].str, "\"");
    EXPECT_EQ(row[7]["ch"].str, "\\");
    // An empty cell is a space.
    EXPECT_EQ(row[39]["ch"].str, " ");
    EXPECT_EQ(row[39]["set"].str, "G1");
}

// Cells drawn from a downloaded set name it and their glyph; the top level
// lists the glyphs of each set.
TEST(VtxJson, DownloadedSets) {
    // G'0 glyph 'A': a bar on the top scan line; G'1 glyph 0x22: all dots; then 'A' from
    // G'0, 'B' from G'0 (never downloaded), a G'1 mosaic and a standard A.
    const Json j = dump({0x1F, 0x23, 0x20, 0x20, 0x20, 0x42, 0x49, 0x1F, 0x23, 0x41, 0x30, 0x7F, 0x70,
                         0x1F, 0x23, 0x20, 0x20, 0x20, 0x43, 0x49, 0x1F, 0x23, 0x22, 0x30, 0x7F, 0x7F, 0x7F, 0x7F,
                         0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x1F, 0x41, 0x41,
                         0x1B, 0x28, 0x20, 0x42, 0x1B, 0x29, 0x20, 0x43, 'A', 'B', 0x0E, 0x22, 0x0F,
                         0x1B, 0x28, 0x40, 'A'});
    const std::vector<Json>& row = j["rows"].array[1].array;
    ASSERT_EQ(row.size(), 40u);
    EXPECT_EQ(row[0]["set"].str, "G'0");
    EXPECT_EQ(row[0]["glyph"].number, 0x41);
    EXPECT_EQ(row[0]["code"].number, 0x41);
    EXPECT_EQ(row[0]["ch"].str, " ") << "one lit scan line is nearest to no sextant";
    // B was never downloaded, yet the cell still names the set and code it was drawn from.
    EXPECT_EQ(row[1]["set"].str, "G'0");
    EXPECT_EQ(row[1]["glyph"].number, 0x42);
    EXPECT_EQ(row[2]["set"].str, "G'1");
    EXPECT_EQ(row[2]["glyph"].number, 0x22);
    // Fourteen bytes of six dots make 84, enough to light all 80 dots of the 8 by 10 glyph, so the
    // nearest character is the full block.
    EXPECT_EQ(row[2]["ch"].str, "\u2588");
    EXPECT_EQ(row[3]["set"].str, "G0");
    EXPECT_EQ(row[3]["glyph"].type, Json::NONE) << "only downloaded cells have a glyph";
    const Json& drcs = j["drcs"];
    ASSERT_EQ(drcs.type, Json::OBJECT);
    // Only downloaded glyphs are listed: the B drawn on the page adds no entry.
    ASSERT_EQ(drcs["G'0"].array.size(), 1u);
    EXPECT_EQ(drcs["G'0"].array[0]["code"].number, 0x41);
    const std::vector<Json>& bar = drcs["G'0"].array[0]["rows"].array;
    ASSERT_EQ(bar.size(), 10u);
    EXPECT_EQ(bar[0].number, 0xFF);  // 0x7F 0x70: 6 + 2 lit dots, then zeros
    for (size_t r = 1; r < 10; ++r) EXPECT_EQ(bar[r].number, 0);
    ASSERT_EQ(drcs["G'1"].array.size(), 1u);
    EXPECT_EQ(drcs["G'1"].array[0]["code"].number, 0x22);
    for (const Json& r : drcs["G'1"].array[0]["rows"].array) EXPECT_EQ(r.number, 0xFF);
}

TEST(VtxJson, NoDownloadsEmptyLists) {
    const Json j = dump({'A'});
    // The type is checked first because a missing key would also look like an empty array.
    ASSERT_EQ(j["drcs"]["G'0"].type, Json::ARRAY);
    ASSERT_EQ(j["drcs"]["G'1"].type, Json::ARRAY);
    EXPECT_TRUE(j["drcs"]["G'0"].array.empty());
    EXPECT_TRUE(j["drcs"]["G'1"].array.empty());
}

}  // namespace

namespace {
std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts) { return cat_bytes(parts); }

TEST(VtxPhoto, MessagesFoundAndMeasured) {
    const std::vector<uint8_t> jfif = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01,
                                       0x1B, 0x70, 0x30, 0xFF, 0xD9};  // ESC 0x70 inside the data is data
    std::vector<uint8_t> long_payload(40, 0x55);  // length 41: two length bytes, 0x61 0x49
    // The JPEG start marker sits 10 bytes into the payload, so recognising the format cannot
    // depend on its being first.
    long_payload[10] = 0xFF;
    long_payload[11] = 0xD8;
    long_payload[12] = 0xFF;
    const std::vector<uint8_t> header = photo_message('Q', {0x20, 0x30, 0x45, 0x01, 0x01});
    const std::vector<uint8_t> end_mark = photo_message('S', {});
    struct Case {
        const char* what;
        std::vector<uint8_t> in;
        std::vector<VtxPhoto> want;
    };
    const std::vector<uint8_t> two_groups = photo_message('S', long_payload);
    const std::vector<uint8_t> picture = photo_message('R', jfif);
    // After the five opening bytes the length comes in groups of five bits, 0x20 marking that
    // another follows: 0x61 carries 1 and 0x49 carries 9, so 1 * 32 + 9 = 41, the 40 payload bytes
    // and the type byte.
    ASSERT_EQ(two_groups[5], 0x61);
    ASSERT_EQ(two_groups[6], 0x49);
    // Ranges are half open. In the cut case 25 bytes of the message follow the A, so the range is
    // 1 to 26; 8 of them precede the payload, and the 17 left still include the marker at offsets
    // 10 to 12, hence "JPEG".
    const Case cases[] = {
        {"header, picture and end mark make one photo", cat({{'A'}, header, picture, end_mark, {'B'}}),
         {{1, 1 + header.size() + picture.size() + end_mark.size(), "JFIF", false}}},
        {"a two-byte length, a JPEG without JFIF", cat({two_groups, {'C'}}), {{0, two_groups.size(), "JPEG", false}}},
        {"two photos apart, one of an unknown format", cat({end_mark, {'x'}, photo_message('S', {1, 2, 3})}),
         {{0, end_mark.size(), "unknown", false}, {end_mark.size() + 1, 2 * end_mark.size() + 4, "unknown", false}}},
        {"the stream ends inside the message", cat({{'A'}, std::vector<uint8_t>(two_groups.begin(), two_groups.begin() + 25)}),
         {{1, 26, "JPEG", true}}},
        {"a length byte below 0x40 is no message", {0x1B, 0x70, 0x23, 0x40, 0x7F, 0x30, 'S'}, {}},
        {"a zero length is no message", {0x1B, 0x70, 0x23, 0x40, 0x7F, 0x40, 'S'}, {}},
        {"ESC 0x70 at the very end", {'A', 0x1B, 0x70}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<VtxPhoto> got = vtx_find_photos(c.in.data(), c.in.size());
        // Asserted so that the loop below never indexes past the expected list.
        ASSERT_EQ(got.size(), c.want.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].begin, c.want[i].begin) << c.what;
            EXPECT_EQ(got[i].end, c.want[i].end) << c.what;
            EXPECT_EQ(got[i].format, c.want[i].format) << c.what;
            EXPECT_EQ(got[i].cut, c.want[i].cut) << c.what;
        }
    }
}

TEST(VtxPhoto, JsonNamesTheByteRange) {
    const std::vector<uint8_t> in = cat({{'A'}, photo_message('S', {0xFF, 0xD8, 0xFF, 0xDB})});
    VtxDecoder d;
    vtx_reset(d);
    // The decoder is fed nothing: the photo list comes only from the second argument, not from the
    // screen.
    const Json j = parse(vtx_json(d.screen, vtx_find_photos(in.data(), in.size())));
    ASSERT_EQ(j["photo"].array.size(), 1u);
    EXPECT_EQ(j["photo"].array[0]["first"].number, 1);
    // The JSON range is inclusive, while VtxPhoto ends one past the last byte. The message runs to
    // the end of the input, so its last byte is at size - 1.
    EXPECT_EQ(j["photo"].array[0]["last"].number, static_cast<double>(in.size() - 1));
    EXPECT_EQ(j["photo"].array[0]["format"].str, "JPEG");
    EXPECT_FALSE(j["photo"].array[0]["cut"].boolean);
    EXPECT_TRUE(dump({'A'})["photo"].array.empty());
}
}  // namespace
