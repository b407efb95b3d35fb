#include "render/damage.h"

#include <algorithm>

#include "base/numeric.h"

namespace vt::render::damage {
namespace {

bool finite(const geom::Rect& r) { return r.is_finite(); }

geom::Rect grown(const geom::Rect& r, double dx, double dy) { return {r.x0 - dx, r.y0 - dy, r.x1 + dx, r.y1 + dy}; }

template <auto member>
bool by_value(const doc::Document& a, const doc::Document& b) {
  return a.*member == b.*member;
}

// Conditions, stroke styles, inks, tags (marker colours), hyphenation exceptions and user words
// change composition or drawing without touching a spread or a story, so they are compared as
// wholes: a difference repaints everything.
const Field kFields[] = {
    {"title", FieldUse::value, by_value<&doc::Document::title>},  // text variables may show it
    {"fileInfo", FieldUse::value, by_value<&doc::Document::file_info>},
    {"settings", FieldUse::value, by_value<&doc::Document::settings>},
    {"spreads", FieldUse::per_spread, nullptr},
    {"parents", FieldUse::identity,
     [](const doc::Document& a, const doc::Document& b) {
       return std::equal(a.parents->begin(), a.parents->end(), b.parents->begin(), b.parents->end(),
                         [](const auto& x, const auto& y) { return x.same_object(y); });
     }},
    {"layers", FieldUse::value, by_value<&doc::Document::layers>},
    {"stories", FieldUse::per_story, nullptr},
    {"styles", FieldUse::identity, [](const doc::Document& a, const doc::Document& b) { return a.styles.same_object(b.styles); }},
    {"swatches", FieldUse::value, by_value<&doc::Document::swatches>},
    {"colorGroups", FieldUse::not_drawn, nullptr},
    {"xml", FieldUse::value, by_value<&doc::Document::xml>},
    {"articles", FieldUse::not_drawn, nullptr},
    {"strokeStyles", FieldUse::value, by_value<&doc::Document::stroke_styles>},
    {"inks", FieldUse::value, by_value<&doc::Document::inks>},
    {"endnoteOptions", FieldUse::value, by_value<&doc::Document::endnote_options>},
    {"endnoteStory", FieldUse::value, by_value<&doc::Document::endnote_story>},
    {"conditions", FieldUse::value, by_value<&doc::Document::conditions>},
    {"sections", FieldUse::value, by_value<&doc::Document::sections>},
    {"assets", FieldUse::identity,
     [](const doc::Document& a, const doc::Document& b) {
       return std::equal(a.assets->begin(), a.assets->end(), b.assets->begin(), b.assets->end(),
                         [](const auto& x, const auto& y) { return x.first == y.first && x.second.same_object(y.second); });
     }},
    {"hyperlinks", FieldUse::not_drawn, nullptr},
    {"dataMerge", FieldUse::not_drawn, nullptr},
    {"bookmarks", FieldUse::not_drawn, nullptr},
    {"userWords", FieldUse::value, by_value<&doc::Document::user_words>},  // hyphenation points
    {"hyphenationExceptions", FieldUse::value, by_value<&doc::Document::hyphenation_exceptions>},
    {"toc", FieldUse::value, by_value<&doc::Document::toc>},
    {"textVariables", FieldUse::value, by_value<&doc::Document::text_variables>},
    {"footnoteOptions", FieldUse::value, by_value<&doc::Document::footnote_options>},
    {"xrefFormats", FieldUse::value, by_value<&doc::Document::xref_formats>},
    {"index", FieldUse::not_drawn, nullptr},
    {"created", FieldUse::value, by_value<&doc::Document::created>},  // date variables
    {"modified", FieldUse::value, by_value<&doc::Document::modified>},
    {"nextId", FieldUse::not_drawn, nullptr},
};

}  // namespace

geom::Rect painted_bounds(const doc::Item& item) {
  geom::Rect r = item.bounds();
  if (item.is_text_frame()) r = r.union_with(item.xf.transform_rect_bbox(item.inner_bounds()));
  for (const auto& child : item.children()) r = r.union_with(item.xf.transform_rect_bbox(painted_bounds(*child)));
  return r;
}

std::vector<doc::StoryId> text_stories(const doc::Item& item) {
  std::vector<doc::StoryId> out;
  item.walk([&](const doc::Item& i) {
    if (const auto* tf = i.text_frame()) out.push_back(tf->story);
  });
  return out;
}

std::optional<geom::Rect> item_area(const doc::Item& item) {
  bool unbounded = false;
  item.walk([&](const doc::Item& i) { unbounded = unbounded || i.effects.any() || i.has_wrap(); });
  if (unbounded) return std::nullopt;
  const double pad = base::max_num(item.stroke.extent(), 0) + 2 + (item.is_text_frame() ? 24 : 0);
  const geom::Rect r = grown(painted_bounds(item), pad, pad);
  return finite(r) ? std::optional{r} : std::nullopt;
}

std::optional<std::pair<doc::SpreadRef, geom::Rect>> frame_area(const doc::Document& doc, doc::ItemId frame) {
  const auto loc = doc.find(frame);
  if (!loc) return std::nullopt;
  const doc::Item* item = doc.item_at(*loc);
  if (!item) return std::nullopt;
  const geom::Rect b = doc.parent_xf(*loc).transform_rect_bbox(painted_bounds(*item));
  const geom::Rect r = grown(b, std::max(b.width(), b.height()) * 0.1 + 24, 24);
  if (!finite(r)) return std::nullopt;
  return std::pair{loc->spread, r};
}

std::span<const Field> document_fields() { return kFields; }

bool same_drawn_fields(const doc::Document& before, const doc::Document& after) {
  return std::all_of(std::begin(kFields), std::end(kFields),
                     [&](const Field& f) { return !f.same || f.same(before, after); });
}

}  // namespace vt::render::damage
