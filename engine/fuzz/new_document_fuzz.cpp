// "file.new" and "file.savePreset" parameters as automation sends them. Whatever settings they
// accept are within every bound (page size, counts, margins, gutter, edges) and leave each page a
// margin box; a small accepted document passes the document check; a preset that was saved is
// one the preferences writer writes and the reader reads back.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/fault.h"
#include "base/json.h"
#include "engine/cmd/file/new_document.h"
#include "engine/cmd/file/registry.h"
#include "engine/fuzz/fuzz_input.h"
#include "engine/prefs_file.h"
#include "engine/session.h"

namespace {

namespace engine = vt::engine;
namespace nd = vt::engine::cmd::file::new_doc;

// Holds the "file" family alone, which is enough for the one command run here. Both objects are
// static, and `family` has to come first because the registry is built from it.
const engine::Registry& file_registry() {
  static const engine::Family family{"file", engine::cmd::file::registry::specs};
  static const engine::Registry registry = engine::Registry::from_families(std::span(&family, 1));
  return registry;
}

// Both ends count as inside. A NaN fails both comparisons, so it is out of range too.
bool within(double v, double low, double high) { return v >= low && v <= high; }

// Applied both to settings worked out directly and to those stored in a preset, so the two routes
// are held to the same bounds.
void check_settings(const vt::doc::NewDocument& s) {
  VT_CHECK(s.width > 0 && s.width <= nd::k_max_page_side && s.height > 0 && s.height <= nd::k_max_page_side,
           "the page size is in range");
  VT_CHECK(s.pages >= 1 && s.pages <= nd::k_max_pages, "the page count is in range");
  VT_CHECK(s.start_page >= 1 && s.start_page <= nd::k_max_start_page, "the start page is in range");
  VT_CHECK(s.columns >= 1 && s.columns <= nd::k_max_columns, "the column count is in range");
  VT_CHECK(within(s.gutter, 0.0, nd::k_max_length), "the gutter is in range");
  // Margins may be negative, unlike the gutter and the edges.
  for (const double m : {s.margins.top, s.margins.bottom, s.margins.inside, s.margins.outside})
    VT_CHECK(within(m, -nd::k_max_length, nd::k_max_length), "a margin is in range");
  // Margins can each be in range and still leave nothing: a width of 100 with 60 inside and 50
  // outside gives -10.
  VT_CHECK(s.width - s.margins.inside - s.margins.outside > 0 && s.height - s.margins.top - s.margins.bottom > 0,
           "the margins leave a box");
  for (const auto& edges : {s.bleed, s.slug})
    for (const double e : edges) VT_CHECK(within(e, 0.0, nd::k_max_edge), "an edge is in range");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vt::engine::fuzz::run_input([&] {
    auto params = vt::base::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!params) return;
    // Kept from one input to the next, preferences included.
    static engine::Session session{file_registry()};
    if (auto s = nd::new_document_settings(session, *params)) {
      check_settings(*s);
      // Accepted page counts go up to `k_max_pages`, so only documents of at most four pages are
      // built, which keeps each input quick.
      if (s->pages <= 4) VT_CHECK(nd::new_document(*s, "Fuzz").check().has_value(), "a new document passes the check");
    }
    // Without this, a preset left by an earlier input would still be in the list and the count of
    // one below would fail.
    session.prefs.document_presets.clear();
    if (auto saved = session.execute("file.savePreset", *params)) {
      VT_CHECK(session.prefs.document_presets.size() == 1, "one preset was saved");
      check_settings(session.prefs.document_presets.front());
      auto text = engine::prefs_text(session.prefs);
      VT_CHECK(text.has_value(), "a saved preset is written");
      auto again = engine::read_prefs_text(*text);
      // Only the preset list is compared, not the rest of the preferences.
      VT_CHECK(again.has_value() && again->document_presets == session.prefs.document_presets,
               "the written preset reads back");
    }
  });
  return 0;
}
