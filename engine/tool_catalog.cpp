/*
 * Holds the tool catalogue as constant tables, one array per group, and serves it as spans, by id
 * lookup and as JSON. `k_groups` strings the arrays together, and the lookup and the JSON writer
 * both walk it, so its order is the order callers see. Nothing is built or changed at run time.
 */
#include "engine/tool_catalog.h"

#include <array>

namespace vt::engine {
namespace catalog {
namespace {

// Each row gives id, label, icon and shortcut, in that order. The JSON object puts the shortcut
// before the icon.
constexpr ToolInfo k_selection[] = {{"selection", "Selection Tool", "tool-selection", "V"}};
constexpr ToolInfo k_direct[] = {{"directSelection", "Direct Selection Tool", "tool-direct", "A"}};
constexpr ToolInfo k_page[] = {{"page", "Page Tool", "tool-page", "Shift+P"}};
constexpr ToolInfo k_gap[] = {{"gap", "Gap Tool", "tool-gap", "U"}};
// Both tools carry "B", so a shortcut alone does not identify a tool.
constexpr ToolInfo k_conveyor[] = {{"contentCollector", "Content Collector Tool", "tool-collector", "B"},
                                   {"contentPlacer", "Content Placer Tool", "tool-placer", "B"}};
// `std::nullopt` marks a tool without a shortcut. Icons may repeat too: both path type tools use
// "tool-type-path".
constexpr ToolInfo k_type[] = {{"type", "Type Tool", "tool-type", "T"},
                               {"typeOnPath", "Type on a Path Tool", "tool-type-path", "Shift+T"},
                               {"verticalType", "Vertical Type Tool", "tool-type-vertical", std::nullopt},
                               {"verticalTypeOnPath", "Vertical Type on a Path Tool", "tool-type-path", std::nullopt}};
// The escaped literal is a single backslash.
constexpr ToolInfo k_line[] = {{"line", "Line Tool", "tool-line", "\\"}};
constexpr ToolInfo k_pen[] = {{"pen", "Pen Tool", "tool-pen", "P"},
                              {"addAnchor", "Add Anchor Point Tool", "tool-pen-add", "="},
                              {"deleteAnchor", "Delete Anchor Point Tool", "tool-pen-delete", "-"},
                              {"convertDirection", "Convert Direction Point Tool", "tool-anchor", "Shift+C"}};
constexpr ToolInfo k_pencil[] = {{"pencil", "Pencil Tool", "tool-pencil", "N"},
                                 {"smooth", "Smooth Tool", "tool-smooth", std::nullopt},
                                 {"erase", "Erase Tool", "tool-erase", std::nullopt}};
constexpr ToolInfo k_frames[] = {{"rectangleFrame", "Rectangle Frame Tool", "tool-rect-frame", "F"},
                                 {"ellipseFrame", "Ellipse Frame Tool", "tool-ellipse-frame", std::nullopt},
                                 {"polygonFrame", "Polygon Frame Tool", "tool-polygon-frame", std::nullopt}};
constexpr ToolInfo k_shapes[] = {{"rectangle", "Rectangle Tool", "tool-rect", "M"},
                                 {"ellipse", "Ellipse Tool", "tool-ellipse", "L"},
                                 {"polygon", "Polygon Tool", "tool-polygon", std::nullopt}};
constexpr ToolInfo k_scissors[] = {{"scissors", "Scissors Tool", "tool-scissors", "C"}};
constexpr ToolInfo k_transform[] = {{"freeTransform", "Free Transform Tool", "tool-free-transform", "E"},
                                    {"rotate", "Rotate Tool", "tool-rotate", "R"},
                                    {"scale", "Scale Tool", "tool-scale", "S"},
                                    {"shear", "Shear Tool", "tool-shear", "O"}};
constexpr ToolInfo k_gradient[] = {{"gradientSwatch", "Gradient Swatch Tool", "tool-gradient", "G"}};
constexpr ToolInfo k_feather[] = {{"gradientFeather", "Gradient Feather Tool", "tool-gradient-feather", "Shift+G"}};
constexpr ToolInfo k_note[] = {{"note", "Note Tool", "tool-note", std::nullopt}};
constexpr ToolInfo k_sample[] = {{"colorTheme", "Color Theme Tool", "tool-color-theme", "Shift+I"},
                                 {"eyedropper", "Eyedropper Tool", "tool-eyedropper", "I"},
                                 {"measure", "Measure Tool", "tool-measure", "K"}};
constexpr ToolInfo k_hand[] = {{"hand", "Hand Tool", "tool-hand", "H"}};
constexpr ToolInfo k_zoom[] = {{"zoom", "Zoom Tool", "tool-zoom", "Z"}};

// The `{}` entries, at indexes 5, 12 and 17, are empty groups. They keep their place in the
// sequence, so code walking the groups must accept one with no tools. The size is spelled out:
// adding a group without raising 22 fails to compile, while removing one without lowering it
// leaves an empty group at the end.
constexpr std::array<std::span<const ToolInfo>, 22> k_groups = {
    k_selection, k_direct, k_page,     k_gap,       k_conveyor, {},       k_type,    k_line,
    k_pen,       k_pencil, k_frames,   k_shapes,    {},         k_scissors, k_transform, k_gradient,
    k_feather,   {},       k_note,     k_sample,    k_hand,     k_zoom};

}  // namespace

std::span<const std::span<const ToolInfo>> groups() { return k_groups; }

// Searches group by group and returns the first exact, case-sensitive match, so ids have to stay
// unique across groups, or a later duplicate could never be found. For example, "ellipse" passes
// over "ellipseFrame" in group 10 and matches the second row of group 11. The pointer refers into
// the constant tables and stays valid for the whole run; an unknown id gives null.
const ToolInfo* tool_info(std::string_view id) {
  for (const auto& group : k_groups)
    for (const ToolInfo& t : group)
      if (t.id == id) return &t;
  return nullptr;
}

// Writes an array of arrays, one inner array per group. An empty group comes out as [], which
// keeps positions in the JSON equal to the indexes in `k_groups`.
void write_catalog(base::json::Out& out) {
  out.begin_array();
  for (const auto& group : k_groups) {
    out.begin_array();
    for (const ToolInfo& t : group) write_json(out, t);
    out.end_array();
  }
  out.end_array();
}

}  // namespace catalog

void write_json(base::json::Out& out, const ToolInfo& info) {
  out.begin_object();
  out.key("id");
  out.string(info.id);
  out.key("label");
  out.string(info.label);
  out.key("shortcut");
  // A missing shortcut is written as null rather than left out, so each tool object has the same
  // four keys.
  if (info.shortcut)
    out.string(*info.shortcut);
  else
    out.null();
  out.key("icon");
  out.string(info.icon);
  out.end_object();
}

}  // namespace vt::engine
