#pragma once
// Flattened files for the PDF/X-1a tests, written by tests/x1a_fixture.py from a JSON spec (see
// the script), and a stand-in flattener that hands such a file back with a report.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/tests/tool_run.h"
#include "pdf/pdfx1a.h"
#include "pdfread/tests/pdf_fixtures.h"

namespace vt::pdf::test_x1a {

namespace flat = prepress::flatten;

/// The fixture of a JSON spec; empty when the script failed.
inline std::string fixture(const std::string& spec) {
  test_pdf::TempFile in(spec), out;
  const auto run =
      test_tools::run_command(fmt::format("/usr/bin/python3 {} {} {} 2>&1", VT_X1A_FIXTURE, in.path(), out.path()));
  EXPECT_EQ(run.status, 0) << run.out;
  return out.read();
}

/// A page spec painting `content` with `resources`.
inline std::string page(const std::string& content, const std::string& resources = "<< >>") {
  return fmt::format(R"({{"content": "{}", "resources": "{}"}})", content, resources);
}

/// A flattener that gives `pdf` with `report`, and keeps the options it was called with.
struct Stand {
  std::string pdf;
  flat::FlattenDocumentReport report;
  std::vector<flat::FlattenDocumentOptions> calls;

  pdfx1a::Flatten flatten() {
    return [this](std::span<const std::uint8_t>, const flat::FlattenDocumentOptions& o)
               -> std::expected<flat::Flattened, flat::FlattenDocumentError> {
      calls.push_back(o);
      return flat::Flattened{test_pdf::to_bytes(pdf), report};
    };
  }
};

/// flatten_x1a through a stand-in that gives `pdf`, no graphics named.
inline std::expected<std::vector<std::uint8_t>, PdfError> run(const std::string& pdf, pipeline::Warnings& warnings,
                                                              flat::FlattenDocumentReport report = {},
                                                              float ppi = 300) {
  Stand stand{pdf, std::move(report), {}};
  const std::uint8_t input[] = {'%'};
  return pdfx1a::flatten_x1a(input, {}, warnings, ppi, stand.flatten());
}

}  // namespace vt::pdf::test_x1a
