#pragma once
// The vocabulary of the frame's input event list (the event types themselves are in toolkit.h):
// wheel units, phases and sources, and the key names every layer spells keys with. The platform
// layer writes events in these terms, the raw-input hook edits them, and the feeder hands them to
// the toolkit; nothing else reads the system's own events.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vt::ui {

/// What a wheel delta is counted in.
enum class WheelUnit : std::uint8_t { point, line, page };
/// Where in a scroll gesture a wheel event falls.
enum class WheelPhase : std::uint8_t { start, move, end, cancel };
/// 1 a mouse wheel stepping in lines, 2 a precise trackpad scroll in points, 3 momentum scrolling.
enum class WheelSource : std::uint8_t { wheel = 1, precise = 2, momentum = 3 };

/// "start", "move", "end", "cancel".
[[nodiscard]] std::string_view wheel_phase_name(WheelPhase phase) noexcept;

/// Every key name the event list uses, in a fixed order: letters "A"–"Z", digits "0"–"9",
/// "F1"–"F20", then the named keys ("Enter", "ArrowLeft", "Minus", ...). A key's position in this
/// list is its index in the feeder's key table.
[[nodiscard]] std::span<const std::string_view> key_names() noexcept;
/// The position of `name` in `key_names()`, or none for a name the list does not hold.
[[nodiscard]] std::optional<std::size_t> key_index(std::string_view name) noexcept;

/// The character a US layout gives for `key` with Shift held ("!" for "1", "_" for "Minus"), or
/// empty when Shift changes nothing the list can name.
[[nodiscard]] std::string_view us_shifted(std::string_view key) noexcept;

}  // namespace vt::ui
