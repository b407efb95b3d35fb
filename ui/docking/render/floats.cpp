// The sizes a panel or a whole group would get as a floating window, from what the host asks for,
// what their bodies measured last and where they sit; recorded every frame for the host, which
// floats units by command at the size they had.
#include <algorithm>
#include <cmath>

#include "ui/docking/render/renderer.h"

namespace vt::ui::docking::render {

namespace {

/// The height a floating window gets when nothing better is known.
constexpr float k_float_height = 320.0f;
constexpr float k_min_float_height = 120.0f;

// One bad side (NaN, infinite, zero or negative) rejects the whole size, so callers fall back to
// their own estimate rather than mixing half an answer with it.
bool valid_size(Extent e) { return std::isfinite(e.width) && std::isfinite(e.height) && e.width > 0 && e.height > 0; }

/// Whether `panels` are exactly the group's, with its active index in range.
template <class List>
bool holds_exactly(const List& group, std::size_t active, std::span<const PanelId> panels) {
  // Order is ignored. The range check on `active` is what lets callers index the group with it
  // afterwards.
  if (group.size() != panels.size() || active >= group.size()) return false;
  return std::all_of(panels.begin(), panels.end(),
                     [&](const PanelId& p) { return std::find(group.begin(), group.end(), p) != group.end(); });
}

}  // namespace

// The index kept in `content_sizes` can lag behind the list, so both its range and the panel's
// name are checked; a mismatch counts as not measured. The pointer is into a vector and must not
// be held while entries are added.
const FloatSpace::ContentHeight* Renderer::measured(std::string_view panel) const {
  const auto it = content_sizes.find(PanelId(panel));
  if (it == content_sizes.end() || it->second >= float_space.content_heights.size()) return nullptr;
  const FloatSpace::ContentHeight& e = float_space.content_heights[it->second];
  return e.panel == panel ? &e : nullptr;
}

Extent Renderer::float_size(std::string_view panel, Extent size) const {
  const float chrome = style->title_height + style->header_height;
  const FloatSpace::ContentHeight* entry = measured(panel);
  const Extent asked = content->floating_size(panel);
  if (valid_size(asked)) {
    Extent out = asked;
    // The host's height is a ceiling that fitting content can only lower. With 400 asked and 50 of
    // chrome, content of 200 gives 250 and content of 30 gives 120. This result skips the limits
    // below.
    if (entry && entry->fits) out.height = std::min(out.height, std::max(chrome + entry->height, k_min_float_height));
    return out;
  }
  if (const auto w = iconic.float_width(panel)) size = {*w, k_float_height};
  const auto p = place(panel);
  // A panel not yet floating gets at most 320: fitting content gives 120 to 320, content that does
  // not fit gets the full 320, and an unmeasured panel keeps its suggested height up to that cap.
  if (p && !std::holds_alternative<Place::Floating>(p->kind)) {
    if (entry && entry->fits) size.height = std::min(std::max(chrome + entry->height, k_min_float_height), k_float_height);
    else if (entry) size.height = k_float_height;
    else size.height = std::min(size.height, k_float_height);
  }
  // The height limits exclude the header, so it is added to both bounds. Each maximum is raised to
  // its minimum first, because std::clamp is undefined when the bounds cross.
  const Limits l = content->limits(panel);
  size.width = std::clamp(size.width, l.min.width, std::max(l.max.width, l.min.width));
  size.height = std::clamp(size.height, l.min.height + style->header_height,
                           std::max(l.max.height, l.min.height) + style->header_height);
  return size;
}

Extent Renderer::group_float_size(std::span<const PanelId> panels, Extent size) const {
  if (panels.empty()) return size;
  // The first panel's place stands for all of them.
  const auto p = place(panels.front());
  if (!p || std::holds_alternative<Place::Floating>(p->kind)) return size;
  const float chrome = style->title_height + style->header_height;
  std::optional<float> content_height;
  for (const PanelId& panel : panels)
    if (const Extent e = content->floating_size(panel); valid_size(e))
      content_height = std::max(content_height.value_or(0.0f), e.height);
  // Gives nothing for a panel that is unmeasured or does not fit, so the fallbacks at the end
  // decide.
  auto measured_height = [&](const PanelId& active) -> std::optional<float> {
    const FloatSpace::ContentHeight* e = measured(active);
    if (!e || !e->fits) return std::nullopt;
    return std::min(std::max(chrome + e->height, k_min_float_height), content_height.value_or(k_float_height));
  };
  const bool in_dock = std::holds_alternative<Place::Dock>(p->kind);
  // The active tab's measurement counts only when `panels` is the complete group; a subset falls
  // through to the general answer.
  if (in_dock) {
    if (const Group* g = layout->group(*p); g && holds_exactly(g->panels, g->active, panels))
      if (const auto h = measured_height(g->panels[g->active])) return {size.width, *h};
  } else if (content_height) {
    if (const Node* n = layout->node_of(*p))
      if (const auto* t = std::get_if<Tabs>(&n->kind); t && holds_exactly(t->panels, t->active, panels))
        if (const auto h = measured_height(t->panels[t->active])) return {size.width, *h};
  }
  if (content_height) return {size.width, *content_height};
  return {size.width, in_dock ? std::min(size.height, k_float_height) : size.height};
}

void Renderer::record_float(std::span<const PanelId> panels, Extent one, Extent group) {
  // Computed once and stored under each panel, so a lookup by one of them finds the size of the
  // group.
  const Extent g = group_float_size(panels, group);
  for (const PanelId& p : panels) {
    float_space.panel_sizes.emplace_back(p, float_size(p, one));
    float_space.group_sizes.emplace_back(p, g);
  }
}

}  // namespace vt::ui::docking::render
