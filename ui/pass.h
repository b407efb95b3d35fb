#pragma once
// The layout passes of one frame. A pass may ask for its output to be thrown away and the layout
// run again (a size that settles only once laid out); a frame grants that at most
// `k_max_discards` times, so it has at most three passes. After every pass of every viewport the
// end-of-pass callbacks run, in the order of their names.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "ui/toolkit.h"

namespace vt::ui {

class Passes {
 public:
  static constexpr std::uint32_t k_max_discards = 2;

  /// Pass 0 of a new frame, nothing discarded yet.
  void begin_frame() noexcept;
  [[nodiscard]] std::uint32_t index() const noexcept { return index_; }
  /// This pass was asked to be discarded and will be.
  [[nodiscard]] bool will_discard() const noexcept { return discard_; }
  /// Asks for this pass to be run again; false (and nothing asked) once the frame had its two.
  bool request_discard() noexcept;

  void on_end(std::string name, EndPassCallback callback);
  [[nodiscard]] bool has_callback(std::string_view name) const { return callbacks_.contains(name); }
  /// Runs the end-of-pass callbacks for one viewport; a callback registered meanwhile runs from
  /// the next pass on.
  void run_callbacks(Context& context, std::string_view viewport);
  /// Ends the pass: true when another follows (this one was discarded), with the index advanced.
  bool next_pass() noexcept;

 private:
  std::map<std::string, EndPassCallback, std::less<>> callbacks_;
  std::uint32_t index_ = 0;
  std::uint32_t discards_ = 0;
  bool discard_ = false;
};

/// Asks the toolkit drawing `ctx` to throw this pass away and run the layout again (`reason` goes
/// to the debug log); false when it cannot (a toolkit without passes, or the frame had its two).
bool request_discard(Context& ctx, std::string_view reason);

}  // namespace vt::ui
