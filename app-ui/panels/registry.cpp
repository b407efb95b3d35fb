/*
 * Holds the panel table as a compile-time array and hands out a read-only view of it, so callers
 * share one copy and nothing is built at start-up.
 */
#include "app-ui/panels/registry.h"

#include <array>

namespace vt::app_ui::panels {
namespace {

// Columns are id, title, icon. All three are string views, so two swapped columns would still
// compile. Row position is the registry order, so moving a row reorders whatever is listed from
// the table. An icon may repeat: "panel-articles" serves five rows.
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
// Adding or removing a row stops the build until this number is changed as well; the header's
// comment states the same count.
static_assert(k_registry.size() == 41);

}  // namespace

// The span stays valid for the whole run, as the array has static storage and its texts are
// literals.
std::span<const Panel> registry() noexcept { return k_registry; }

}  // namespace vt::app_ui::panels
