#pragma once
// Frame fitting: a frame's placed graphic placed in it by a mode, or the frame made the size of its
// graphic; the graphic's stored fitting options. "object.fit" and "object.clearFittingOptions" leave
// locked frames and frames on locked layers alone; "object.fittingOptions" does not.
//
// A text frame is fitted to its text by composing it at trial rectangles in a scratch copy of the
// document with a cache of its own, so the session's cache and document see only the result.

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "doc/document.h"
#include "doc/graphic.h"
#include "doc/ids.h"
#include "engine/command.h"
#include "engine/seams.h"
#include "geom/rect.h"

namespace vt::engine::cmd::object {

/// The `Fitting` the text names ("none" included), or none.
[[nodiscard]] std::optional<doc::Fitting> fitting_mode(std::string_view text);

/// A text frame is never searched taller than this, in points.
inline constexpr double k_max_text_height = 20000;
/// Compositions one height search may make.
inline constexpr int k_max_text_trials = 48;

/// The scratch copy text frames are composed in, with its own cache and a count of compositions.
struct TextScratch {
  doc::Document doc;
  std::shared_ptr<CompositionCache> cache;
  const Seams* seams = nullptr;
  int compositions = 0;
};

/// The frame's composition with its path set to the rectangle `r` in the scratch copy; none when
/// it cannot be composed.
[[nodiscard]] std::optional<FrameFit> fitted_text_frame(TextScratch& scratch, doc::ItemId frame, const geom::Rect& r);

/// `r` with the smallest bottom at which the frame's story is not overset, searched in at most
/// `max_trials` compositions; none when the frame cannot be composed, a reason when the text does
/// not fit within `k_max_text_height`.
[[nodiscard]] std::expected<std::optional<geom::Rect>, std::string> fit_text_height(
    const geom::Rect& r, doc::ItemId frame, TextScratch& scratch, double bottom_inset,
    int max_trials = k_max_text_trials);

[[nodiscard]] CmdResult fit(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult fitting_options(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult clear_fitting_options(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::object
