#pragma once
// The OpenType feature commands: one feature list written over the selection ("type.openType"),
// features switched in every run while each keeps the rest of its own list ("type.feature"), and
// the query of what the selected text's fonts offer and how much of the text has each feature on
// ("type.openTypeFeatures").
//
// Both writers take a tag only when it is 1 to 4 ASCII letters or digits: the shaper reads four
// bytes, so a longer text would switch another feature, and "-tag" is the feature list's own
// spelling of "off", which a tag must never be mistaken for.

#include <string_view>

#include "base/json_fwd.h"
#include "engine/engine_error.h"

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::text {

/// Whether `tag` may name a feature: 1 to 4 bytes, each an ASCII letter or digit.
[[nodiscard]] bool is_feature_tag(std::string_view tag) noexcept;
/// Whether `tag` is a stylistic set's: four characters, "ss" and two that read as an unsigned
/// decimal number ("ss01", "ss99", "ss+5").
[[nodiscard]] bool is_stylistic_set_tag(std::string_view tag) noexcept;

/// "type.openType": {"features", "figures"} of the list now written over the selection (or held
/// for typing at a caret).
CmdResult open_type(Session& session, const base::json::Value& params);
/// "type.feature": null; refuses a caret and any tag `is_feature_tag` refuses.
CmdResult set_features(Session& session, const base::json::Value& params);
/// "type.openTypeFeatures": {"fonts", "features", "stylisticSets"}; changes nothing. Each distinct
/// family and style is looked up once and each face's features read once per call.
CmdResult open_type_features(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::text
