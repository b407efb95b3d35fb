#pragma once
// Auto-layout containers: which items are containers, the settings that fit objects already on
// the page, and a moved child's place in its container's order. The layout itself is the document
// model's (`doc::flex`); the engine's edit runs `sync` on every changed copy before installing it.

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/enum_names.h"
#include "base/json_fwd.h"

#include "doc/document.h"
#include "doc/flex_arrange.h"
#include "doc/item.h"
#include "engine/command.h"
#include "engine/engine_error.h"
#include "geom/rect.h"

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::flex {

enum class Axis : std::uint8_t { horizontal, vertical };

/// Lays out every container of every spread (`doc::flex::sync`).
using doc::flex::sync;

/// Availability of removing and setting containers: something selected, one of it a container.
[[nodiscard]] std::optional<std::string> is_container(const Session& session);
/// Not a container yet, and a group, or a rectangle that is empty or holds pasted-in items.
[[nodiscard]] bool convertible(const doc::Item& item);
/// The mean gap between rectangles lying one after another along the axis (0.5 pt of overlap
/// allowed); none for fewer than two or when they do not lie in one line.
[[nodiscard]] std::optional<double> in_line_gap(std::span<const geom::Rect> rects, Axis axis);
/// The settings that fit the rectangles as they lie.
[[nodiscard]] doc::FlexLayout detect(std::span<const geom::Rect> rects);
/// An optional enumeration parameter of "flex.set": none when absent; a value that is not one of
/// the names fails with "`{key}`: unknown value {value as compact JSON}".
template <base::NamedEnum E>
[[nodiscard]] std::expected<std::optional<E>, EngineError> parse(const base::json::Value& params, std::string_view key);
extern template std::expected<std::optional<doc::FlexDirection>, EngineError> parse(const base::json::Value&,
                                                                                    std::string_view);
extern template std::expected<std::optional<doc::FlexJustify>, EngineError> parse(const base::json::Value&,
                                                                                  std::string_view);
extern template std::expected<std::optional<doc::FlexAlign>, EngineError> parse(const base::json::Value&,
                                                                                std::string_view);

/// The family's five declarations in order.
[[nodiscard]] std::vector<CommandSpec> specs();
[[nodiscard]] CmdResult add(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult convert(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult remove(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult set(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult reorder(Session& session, const base::json::Value& params);

/// Gives a direct child of a container the place in its order that matches where it now lies.
void drop_in_container(doc::Document& document, doc::ItemId id);

}  // namespace vt::engine::cmd::flex
