#include "update/release.h"

#include <gtest/gtest.h>


#include <cstdint>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "update/process.h"
#include "update/tests/files.h"

namespace vt::update {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_files::write_file;

struct Dir : test_files::TempDir {
  fs::path write(const std::string& name, std::string_view bytes) const { return write_file(path / name, bytes); }
};

/// Runs coreutils' sha256sum in `dir` with `args`; its standard output and error.
process::Outcome sha256sum(const fs::path& dir, const std::vector<std::string>& args) {
  process::Command c = process::command("sh");
  c.arg("-c").arg("cd \"$1\" && shift && exec sha256sum \"$@\"").arg("sh").arg(dir.string());
  for (const auto& a : args) c.arg(a);
  c.env.emplace_back("LC_ALL", "C");
  process::Options options;
  options.limit = 60s;
  const auto outcome = process::exchange(c, options);
  EXPECT_TRUE(outcome) << outcome.error().reason;
  return outcome ? *outcome : process::Outcome{};
}

std::string sum_of(const fs::path& file) {
  const auto out = sha256sum(file.parent_path(), {file.filename().string()}).out;
  return out.substr(0, out.find(' '));
}

const std::string k_hello = "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824";

using base::ascii_uppered;

TEST(ParseSha256sums, ReadsBothLineFormsAndSkipsWhatIsNotAnEntry) {
  const std::string d = k_hello;
  struct Case {
    std::string line;
    std::vector<SumEntry> entries;
  };
  const Case cases[] = {
      {ascii_uppered(d) + "  app.tar.gz", {{d, "app.tar.gz"}}},
      {d + " *app.tar.gz", {{d, "app.tar.gz"}}},
      {d + " ***app.tar.gz", {{d, "app.tar.gz"}}},
      {"  " + d + "\tname with inner space.zip \r", {{d, "name with inner space.zip"}}},
      {d + "\xC2\xA0" "app.dmg", {{d, "app.dmg"}}},
      {d, {}},
      {d.substr(1) + "  app.tar.gz", {}},
      {d + "0  app.tar.gz", {}},
      {"g" + d.substr(1) + "  app.tar.gz", {}},
      {d + "  .hidden", {}},
      {d + "  ../app.tar.gz", {}},
      {d + "  dir/app.tar.gz", {}},
      {d + "  c:app.tar.gz", {}},
      {d + "  " + std::string(200, 'a'), {{d, std::string(200, 'a')}}},
      {d + "  " + std::string(201, 'a'), {}},
      {"SHA256 (app.tar.gz) = " + d, {}},
      {d.substr(0, 30) + "\xE1" + d.substr(30) + " *x", {}},
      {d.substr(0, 30) + "\xB1\xB1" + d.substr(30) + "  x", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(parse_sha256sums(c.line), c.entries);
  }
  // Lines keep their order, duplicates included.
  const auto two = parse_sha256sums(d + "  a\n" + ascii_uppered(d) + "  b\r\n\n" + d + "  a");
  EXPECT_EQ(two, (std::vector<SumEntry>{{d, "a"}, {d, "b"}, {d, "a"}}));
}

TEST(ParseSha256sums, AgreesWithSha256sumCheckingTheSameFiles) {
  Dir dir;
  dir.write("a.bin", "hello");
  dir.write("b c.bin", "world");
  const std::string a = sum_of(dir.path / "a.bin"), b = sum_of(dir.path / "b c.bin");
  ASSERT_EQ(a, k_hello);
  const std::string list = ascii_uppered(a) + "  a.bin\r\n" +   // upper case, CRLF
                           b + " *b c.bin\n" +          // binary marker, inner space
                           a + "0  a.bin\n" +           // 65 characters
                           a.substr(1) + "  a.bin\n" +  // 63 characters
                           b + "  missing.bin\n" +      // no such file
                           a + "  b c.bin\n" +          // a second entry for a name, wrong
                           b + "\n";                    // no name
  dir.write("SHA256SUMS.txt", list);
  const auto checked = sha256sum(dir.path, {"-c", "SHA256SUMS.txt"});
  std::vector<std::string> theirs;
  std::istringstream lines(checked.out);
  for (std::string line; std::getline(lines, line);) theirs.push_back(line);
  std::vector<std::string> ours;
  const auto entries = parse_sha256sums(list);
  for (const auto& e : entries) {
    const fs::path file = dir.path / e.name;
    ours.push_back(e.name + ": " +
                   (matches_published(file, e.digest) ? "OK" : fs::exists(file) ? "FAILED" : "FAILED open or read"));
  }
  EXPECT_EQ(ours, theirs) << checked.err;
  EXPECT_EQ(ours.size(), 4u);
  // The lines skipped here are the ones sha256sum calls improperly formatted.
  EXPECT_NE(checked.err.find("3 lines are improperly formatted"), std::string::npos) << checked.err;
}

TEST(Sha256File, EqualsSha256sumAcrossChunksAndNamesWhatItCouldNotRead) {
  Dir dir;
  std::mt19937_64 rng(7);
  for (const std::size_t size : {std::size_t{0}, k_hash_chunk - 1, k_hash_chunk, 3 * k_hash_chunk + 11}) {
    SCOPED_TRACE(size);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    const fs::path file = dir.write("f" + std::to_string(size), bytes);
    const auto digest = sha256_file(file);
    ASSERT_TRUE(digest) << digest.error();
    EXPECT_EQ(*digest, sum_of(file));
    EXPECT_TRUE(matches_published(file, ascii_uppered(*digest)));
    EXPECT_FALSE(matches_published(file, digest->substr(1)));
    EXPECT_FALSE(matches_published(file, *digest + "0"));
    std::string other = *digest;
    other[63] = other[63] == '0' ? '1' : '0';
    EXPECT_FALSE(matches_published(file, other));
  }
  const fs::path missing = dir.path / "missing.bin";
  EXPECT_EQ(sha256_file(missing).error(), "couldn't read " + missing.string() + " (No such file or directory)");
  EXPECT_EQ(sha256_file(dir.path).error(), "couldn't read " + dir.path.string() + " (Is a directory)");
  EXPECT_FALSE(matches_published(missing, k_hello));
}

TEST(ValidFileName, RefusesWhatCouldLeaveTheFolderOrMisleadAReader) {
  struct Case {
    std::string name;
    bool valid;
  };
  const Case cases[] = {
      {"vellumtrove-1.2.0-linux-x86_64.tar.gz", true},
      {"name with space.zip", true},
      {"caf\xC3\xA9.zip", true},
      {"a\xC2\xA0" "b", true},
      {"a", true},
      {std::string(200, 'a'), true},
      {std::string(201, 'a'), false},
      {std::string(199, 'a') + "\xC3\xA9", false},
      {"", false},
      {".", false},
      {"..", false},
      {".hidden", false},
      {"a.", true},
      {"a/b", false},
      {"a\\b", false},
      {"a:b", false},
      {"a\"b", false},
      {"a*b", false},
      {"a<b", false},
      {"a>b", false},
      {"a?b", false},
      {"a|b", false},
      {"a\tb", false},
      {std::string("a\0b", 3), false},
      {"a\x1F" "b", false},
      {"a\x7F" "b", false},
      {"a\xC2\x80" "b", false},
      {"a\xC2\x9F" "b", false},
      {"a\xFF" "b", false},
      {"a\xC0\xAF" "b", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name));
    EXPECT_EQ(valid_file_name(c.name), c.valid);
  }
}

TEST(Release, FindsItsChecksumListByExactNameAndIsLabelledByItsVersion) {
  Release r;
  r.tag = "release-7";
  for (const auto& [name, url] : {std::pair{"sha256sums.txt", "lower"}, std::pair{"SHA256SUMS.txt", "first"},
                                  std::pair{"SHA256SUMS.txt", "second"}}) {
    Asset& asset = r.assets.emplace_back();
    asset.name = name;
    asset.url = url;
  }
  ASSERT_NE(r.sums_asset(), nullptr);
  EXPECT_EQ(r.sums_asset()->url, "first");
  EXPECT_EQ(r.version_label(), "release-7");
  r.version = version::parse("v1.4");
  EXPECT_EQ(r.version_label(), "1.4.0");
  r.assets.erase(r.assets.begin() + 1, r.assets.end());
  EXPECT_EQ(r.sums_asset(), nullptr);
}

TEST(Hex, WritesTwoLowerCaseDigitsPerByte) {
  const std::uint8_t bytes[] = {0x00, 0x0F, 0xA5, 0xFF};
  EXPECT_EQ(hex(bytes), "000fa5ff");
  EXPECT_EQ(hex({}), "");
}

}  // namespace
}  // namespace vt::update
