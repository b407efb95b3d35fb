/*
 * Checks the ZIP writer by packing generated text at several Deflate levels, reading it back
 * through Archive and comparing both bytes and sizes. It also checks which levels are refused, and
 * that entries added without compression ignore the level.
 */
#include "format/zip_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/archive.h"

namespace vt::format {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Text that compresses, but not to nothing: words drawn by a fixed linear congruential sequence.
Bytes sample_text(std::size_t words) {
  static const char* const k_words[] = {"Self", "ParagraphStyleRange", "u1f", "Content", "true", "0 0 612 792",
                                        "CharacterStyle", "AppliedFont", "Minion", "Leading"};
  std::string text;
  // The fixed seed and the wrapping 32-bit arithmetic give the same bytes on every run, so the
  // size comparisons are repeatable.
  std::uint32_t x = 12345;
  for (std::size_t i = 0; i < words; ++i) {
    x = x * 1103515245u + 12345u;
    // Picks by the upper bits, since the low bits of such a generator repeat after short periods.
    text += k_words[(x >> 16) % 10];
    text += (x >> 8) % 7 == 0 ? '\n' : ' ';
    text += std::to_string((x >> 4) % 1000);
  }
  return {text.begin(), text.end()};
}

// Passes on the error of whichever step fails, add or finish, so callers see a single result.
std::expected<Bytes, std::string> zipped(const Bytes& data, int level) {
  ZipWriter zip(data.size(), level);
  if (auto added = zip.add("a.xml", data, true); !added) return std::unexpected(added.error());
  return zip.finish();
}

TEST(ZipWriter, DeflateLevels) {
  const Bytes data = sample_text(40'000);
  std::vector<std::size_t> sizes;
  for (const int level : {1, 6, 9}) {
    auto bytes = zipped(data, level);
    ASSERT_TRUE(bytes) << level << ": " << bytes.error();
    auto archive = Archive::open(*bytes);
    ASSERT_TRUE(archive) << archive.error();
    Bytes back;
    ASSERT_EQ(archive->read(0, data.size() + 1, back), Archive::ReadOutcome::ok);
    EXPECT_EQ(back, data) << level;
    sizes.push_back(bytes->size());
  }
  // The level reaches the compressor: faster is larger.
  EXPECT_GT(sizes[0], sizes[1]);
  // Equality is allowed here, as level 9 may find nothing shorter than level 6 did.
  EXPECT_GE(sizes[1], sizes[2]);
}

// Takes the values just outside both ends of the range, 0 and 10, and a negative one. Constructing
// the writer with such a level is no error by itself; it surfaces once an entry is to be
// compressed.
TEST(ZipWriter, LevelsOutsideOneToNineAreRefused) {
  const Bytes data = sample_text(100);
  for (const int level : {0, -1, 10}) {
    auto bytes = zipped(data, level);
    ASSERT_FALSE(bytes) << level;
    EXPECT_EQ(bytes.error(), "Deflate level " + std::to_string(level) + " is outside 1 to 9");
    // A stored entry takes no level.
    ZipWriter zip(data.size(), level);
    EXPECT_TRUE(zip.add("mimetype", data, false));
    EXPECT_TRUE(zip.finish());
  }
}

}  // namespace
}  // namespace vt::format
