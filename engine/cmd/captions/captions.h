#pragma once
// Family "captions": "object.caption" puts a text frame beside each targeted item, holding a text
// filled from a template with what the item and its placed file tell (name, path, alt text,
// label, resolution, pixel size, format). A live caption keeps its template and its source, and
// `refresh_live` fills it again after every editing command, inside that command's undo step.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "doc/ids.h"
#include "engine/command.h"
#include "engine/engine_error.h"
#include "geom/affine.h"
#include "geom/rect.h"

namespace vt::doc {
struct Document;
struct Item;
}  // namespace vt::doc

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::captions {

/// A side caption's width, in points.
inline constexpr double k_side_width = 144.0;
/// The height a caption above or below takes when none is given, and the least it takes.
inline constexpr double k_default_height = 24.0;
inline constexpr double k_min_height = 1.0;
/// How far from the origin a caption frame may reach, in points: a document whose frames lie
/// farther (or at infinity) could not be written and read back.
inline constexpr double k_max_coordinate = 1e6;

enum class Position { below, above, left, right };

/// The caption frame's rectangle beside `source` (spread coordinates, y down).
[[nodiscard]] geom::Rect place(Position position, const geom::Rect& source, double offset, double height);

/// The template with every variable in braces replaced by its value for `item`, whose full
/// transform into spread coordinates is `xf`; an unknown variable gives nothing, an opening brace
/// without a closing one stays with everything after it.
[[nodiscard]] std::string fill(const doc::Document& document, const doc::Item& item, const geom::Affine& xf,
                               std::string_view template_text);

/// Refills the live captions of `frames` whose source still exists, in document order; true when
/// a caption's text changed. Frames that are not live captions are passed over.
bool refresh_live(doc::Document& document, std::span<const doc::ItemId> frames);
/// The same over every live caption of the document spreads.
bool refresh_live(doc::Document& document);

/// "object.caption": {"ids"}.
CmdResult caption(Session& session, const base::json::Value& params);

/// The family's one declaration.
[[nodiscard]] std::vector<CommandSpec> specs();

}  // namespace vt::engine::cmd::captions
