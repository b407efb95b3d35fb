// The keys a text caret answers: line breaks, tabs and cells, deletion, caret moves, kerning steps,
// and Escape out of a table border drag, a cell or the text.

#include "tools/text/text.h"

#include "base/json.h"

namespace vt::tools::text {
namespace {

using base::json::Value;
namespace act = engine::action;

engine::Action run(std::string_view command, Value params = Value::object()) {
  return act::Execute{std::string(command), std::move(params)};
}

engine::Action insert(std::string_view text) {
  Value params = Value::object();
  params["text"] = std::string(text);
  return run("text.insert", std::move(params));
}

engine::Action remove(bool forward, bool word) {
  Value params = Value::object();
  params["forward"] = forward;
  params["word"] = word;
  return run("text.delete", std::move(params));
}

engine::Action move(std::string_view dir, engine::Mods mods) {
  Value params = Value::object();
  params["dir"] = std::string(dir);
  params["extend"] = mods.shift;
  params["word"] = mods.alt || mods.cmd || mods.ctrl;
  return run("text.move", std::move(params));
}

engine::Action kern(int sign, engine::Mods mods) {
  Value params = Value::object();
  params["steps"] = sign * (mods.cmd || mods.ctrl ? 5 : 1);
  return run("type.kernStep", std::move(params));
}

/// The text lies in a table cell, not in a footnote.
bool in_cell(const doc::TextSel& sel) { return sel.cell && !sel.cell->footnote_id(); }

}  // namespace

engine::Actions TypeTool::key(const engine::ToolContext& ctx, engine::ToolKey key, engine::Mods mods) {
  using K = engine::ToolKey;
  // 1. Escape only ends the drag, whatever else is selected.
  if (key == K::escape && border_) {
    const bool begun = border_->begun;
    border_.reset();
    press_.reset();
    if (begun) return {act::Cancel{}};
    return {};
  }
  // 2. The canvas then treats the key as its own.
  const std::optional<doc::TextSel>& sel = ctx.selection.text;
  if (!sel || preedit_) return {};
  // 3., 4.
  const bool cell = in_cell(*sel);
  switch (key) {
    case K::enter: return {insert(mods.shift ? "\u2028" : "\n")};
    case K::escape:
      if (cell) return {run("table.toggleSelection")};
      // The tool changes first, so the frame selection is made for the selection tool.
      return {act::SetTool{"selection"}, run("text.exitToFrame")};
    case K::backspace: return {remove(false, mods.alt)};
    case K::delete_key: return {remove(true, mods.alt)};
    case K::up: return {move("up", mods)};
    case K::down: return {move("down", mods)};
    case K::left:
      if (mods.alt && !mods.shift) return {kern(-1, mods)};
      return {move("left", mods)};
    case K::right:
      if (mods.alt && !mods.shift) return {kern(1, mods)};
      return {move("right", mods)};
    case K::home: return {move("lineStart", mods)};
    case K::end: return {move("lineEnd", mods)};
    case K::tab:
      if (cell && mods.shift) return {run("table.prevCell")};
      return {insert("\t")};
  }
  return {};
}

}  // namespace vt::tools::text
