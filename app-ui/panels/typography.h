#pragma once
// The docked Typography panel: the OpenType features and stylistic sets the selected text's fonts
// offer, each as a three-state box (on for none, some or all of the selection), in eight sections.
// Nothing outlives a frame: what is offered is asked of the engine each frame, and every change
// of a frame goes out as one "type.feature" (then the "type.char" that standard ligatures also
// need).

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}
namespace vt::app_ui::dock {
class BodyTable;
}

namespace vt::app_ui::panels::typography {

/// How much of the selection a feature reaches; "some" and "all" read as such, anything else none.
enum class Covered : std::uint8_t { none, some, all };
[[nodiscard]] Covered covered_of(const base::json::Value& v) noexcept;

struct Feature {
  Covered applied = Covered::none;
  Covered available = Covered::none;
  friend bool operator==(const Feature&, const Feature&) = default;
};
struct Set {
  std::string tag;
  std::optional<std::string> name;
  std::uint32_t set = 0;
  Covered applied = Covered::none;
  Covered available = Covered::none;
  friend bool operator==(const Set&, const Set&) = default;
};

/// What the selection offers: every feature and stylistic-set tag, and the sets in result order.
struct Offered {
  std::map<std::string, Feature, std::less<>> features;
  std::vector<Set> sets;
  /// From a "type.openTypeFeatures" answer; elements of the wrong shape are skipped.
  [[nodiscard]] static Offered from(const base::json::Value& result);
  [[nodiscard]] std::optional<Feature> get(std::string_view tag) const;
  /// The state of an entry standing for several tags: none when no tag is offered; applied all or
  /// none only when every offered tag agrees, else some; available the least of the offered.
  [[nodiscard]] std::optional<Feature> choice(std::span<const std::string_view> tags) const;
  [[nodiscard]] bool empty() const noexcept { return features.empty() && sets.empty(); }
};

/// This frame's changes. "liga" also switches the character attribute "ligatures" and always
/// goes to the feature list as on, so the attribute alone decides.
struct Changes {
  std::map<std::string, bool, std::less<>> features;
  std::optional<bool> ligatures;
  void set(std::string_view tag, bool on);
};
/// The commands a frame's changes send, "type.feature" first.
[[nodiscard]] std::vector<std::pair<std::string, base::json::Value>> commands(const Changes& changes);

/// A click's value: on unless everything was on, so a mixed box turns on.
[[nodiscard]] constexpr bool clicked_value(Covered applied) noexcept { return applied != Covered::all; }
/// A three-state box: ticked for all, the mixed mark for some; the label in italics when only part
/// of the selection's fonts offer the feature. Right to left, the box stands at the row's right end
/// with its label left of it. The new value when clicked.
[[nodiscard]] std::optional<bool> tri_checkbox(ui::Context& ctx, std::string_view label, Covered applied,
                                               Covered available, bool right_to_left = false);

/// One entry of a choice list: a label and the tags it stands for.
struct Choice {
  std::string_view label;
  std::span<const std::string_view> tags;
};
/// Entry `changed` of a list of exclusive entries set to `on`: its tags to `on`, and when on every
/// other entry's tags that are not its own off.
void choose(std::span<const Choice> entries, std::size_t changed, bool on, Changes& out);
/// A figure entry of `own` set to `on`: all four figure tags off, then when on the entry's tags and
/// those of the first `partner` entry applied to all (else `partner[fallback]`) on.
void figure(std::span<const Choice> own, std::span<const Choice> partner, std::size_t fallback, std::size_t changed,
            bool on, const Offered& offered, Changes& out);
/// "Stylistic Set 03" for an unnamed set 3 (through `tr`), "Name (ss03)" for a named one.
[[nodiscard]] std::string set_label(const Set& set, const std::function<std::string(std::string_view)>& tr);
/// The "Other Features" rows: the fixed table less the tags other sections show, as (tag, label).
[[nodiscard]] std::vector<std::pair<std::string_view, std::string_view>> other_toggles();
/// The fixed table's tags with the IDML attribute that switches each, as (tag, IDML name).
[[nodiscard]] std::vector<std::pair<std::string_view, std::string_view>> other_idml_names();

void show(AppCore& app, ui::Area& area);
void add_body(dock::BodyTable& bodies);

}  // namespace vt::app_ui::panels::typography
