#pragma once
// The docked Data Merge panel: the active document's first data source, its fields with drawn kind
// icons (each a placeholder button), the preview with record navigation, the merge options and the
// merge. Each change is one engine command; the field list comes from "data.fields", which without
// parameters reads the linked source file, so the panel asks it once per document value (and again
// after Update), never every frame.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "ui/toolkit.h"

namespace vt::doc {
struct Document;
}
namespace vt::app_ui {
class AppCore;
}
namespace vt::app_ui::dock {
class BodyTable;
}

namespace vt::app_ui::panels::datamerge {

struct Field {
  std::string name;
  std::string kind = "text";
  std::uint64_t uses = 0;
  friend bool operator==(const Field&, const Field&) = default;
};
/// "data.fields"'s answer read leniently; anything but an array is no fields.
[[nodiscard]] std::vector<Field> fields_of(const base::json::Value& listed);

/// The first source's records as an unsigned 32-bit number, at least 1; 1 without a source.
[[nodiscard]] std::uint32_t record_count(const doc::Document& d);
/// The navigation row's record: the previewed one limited to `count`, 1 when none is previewed.
[[nodiscard]] std::uint32_t current_record(std::optional<std::uint32_t> previewed,
                                           std::uint32_t count) noexcept;
enum class Nav : std::uint8_t { first, previous, next, last };
/// The record a navigation button picks from `current`, kept within 1 ..= `count`.
[[nodiscard]] std::uint32_t navigate(Nav nav, std::uint32_t current, std::uint32_t count) noexcept;
/// "data.options" for the Limit field: 0 is no limit.
[[nodiscard]] base::json::Value limit_params(std::uint32_t value);
inline constexpr double k_max_limit = 100000.0;

struct Choice {
  std::string_view value;
  std::string_view label;
};
/// The combo's shown text: the translated label of `current`'s option, else `current` itself.
[[nodiscard]] std::string choice_text(std::string_view current, std::span<const Choice> options,
                                      std::string_view language);
/// An option combo at most 200 points wide: the value picked this frame when it differs from
/// `current`.
[[nodiscard]] std::optional<std::string> choice(ui::Context& ctx, std::string_view id,
                                                std::string_view current, std::span<const Choice> options,
                                                std::string_view language, std::string_view accessible);

/// The field rows the panel's last frame drew.
[[nodiscard]] std::vector<Field> shown_fields(ui::Context& ctx);

void show(AppCore& app, ui::Area& area);
void add_body(dock::BodyTable& bodies);

}  // namespace vt::app_ui::panels::datamerge
