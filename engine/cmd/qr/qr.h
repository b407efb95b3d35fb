#pragma once
// Family "qr": QR codes drawn as filled vector paths, made in a rectangle, into a selected empty
// frame, or re-encoded in place. The item's name carries its payload, which is how a code made
// earlier is found again.

#include <array>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "doc/ids.h"
#include "doc/item.h"
#include "engine/command.h"
#include "engine/engine_error.h"

namespace vt::engine::cmd::qr {

/// The name of a QR code object starts with this, followed by its payload.
inline constexpr std::string_view k_name_prefix = "QR code: ";

/// Backslash, ";", ":" and "," escaped with a backslash, the backslash first.
[[nodiscard]] std::string encode(std::string_view text);

/// The payload the parameters describe (type and fields as the command reads them), or the
/// command's refusal.
[[nodiscard]] std::expected<std::string, EngineError> payload(const base::json::Value& params);

/// A QR code object for `payload` centred in `rect` with a two-module quiet zone, filled with
/// `swatch`; "too much content for a QR code" when the payload does not fit.
[[nodiscard]] std::expected<doc::Item, EngineError> qr_item(doc::ItemId id, doc::LayerId layer,
                                                            std::string_view payload, const geom::Rect& rect,
                                                            std::string_view swatch);

/// The side of the square a code was made in, from the larger side of its dark modules' bounds and
/// its module count: the dark modules span `count` of the square's `count + 4` modules.
[[nodiscard]] double square_side(double dark_side, std::uint32_t count);

CmdResult qr_code(Session& session, const base::json::Value& params);

std::vector<CommandSpec> specs();

}  // namespace vt::engine::cmd::qr
