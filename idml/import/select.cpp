/*
 * Filters the children of package parts and tidies small lists for the importer's readers. The
 * element selectors share `children_where` and return pointers into the tree they were given, so
 * that tree must outlive the result. The side helpers build on each other: `read_sides` asks
 * `side_attribute` for a name, which takes its middle from `side_name`. No state is kept between
 * calls.
 */
#include "idml/import/select.h"

#include <algorithm>
#include <cmath>

#include "base/utf8.h"

namespace vt::idml::import {
namespace {

template <class Keep>
std::vector<const xml::El*> children_where(const xml::El& part, Keep keep) {
  std::vector<const xml::El*> out;
  for (const xml::El& child : part.elements())
    if (keep(child)) out.push_back(&child);
  return out;
}

bool finite(const geom::Point& p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}

}  // namespace

std::optional<SwatchKind> swatch_kind(const xml::El& element) {
  const std::string_view name = element.local();
  if (name == "Color") return SwatchKind::color;
  if (name == "Tint") return SwatchKind::tint;
  if (name == "Gradient") return SwatchKind::gradient;
  // The root group falls through to the empty result, so `swatch_elements`, which asks this
  // function, leaves it out as well.
  if (name == "ColorGroup" && element.get("IsRootColorGroup") != "true") return SwatchKind::color_group;
  return std::nullopt;
}

std::vector<const xml::El*> swatch_elements(const xml::El& part) {
  return children_where(part, [](const xml::El& e) { return swatch_kind(e).has_value(); });
}

std::vector<std::string> color_group_members(const xml::El& group, const SwatchNames& swatches) {
  std::vector<std::string> out;
  for (const xml::El& member : group.find_all("ColorGroupSwatch")) {
    const auto ref = member.get("SwatchItemRef");
    if (!ref) continue;
    // An id without an entry is passed over, so the swatches must be in the map before the groups
    // are read.
    if (const auto found = swatches.find(*ref); found != swatches.end()) out.push_back(found->second);
  }
  return out;
}

std::vector<const xml::El*> ink_elements(const xml::El& part) {
  return children_where(part, [](const xml::El& e) { return e.local() == "Ink"; });
}

std::vector<const xml::El*> stroke_style_elements(const xml::El& part) {
  return children_where(part, [](const xml::El& e) {
    const std::string_view name = e.local();
    return name == "DashedStrokeStyle" || name == "DottedStrokeStyle" || name == "StripedStrokeStyle";
  });
}

void collapse_sections(std::vector<doc::Section>& sections) {
  // Only neighbours are compared: starts 0, 0, 3, 0 become 0, 3, 0. Equal starts that are apart go
  // only if the list was sorted before.
  const auto same_start = [](const doc::Section& a, const doc::Section& b) { return a.start == b.start; };
  sections.erase(std::unique(sections.begin(), sections.end(), same_start), sections.end());
}

void sanitize_clipping_path(geom::PathData& path) {
  const auto broken = [](const geom::SubPath& sub) {
    // A single anchor has no segment to clip with.
    if (sub.anchors.size() < 2) return true;
    return std::ranges::any_of(sub.anchors, [](const geom::Anchor& a) {
      return !finite(a.point) || !finite(a.in_handle) || !finite(a.out_handle);
    });
  };
  // Only a path that loses a sub-path is copied.
  if (std::ranges::none_of(path.subpaths.items(), broken)) return;
  std::erase_if(path.subpaths.mut(), broken);
}

std::vector<const xml::El*> toc_entries(const xml::El& toc_style, std::size_t limit) {
  std::vector<const xml::El*> out;
  for (const xml::El& entry : toc_style.find_all("TOCStyleEntry")) {
    // Tested before adding, so a limit of 0 gives an empty list.
    if (out.size() >= limit) break;
    out.push_back(&entry);
  }
  return out;
}

std::string toc_title(std::string_view text, std::size_t limit) {
  std::string out;
  std::size_t chars = 0;
  for (std::size_t at = 0; at < text.size() && chars < limit;) {
    const auto [code_point, length] = base::utf8::decode(text, at);
    // Dropped breaks do not use up the limit: "A", a line feed and "BC" with a limit of 2 give
    // "AB".
    if (code_point != U'\n' && code_point != U'\r' && code_point != U'\u2029') {
      out.append(text.substr(at, length));
      ++chars;
    }
    // Moves on for dropped characters too; without it the loop would never pass a line break.
    at += length;
  }
  return out;
}

std::string_view side_name(Side side) {
  switch (side) {
    case Side::top:
      return "Top";
    case Side::left:
      return "Left";
    case Side::bottom:
      return "Bottom";
    case Side::right:
      return "Right";
  }
  // Reached only by a value outside the enumerators, which the language allows a `Side` to hold.
  return "Top";
}

std::string side_attribute(std::string_view prefix, Side side, std::string_view suffix) {
  std::string name(prefix);
  name += side_name(side);
  name += suffix;
  return name;
}

Sides read_sides(const xml::El& element, std::string_view prefix, std::string_view suffix) {
  // Prefix "ParagraphBorder" and suffix "Offset" read "ParagraphBorderTopOffset" and so on. The
  // results are listed in the field order of `Sides`, top, left, bottom, right, unlike the top,
  // bottom, left, right of `margins_of`.
  const auto side = [&](Side s) { return element.num(side_attribute(prefix, s, suffix)).value_or(0.0); };
  return {side(Side::top), side(Side::left), side(Side::bottom), side(Side::right)};
}

}  // namespace vt::idml::import
