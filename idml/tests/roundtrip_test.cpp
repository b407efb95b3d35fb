// The corpus round trip: every committed package, read, written and read again, comes back the
// same, and writing what came back gives the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/json.h"
#include "base/tests/tool_run.h"
#include "doc/document_json.h"
#include "idml/export/entry.h"
#include "idml/tests/export_kit.h"

namespace vt::idml::exporter {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace json = base::json;

std::vector<std::filesystem::path> corpus() {
  std::vector<std::filesystem::path> out;
  for (const auto& entry : std::filesystem::directory_iterator(VT_IDML_ROUNDTRIP_DIR))
    if (entry.path().extension() == ".idml") out.push_back(entry.path());
  std::ranges::sort(out);
  return out;
}

Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

/// What a package without them reads as the model's defaults, and a package of ours as the form it
/// was written in; each reads back the second way. The paths are those of the kit's documents.
bool lossy(std::string_view path) {
  static constexpr std::array<std::string_view, 4> k_lossy{
      // No modification date: the package's is the creation date.
      "/modified",
      // The basic graphics frame's stroke has no colour, so it is written at weight 0.
      "/styles/object/2/stroke/weight",
      // The basic paragraph style is followed by itself, which reads back as no next style.
      "/styles/paragraph/1/nextStyle",
      // The basic table style without a base reads back based on "[No table style]".
      "/styles/table/0/basedOn",
  };
  return std::ranges::find(k_lossy, path) != k_lossy.end();
}

/// The paths at which the two documents' stored forms differ, the lossy ones aside.
std::vector<std::string> differences(const doc::Document& a, const doc::Document& b) {
  const auto va = doc::document_value(a);
  const auto vb = doc::document_value(b);
  if (!va || !vb) return {"a document was refused"};
  std::vector<std::string> out;
  for (const json::Value& op : json::Value::diff(*va, *vb))
    if (std::string path = op.at("path").get<std::string>(); !lossy(path)) out.push_back(std::move(path));
  return out;
}

using IdmlRoundTrip = ExportFolder;

TEST_F(IdmlRoundTrip, EveryCorpusPackageReadsBackTheSameAndWritesTheSameBytesAgain) {
  const std::vector<std::filesystem::path> packages = corpus();
  ASSERT_GE(packages.size(), 8u);
  for (const std::filesystem::path& path : packages) {
    SCOPED_TRACE(path.filename().string());
    const Bytes original = read_file(path);
    ASSERT_FALSE(original.empty());
    const doc::Document first = reimported(original).document;
    const auto written = export_idml_with(first, {});
    ASSERT_TRUE(written) << written.error();
    const Reimported second = reimported(*written);
    EXPECT_EQ(differences(first, second.document), std::vector<std::string>{});
    const auto again = export_idml_with(second.document, {});
    ASSERT_TRUE(again) << again.error();
    EXPECT_TRUE(*again == *written) << "the second export differs from the first";
    // The kit's packages leave out what the import fills in; ours hold all they name.
    const std::string saved = save(*written, path.filename().string());
    const test_tools::ToolRun checked = test_tools::run_command("/usr/bin/python3 " VT_IDML_CHECKER " " + test_tools::shell_quote(saved));
    ASSERT_EQ(checked.status, 0) << checked.out;
    const auto report = json::parse(checked.out);
    ASSERT_TRUE(report) << checked.out;
    EXPECT_TRUE((*report)["problems"].empty()) << checked.out;
  }
}

}  // namespace
}  // namespace vt::idml::exporter
