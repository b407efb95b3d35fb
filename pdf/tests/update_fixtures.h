#pragma once
// Files for the incremental-update tests and the field's tools that read them back: qpdf's check
// (warnings count as failures), Ghostscript stopping at the first warning, and pypdf, a parser
// written independently of the ones we link.

#include <string>
#include <vector>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "base/tests/tool_run.h"
#include "pdfread/tests/pdf_fixtures.h"

namespace vt::pdf::test_update {

/// A catalog (1), a page tree (2) and `pages` pages with their contents, numbered from 3 in pairs.
/// `catalog_extra` and `page_extra` go into every catalog and page dictionary.
inline std::string pages_pdf(int pages, const std::string& page_extra = "", const std::string& catalog_extra = "") {
  test_pdf::Builder b;
  b.add(fmt::format("<< /Type /Catalog /Pages 2 0 R {}>>", catalog_extra));
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += fmt::format("{} 0 R ", 3 + 2 * i);
  b.add(fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, pages));
  for (int i = 0; i < pages; ++i) {
    b.add(fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents {} 0 R {}>>", 4 + 2 * i,
                      page_extra));
    b.add_stream("", "0 0 1 rg 10 10 50 50 re f");
  }
  return b.build(1);
}

/// What qpdf's check and Ghostscript say when either is not clean; empty when both are.
inline std::string tool_complaints(const std::string& pdf) {
  test_pdf::TempFile file(pdf);
  std::string out;
  const auto q = test_tools::run_command(fmt::format("qpdf --check {} 2>&1", file.path()));
  if (q.status != 0 || q.out.find("duplicate") != std::string::npos) out += "qpdf: " + q.out;
  const auto g = test_tools::run_command(fmt::format(
      "gs -q -dNOPAUSE -dBATCH -dSAFER -dPDFSTOPONERROR -dPDFSTOPONWARNING -sDEVICE=nullpage {} 2>&1", file.path()));
  if (g.status != 0 || !g.out.empty()) out += "gs: " + g.out;
  return out;
}

/// Lines printed by a pypdf program that reads the file as `r` (a PdfReader).
inline std::vector<std::string> pypdf_lines(const std::string& pdf, const std::string& program) {
  test_pdf::TempFile file(pdf);
  return test_tools::python_lines(
      fmt::format("import pypdf\nr = pypdf.PdfReader(\"{}\")\n{}", file.path(), program));
}

// The catalog's optional-content properties as qpdf reads them.
inline nlohmann::json oc_properties(const std::string& pdf) {
  test_pdf::TempFile file(pdf);
  const auto out = test_tools::command_output(
      fmt::format("qpdf --json=2 --json-key=qpdf {} 2>/dev/null", file.path()));
  auto j = nlohmann::json::parse(out, nullptr, false);
  if (j.is_discarded()) return {};
  // Root's object, then OCProperties.
  const auto& objects = j["qpdf"][1];
  const std::string root = objects["trailer"]["value"]["/Root"];
  const auto oc = objects["obj:" + root]["value"]["/OCProperties"];
  return oc;
}

inline std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }
inline std::string text(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

}  // namespace vt::pdf::test_update

namespace vt::pdf::test_update {

/// A page drawing a red square in layer 5 ("Red"), a blue one in layer 6 ("Blue") and a green bar
/// in layer 7 (named by `green_name`), under the default configuration `d` (none when empty).
inline std::string layers_pdf(const std::string& d, const std::string& green_name = "(Green)",
                              const std::string& groups = "[5 0 R 6 0 R 7 0 R]") {
  test_pdf::Builder b;
  b.add(fmt::format("<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs {}{} >> >>", groups,
                    d.empty() ? "" : " /D " + d));
  b.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R "
        "/Resources << /Properties << /PR 5 0 R /PB 6 0 R /PG 7 0 R >> >> >>");
  b.add_stream("",
               "/OC /PR BDC 1 0 0 rg 0 20 100 80 re f EMC /OC /PB BDC 0 0 1 rg 100 20 100 80 re f EMC "
               "/OC /PG BDC 0 1 0 rg 0 0 200 10 re f EMC");
  b.add("<< /Type /OCG /Name (Red) >>");
  b.add("<< /Type /OCG /Name (Blue) >>");
  b.add(fmt::format("<< /Type /OCG /Name {} >>", green_name));
  return b.build(1);
}

}  // namespace vt::pdf::test_update
