// "file.exportPdf"'s parameter readers on arbitrary JSON text, and the first-page search on the
// same bytes as a finished file. Accepted pages lie within the document, each once; an accepted
// resolution lies within 36–1200 ppi; the marks' check passes only for pages the writer can make.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string_view>

#include "base/fault.h"
#include "base/json.h"
#include "doc/document.h"
#include "doc/pagination.h"
#include "engine/cmd/export/pdf.h"
#include "pdf/export/pipeline.h"

namespace {

namespace pdf = vt::engine::cmd::export_::pdf;

/// Three single pages of 300 × 400 pt.
const vt::doc::Document& pages() {
  // Built on the first call and shared by all later inputs, which see it only as const, so each
  // input is checked against the same pages.
  static const vt::doc::Document d = [] {
    constexpr vt::doc::PageRules rules{.facing_pages = false, .right_to_left_binding = false, .page_width = 300.0,
                                       .page_height = 400.0};
    vt::doc::Document out;
    out.layers.push_back(vt::doc::Layer{});
    out.layers.back().id = vt::doc::LayerId{out.alloc()};
    out.sections.emplace_back();
    vt::doc::Spread spread;
    spread.id = vt::doc::SpreadId{out.alloc()};
    for (int k = 0; k < 3; ++k)
      spread.pages.push_back(vt::doc::make_page(out, rules, std::nullopt, 1, vt::doc::Margins::uniform(20.0), 12.0));
    out.spreads.make_mut().emplace_back(std::move(spread));
    vt::doc::repaginate(out, rules);
    return out;
  }();
  return d;
}

void check(const vt::base::json::Value& params) {
  const std::uint32_t count = static_cast<std::uint32_t>(pages().page_count());
  // The same parameters are read for page counts of 0, 1 and 3. With 0 no index satisfies p < n,
  // so just an empty selection passes; with 3, indices 0 to 2 do.
  for (const std::uint32_t n : {0u, 1u, count}) {
    const auto selected = pdf::pages_param("file.exportPdf", params, n);
    // Two levels are tested: a refused parameter, then an accepted one that yields no page list.
    // Neither leaves anything to check.
    if (!selected || !*selected) continue;
    std::set<std::uint32_t> seen;
    for (const std::uint32_t p : **selected) {
      VT_CHECK(p < n, "a selected page lies within the document");
      VT_CHECK(seen.insert(p).second, "a page is selected once");
    }
  }
  if (const auto ppi = pdf::flatten_ppi("file.exportPdf", params); ppi && *ppi)
    VT_CHECK(**ppi >= 36 && **ppi <= 1200, "a resolution within 36–1200 ppi");
  const auto options = pdf::options(params, count);
  if (!options) return;
  // Sheet sizes are examined just for options that pass the fit check and ask for at least one
  // mark, since the check below is about the room the marks take.
  if (!pdf::marks_fit(pages(), *options) || !options->marks.any()) return;
  const auto sheets = vt::pdf::pipeline::sheets(pages(), *options);
  if (!sheets) return;
  for (const auto& sheet : *sheets)
    VT_CHECK(sheet.media.width() <= pdf::k_max_page_side && sheet.media.height() <= pdf::k_max_page_side,
             "the marks leave the page within the writer's side");
}

}  // namespace

// The first-page search gets the raw bytes before parsing, so it also runs on input that is not
// JSON. Its result is dropped; here it only has to return without a fault.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)pdf::first_page_ref(std::span(data, size));
  auto value = vt::base::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!value) return 0;
  check(*value);
  return 0;
}
