#pragma once
// The canvas tool interface. A tool never changes a document: it answers pointer, key and
// input-method events with a list of `Action`s that the engine carries out in order, and tells the
// canvas what to draw over the document (`Overlay`) and which pointer to show (`Cursor`). Tools are
// owned through `std::unique_ptr<Tool>` and made by id with `create`; the tools library brings the
// tools with behaviour and reaches the session through `Seams::create_tool`.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/enum_names.h"
#include "base/json_fwd.h"
#include "doc/ids.h"
#include "engine/json_value.h"
#include "geom/bezpath.h"
#include "geom/point.h"
#include "geom/rect.h"

namespace vt::engine {

/// What a tool is given for one call (engine/tool_context.h).
struct ToolContext;

/// The modifier keys of an event.
struct Mods {
  bool shift = false;
  bool alt = false;
  bool cmd = false;
  bool ctrl = false;
  /// The space bar held.
  bool space = false;
  friend bool operator==(const Mods&, const Mods&) = default;
};

/// Reads an object of the five flags by name (missing false, unknown keys ignored) or an array of up
/// to five booleans in field order. Fails with the serde-style texts, expecting "struct Mods".
base::json::Status read_json(const base::json::Value& v, Mods& mods);
void write_json(base::json::Out& out, const Mods& mods);

/// The keys the canvas forwards to a tool.
enum class ToolKey : std::uint8_t { enter, escape, backspace, delete_key, up, down, left, right, home, end, tab };

enum class PointerPhase : std::uint8_t { down, drag, up, hover, double_click };

/// The phase an automation request names: "down", "drag", "up", "move", "dblclick" or "doubleclick".
[[nodiscard]] std::optional<PointerPhase> pointer_phase_from_name(std::string_view name);

struct PointerEvent {
  /// Canvas coordinates.
  geom::Point pos;
  /// Rapid clicks as the canvas counted them, saturating at 255.
  std::uint8_t clicks = 0;
  PointerPhase phase = PointerPhase::down;
  Mods mods;

  /// `clicks`, but at least 2 for a double click and at least 1 otherwise.
  [[nodiscard]] std::uint8_t click_count() const noexcept;
};

/// The pointer shape a tool asks for, stored by its name.
enum class Cursor : std::uint8_t {
  arrow, arrow_hollow, move, crosshair, resize_h, resize_v, resize_nw_se, resize_ne_sw, rotate, pen,
  pen_add, pen_delete, pen_close, pen_continue, pen_convert, path_bracket, text, hand, hand_grab,
  zoom_in, zoom_out, eyedropper, loaded_text, thread_link, unthread, loaded_graphic, not_allowed,
};
std::span<const base::EnumName<Cursor>> enum_names(Cursor);

// [SECTION] Overlays: points and rectangles in canvas coordinates, colours opaque.
namespace overlay {
struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
struct Marquee { geom::Rect rect; };
struct Path { geom::BezPath path; Rgb color; bool dashed = false; };
struct Line { geom::Point from, to; Rgb color; bool dashed = false; };
struct Label { geom::Point at; std::string text; };
struct Guide { geom::Point from, to; };
struct Measure { geom::Point from, to; std::string text; };
struct ContentGhost { doc::ItemId item; };
struct LiveCornerWidget { geom::Point at; };
struct LiveCornerDiamond { geom::Point at; };
struct HandleBox { geom::Rect rect; };
/// Translated when drawn.
struct Hint { geom::Point at; std::string text; };
/// Translated when drawn.
struct Tip { geom::Point at; std::string text; };
/// Defaults are those of an item with no liquid settings stored.
struct LiquidPins {
  geom::Rect page, item;
  bool width_flexible = true, height_flexible = true;
  /// Top, right, bottom, left.
  std::array<bool, 4> pinned{};
};
}  // namespace overlay

using Overlay = std::variant<overlay::Marquee, overlay::Path, overlay::Line, overlay::Label, overlay::Guide,
                             overlay::Measure, overlay::ContentGhost, overlay::LiveCornerWidget,
                             overlay::LiveCornerDiamond, overlay::HandleBox, overlay::Hint, overlay::Tip,
                             overlay::LiquidPins>;

// [SECTION] Actions, in the order of their tags.
namespace action {
/// Starts an interaction whose one undo step carries the label.
struct Begin { std::string label; friend bool operator==(const Begin&, const Begin&) = default; };
/// Runs the command on the document as the interaction found it, replacing the previous preview.
struct Preview { std::string command; JsonValue params; friend bool operator==(const Preview&, const Preview&) = default; };
/// Keeps the last preview as one undo step.
struct Commit { friend bool operator==(const Commit&, const Commit&) = default; };
/// Drops the preview.
struct Cancel { friend bool operator==(const Cancel&, const Cancel&) = default; };
/// Runs the command at once as its own undo step; its result is dropped.
struct Execute { std::string command; JsonValue params; friend bool operator==(const Execute&, const Execute&) = default; };
/// Asks the interface to open a dialog with these values.
struct Dialog { std::string name; JsonValue params; friend bool operator==(const Dialog&, const Dialog&) = default; };
struct SetTool { std::string tool; friend bool operator==(const SetTool&, const SetTool&) = default; };
/// Asks the interface for a view change.
struct View { JsonValue params; friend bool operator==(const View&, const View&) = default; };
/// Nothing to do, but the key was the tool's.
struct Handled { friend bool operator==(const Handled&, const Handled&) = default; };
}  // namespace action

using Action = std::variant<action::Begin, action::Preview, action::Commit, action::Cancel, action::Execute,
                            action::Dialog, action::SetTool, action::View, action::Handled>;
using Actions = std::vector<Action>;

/// A caret line for the input-method window: its two ends in canvas coordinates.
using CaretLine = std::pair<geom::Point, geom::Point>;
/// The caret or selection inside marked text, as offsets in characters (code points) into it, as
/// the input method counts them.
using PreeditRange = std::optional<std::pair<std::size_t, std::size_t>>;

class Tool {
 public:
  virtual ~Tool() = default;

  [[nodiscard]] virtual std::string_view id() const = 0;
  [[nodiscard]] virtual Actions pointer(const ToolContext& ctx, const PointerEvent& event) = 0;
  [[nodiscard]] virtual Actions key(const ToolContext&, ToolKey, Mods) { return {}; }
  [[nodiscard]] virtual std::vector<Overlay> overlays(const ToolContext&) { return {}; }
  [[nodiscard]] virtual Cursor cursor(const ToolContext&, geom::Point, Mods) { return Cursor::arrow; }
  /// A gesture of this tool is under way.
  [[nodiscard]] virtual bool busy() const { return false; }
  /// Typed text and input-method events go to this tool.
  [[nodiscard]] virtual bool wants_text(const ToolContext&) { return false; }
  /// The marked text changed; empty text with no range ends it without typing.
  [[nodiscard]] virtual Actions ime_preedit(const ToolContext&, std::string_view, PreeditRange) { return {}; }
  [[nodiscard]] virtual Actions ime_commit(const ToolContext&, std::string_view) { return {}; }
  [[nodiscard]] virtual Actions ime_end(const ToolContext&) { return {}; }
  /// Input-method text is being composed.
  [[nodiscard]] virtual bool composing() const { return false; }
  [[nodiscard]] virtual std::optional<CaretLine> ime_caret(const ToolContext&) { return std::nullopt; }
};

/// A tool that only keeps its id, for catalogue tools without canvas behaviour of their own.
class NoopTool final : public Tool {
 public:
  explicit NoopTool(std::string_view id) : id_(id) {}
  [[nodiscard]] std::string_view id() const override { return id_; }
  [[nodiscard]] Actions pointer(const ToolContext&, const PointerEvent&) override { return {}; }

 private:
  std::string id_;
};

/// A tool for the id: here always a `NoopTool` holding the id it was asked for. It must not answer
/// "selection" for an id it does not know: switching to the selection tool would then be no change,
/// and the selection tool could not be chosen again. The tools library's own factory falls back to
/// this one.
[[nodiscard]] std::unique_ptr<Tool> create(std::string_view id);

}  // namespace vt::engine
