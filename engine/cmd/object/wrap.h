#pragma once
// Per-object settings other parts of the system read: text wrap and corners (both through
// `set_flag`, locks not consulted), and names, labels, alternative text, output attributes,
// transparency-group flags and export options (labels.cpp).

#include "base/json_fwd.h"
#include "engine/command.h"

namespace vt::engine::cmd::object {

// [SECTION] Wrap and corners (wrap.cpp)
[[nodiscard]] CmdResult text_wrap(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult corner_options(Session& session, const base::json::Value& params);

// [SECTION] Names, labels, attributes and export options (labels.cpp). Texts are stored as given.
[[nodiscard]] CmdResult rename(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult label(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult alt_text(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult attributes(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult transparency_group(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult export_options(Session& session, const base::json::Value& params);
/// A query: {"ids": [...]} of the items whose label is byte-equal to "label", document spreads
/// first, each item before its group members.
[[nodiscard]] CmdResult find_by_label(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::object
