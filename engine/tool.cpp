/*
 * Converts modifier keys to and from JSON, maps cursors and pointer phases to their names, settles
 * click counts and makes the plain fallback tool. Reading and writing modifiers both pair a name
 * table with a list of member pointers by index, so the two forms stay in step.
 */
#include "engine/tool.h"

#include <array>

#include "base/json.h"

namespace vt::engine {
namespace {

// The order must match `fields`, since index k here names the flag at index k there.
constexpr std::array<std::string_view, 5> k_mod_names = {"shift", "alt", "cmd", "ctrl", "space"};

// The pointers refer into `m`, so they hold only as long as that object lives.
std::array<bool*, 5> fields(Mods& m) { return {&m.shift, &m.alt, &m.cmd, &m.ctrl, &m.space}; }

constexpr base::EnumName<Cursor> k_cursor_names[] = {
    {Cursor::arrow, "Arrow"},
    {Cursor::arrow_hollow, "ArrowHollow"},
    {Cursor::move, "Move"},
    {Cursor::crosshair, "Crosshair"},
    {Cursor::resize_h, "ResizeH"},
    {Cursor::resize_v, "ResizeV"},
    {Cursor::resize_nw_se, "ResizeNwSe"},
    {Cursor::resize_ne_sw, "ResizeNeSw"},
    {Cursor::rotate, "Rotate"},
    {Cursor::pen, "Pen"},
    {Cursor::pen_add, "PenAdd"},
    {Cursor::pen_delete, "PenDelete"},
    {Cursor::pen_close, "PenClose"},
    {Cursor::pen_continue, "PenContinue"},
    {Cursor::pen_convert, "PenConvert"},
    {Cursor::path_bracket, "PathBracket"},
    {Cursor::text, "Text"},
    {Cursor::hand, "Hand"},
    {Cursor::hand_grab, "HandGrab"},
    {Cursor::zoom_in, "ZoomIn"},
    {Cursor::zoom_out, "ZoomOut"},
    {Cursor::eyedropper, "Eyedropper"},
    {Cursor::loaded_text, "LoadedText"},
    {Cursor::thread_link, "ThreadLink"},
    {Cursor::unthread, "Unthread"},
    {Cursor::loaded_graphic, "LoadedGraphic"},
    {Cursor::not_allowed, "NotAllowed"},
};

}  // namespace

std::span<const base::EnumName<Cursor>> enum_names(Cursor) { return k_cursor_names; }

// Fills a local copy and assigns it only at the end, so a failed read leaves the caller's `mods`
// untouched, while a successful one replaces all five flags.
base::json::Status read_json(const base::json::Value& v, Mods& mods) {
  Mods m;
  const auto flags = fields(m);
  if (v.is_object()) {
    for (std::size_t k = 0; k < k_mod_names.size(); ++k) {
      const auto it = v.find(k_mod_names[k]);
      if (it == v.end()) continue;
      if (!it->is_boolean()) return std::unexpected(base::json::invalid_type(*it, "a boolean"));
      *flags[k] = it->get<bool>();
    }
  } else if (v.is_array()) {
    // Checked before the loop because `flags` has five slots. A shorter array is fine: [true,
    // false, true] sets shift and cmd, and [] clears everything.
    if (v.size() > flags.size())
      return std::unexpected(base::json::invalid_length(v.size(), "fewer elements in array"));
    for (std::size_t k = 0; k < v.size(); ++k) {
      if (!v[k].is_boolean()) return std::unexpected(base::json::invalid_type(v[k], "a boolean"));
      *flags[k] = v[k].get<bool>();
    }
  } else {
    return std::unexpected(base::json::invalid_type(v, "struct Mods"));
  }
  mods = m;
  return {};
}

void write_json(base::json::Out& out, const Mods& mods) {
  // `fields` needs a mutable object, hence the copy.
  Mods m = mods;
  const auto flags = fields(m);
  out.begin_object();
  for (std::size_t k = 0; k < k_mod_names.size(); ++k) {
    out.key(k_mod_names[k]);
    out.boolean(*flags[k]);
  }
  out.end_object();
}

std::optional<PointerPhase> pointer_phase_from_name(std::string_view name) {
  if (name == "down") return PointerPhase::down;
  if (name == "drag") return PointerPhase::drag;
  if (name == "up") return PointerPhase::up;
  // The request's word for hovering differs from the enumerator.
  if (name == "move") return PointerPhase::hover;
  if (name == "dblclick" || name == "doubleclick") return PointerPhase::double_click;
  return std::nullopt;
}

std::uint8_t PointerEvent::click_count() const noexcept {
  // A double click counted as 0 or 1 yields 2, a press counted as 0 yields 1, and a count of 3
  // stays 3.
  const std::uint8_t floor = phase == PointerPhase::double_click ? 2 : 1;
  return clicks < floor ? floor : clicks;
}

std::unique_ptr<Tool> create(std::string_view id) { return std::make_unique<NoopTool>(id); }

}  // namespace vt::engine
