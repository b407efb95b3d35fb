// PDF export reads a stroke style that was deleted as solid: the exported page, read back with
// mutool, draws exactly what solid strokes draw, and a new style of the name brings the dashes back.

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/tests/tool_run.h"
#include "compose/cache.h"
#include "compose/entry.h"
#include "engine/tests/stroke_drawn/kit.h"
#include "pdf/export/exporter.h"
#include "pdfread/tests/pdf_fixtures.h"

namespace vt::engine {
namespace {

using base::json::Value;
using stroke_drawn_kit::Drawn;

/// `mutool trace` of the exported first page, without its first line (the file's temporary name).
std::string traced(const Drawn& drawn) {
  compose::cache::Cache cache{compose::cache_seams()};
  pdf::PdfOptions options;
  options.created = 0;
  const auto bytes = pdf::export_pdf(drawn.doc(), cache, options);
  if (!bytes) return "export failed: " + bytes.error().text();
  const test_pdf::TempFile file(std::string(bytes->begin(), bytes->end()));
  const std::string trace = test_tools::command_output(fmt::format("mutool trace {} 1 2>&1", file.path()));
  return trace.substr(std::min(trace.size(), trace.find('\n') + 1));
}

/// The stroked paths, each from its opening tag to its end.
std::vector<std::string> strokes(const std::string& trace) {
  std::vector<std::string> out;
  for (std::size_t at = trace.find("<stroke_path"); at != std::string::npos; at = trace.find("<stroke_path", at + 1))
    out.push_back(trace.substr(at, trace.find("</stroke_path>", at) - at));
  return out;
}

/// The box is the one closed path among the strokes; the table's cell strokes are open segments.
std::size_t closed(const std::vector<std::string>& paths) {
  return static_cast<std::size_t>(
      std::ranges::count_if(paths, [](const std::string& p) { return p.find("<closepath/>") != std::string::npos; }));
}

/// The paths dashed 6 4.
std::size_t dashed_6_4(const std::vector<std::string>& paths) {
  return static_cast<std::size_t>(
      std::ranges::count_if(paths, [](const std::string& p) { return p.find("dash=\"6 4\"") != std::string::npos; }));
}

TEST(StrokeStyleExport, DeletedStyleExportsSolidAndANewOneTakesItBack) {
  Drawn solid(Value{{"kind", "solid"}}, false);
  Drawn styled(stroke_drawn_kit::rope(), true);
  const std::string plain = traced(solid);
  const std::string dashed = traced(styled);
  // The box and the table's cell strokes are all drawn, solid or all dashed.
  const std::vector<std::string> solid_paths = strokes(plain), dashed_paths = strokes(dashed);
  ASSERT_GE(solid_paths.size(), 2u) << plain;
  EXPECT_EQ(closed(solid_paths), 1u) << plain;
  for (const std::string& s : solid_paths) EXPECT_EQ(s.find("dash="), std::string::npos) << s;
  ASSERT_EQ(dashed_paths.size(), solid_paths.size()) << dashed;
  EXPECT_EQ(closed(dashed_paths), 1u) << dashed;
  EXPECT_EQ(dashed_6_4(dashed_paths), dashed_paths.size()) << dashed;

  styled.ok("strokeStyle.delete", Value{{"name", "Rope"}});
  EXPECT_EQ(traced(styled), plain);
  styled.ok("strokeStyle.new", stroke_drawn_kit::rope_style());
  EXPECT_EQ(traced(styled), dashed);
}

}  // namespace
}  // namespace vt::engine
