#include "engine/doc_state.h"

#include "base/utf8.h"
#include "doc/flex_arrange.h"

namespace vt::engine {
namespace {

std::atomic<std::uint64_t> g_next_revision{1};
std::atomic<std::uint64_t> g_next_uid{1};

// A document arrives with its containers as they were made or stored. When they need no layout,
// its lists are marked laid out here, once, so that its first edit does not look into every spread
// and item; otherwise the first edit lays them out, as any edit does.
doc::Document laid_out_marked(doc::Document d) {
  (void)doc::flex::mark_laid_out(d);
  return d;
}

}  // namespace

std::uint64_t new_revision() noexcept { return g_next_revision.fetch_add(1); }
std::uint64_t new_uid() noexcept { return g_next_uid.fetch_add(1); }

DocState::DocState(doc::Document document, std::optional<std::filesystem::path> file)
    : doc(laid_out_marked(std::move(document))), path(std::move(file)), saved(doc) {
  active_layer = doc->default_layer();
  revision = saved_revision = new_revision();
  uid = view_id = new_uid();
}

std::string DocState::title() const {
  if (path) {
    // The last component that names something: trailing "." steps are skipped, and a path ending
    // in ".." or at a root names no file.
    std::filesystem::path p = *path;
    while (p.filename() == ".") p = p.parent_path();
    const std::filesystem::path name = p.filename();
    if (!name.empty() && name != "..") return base::utf8::sanitize(name.native());
  }
  return doc->title;
}

void DocState::end_merge_preview() {
  merge_preview.reset();
  if (!preview_base) return;
  doc = std::move(*preview_base);
  preview_base.reset();
  bump_revision();
}

}  // namespace vt::engine
