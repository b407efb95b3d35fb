#pragma once
// The separations preview's cache: per document spread, the ink separation last made for it, kept
// while newer ones are computed on the thread "vellumtrove-separations". A separation is keyed on
// everything it depends on (print settings, document uid and revision, spread, colour-settings
// generation, resolution), and the resolution moves in powers of two so zooming within a step
// reuses it. An older separation of a spread stays in the cache, and is shown, until its successor
// arrives; an engine failure is cached as its text and never passed off as a plate.
//
// Threads: the interface thread owns the `Preview`; the worker receives jobs holding the immutable
// document and the self-locking composition cache, and sends results back. The two channels are
// the only communication, and the worker's body runs contained.

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app-ui/app/holders.h"
#include "base/json.h"
#include "base/shared.h"
#include "doc/document.h"
#include "ui/toolkit.h"

namespace vt::compose::cache {
class Cache;
}
namespace vt::engine::separations {
struct Sheet;
}
namespace vt::app_ui::state {
struct UiState;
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
/// The engine's separation with the job's print settings and resolution.
[[nodiscard]] Separator engine_separator();
/// Runs a separator, measuring the time it took.
[[nodiscard]] Done separate(const Job& job, const Separator& separator);

/// The thread "vellumtrove-separations" with its job and result channels. Each round it takes
/// every job waiting and separates each spread once, for its newest request.
class Worker {
 public:
  /// None when the thread cannot be started.
  [[nodiscard]] static std::unique_ptr<Worker> spawn(ui::Repainter repainter, Separator separator);
  /// Closes the job channel and waits for the thread; a separation in progress finishes first.
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  /// False once the worker has ended: the job is not taken.
  [[nodiscard]] bool send(Job job);
  /// Every result waiting, oldest first.
  [[nodiscard]] std::vector<Done> take();

 private:
  struct State {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<Job> jobs;
    std::vector<Done> done;
    bool closed = false;
    bool ended = false;
  };
  Worker() = default;
  static void run(State& state, const Separator& separator, const ui::Repainter& repainter);

  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::thread thread_;
};

/// The drawing choice: one ink by name (none: all plates) and an optional ink limit in percent.
struct Separations {
  std::optional<std::string> ink;
  std::optional<float> ink_limit;
  friend bool operator==(const Separations&, const Separations&) = default;
};

/// The pixels a spread's texture is made of: the chosen ink's plate when the sheet prints it, else
/// the composite, with the areas over the limit marked; straight (not premultiplied) alpha. None
/// when the sheet is empty or its pixels do not match its size.
[[nodiscard]] std::optional<ui::Image> texture_image(const Sheet& sheet, const Separations& choice);

struct Entry {
  Key key;
  Result result;
  std::uint64_t used = 0;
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
  /// What separates; the engine unless a test gives another.
  Separator separator;

  /// The cached result of a spread, whatever key it was made for.
  [[nodiscard]] const Result* sheet(std::size_t spread) const;
  /// Moves every finished result of the worker into the cache.
  void poll();
  /// Stores a result for its spread, then drops the least recently used entries past the limit.
  void insert(const Key& key, Result result);
  /// clamp(visible, 6, 24).
  [[nodiscard]] std::size_t capacity() const;
  /// Makes sure a separation for `job`'s key is cached or on its way: sent to the worker (started
  /// on first need), else made here at most once per frame, asking `repainter` for another frame
  /// when this frame already made one.
  void request(Job job, const ui::Repainter& repainter);
};

/// The control channel's description: null while the preview is off; `active` is the active
/// document's (uid, revision).
[[nodiscard]] base::json::Value inspect(const Preview& preview, const SeparationsSetting& setting,
                                        std::optional<std::pair<std::uint64_t, std::uint64_t>> active);

}  // namespace vt::app_ui::canvas::separations
