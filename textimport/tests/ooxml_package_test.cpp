// Parts of an Office package read within their caps, and a package that inflates into millions of
// elements stopped by the tree's budget with its memory counted.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/tests/alloc_counts.h"
#include "base/tests/tool_run.h"
#include "textimport/ooxml/package.h"
#include "textimport/ooxml/tree.h"

namespace vt::textimport::ooxml {
namespace {

namespace fs = std::filesystem;

/// A ZIP that Python's zipfile writes with DEFLATE; `entries` is Python code adding entries to `z`.
std::vector<std::uint8_t> python_zip(const std::string& entries) {
  const fs::path file = fs::temp_directory_path() / ("vt-ooxml-" + std::to_string(::getpid()) + ".zip");
  const auto run = test_tools::run_command(
      "/usr/bin/python3 -c " +
      test_tools::shell_quote("import zipfile\nz = zipfile.ZipFile('" + file.string() +
                              "', 'w', zipfile.ZIP_DEFLATED)\n" + entries + "\nz.close()\n"));
  EXPECT_EQ(run.status, 0);
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove(file);
  return bytes;
}

TEST(OoxmlPackage, PartsReadWithinTheirCapOrCountAsAbsent) {
  const std::vector<std::uint8_t> zip = python_zip(
      "z.writestr('word/document.xml', b'x' * (64 << 20))\n"
      "z.writestr('word/styles.xml', b'x' * ((64 << 20) + 1))\n"
      "z.writestr('word/numbering.xml', b'y' * ((16 << 20) + 1))\n"
      "z.writestr('word/bad.xml', b'<a>\\xff</a>')\n");
  auto archive = format::Archive::open(zip);
  ASSERT_TRUE(archive) << archive.error();
  const auto exact = part(*archive, "word/document.xml");
  ASSERT_TRUE(exact && *exact);
  EXPECT_EQ((*exact)->size(), 64U << 20);
  const auto over = part(*archive, "word/styles.xml");
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), "word/styles.xml is larger than 64 MiB uncompressed");
  const auto numbering = part_capped(*archive, "word/numbering.xml", 16U << 20);
  ASSERT_FALSE(numbering);
  EXPECT_EQ(numbering.error(), "word/numbering.xml is larger than 16 MiB uncompressed");
  for (const char* absent : {"word/bad.xml", "word/footnotes.xml", "WORD/DOCUMENT.XML"}) {
    SCOPED_TRACE(absent);
    const auto read = part(*archive, absent);
    ASSERT_TRUE(read);
    EXPECT_FALSE(*read);
  }
}

TEST(OoxmlPackage, AnInflatingPartOfEmptyElementsStopsAtTheBudgetWithinItsMemory) {
  // 64 MiB of "<a/>" in about 65 KB: sixteen million elements unless the budget stops them.
  const std::vector<std::uint8_t> zip =
      python_zip("z.writestr('word/document.xml', b'<r>' + b'<a/>' * ((16 << 20) - 2) + b'</r>' + b' ')\n");
  EXPECT_LT(zip.size(), 100'000U);
  auto archive = format::Archive::open(zip);
  ASSERT_TRUE(archive) << archive.error();
  const test_tools::AllocPeak peak;
  auto text = part(*archive, "word/document.xml");
  ASSERT_TRUE(text && *text);
  const auto tree = parse(std::move(**text), "word/document.xml");
  ASSERT_FALSE(tree);
  EXPECT_EQ(tree.error(), "word/document.xml has too many XML elements");
  EXPECT_LT(peak.peak(), 400U << 20);
}

}  // namespace
}  // namespace vt::textimport::ooxml
