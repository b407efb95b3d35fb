#pragma once
// The Layers panel: the active document's layers, top first, and under each open layer the
// objects of the current spread that lie on it (objects.h). The panel keeps no document state:
// each frame it reads the session and the toolkit's temporary memory, appends every command its
// rows and a drop ask for to a queue while it draws, and runs the queue in order through
// `AppCore::run` once drawing is done. Nothing drawn holds a `DocState&` across that run:
// the rows read a shared copy of the document taken at the start of the frame, and the bottom bar
// reads the session afresh after it.
//
// A drag started in the panel carries one `LayersDrag` (kept in temporary memory) until a pointer
// release; each frame the drawn rows are appended to a list of `Row`s, and `drop_command` resolves
// the pointer against them after drawing into the drop's mark and at most one command.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/translatable.h"
#include "doc/ids.h"
#include "ui/painter.h"
#include "ui/response.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}
namespace vt::app_ui::dock {
class BodyTable;
}

namespace vt::app_ui::panels::layers {

inline constexpr float k_row_height = 24.0f;
inline constexpr float k_cell_width = 22.0f;
/// Tooltip texts of the selection square, large and small.
inline constexpr std::string_view k_square_tip = TR_NOOP("Select; drag to move the selection to another layer");
inline constexpr std::string_view k_square_small_tip = TR_NOOP("Select");

enum class RowKind : std::uint8_t { object, member, layer };

/// One drop target, appended in drawing order to a list that lives for one frame.
struct Row {
  RowKind kind = RowKind::layer;
  /// For a member row, the group whose children it lists.
  std::optional<doc::ItemId> group;
  /// For an object or member row, the item.
  std::optional<doc::ItemId> item;
  ui::Rect rect;
  doc::LayerId layer;
  std::size_t layer_index = 0;
  /// The bottom of the last row drawn under it (layer rows, open groups), else its own bottom.
  float bottom = 0.0f;
  /// The row's layer is locked or hidden.
  bool refuses = false;
  friend bool operator==(const Row&, const Row&) = default;
};

/// The payload of a drag that started in the panel.
struct LayersDrag {
  enum class Kind : std::uint8_t { objects, layer, selection };
  Kind kind = Kind::objects;
  /// Objects: the dragged ids.
  std::vector<doc::ItemId> ids;
  /// Objects: the group the ids belong to, none for top-level objects.
  std::optional<doc::ItemId> group;
  /// Layer: the dragged layer.
  doc::LayerId layer;
  friend bool operator==(const LayersDrag&, const LayersDrag&) = default;
};

/// One command waiting to run after drawing.
struct Queued {
  std::string id;
  base::json::Value params;
  friend bool operator==(const Queued&, const Queued&) = default;
};
using Queue = std::vector<Queued>;

/// What a drop shows while the pointer is over a target: a line across the panel at `y`, or the
/// outline of a layer row.
struct DropMark {
  enum class Kind : std::uint8_t { line, outline };
  Kind kind = Kind::line;
  float y = 0.0f;
  ui::Rect outline;
  friend bool operator==(const DropMark&, const DropMark&) = default;
};

struct Drop {
  std::optional<DropMark> mark;
  /// The command a release here runs; none when the drop is refused or would change nothing.
  std::optional<Queued> command;
};

struct DropInput {
  ui::Vec2 pointer;
  /// Command (Control on this platform) lets objects land on a locked or hidden layer.
  bool command_held = false;
  /// The selection's top-level objects that the document finds, each once, in selection order,
  /// with the layer each lies on.
  std::span<const std::pair<doc::ItemId, doc::LayerId>> selection_tops;
};

/// Resolves a drag against the frame's rows: the first row containing the pointer (edges
/// included) is the target. Refused drops (onto self, a group into itself, onto a locked or hidden
/// layer without Command, across groups) and moves that would leave every drawn row where it is
/// give no command; a layer drop onto itself shows no mark either.
[[nodiscard]] Drop drop_command(std::span<const Row> rows, const LayersDrag& drag, const DropInput& in);

/// The selection was revealed this frame: it is not empty and differs from the one stored last
/// frame (or nothing was stored).
[[nodiscard]] bool revealed(std::span<const doc::ItemId> selection, const std::vector<doc::ItemId>* stored) noexcept;

struct OpenState {
  bool open = false;
  /// The state changed to open by the reveal, to be stored.
  bool store = false;
  friend bool operator==(const OpenState&, const OpenState&) = default;
};
/// A layer's open state: the stored value, else whether it is the active layer; a closed layer
/// holding a selected object opens in the frame the selection is revealed.
[[nodiscard]] OpenState open_state(std::optional<bool> stored, bool active, bool revealed, bool holds_selected) noexcept;

/// The bottom bar's text: "Page", the page's label and the count of layers with its noun.
[[nodiscard]] std::string bar_text(std::string_view language, std::string_view page_label, std::size_t layers);

/// Where a row's widgets take their ids from: "layer" and a layer id, or "item" and an item id.
struct IdSource {
  std::string_view text;
  std::uint64_t id = 0;
};

struct EyeLockClicks {
  bool eye = false;
  bool lock = false;
};
/// The eye and lock cells at the left of `row`, with their tooltips; `language` translates them.
EyeLockClicks eye_lock(ui::Context& ctx, ui::Painter& painter, std::string_view language, ui::Rect row, bool visible,
                       bool locked, bool dimmed, IdSource source);
/// The selection square near the right end of `row`: dragged only when it has a selection and is
/// not small; drawn without a selection only while hovered.
ui::Response selection_square(ui::Context& ctx, ui::Painter& painter, std::string_view language, ui::Rect row,
                              std::array<std::uint8_t, 3> colour, bool has_selection, bool small, IdSource source);
/// A filled triangle centred in `rect`, pointing down when open, right when closed.
void disclosure(ui::Painter& painter, ui::Rect rect, bool open, ui::Premul colour);

/// The drag label: a box by the pointer holding `text`, on the tooltip layer.
void drag_label(ui::Context& ctx, std::string_view text);

/// The widget id of a row's part ("eye", "lock", "selsq", "row", ...) under the panel's window.
[[nodiscard]] ui::WidgetId part_id(std::string_view part, IdSource source);

/// The memory key of a layer's open state.
[[nodiscard]] ui::MemoryId layer_open_key(doc::LayerId layer) noexcept;
/// The memory key of the drag payload.
[[nodiscard]] ui::MemoryId drag_key() noexcept;

/// The whole panel for one frame.
void show(AppCore& app, ui::Area& area);
/// Makes `show` the body of the panel "layers".
void add_body(dock::BodyTable& bodies);

/// The memory keys of the rows the panel made in its last frame (a `std::vector<Row>`) and of the
/// commands it ran then (a `Queue`, the bottom bar's left out).
[[nodiscard]] ui::MemoryId rows_key() noexcept;
[[nodiscard]] ui::MemoryId ran_key() noexcept;

}  // namespace vt::app_ui::panels::layers
