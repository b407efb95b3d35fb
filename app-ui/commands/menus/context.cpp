/*
 * Builds a right-click menu in three passes: `context_lines` picks the table of text lines for the
 * kind and extends it for objects, `sections` turns the lines into titled sections, and
 * `context_menu` hands those to the menu bar's column drawing. The selection is read in the first
 * pass; `sections` sees only the lines and the tree. The lines are views of string literals, so
 * vectors of them can be copied and returned without owning any text.
 */
#include "app-ui/commands/menus/context.h"

#include <imgui.h>

#include <array>

#include "app-ui/kit/app_core.h"
#include "app-ui/commands/menus/tree.h"

namespace vt::app_ui::menus::context {
namespace {

// Entries that share a command id, such as the three rotations, are told apart by the label and
// JSON parameters after the bars. `>Transform` and `<` must stay in one run with no "menu:" line
// between them, because `sections` parses each run on its own.
constexpr auto k_objects = std::to_array<std::string_view>({
    "cmd:edit.undo",
    "cmd:edit.redo",
    "-",
    "cmd:edit.cut",
    "cmd:edit.copy",
    "cmd:edit.paste",
    "cmd:edit.pasteInto",
    "cmd:edit.pasteInPlace",
    "-",
    ">Transform",
    R"(cmd:transform.rotate|Rotate 90° Clockwise|{"angle": -90})",
    R"(cmd:transform.rotate|Rotate 90° Counterclockwise|{"angle": 90})",
    R"(cmd:transform.rotate|Rotate 180°|{"angle": 180})",
    "-",
    R"(cmd:transform.flip|Flip Horizontal|{"axis": "horizontal"})",
    R"(cmd:transform.flip|Flip Vertical|{"axis": "vertical"})",
    "-",
    "cmd:transform.clear",
    "<",
    "menu:Object/Arrange",
    "menu:Object/Select",
    "-",
    "cmd:object.group",
    "cmd:object.ungroup",
    "cmd:object.lock",
    "cmd:object.unlockAll",
    "cmd:object.hide",
    "cmd:object.showAll",
    "-",
});
static_assert(k_objects.size() == 29);

constexpr auto k_text = std::to_array<std::string_view>({
    "cmd:edit.cut",
    "cmd:edit.copy",
    "cmd:edit.paste",
    "cmd:edit.pasteWithoutFormatting",
    "-",
    "menu:Type/Insert Special Character",
    "menu:Type/Insert White Space",
    "menu:Type/Insert Break Character",
    "cmd:type.fillWithPlaceholder",
    "-",
    "menu:Type/Change Case",
    "-",
    "ui:view.hiddenCharacters",
    "ui:app.storyEditor",
    "-",
    "cmd:edit.selectAll",
});
static_assert(k_text.size() == 16);

constexpr auto k_canvas = std::to_array<std::string_view>({
    "cmd:edit.undo",
    "cmd:edit.redo",
    "-",
    "cmd:edit.paste",
    "cmd:edit.pasteInPlace",
    "-",
    "ui:view.zoomIn",
    "ui:view.zoomOut",
    "ui:view.fitPage",
    "ui:view.fitSpread",
    "ui:view.actualSize",
    "-",
    "ui:view.rulers",
    "menu:View/Grids & Guides",
    "-",
    "cmd:edit.selectAll",
});
static_assert(k_canvas.size() == 16);

constexpr std::string_view k_menu_prefix = "menu:";
constexpr std::string_view k_context = "Context";

}  // namespace

std::span<const std::string_view> object_lines() noexcept { return k_objects; }
std::span<const std::string_view> text_lines() noexcept { return k_text; }
std::span<const std::string_view> canvas_lines() noexcept { return k_canvas; }

std::vector<std::string_view> context_lines(const AppCore& app, Kind kind) {
  // 1.
  if (kind == Kind::text) return {k_text.begin(), k_text.end()};
  if (kind == Kind::canvas) return {k_canvas.begin(), k_canvas.end()};
  // Copied because the object menu grows past its table: 29 lines become 31 with "Content" and
  // "Effects", and 35 when the selection has both a graphic and a text frame.
  std::vector<std::string_view> lines(k_objects.begin(), k_objects.end());
  // Gathered over the whole selection, so one matching item is enough and a mixed selection can
  // set both.
  bool graphic = false, text_frame = false;
  if (const engine::DocState* state = app.session.active()) {
    for (const doc::ItemId id : state->selection.items) {
      const doc::Item* item = state->doc->item(id);
      if (!item) continue;
      graphic = graphic || item->graphic() != nullptr;
      text_frame = text_frame || item->is_text_frame();
    }
  }
  if (graphic) lines.push_back("menu:Object/Fitting");
  lines.push_back("menu:Object/Content");
  lines.push_back("menu:Object/Effects");
  // These lines follow the last "menu:" line, so they form the closing "Context" run; without a
  // text frame that run is empty.
  if (text_frame) {
    lines.push_back("-");
    lines.push_back("cmd:type.fillWithPlaceholder");
    lines.push_back("cmd:object.textFrameOptions");
  }
  return lines;
}

// Each "menu:" line adds two sections and the end adds one, so m such lines give 2m + 1: the
// canvas table has one and makes 3, the text table has four and makes 9.
std::vector<bar::Section> sections(std::span<const std::string_view> lines, const Tree& tree) {
  std::vector<bar::Section> out;
  std::vector<std::string_view> pending;
  const auto close_pending = [&] {
    out.push_back({std::string(k_context), tree::parse_entries(pending)});
    pending.clear();
  };
  // 3.
  for (const std::string_view line : lines) {
    if (!line.starts_with(k_menu_prefix)) {
      pending.push_back(line);
      continue;
    }
    close_pending();
    const std::string_view path = line.substr(k_menu_prefix.size());
    // "View/Grids & Guides" is titled "View"; a path without a slash is its own title.
    const std::size_t slash = path.rfind('/');
    bar::Section section{std::string(slash == std::string_view::npos ? path : path.substr(0, slash)), {}};
    if (std::optional<Item> sub = bar::menu_bar_submenu(tree, path)) section.items.push_back(std::move(*sub));
    out.push_back(std::move(section));
  }
  close_pending();
  return out;
}

void context_menu(AppCore& app, ui::Context& ctx, Kind kind) {
  // 1-3.
  const std::vector<std::string_view> lines = context_lines(app, kind);
  const std::vector<bar::Section> made = sections(lines, tree::menu_tree());
  // 4. The popup being drawn was limited to `menu_max_height` before it began.
  bar::menu_column(app, ctx, made);
}

}  // namespace vt::app_ui::menus::context
