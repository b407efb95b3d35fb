#pragma once
// The separations preview's cache: per document spread, the ink separation last made for it, kept
// while newer ones are computed on the thread "vellumtrove-separations". A separation is keyed on
// everything it depends on (print settings, document uid and revision, spread, colour-settings
// generation and state, resolution), and the resolution moves in powers of two so zooming within a step
// reuses it. An older separation of a spread stays in the cache, and is shown, until its successor
// arrives; an engine failure is cached as its text and never passed off as a plate.
//
// Threads: the interface thread owns the `Preview`; the worker receives jobs holding the immutable
// document and the self-locking composition cache, and sends results back. The two channels are
// the only communication, and the worker's body runs contained.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app-ui/canvas/texture.h"
#include "base/json_fwd.h"
#include "base/shared.h"
#include "ui/painter.h"
#include "ui/toolkit.h"

namespace vt::doc {
struct Document;
}
namespace vt::compose::cache {
class Cache;
}
namespace vt::color {
class Cms;
}
namespace vt::engine {
struct CanvasLayout;
}
namespace vt::engine::separations {
struct Sheet;
struct InkTotals;
}
namespace vt::app_ui {
struct SeparationsSetting;
struct SeparationsSheet;
}  // namespace vt::app_ui
namespace vt::app_ui {
class CanvasCore;
}
namespace vt::app_ui::state {
struct UiState;
}
namespace vt::app_ui::canvas {
struct Paint;
struct Xf;
}

namespace vt::app_ui::canvas::separations {

using vt::engine::separations::Sheet;

inline constexpr std::string_view k_thread_name = "vellumtrove-separations";
inline constexpr double k_min_dpi = 9.0, k_max_dpi = 300.0;
/// The cache keeps at least this many spreads and at most the larger bound.
inline constexpr std::size_t k_min_entries = 6, k_max_entries = 24;

/// What the PDF of a separation is made with.
struct PrintSettings {
  bool flatten = false;
  /// Compared only when flattening.
  double flatten_ppi = 72.0;
  bool compress_images = false;
  /// The PDF standard's code; 0 when the stored text names none.
  std::uint8_t standard = 0;
  friend bool operator==(const PrintSettings& a, const PrintSettings& b) {
    return a.flatten == b.flatten && (!a.flatten || a.flatten_ppi == b.flatten_ppi) &&
           a.compress_images == b.compress_images && a.standard == b.standard;
  }
};
[[nodiscard]] PrintSettings print_settings(const state::UiState& state);

/// Everything one separation depends on.
struct Key {
  PrintSettings print;
  std::uint64_t document_uid = 0;
  std::uint64_t revision = 0;
  std::size_t spread = 0;
  std::uint64_t color_generation = 0;
  /// The colour state the separation is made under. The same settings confirmed again after their
  /// profile was registered anew resolve to a new state without a new generation; holding it keeps
  /// its address from being reused by a later one.
  std::shared_ptr<const color::Cms> cms;
  float dpi = 72.0f;
  friend bool operator==(const Key&, const Key&) = default;
  /// Equal in everything but the resolution.
  [[nodiscard]] bool same_but_dpi(const Key& other) const;
};

/// 72 × the power of two at or above zoom × pixels per point, held to 9 … 300.
[[nodiscard]] float dpi_for(double zoom, double pixels_per_point);

/// A separation, or the engine's failure as display text.
using Result = std::expected<std::shared_ptr<const Sheet>, std::string>;

struct Job {
  Key key;
  base::Shared<doc::Document> document;
  std::shared_ptr<compose::cache::Cache> cache;
};

struct Done {
  Key key;
  Result result;
  double ms = 0.0;
};

/// Separates a job's spread: the engine in the program, stand-ins in tests. Runs on either thread.
using Separator = std::function<Result(const Job&)>;
/// Runs a separator, measuring the time it took.
[[nodiscard]] Done separate(const Job& job, const Separator& separator);

/// The thread "vellumtrove-separations" with its job and result channels. Each round it takes
/// every job waiting and separates each spread once, for its newest request.
class Worker;
/// None when the thread cannot be started.
[[nodiscard]] std::unique_ptr<Worker> spawn_worker(ui::Repainter repainter, Separator separator);

/// The drawing choice: one ink by name (none: all plates) and an optional ink limit in percent.
struct Separations {
  std::optional<std::string> ink;
  std::optional<float> ink_limit;
  friend bool operator==(const Separations&, const Separations&) = default;
};

/// What a spread's texture is drawn from while an ink limit is shown, kept so that a change of the
/// limit alone rewrites only the pixels that crossed it.
struct Tint {
  /// The plate the picture is of; none: the composite.
  std::optional<std::size_t> plate;
  /// The picture in grey, premultiplied RGBA.
  std::vector<std::uint8_t> grey;
  std::shared_ptr<const engine::separations::InkTotals> totals;
  /// The smallest total the texture shows over the limit.
  std::uint64_t first_over = 0;
};

struct Entry {
  Key key;
  Result result;
  /// The spread's texture and the choice it was drawn for; none until drawn.
  std::optional<std::pair<render::Texture, Separations>> drawn;
  std::uint64_t used = 0;
  /// Held while the texture shows a finite ink limit.
  std::optional<Tint> tint;
};

/// One canvas pane's separations cache.
struct Preview {
  Preview();
  ~Preview();
  Preview(Preview&&) noexcept;
  Preview& operator=(Preview&&) noexcept;

  /// The frame stamp of the last separation made on the interface thread, when there was one.
  std::optional<std::uint64_t> synchronous_frame;
  /// (spread, point in spread coordinates) under the pointer.
  std::optional<std::pair<std::size_t, std::array<double, 2>>> probe;
  std::unique_ptr<Worker> worker;
  /// At most one per spread.
  std::vector<Entry> entries;
  /// Sent to the worker and not yet back; at most one per spread.
  std::vector<Key> queued;
  std::size_t visible = 0;
  std::uint64_t stamp = 0;
  double last_ms = 0.0;
  double pixels_per_point = 1.0;
  bool worker_started = false;
  /// What separates; none: the engine's, set on the first paint or `current_sheet`.
  Separator separator;

  /// The cached result of a spread, whatever key it was made for.
  [[nodiscard]] const Result* sheet(std::size_t spread) const;
  /// What the canvas draws for a spread: its entry, of whatever revision, settings or resolution,
  /// but only when it was made for that document.
  [[nodiscard]] Entry* shown(std::size_t spread, std::uint64_t document_uid);
  /// Moves every finished result of the worker into the cache.
  void poll();
  /// Stores a result for its spread, then drops the least recently used entries past the limit.
  void insert(const Key& key, Result result);
  /// clamp(visible, 6, 24).
  [[nodiscard]] std::size_t capacity() const;
  /// Makes sure a separation for `job`'s key is cached or on its way: sent to the worker (started
  /// on first need), else made here at most once per frame, asking `repainter` for another frame
  /// when this frame already made one or the worker turned out to have ended.
  void request(Job job, const ui::Repainter& repainter);
};

// What follows reads the engine's sheets, so it is built only beside the PDF writer; the fuzzing
// tree has `connect` alone, which leaves them empty.

/// The engine's separation with the job's print settings and resolution.
[[nodiscard]] Separator engine_separator();

/// The pixels a spread's texture is made of: the chosen ink's plate when the sheet prints it, else
/// the composite, with the areas over the limit marked; premultiplied. None when the sheet is empty
/// or its pixels do not match its size.
[[nodiscard]] std::optional<ui::Image> texture_image(const Sheet& sheet, const Separations& choice);

/// The entry's texture for the choice in `store`, drawn when it has none for it; a change of a
/// finite ink limit alone rewrites only the pixels that crossed it. A texture the store refused is
/// kept as none for that choice, so it is not asked again every frame.
[[nodiscard]] std::optional<ui::TextureId> texture_of(Entry& entry, const Separations& choice, ui::TextureStore& store);

/// The control channel's description: null while the preview is off; `active` is the active
/// document's (uid, revision).
[[nodiscard]] base::json::Value inspect(const Preview& preview, const SeparationsSetting& setting,
                                        std::optional<std::pair<std::uint64_t, std::uint64_t>> active);
/// The same for the active pane of the program.
[[nodiscard]] base::json::Value inspect(const CanvasCore& app);

/// Keeps the active pane's cache for this frame and draws the visible spreads' separations over the
/// document, clipped to `content`; empties the cache while the preview is off.
void paint(CanvasCore& app, ui::Context& ctx, ui::Painter& painter, const Xf& xf,
           const engine::CanvasLayout& layout, const ui::Rect& content);
/// `paint` with the textures in `store`; none: the cache is kept and nothing drawn.
void paint_into(CanvasCore& app, ui::Context& ctx, ui::TextureStore* store, ui::Painter& painter, const Xf& xf,
                const engine::CanvasLayout& layout, const ui::Rect& content);

/// The separation of the spread at the centre of the view, made here when the cache lacks one.
[[nodiscard]] Result current_sheet(CanvasCore& app);
/// The same, but in the running interface a spread the cache lacks is handed to the worker (none
/// until it comes back), so that no request separates on the interface thread while a worker runs.
[[nodiscard]] std::optional<Result> current_sheet_or_queue(CanvasCore& app);

/// What the preview gives the frame and the program above it: the canvas layer, the current
/// spread's sheet (through `current_sheet_or_queue`) and the control channel's description.
struct Seams {
  std::function<void(const Paint&)> layer;
  std::function<std::optional<std::expected<SeparationsSheet, std::string>>(CanvasCore&)> sheet;
  std::function<base::json::Value(const CanvasCore&)> inspect;
};

/// Fills the preview's seams; where the preview is not built they stay empty.
void connect(Seams& seams);

}  // namespace vt::app_ui::canvas::separations
