/*
 * Tests how entries are read out of a zip under a cap and a shared budget, and how a package is
 * recognised. Most archives come from python_zip, which can declare a false size for an entry, so
 * that the declaration and the data disagree. read_entry answers in three ways the tests keep
 * apart: an error for too much data, an empty optional for an entry that cannot be read, and the
 * bytes. The budget shrinks in the last case alone.
 */
#include <gtest/gtest.h>

#include "format/archive.h"
#include "format/limits.h"
#include "format/linked_file.h"
#include "format/package.h"
#include "format/package_internal.h"
#include "format/tests/package_kit.h"
#include "format/tests/scratch_folder.h"

namespace vt::format {
namespace {

using testing::python_zip;
using testing::text_of;

class EntryReading : public testing::ScratchFolder {};

// The number is the cap the caller passed, even where the remaining budget was the tighter bound.
constexpr std::string_view k_too_large = "{} is larger than the {}-byte limit (or the archive is larger than 4294967296 bytes)";

TEST_F(EntryReading, StopsOnePastTheCapWhateverTheDirectoryDeclares) {
  // Declared as 10 bytes, the entry inflates to 100,000.
  const Bytes zip = python_zip(dir_, {{"big", std::string(100000, 'a')}}, {{"big", 10}});
  auto archive = Archive::open(zip);
  ASSERT_TRUE(archive) << archive.error();
  std::uint64_t budget = limits::k_max_load_bytes;
  auto capped = read_entry(*archive, "big", 1000, budget);
  ASSERT_FALSE(capped);
  EXPECT_EQ(capped.error(), FormatError::archive_failure(fmt::format(fmt::runtime(k_too_large), "big", 1000)));
  // One byte past the cap of 1000 is enough to prove the entry too large; the other 98,999 are not
  // inflated.
  EXPECT_LE(archive->bytes_pulled(), 1001u);
  // A refused read costs the budget nothing.
  EXPECT_EQ(budget, limits::k_max_load_bytes);
  // Under a cap it holds, the entry reads whole: the count, not the declaration, decides.
  auto whole = read_entry(*archive, "big", 200'000, budget);
  // The outer test is for an error, the inner one for an entry that could not be read.
  ASSERT_TRUE(whole && *whole);
  EXPECT_EQ((*whole)->size(), 100'000u);
  EXPECT_EQ(budget, limits::k_max_load_bytes - 100'000);
}

TEST_F(EntryReading, RefusesByDeclaredSizeBeforeReading) {
  const Bytes zip = python_zip(dir_, {{"doc", std::string(100, 'a')}}, {{"doc", 1'000'000}});
  auto archive = Archive::open(zip);
  ASSERT_TRUE(archive) << archive.error();
  std::uint64_t budget = limits::k_max_load_bytes;
  // The declared 1,000,000 passes the cap of 500,000, so the entry is refused although its data is
  // just 100 bytes.
  auto r = read_entry(*archive, "doc", 500'000, budget);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().detail, fmt::format(fmt::runtime(k_too_large), "doc", 500000));
  EXPECT_EQ(archive->bytes_pulled(), 0u);

  // Within the cap, a declaration far beyond what the archive could hold buys no large buffer.
  budget = limits::k_max_load_bytes;
  auto within = read_entry(*archive, "doc", limits::k_max_asset_bytes, budget);
  ASSERT_TRUE(within && *within);
  EXPECT_EQ(text_of(**within), std::string(100, 'a')) << "what the data holds, not what was declared";
  // Deflate expands data at most about 1032 times, so the archive's own size bounds a useful
  // buffer. For an archive of 250 bytes that is 258,000 + 1,025 = 259,025, well below the declared
  // 1,000,000.
  EXPECT_LE(archive->largest_buffer(), zip.size() * 1032 + 1025);
  // Shows that the buffer was measured at all; a count stuck at 0 would pass the bound above.
  EXPECT_GT(archive->largest_buffer(), 0u);
}

// Content beyond a small declared size is counted through a block, never kept: refused, the read
// holds little more than the block; within the cap, it is read again into a buffer of its size.
TEST_F(EntryReading, ContentPastTheDeclaredSizeNeverGrowsABufferPastIt) {
  constexpr std::uint64_t k_cap = 1'000'000;
  constexpr std::uint64_t k_block = 1 << 16;
  {
    const Bytes zip = python_zip(dir_, {{"huge", std::string(3'000'000, 'a')}}, {{"huge", 10}});
    auto archive = Archive::open(zip);
    ASSERT_TRUE(archive);
    std::uint64_t budget = limits::k_max_load_bytes;
    ASSERT_FALSE(read_entry(*archive, "huge", k_cap, budget));
    // 10 declared bytes plus one block of 65,536: 65,546, against 3,000,000 bytes of content.
    EXPECT_EQ(archive->largest_buffer(), 10 + k_block);
    EXPECT_EQ(archive->bytes_pulled(), k_cap + 1);
  }
  {
    const Bytes zip = python_zip(dir_, {{"lying", std::string(300'000, 'b')}}, {{"lying", 10}});
    auto archive = Archive::open(zip);
    ASSERT_TRUE(archive);
    std::uint64_t budget = limits::k_max_load_bytes;
    auto r = read_entry(*archive, "lying", k_cap, budget);
    ASSERT_TRUE(r && *r);
    EXPECT_EQ(text_of(**r), std::string(300'000, 'b'));
    // Capacity equal to size shows a buffer allocated once at the counted size, with no room left
    // over from growing.
    EXPECT_EQ((*r)->capacity(), 300'000u);
    EXPECT_EQ(archive->largest_buffer(), 300'000u);
    EXPECT_EQ(archive->bytes_pulled(), 300'000u + 300'000u) << "counted once, then read";
  }
}

// Reads ahead charge the load's budget with entries of every asset id (of one id only the last),
// also those a document may not hold: a read is handed over only under the cap it was read with,
// once, and nothing is read past the first refusal.
TEST_F(EntryReading, ReadsAheadAreTakenOnlyUnderTheCapTheyWereReadWith) {
  // take() goes by an entry's place in this list, so 0, 2, 3 and 4 are assets and 1 is meta.json.
  // The entries are stored, so their sizes in the archive are those of the data.
  const Bytes zip = python_zip(dir_, {{"assets/1.bin", std::string(100, 'a'), "stored"},
                                      {"meta.json", "{}", "stored"},
                                      {"assets/2.bin", std::string(100, 'b'), "stored"},
                                      {"assets/3.bin", std::string(10, 'c'), "stored"},
                                      {"assets/+3.png", std::string(10, 'd'), "stored"}});
  auto archive = Archive::open(zip);
  ASSERT_TRUE(archive);
  package_detail::ReadAhead ahead(*archive, 150);
  ahead.finish();
  EXPECT_FALSE(ahead.take(0, limits::k_max_asset_bytes)) << "read under a cap of 150";
  auto first = ahead.take(0, 150);
  ASSERT_TRUE(first && *first && **first);
  EXPECT_EQ(text_of(***first), std::string(100, 'a'));
  EXPECT_FALSE(ahead.take(0, 150)) << "handed over once";
  EXPECT_FALSE(ahead.take(1, 150)) << "no asset entry";
  // 50 bytes were left for the second: refused, and read again by a load that never read the first.
  EXPECT_FALSE(ahead.take(2, 150));
  // The first asset took 100 of the 150, so this one was read with a cap of 50. The refusal itself
  // is handed over as the result, and its text still names the limit for one asset.
  auto second = ahead.take(2, 50);
  ASSERT_TRUE(second);
  ASSERT_FALSE(*second);
  EXPECT_EQ(second->error().detail, fmt::format(fmt::runtime(k_too_large), "assets/2.bin", limits::k_max_asset_bytes));
  // Both caps are tried, so that the empty answers cannot be put down to a cap that merely
  // differs.
  for (const std::uint64_t cap : {std::uint64_t{50}, std::uint64_t{150}}) {
    // "+3" and "3" are the same id to parse_asset_id, so the later entry replaces this one.
    EXPECT_FALSE(ahead.take(3, cap)) << "overridden by the next entry";
    EXPECT_FALSE(ahead.take(4, cap)) << "past the refusal";
  }
}

TEST_F(EntryReading, TheBudgetCapsEachEntryAndLosesWhatWasRead) {
  const Bytes zip = python_zip(dir_, {{"a", std::string(100, 'a'), "stored"}, {"b", std::string(100, 'b')}});
  auto archive = Archive::open(zip);
  ASSERT_TRUE(archive);
  // Leaves 99 after the first entry, one byte short for the second.
  std::uint64_t budget = 199;
  auto a = read_entry(*archive, "a", 1000, budget);
  ASSERT_TRUE(a && *a);
  EXPECT_EQ(text_of(**a), std::string(100, 'a'));
  EXPECT_EQ(budget, 99u);
  auto b = read_entry(*archive, "b", 1000, budget);
  ASSERT_FALSE(b) << "99 bytes left for 100";
  EXPECT_EQ(b.error().detail, fmt::format(fmt::runtime(k_too_large), "b", 1000));
  // A budget exactly as large as the entry is enough, and ends at 0.
  budget = 100;
  b = read_entry(*archive, "b", 1000, budget);
  ASSERT_TRUE(b && *b);
  EXPECT_EQ(budget, 0u);
}

TEST_F(EntryReading, UnreadableEntriesGiveNothing) {
  Bytes zip = python_zip(dir_, {{"stored", "0123456789", "stored"},
                                {"bz", std::string(1000, 'z'), "bzip2"},
                                {"deflated", std::string(1000, 'd')}});
  // A flipped byte: the CRC fails on the read past the end.
  zip[testing::entry_data_offset(zip, "stored") + 3] ^= 0x20;
  auto archive = Archive::open(zip);
  ASSERT_TRUE(archive);
  using namespace std::string_view_literals;
  // The sv suffix keeps the NUL in the last name, nine characters in all. It must not match
  // "deflated", as it would if names were compared as C strings.
  for (const std::string_view name : {"stored"sv, "bz"sv, "absent"sv, "deflated\0"sv}) {
    SCOPED_TRACE(name);
    std::uint64_t budget = limits::k_max_load_bytes;
    auto r = read_entry(*archive, name, 1 << 20, budget);
    // Unreadable and absent entries are no error, and the budget stays whole.
    ASSERT_TRUE(r);
    EXPECT_FALSE(*r);
    EXPECT_EQ(budget, limits::k_max_load_bytes);
  }
  std::uint64_t budget = limits::k_max_load_bytes;
  // The damaged entries do not spoil the rest of the archive.
  auto good = read_entry(*archive, "deflated", 1 << 20, budget);
  ASSERT_TRUE(good && *good);
  EXPECT_EQ((*good)->size(), 1000u);
}

TEST_F(EntryReading, DetectionWithAndWithoutTheDirectory) {
  const std::string doc_json = "{}";
  const std::string mime(k_media_type);
  const Bytes ours = *save(testing::sample_document());
  const Bytes deflated_mime = python_zip(dir_, {{"mimetype", mime, "deflated"}, {"document.json", doc_json}});
  const Bytes other_first = python_zip(dir_, {{"readme", mime, "stored"}, {"document.json", doc_json}});
  const Bytes no_document = python_zip(dir_, {{"mimetype", mime, "stored"}, {"meta.json", "{}"}});
  Bytes extra_past_end = ours;
  // Offset 28 is the low byte of the extra field's length in the first local header.
  extra_past_end[28] = 0xFF;  // the extra field would push the content far past the end
  // 38 is the fixed 30-byte local header plus the 8 letters of "mimetype"; 30 more bytes end
  // inside the media type. The cut also loses the directory at the end, so both tests say no.
  const Bytes cut(ours.begin(), ours.begin() + 38 + 30);
  Bytes short_name = ours;
  // Offset 26 is the low byte of the name's length, 8 for "mimetype".
  short_name[26] = 7;
  struct Case {
    const char* what;
    Bytes bytes;
    // The two answers are independent: starts goes by the first bytes, is by the directory. A
    // package without document.json has the right start yet is refused by the second.
    bool starts, is;
  };
  const Case cases[] = {
      {"our own package", ours, true, true},
      {"mimetype compressed", deflated_mime, false, true},
      {"another first entry", other_first, false, true},
      {"no document.json", no_document, true, false},
      {"local extra field past the end, the directory intact", extra_past_end, false, true},
      {"cut inside the media type", cut, false, false},
      {"file name length 7", short_name, false, true},
      {"shorter than a header", Bytes(ours.begin(), ours.begin() + 37), false, false},
      {"PK and rubbish", testing::bytes_of("PK\x03\x04 not an archive at all, not at all, no"), false, false},
      {"JSON", testing::bytes_of("{\"title\":\"\"}"), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(starts_vellumtrove(c.bytes), c.starts);
    EXPECT_EQ(is_vellumtrove(c.bytes), c.is);
  }
}

TEST_F(EntryReading, PreviewsUpToFourMebibytesFromAnOpenFile) {
  // Saves, writes to disk and reads back. nullopt saves without a preview entry; 0 saves one that
  // is empty.
  const auto preview_of = [this](std::optional<std::size_t> size) -> std::optional<Bytes> {
    std::optional<Bytes> preview;
    // Filler that is no image: the preview is judged by its size, not by its content.
    if (size) preview = Bytes(*size, 0x5A);
    auto saved = preview ? save_with_preview(testing::sample_document(), *preview) : save(testing::sample_document());
    EXPECT_TRUE(saved);
    const auto path = at("recent.vellumtrove");
    testing::write_file(path, *saved);
    auto file = open_regular_file(path);
    EXPECT_TRUE(file);
    return read_preview(*file);
  };
  const auto at_limit = preview_of(limits::k_max_preview_bytes);
  ASSERT_TRUE(at_limit);
  EXPECT_EQ(at_limit->size(), limits::k_max_preview_bytes);
  EXPECT_FALSE(preview_of(limits::k_max_preview_bytes + 1));
  EXPECT_FALSE(preview_of(std::nullopt));
  const auto empty = preview_of(0);
  // An empty preview is present with no bytes, unlike the missing one above, which gives nullopt.
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());

  put(at("plain.txt"), "not an archive");
  auto plain = open_regular_file(at("plain.txt"));
  ASSERT_TRUE(plain);
  EXPECT_FALSE(read_preview(*plain));
}

}  // namespace
}  // namespace vt::format
