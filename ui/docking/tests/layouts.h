#pragma once
// Docking layouts for tests: builders for fixtures written in code, a text dump for failure
// reports, and a generator of valid layouts for properties. Made in layouts.cpp, so that the
// generator's templates are compiled once; a test target lists that file with its own.

#include <rapidcheck.h>

#include <ostream>
#include <string>
#include <vector>

#include "ui/docking/model.h"

namespace vt::ui::docking::kit {

[[nodiscard]] Node hsplit(Node first, Node second, SplitSize size = SplitSize::ratio(0.5f));
[[nodiscard]] Node vsplit(Node first, Node second, SplitSize size = SplitSize::ratio(0.5f));
[[nodiscard]] Node stack(std::vector<StackEntry> entries);
[[nodiscard]] Node dock(Side side, std::vector<Column> columns);
[[nodiscard]] Group group(std::vector<PanelId> panels, std::size_t active = 0);
[[nodiscard]] Column column(std::vector<Group> groups, float width = 240.0f);
/// A window with a `Tabs` root, at a valid rectangle.
[[nodiscard]] Floating window(Node root, Bounds rect = {100, 100, 300, 200});

/// One line per node, indented by depth: "Split H Ratio 0.5", "Tabs [a b] 1", ...; windows after
/// the main tree with their ids and geometry.
[[nodiscard]] std::string dump(const Node& node);
[[nodiscard]] std::string dump(const Layout& layout);


/// Valid layouts: splits of both axes and all three sizes at their bounds (ratios 0 and 1, fixed
/// 0 and 1,000,000), tab groups and stacks, now and then a chain of splits towards depth 64, at
/// most one dock per side at a legal place (the root, or down horizontal splits on its side; with
/// no columns, iconic columns, minimised groups), and up to three floating windows with native
/// rectangles, monitors and ids above 2^53. Panel ids are unique, of several spellings, UTF-8.
[[nodiscard]] rc::Gen<Layout> valid_layout();

}  // namespace vt::ui::docking::kit

namespace vt::ui::docking {
// How rapidcheck shows a counterexample (found by argument lookup).
void showValue(const Node& node, std::ostream& os);
void showValue(const Layout& layout, std::ostream& os);
}  // namespace vt::ui::docking
