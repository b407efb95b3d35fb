#pragma once
// Frame fitting: a frame's placed graphic placed in it by a mode, or the frame made the size of its
// graphic; the graphic's stored fitting options. "object.fit" and "object.clearFittingOptions" leave
// locked frames and frames on locked layers alone; "object.fittingOptions" does not.
//
// Not yet: fitting a text frame to its composed text. It needs the composer and its cache, which
// have not landed, so "fitFrameToContent" leaves text frames as they are.

#include <optional>
#include <string_view>

#include "base/json_fwd.h"
#include "doc/graphic.h"
#include "engine/command.h"

namespace vt::engine::cmd::object {

/// The `Fitting` the text names ("none" included), or none.
[[nodiscard]] std::optional<doc::Fitting> fitting_mode(std::string_view text);

[[nodiscard]] CmdResult fit(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult fitting_options(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult clear_fitting_options(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::object
