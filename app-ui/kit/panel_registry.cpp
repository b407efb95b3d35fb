/*
 * Holds the fixed table of dockable panels, finds its rows by exact id or by a more forgiving
 * name, and turns lists of names into tab groups. `Placed` takes names through `normalize`, so its
 * list holds registry ids, each of them once. One `Placed` serves a whole layout: what one `take`
 * or `group` call has placed is refused by the later ones. The table is constant, so the pointers
 * and views that lookups give stay valid for the life of the program.
 */
#include "app-ui/kit/panel_registry.h"
#include "base/ascii.h"

#include <algorithm>
#include <array>
#include <variant>

namespace vt::app_ui::panel_docking {
namespace {

constexpr auto k_registry = std::to_array<Panel>({
    {"properties", "Properties", "panel-properties"},
    {"pages", "Pages", "panel-pages"},
    {"layers", "Layers", "panel-layers"},
    {"stroke", "Stroke", "panel-stroke"},
    {"swatches", "Swatches", "panel-swatches"},
    {"color", "Color", "panel-color"},
    {"gradient", "Gradient", "tool-gradient"},
    {"effects", "Effects", "panel-effects"},
    {"paragraphStyles", "Paragraph Styles", "panel-pstyles"},
    {"characterStyles", "Character Styles", "panel-cstyles"},
    {"character", "Character", "panel-character"},
    {"typography", "Typography", "panel-typography"},
    {"glyphs", "Glyphs", "panel-character"},
    {"paragraph", "Paragraph", "panel-paragraph"},
    {"story", "Story", "panel-text-frame"},
    {"textWrap", "Text Wrap", "panel-wrap"},
    {"table", "Table", "panel-table"},
    {"align", "Align", "panel-align"},
    {"pathfinder", "Pathfinder", "tool-scissors"},
    {"flexLayout", "Zoze Vuzeda", "panel-flex"},
    {"links", "Links", "panel-links"},
    {"info", "Info", "panel-info"},
    {"preflight", "Preflight", "panel-preflight"},
    {"separations", "Separations Preview", "panel-swatches"},
    {"attributes", "Attributes", "panel-attributes"},
    {"conditions", "Conditional Text", "panel-conditions"},
    {"notes", "Notes", "panel-notes"},
    {"library", "Library", "panel-library"},
    {"hyperlinks", "Hyperlinks", "panel-hyperlinks"},
    {"bookmarks", "Bookmarks", "panel-bookmarks"},
    {"articles", "Articles", "panel-articles"},
    {"tags", "Tags", "panel-tags"},
    {"book", "Book", "panel-library"},
    {"states", "Object States", "panel-articles"},
    {"buttons", "Buttons and Forms", "panel-articles"},
    {"liquid", "Liquid Layout", "panel-pages"},
    {"media", "Media", "panel-articles"},
    {"transitions", "Page Transitions", "panel-pages"},
    {"trackChanges", "Track Changes", "panel-articles"},
    {"scripts", "Scripts", "panel-library"},
    {"dataMerge", "Data Merge", "panel-datamerge"},
});
// Adding or removing a row means changing this number too.
static_assert(k_registry.size() == 41);

}  // namespace

std::span<const Panel> registry() noexcept { return k_registry; }

const Panel* find(std::string_view id) noexcept {
  for (const Panel& p : k_registry)
    if (p.id == id) return &p;
  return nullptr;
}

namespace {

std::string_view trimmed(std::string_view s) noexcept {
  constexpr std::string_view blanks = " \t\n\r\f\v";
  const std::size_t start = s.find_first_not_of(blanks);
  if (start == std::string_view::npos) return {};
  // For " Pages\n" the start is 1 and the last character kept is at 5, so the length is 5 - 1 + 1
  // = 5.
  return s.substr(start, s.find_last_not_of(blanks) - start + 1);
}

}  // namespace

// "TEXTWRAP" gives "textWrap" by its id and " text wrap " gives it by its title. Id and title are
// compared row by row, so an earlier row's title would win over a later row's id.
std::optional<std::string_view> normalize(std::string_view name) noexcept {
  const std::string_view n = trimmed(name);
  if (n.empty()) return std::nullopt;
  for (const Panel& p : k_registry)
    if (base::ascii_iequal(n, p.id) || base::ascii_iequal(n, p.title)) return p.id;
  return std::nullopt;
}

bool known(const ui::docking::Placement& placement) noexcept {
  const auto* tab = std::get_if<ui::docking::Placement::Tab>(&placement.kind);
  if (!tab || !tab->before) return true;
  // The canvas is in no registry row, so it is tested by itself. The match is exact: "pages"
  // passes, the title "Pages" does not.
  return *tab->before == k_canvas || find(*tab->before) != nullptr;
}

// An unknown name and a repeated one both give none, so the caller cannot tell them apart. The
// result is a copy, unaffected when the list grows.
std::optional<std::string> Placed::take(std::string_view name) {
  const std::optional<std::string_view> id = normalize(name);
  if (!id || contains(*id)) return std::nullopt;
  return ids_.emplace_back(*id);
}

// The active panel is followed by id because skipped names shift the positions. For "Pages",
// "bogus", "layers" with `active` 2 the group is pages, layers and its active index becomes 1. A
// wanted panel that an earlier group already took is not found here, and the index keeps its
// default.
std::optional<ui::docking::Group> Placed::group(std::span<const std::string> names, std::size_t active) {
  // 1. The wanted active panel, before any name is placed.
  const std::optional<std::string_view> wanted = active < names.size() ? normalize(names[active]) : std::nullopt;
  // 2. The names that place, in order.
  ui::docking::Group g;
  for (const std::string& name : names)
    if (auto id = take(name)) g.panels.push_back(std::move(*id));
  if (g.panels.empty()) return std::nullopt;
  if (wanted)
    if (const auto it = std::ranges::find(g.panels, *wanted); it != g.panels.end())
      g.active = std::size_t(it - g.panels.begin());
  return g;
}

bool Placed::contains(std::string_view id) const noexcept { return std::ranges::find(ids_, id) != ids_.end(); }

}  // namespace vt::app_ui::panel_docking
