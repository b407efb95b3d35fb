#include "idml/package/package.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/tests/tool_run.h"
#include "idml/tests/kit/package_kit.h"

namespace vt::idml {
namespace {

using kit::Entry;
using Method = Entry::Method;
using Bytes = std::vector<std::uint8_t>;

std::string text_of(const Bytes& b) { return {b.begin(), b.end()}; }

Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

/// A ZIP that Python's zipfile writes by the program given, `path` its first argument.
Bytes python_zip(std::string_view body) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            fmt::format("idml-package-{}-{}.zip", ::getpid(),
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                               .string();
  const std::string program = fmt::format("import sys, zipfile\npath = sys.argv[1]\n{}\n", body);
  EXPECT_EQ(test_tools::run_command("/usr/bin/python3 -c " + test_tools::shell_quote(program) + " " + path).status, 0);
  Bytes out = read_file(path);
  std::filesystem::remove(path);
  return out;
}

Package open_ok(const Bytes& bytes, PackageLimits limits = {}) {
  auto p = Package::open(bytes, limits);
  EXPECT_TRUE(p) << (p ? "" : p.error().text());
  if (!p) std::abort();
  return std::move(*p);
}

std::string part_error(Package& p, std::string_view name) {
  auto got = p.part(name);
  return got ? "(read)" : got.error().text();
}

const std::string k_too_large = "larger than the 536870912-byte part limit (or the package is larger than 2147483648 bytes)";

TEST(IdmlPackageReader, EntryCountOnBothSidesOfTheLimit) {
  for (const std::size_t n : {std::size_t{100'000}, std::size_t{100'001}}) {
    std::vector<Entry> entries;
    entries.reserve(n);
    for (std::size_t i = 0; i < n; ++i) entries.push_back({std::to_string(i), "", Method::stored});
    const Bytes zip = kit::zip(entries);
    ASSERT_FALSE(zip.empty());
    auto p = Package::open(zip);
    if (n == 100'000) {
      ASSERT_TRUE(p);
      EXPECT_EQ(text_of(**p->part("99999")), "");
    } else {
      ASSERT_FALSE(p);
      EXPECT_EQ(p.error().text(), "not an IDML package: 100001 entries (at most 100000)");
    }
  }
}

TEST(IdmlPackageReader, NamesFoundExactlyThenNormalized) {
  const Bytes zip = kit::zip({{"Stories/Story_u1a.xml", "a"},
                                {"Stories/Story one.xml", "b"},
                                {"Spreads/Spread_u1.xml", "c"},
                                {"Case.xml", "upper"},
                                {"case.xml", "lower"},
                                {"Stories/a.xml", "d"},
                                {"Resources/", ""},
                                {"Ab%zz.xml", "e"},
                                {"Stück.xml", "f"}});
  Package p = open_ok(zip);
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"Stories/Story_u1a.xml", "a"},
      {"Stories\\Story_u1a.xml", "a"},
      {"stories/story_U1A.xml", "a"},
      {"Stories/Story%20one.xml", "b"},
      {"./Spreads/Spread_u1.xml", "c"},
      {"/Spreads/Spread_u1.xml", "c"},
      {"/././/Spreads/Spread_u1.xml", "c"},
      {"%2FStories/a.xml", "d"},
      {"Case.xml", "upper"},
      {"case.xml", "lower"},
      {"CASE.xml", "upper"},  // neither exactly: the first in the archive
      {"Resources/", std::nullopt},
      {"resources", std::nullopt},
      {"Ab%zz.xml", "e"},
      {"ab%ZZ.XML", "e"},    // "%" without two hexadecimal digits stays
      {"STÜCK.XML", "f"},    // the full Unicode lower case
      {"Stories/Missing.xml", std::nullopt},
  };
  for (const auto& [name, want] : cases) {
    SCOPED_TRACE(name);
    auto got = p.part(name);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got ? std::optional(text_of(**got)) : std::nullopt, want);
  }
}

TEST(IdmlPackageReader, NormalizedNamesAndPercentDecoding) {
  EXPECT_EQ(normalize_part_name("\\.\\Stories\\A%2fB.XML"), "stories/a/b.xml");
  EXPECT_EQ(normalize_part_name("Resources/"), "resources/");
  EXPECT_EQ(normalize_part_name("ÀÉ\xC4\xB0.xml"), "àéi\xCC\x87.xml");  // İ lower-cases to two code points
  EXPECT_EQ(percent_decode("a%"), "a%");
  EXPECT_EQ(percent_decode("a%4"), "a%4");
  EXPECT_EQ(percent_decode("a%41%4g"), "aA%4g");
  EXPECT_EQ(percent_decode("%FF"), "\xEF\xBF\xBD");
}

TEST(IdmlPackageReader, UriToPath) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"file:///C:/Images/a%20b.tif", "C:/Images/a b.tif"},
      {"file:///Users/a/b.tif", "/Users/a/b.tif"},
      {"file://localhost/Users/x/a.tif", "/Users/x/a.tif"},
      {"file://LocalHost/Users/x/a.tif", "/Users/x/a.tif"},
      {"file://localhost", ""},
      {"file://C:/dir/b.tif", "C:/dir/b.tif"},
      {"file:/Users/x/a.tif", "/Users/x/a.tif"},
      {"Macintosh HD:Users:x:a%20b.tif", "Macintosh HD:Users:x:a b.tif"},
      {"/C:/dir/b.tif", "C:/dir/b.tif"},
      // Never a path whose checked and opened forms differ, nor one on another host.
      {"file://server/share/a.tif", std::nullopt},
      {"file:////server/share/a.tif", std::nullopt},
      {"//server/share/a.tif", std::nullopt},
      {"file:///a%00.tif", std::nullopt},
      {"file:///a%0A.tif", std::nullopt},
      {"file:///a%1F.tif", std::nullopt},
      {"file:///a%20.tif", "/a .tif"},
  };
  for (const auto& [uri, want] : cases) {
    SCOPED_TRACE(uri);
    EXPECT_EQ(uri_to_path(uri), want);
  }
}

TEST(IdmlPackageReader, EntriesThatCannotBeOpened) {
  const Bytes zip = kit::zip({{"secret.xml", "<a/>", Method::deflate, true}, {"bz.xml", "<a/>", Method::bzip2}});
  Package p = open_ok(zip);
  EXPECT_EQ(part_error(p, "secret.xml"), "not an IDML package: Password required to decrypt file");
  EXPECT_EQ(part_error(p, "bz.xml"), "not an IDML package: Compression method not supported");
  EXPECT_EQ(p.budget_left(), k_package_budget);

  const Bytes not_zip{'P', 'K', 3, 4, 0, 0};
  auto none = Package::open(not_zip);
  ASSERT_FALSE(none);
  EXPECT_TRUE(none.error().text().starts_with("not an IDML package: ")) << none.error().text();
}

// The end record patched: its disk numbers, or a directory that reaches past the record.
TEST(IdmlPackageReader, DirectoryFiguresCheckedBeforeTheZipReader) {
  const Bytes good = kit::zip({{"a.xml", "<a/>"}});
  ASSERT_GE(good.size(), 22u);
  const std::size_t end = good.size() - 22;
  ASSERT_EQ(good[end], 'P');
  Bytes multi = good;
  multi[end + 4] = 1;
  EXPECT_EQ(Package::open(multi).error().text(),
            "not an IDML package: Support for multi-disk files is not implemented");
  Bytes oversized = good;
  oversized[end + 12] = 0xFF;
  oversized[end + 13] = 0xFF;
  EXPECT_EQ(Package::open(oversized).error().text(), "not an IDML package: Oversized central directory");
  EXPECT_TRUE(Package::open(good));
}

// Entries that share stored bytes let a small archive inflate one stream once per entry: refused
// before any is read, as the native package reader refuses them.
TEST(IdmlPackageReader, EntriesSharingBytesAreRefused) {
  Bytes b = kit::zip({{"mimetype", std::string(k_media_type), Method::stored}, {"a.xml", std::string(2000, 'a')},
                      {"b.xml", std::string(2000, 'b')}});
  ASSERT_TRUE(Package::open(b));
  // Point b.xml's directory record at a.xml's local header.
  std::vector<std::size_t> records;
  for (std::size_t i = 0; i + 4 <= b.size(); ++i)
    if (b[i] == 0x50 && b[i + 1] == 0x4b && b[i + 2] == 0x01 && b[i + 3] == 0x02) records.push_back(i);
  ASSERT_EQ(records.size(), 3u);
  std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(records[1] + 42), 4, b.begin() + static_cast<std::ptrdiff_t>(records[2] + 42));
  auto refused = Package::open(b);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "not an IDML package: entries a.xml and b.xml share bytes of the archive");
}

// What parts hold counts against the import's memory budget while they are held: a part of
// exactly what is left reads, one byte more is refused with the budget's words, and a part given
// back makes room for the next.
TEST(IdmlPackageReader, PartsHeldCountAgainstTheMemoryBudget) {
  const Bytes b = kit::zip({{"a", std::string(300, 'a'), Method::stored}, {"b", std::string(301, 'b')}});
  base::MemoryBudget memory("the IDML package", 300);
  auto p = Package::open(b, {}, &memory);
  ASSERT_TRUE(p);
  auto a = p->part("a");
  ASSERT_TRUE(a && *a);
  EXPECT_EQ(memory.used(), 300u);
  p->release(**a);
  EXPECT_EQ(memory.used(), 0u);
  EXPECT_TRUE((*a)->empty());
  EXPECT_EQ(part_error(*p, "b"), "IDML part b: the IDML package needs more memory to import than the 300 bytes one import may use");
  EXPECT_LE(p->archive().largest_buffer(), 301u);
  EXPECT_TRUE(memory.spent());
}

TEST(IdmlPackageReader, BudgetSpentPartByPart) {
  // Limits scaled down: a part limit of 1000 and 250 bytes in all.
  const Bytes zip = kit::zip({{"a", std::string(200, 'a')},
                              {"b", std::string(60, 'b')},
                              {"c", std::string(50, 'c')},
                              {"empty", ""}});
  Package p = open_ok(zip, {.part = 1000, .budget = 250});
  EXPECT_EQ(p.part("a")->value().size(), 200u);
  EXPECT_EQ(p.budget_left(), 50u);
  // Past the budget left: the part-size error with the program's two figures, budget unchanged.
  EXPECT_EQ(part_error(p, "b"), "IDML part b: " + k_too_large);
  EXPECT_EQ(p.budget_left(), 50u);
  EXPECT_EQ(p.part("c")->value().size(), 50u);
  EXPECT_EQ(p.budget_left(), 0u);
  EXPECT_EQ(part_error(p, "a"), "IDML part a: " + k_too_large);
  EXPECT_EQ(p.part("empty")->value().size(), 0u) << "an empty part still reads";
}

// A part declaring 10 bytes that inflates to 150 with 100 allowed: refused once 101 have come.
TEST(IdmlPackageReader, LyingSizeStopsAtTheLimitPlusOne) {
  Bytes zip = kit::zip({{"lie", std::string(150, 'x')}});
  // The uncompressed size in the local header (at 22) and in the directory record (at 24).
  const auto patch = [&](std::size_t at) {
    ASSERT_EQ(zip[at] | zip[at + 1] << 8, 150);
    zip[at] = 10;
    zip[at + 1] = 0;
  };
  patch(22);
  const std::size_t end = zip.size() - 22;
  const std::size_t directory = zip[end + 16] | zip[end + 17] << 8 | zip[end + 18] << 16;
  patch(directory + 24);
  Package p = open_ok(zip, {.part = 100, .budget = 1000});
  EXPECT_EQ(part_error(p, "lie"), "IDML part lie: " + k_too_large);
  EXPECT_LE(p.archive().bytes_pulled(), 101u);
  EXPECT_LE(p.archive().largest_buffer(), 101u);
  // Within the limit a longer stream than declared is returned whole.
  Package roomy = open_ok(zip, {.part = 150, .budget = 1000});
  EXPECT_EQ(roomy.part("lie")->value().size(), 150u);
}

// DEFLATE of zeros: 512 MiB exactly reads, one byte more is refused without holding more.
TEST(IdmlPackageReader, PartOfExactlyTheLimitAndOneByteMore) {
  const Bytes zip = python_zip(R"(
with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
    for name, size in (('exact', 536870912), ('over', 536870913)):
        with z.open(name, 'w', force_zip64=True) as f:
            block = bytes(1 << 20)
            left = size
            while left:
                n = min(left, len(block))
                f.write(block[:n])
                left -= n
)");
  ASSERT_FALSE(zip.empty());
  Package p = open_ok(zip);
  {
    auto exact = p.part("exact");
    ASSERT_TRUE(exact && *exact);
    EXPECT_EQ((*exact)->size(), k_part_limit);
  }
  EXPECT_EQ(p.budget_left(), k_package_budget - k_part_limit);
  EXPECT_EQ(part_error(p, "over"), "IDML part over: " + k_too_large);
  EXPECT_LE(p.archive().largest_buffer(), k_part_limit + 1);
}

}  // namespace
}  // namespace vt::idml
