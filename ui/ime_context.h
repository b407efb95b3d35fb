#pragma once
// The input-method context tracker of a window: what the platform's input client was last shown of
// the text around the caret, per viewport, so that the platform is told to re-read its text after a
// change the application made and left alone after a change that was the input method's own (being
// told of its own edit would end its composition). The application describes each edit; the tracker
// turns the frame's observation into an update for the platform.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "ui/memory.h"

namespace vt::ui::ime {

/// The most text the platform is shown around the selection, in bytes.
inline constexpr std::uint64_t k_surrounding_bytes = 4000;

/// What the platform is shown of a text: a slice of it around the selection, cut on character
/// boundaries. Offsets are bytes; `anchor` and `focus` count from the slice's start.
struct Surrounding {
  std::string text;
  /// Where the slice starts in the whole text.
  std::uint64_t offset = 0;
  std::uint64_t anchor = 0;
  std::uint64_t focus = 0;
  [[nodiscard]] std::uint64_t end() const noexcept { return offset + text.size(); }
  friend bool operator==(const Surrounding&, const Surrounding&) = default;
};

/// The slice of `text` shown for a selection: the whole text when it fits in
/// `k_surrounding_bytes`, else a window holding the focus and as much around the selection as fits.
/// None when an offset lies beyond the text or inside a character.
[[nodiscard]] std::optional<Surrounding> surrounding(std::string_view text, std::uint64_t anchor, std::uint64_t focus);
/// The same slice of a text of `size` bytes known by its part `part`, which starts `offset` bytes
/// in on a character boundary, ends on one, and holds `k_surrounding_bytes` either side of the
/// selection, or of the focus when the selection is longer. An offset outside the part is taken
/// to lie on a boundary.
[[nodiscard]] std::optional<Surrounding> surrounding(std::string_view part, std::uint64_t offset, std::uint64_t size,
                                                     std::uint64_t anchor, std::uint64_t focus);

/// A fingerprint of a surrounding text and its selection: equal records give equal stamps.
using MutationStamp = std::uint64_t;
[[nodiscard]] MutationStamp mutation_stamp(const Surrounding& s) noexcept;

/// One frame's context of a viewport: which text it is and what the platform is to be shown.
struct Observed {
  MemoryId stamp;
  Surrounding text;
  /// The cumulative frame and pass numbers of the observation.
  std::uint64_t frame = 0;
  std::uint64_t pass = 0;
};

/// What the platform is told for a frame.
struct Update {
  /// None: the viewport offers no text context any more.
  std::optional<Surrounding> text;
  /// The platform's view is out of date (a new context, or a change it did not make): it drops its
  /// own state and reads the text again.
  bool reread = false;
  friend bool operator==(const Update&, const Update&) = default;
};

class ContextTracker {
 public:
  virtual ~ContextTracker() = default;
  /// The application changed the text of the context `stamp` in `viewport`.
  virtual void application_change(std::string_view viewport, std::uint64_t frame, MemoryId stamp);
  /// The text changed exactly as the input method asked, from `before` to `after`.
  virtual void input_method_change(std::string_view viewport, const Surrounding& before, MutationStamp before_stamp,
                                   const Surrounding& after, MutationStamp after_stamp);
  /// The viewport's context this frame (none without one). An update for every frame with a
  /// context, and one when a context goes; every pass of a frame gets the frame's update.
  [[nodiscard]] virtual std::optional<Update> observe(std::string_view viewport, const std::optional<Observed>& now);
  /// Forgets the viewport.
  virtual void forget(std::string_view viewport);

 private:
  struct Known {
    MemoryId stamp;
    MutationStamp shown = 0;
    bool stale = false;
    std::uint64_t frame = 0;
    Update update;
  };
  std::map<std::string, Known, std::less<>> known_;
};

}  // namespace vt::ui::ime
