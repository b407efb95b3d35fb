/*
 * Checks the swatch exchange reader and writer byte by byte. A small builder chains raw text and
 * big-endian numbers into a file, and an entry helper makes one colour body that a block then
 * wraps. Because the builder checks nothing, a test can state counts and lengths that disagree
 * with the bytes behind them. The read tests pin the exact error texts, the limits and the
 * rollback of a partly filled list. The write tests look at single bytes of the output and then
 * read it back.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "color/ase.h"

namespace vt::color::ase {
namespace {

// Builds swatch exchange bytes by hand, so malformed files can be made precisely.
struct FileBuilder {
  // Everything appended so far, in file order; a builder also serves as the body of a block in
  // another builder.
  std::vector<std::byte> bytes;

  // Appends the characters without a terminator or a length. A plain literal stops at its first
  // zero character, so a text with a zero inside must be passed with its length, as the model
  // "RGB\0" is below.
  FileBuilder& raw(std::string_view s) {
    for (const char c : s) bytes.push_back(std::byte(static_cast<unsigned char>(c)));
    return *this;
  }
  // High byte first: 0x1234 is appended as 12 34.
  FileBuilder& u16(std::uint16_t v) {
    bytes.push_back(std::byte(v >> 8));
    bytes.push_back(std::byte(v & 0xff));
    return *this;
  }
  // High half first, and the casts cut each half to 16 bits: 0x10000 becomes 00 01 00 00, the same
  // bytes as the u16(1).u16(0) in the header.
  FileBuilder& u32(std::uint32_t v) { return u16(static_cast<std::uint16_t>(v >> 16)).u16(static_cast<std::uint16_t>(v)); }
  // Writes the bit pattern, so a NaN or an out-of-range value reaches the reader as it is; 1.0f
  // becomes 3f 80 00 00.
  FileBuilder& f32(float v) { return u32(std::bit_cast<std::uint32_t>(v)); }
  // Twelve bytes: signature, two 16-bit version numbers, block count. The count is whatever the
  // caller claims and is not compared with the blocks that follow.
  FileBuilder& header(std::uint32_t blocks) { return raw("ASEF").u16(1).u16(0).u32(blocks); }
  /// A block of `type` around a body.
  FileBuilder& block(std::uint16_t type, const FileBuilder& body) {
    // The length covers the body alone, not the six bytes of type and length before it.
    u16(type).u32(static_cast<std::uint32_t>(body.bytes.size()));
    bytes.insert(bytes.end(), body.bytes.begin(), body.bytes.end());
    return *this;
  }
};

// Body of one colour entry. The name's length is in 16-bit units, not bytes, and includes the
// closing zero, which callers pass themselves: {'A', 0} has length 2. With no `type` the body ends
// after the components, which makes both cut entries and entries lacking the colour type.
FileBuilder entry(std::initializer_list<std::uint16_t> name, std::string_view model, std::initializer_list<float> values,
                  std::optional<std::uint16_t> type = 2) {
  FileBuilder b;
  b.u16(static_cast<std::uint16_t>(name.size()));
  for (const auto u : name) b.u16(u);
  b.raw(model);
  for (const float v : values) b.f32(v);
  if (type) b.u16(*type);
  return b;
}

// A failed read is reported but does not stop the test: the caller gets an empty list, so check
// the size before indexing into the result.
std::vector<Swatch> read_ok(const FileBuilder& f) {
  auto r = read(f.bytes);
  EXPECT_TRUE(r) << r.error().message();
  return r ? *r : std::vector<Swatch>{};
}

// Throws when the swatch holds anything but a plain colour. The reference is into `s`, which must
// outlive it.
const Color& color_of(const Swatch& s) { return std::get<SwatchColor>(s.value).color; }

// Each case must fail with its exact text, so a file cut at any of these places is told apart from
// one with a wrong signature.
TEST(SwatchExchange, MalformedFilesFailWithTheirText) {
  struct Case {
    const char* what;
    FileBuilder file;
    const char* message;
  };
  // The cases go inwards: file header, block header, then the fields of a body. "odd name bytes"
  // claims two units (4 bytes) where the body has 3 left. "huge body length" would wrap if added
  // to an offset in 32 bits and must still count as running past the end. "huge count" has one
  // good block, so the failure comes from the missing second one.
  const Case cases[] = {
      {"3 bytes", FileBuilder().raw("ASE"), "the file ends early"},
      {"wrong signature", FileBuilder().raw("ASEG"), "not a swatch exchange file"},
      {"8 bytes", FileBuilder().raw("ASEF").u32(0x10000), "the file ends early"},
      {"count without blocks", FileBuilder().header(1), "the file ends early"},
      {"block header cut", FileBuilder().header(1).u16(1).u16(0), "the file ends early"},
      {"body longer than the file", FileBuilder().header(1).u16(1).u32(100).u32(0), "the file ends early"},
      {"huge body length", FileBuilder().header(1).u16(1).u32(0xffffffff), "the file ends early"},
      {"name longer than the body", FileBuilder().header(1).block(1, FileBuilder().u16(40).u16('A')),
       "the file ends early"},
      {"odd name bytes", FileBuilder().header(1).block(1, FileBuilder().u16(2).u16('A').raw("B")),
       "the file ends early"},
      {"model cut", FileBuilder().header(1).block(1, entry({'A', 0}, "RG", {}, std::nullopt)), "the file ends early"},
      {"component cut", FileBuilder().header(1).block(1, entry({'A', 0}, "CMYK", {0.1f, 0.2f}, std::nullopt)),
       "the file ends early"},
      {"huge count", FileBuilder().header(0xffffffff).block(1, entry({'A', 0}, "Gray", {0.5f})), "the file ends early"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = read(c.file.bytes);
    // Stops here on an unexpected success, since there would be no error to take the message from.
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), c.message);
  }
}

// Both sides of the limit: one colour more than k_max_colors is refused although every block is
// whole, and exactly k_max_colors is read in full.
TEST(SwatchExchange, TooManyColoursEvenWhenWellFormed) {
  FileBuilder f;
  f.header(static_cast<std::uint32_t>(k_max_colors + 1));
  const FileBuilder e = entry({'A', 0}, "Gray", {0.5f});
  // The `<=` writes one block more than the limit, matching the count in the header.
  for (std::size_t i = 0; i <= k_max_colors; ++i) f.block(1, e);
  const auto r = read(f.bytes);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "the file holds more than 100000 colors");
  FileBuilder fits;
  fits.header(static_cast<std::uint32_t>(k_max_colors));
  for (std::size_t i = 0; i < k_max_colors; ++i) fits.block(1, e);
  EXPECT_EQ(read_ok(fits).size(), k_max_colors);
}

// One file of nine counted blocks and a tenth past the count. The group start uses up a count but
// gives no swatch, and the entries 'Q' (unknown model) and 'N' (a NaN component) are dropped
// without failing the file, so six of the eight counted colour entries remain.
TEST(SwatchExchange, ReadsNamesModelsAndTypes) {
  EXPECT_TRUE(read_ok(FileBuilder().header(0)).empty());
  const FileBuilder f = FileBuilder()
                            .header(9)
                            .block(1, entry({'A', 'B', 0}, "RGB ", {1.2f, 0.5f, -0.1f}))
                            .block(1, entry({'A', 0, 0}, "Gray", {0.25f}, 1))
                            .block(0xc001, FileBuilder().u16(0))  // group start, counted, skipped
                            .block(1, entry({0xd800, 'x', 0}, "LAB ", {1.0f, 0.0f, 0.0f}, 0))
                            .block(1, entry({'Q', 0}, std::string_view("RGB\0", 4), {0, 0, 0}))
                            .block(1, entry({'N', 0}, "CMYK", {0.5f, NAN, 0, 0}))
                            .block(1, entry({'C', 0}, "CMYK", {0.1f, 0.2f, 0.3f, 1.5f}, std::nullopt))
                            .block(1, entry({0xd83d, 0xde00, 0}, "Gray", {0.0f}, 7))
                            .block(1, entry({0}, "Gray", {1.0f}))
                            .block(1, entry({'L', 0}, "Gray", {0.0f}));  // beyond the count: ignored
  const auto s = read_ok(f);
  ASSERT_EQ(s.size(), 6u);
  // Components clamp to 0..1: 1.2 reads as 1 and -0.1 as 0.
  EXPECT_EQ(s[0], (Swatch{"AB", SwatchColor{Color::rgb(1, 0.5f, 0), ColorType::process}, false, true, false}));
  // Both trailing zeros are left out of the name.
  EXPECT_EQ(s[1].name, "A");
  // The file's grey is lightness while Color::gray is ink, so 0.25 reads as 1 − 0.25 = 0.75.
  EXPECT_EQ(s[1].value, SwatchValue(SwatchColor{Color::gray(0.75f), ColorType::spot}));
  // A high surrogate without its partner becomes the replacement character; the proper pair d83d
  // de00 further down becomes one character.
  EXPECT_EQ(s[2].name, "\uFFFDx");
  // LAB lightness is stored as a fraction, so 1.0 with zero a and b is white. The lower bounds
  // leave room for rounding in the conversion to RGB.
  const auto& white = std::get<Color::Rgb>(color_of(s[2]).value);
  EXPECT_GT(white.r, 0.99f);
  EXPECT_GT(white.g, 0.99f);
  EXPECT_GT(white.b, 0.99f);
  EXPECT_EQ(std::get<SwatchColor>(s[2].value).color_type, ColorType::process);  // global reads as process
  // This entry has no colour type and reads as process; its black of 1.5 clamps to 1.
  EXPECT_EQ(s[3].value, SwatchValue(SwatchColor{Color::cmyk(0.1f, 0.2f, 0.3f, 1), ColorType::process}));
  EXPECT_EQ(s[4].name, "\U0001F600");
  EXPECT_EQ(s[5].name, "");
  EXPECT_EQ(color_of(s[5]), Color::gray(0));
}

// read_into appends and returns how many it added, not the new size of the list: one entry before,
// two read, three after.
TEST(SwatchExchange, ReadsIntoAListAfterItsEntriesAndLeavesItAsItWasOnAFault) {
  const std::vector<Swatch> start = {Swatch::color("Kept", Color::rgb(1, 0, 0))};
  const FileBuilder good = FileBuilder().header(2).block(1, entry({'A', 0}, "Gray", {0.5f})).block(1, entry({'B', 0}, "Gray", {1.0f}));
  std::vector<Swatch> out = start;
  const auto n = read_into(good.bytes, out);
  ASSERT_TRUE(n) << n.error().message();
  EXPECT_EQ(*n, 2u);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], start[0]);
  EXPECT_EQ(out[2], read_ok(good)[1]);
  // The second colour's component is cut off: the first, already read, goes again.
  const FileBuilder cut = FileBuilder().header(2).block(1, entry({'A', 0}, "Gray", {0.5f})).block(1, entry({'B', 0}, "Gray", {}, std::nullopt));
  // Starts again from the single kept entry, so that the comparison at the end shows the rollback
  // to exactly that state.
  out = start;
  const auto failed = read_into(cut.bytes, out);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "the file ends early");
  EXPECT_EQ(out, start);
}

TEST(SwatchExchange, MakesRoomForNoMoreColoursThanTheBytesCanHold) {
  // The smallest colour entry that reads (an empty name and a model the reader drops: 12 bytes with
  // its block header), under a count of 2^32 - 1: room for exactly as many as the bytes hold.
  for (const std::size_t entries : {std::size_t{1}, std::size_t{7}, std::size_t{40}}) {
    // The read must fail, since the blocks run out long before the count does. The list is empty
    // again afterwards but its capacity stays, which shows how much room was made: 12 bytes per
    // entry after the 12-byte header gives 1, 7 and 40.
    FileBuilder f;
    f.header(0xffffffff);
    for (std::size_t i = 0; i < entries; ++i) f.block(1, entry({}, "XXXX", {}, std::nullopt));
    std::vector<Swatch> out;
    ASSERT_FALSE(read_into(f.bytes, out));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(out.capacity(), entries) << entries;
  }
}

// Three parts: a full list of which only the visible, unlocked plain colours are written, a list
// where one swatch of four qualifies, and a round trip of values that need clamping, inversion or
// cutting.
TEST(SwatchExchange, WritesOnlyPlainColoursAndReadsThemBack) {
  std::vector<Swatch> list = default_swatches();  // the locked specials, "[Black]" among them
  Swatch hidden = Swatch::color("Hidden", Color::cmyk(1, 0, 0, 0));
  hidden.hidden = true;
  list.push_back(hidden);
  list.push_back({"Tint", SwatchTint{"Hidden", 0.5f}, false, true, false});
  list.push_back({"Spot", SwatchColor{Color::rgb(0.2f, 0.4f, 0.6f), ColorType::spot}, false, true, false});
  const auto one = write(list);
  const auto back = read(one);
  ASSERT_TRUE(back);
  // The expected count is taken from the list itself, so it follows any change to the default
  // swatches.
  const std::size_t unlocked_colours = std::count_if(list.begin(), list.end(), [](const Swatch& s) {
    return std::holds_alternative<SwatchColor>(s.value) && !s.locked && !s.hidden;
  });
  ASSERT_EQ(back->size(), unlocked_colours);
  EXPECT_EQ(back->back(), list.back());
  // The big-endian count sits at offset 8, after signature and version. Filling only its last byte
  // works while fewer than 256 swatches are written.
  const std::byte count[4] = {std::byte(0), std::byte(0), std::byte(0), std::byte(unlocked_colours)};
  EXPECT_EQ(std::memcmp(one.data() + 8, count, 4), 0);  // the header counts written entries only

  // Only the spot colour of [Black], a hidden swatch, a tint and the spot colour is written.
  const Swatch black = *std::find_if(list.begin(), list.end(), [](const Swatch& s) { return s.name == "[Black]"; });
  const std::vector<Swatch> four = {black, hidden, list[list.size() - 2], list.back()};
  const auto only_spot = write(four);
  // Byte 11 is the low byte of the block count. The last two bytes of the file are the colour
  // type, 00 01 for spot, as the entry's final field.
  EXPECT_EQ(only_spot[11], std::byte(1));
  EXPECT_EQ(only_spot.back(), std::byte(1));  // colour type: spot
  EXPECT_EQ(only_spot[only_spot.size() - 2], std::byte(0));

  // Round trip: models, types, clamping, grey through 1 − (1 − k), long names cut without half pairs.
  std::string long_name(65533, 'n');
  long_name += "\U0001F600";  // its high surrogate would be unit 65534
  const std::vector<Swatch> mine = {
      Swatch::color("Über", Color::cmyk(1.5f, 0.2f, 0.3f, 0.4f)),
      Swatch::color("Grey", Color::gray(0.3f)),
      Swatch::color(long_name, Color::rgb(0.1f, 0.2f, 0.3f)),
  };
  const auto read_back = read(write(mine));
  ASSERT_TRUE(read_back);
  ASSERT_EQ(read_back->size(), 3u);
  EXPECT_EQ((*read_back)[0], Swatch::color("Über", Color::cmyk(1, 0.2f, 0.3f, 0.4f)));
  // Grey is written as 1 − k and turned back on reading, which can cost a rounding step, hence a
  // tolerance instead of equality.
  EXPECT_NEAR(std::get<Color::Gray>(color_of((*read_back)[1]).value).k, 0.3f, 1e-6f);
  EXPECT_EQ((*read_back)[2].name, std::string(65533, 'n'));
}

}  // namespace
}  // namespace vt::color::ase
