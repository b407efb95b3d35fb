#pragma once
// The parameter and display rules of the Page Transitions, Articles, Tags and Liquid Layout
// panels, apart from drawing so they can be checked on their own.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "app-ui/panels/interactive/rules.h"
#include "base/translatable.h"
#include "doc/page.h"

namespace vt::app_ui::panels::interactive {

// [SECTION] Page transitions
/// "None" and then the twelve kinds in the order offered.
inline constexpr std::array<ActionChoice, 13> k_transition_kinds{{{"none", TR_NOOP("None")},
                                                                {"blinds", TR_NOOP("Blinds")},
                                                                {"box", TR_NOOP("Box")},
                                                                {"comb", TR_NOOP("Comb")},
                                                                {"cover", TR_NOOP("Cover")},
                                                                {"dissolve", TR_NOOP("Dissolve")},
                                                                {"fade", TR_NOOP("Fade")},
                                                                {"push", TR_NOOP("Push")},
                                                                {"split", TR_NOOP("Split")},
                                                                {"uncover", TR_NOOP("Uncover")},
                                                                {"wipe", TR_NOOP("Wipe")},
                                                                {"zoomIn", TR_NOOP("Zoom In")},
                                                                {"zoomOut", TR_NOOP("Zoom Out")}}};
inline constexpr double k_min_transition_seconds = 0.1;
inline constexpr double k_max_transition_seconds = 10.0;

/// A spread's transition as the panel shows it; without one, none for 1 second, the flag off.
struct TransitionShown {
  std::size_t kind = 0;  // into `k_transition_kinds`
  double duration = 1.0;
  bool horizontal = false;
  friend bool operator==(const TransitionShown&, const TransitionShown&) = default;
};
[[nodiscard]] TransitionShown shown_transition(const std::optional<doc::PageTransition>& stored);
/// The caption of the kind's direction check box ("Horizontal", "Inward"); empty without one.
[[nodiscard]] std::string_view direction_caption(std::size_t kind) noexcept;
/// The duration kept within 0.1 through 10 seconds.
[[nodiscard]] double clamp_duration(double seconds) noexcept;
/// "page.transition"'s parameters for the spread when `now` differs from `stored`, else none.
[[nodiscard]] std::optional<base::json::Value> transition_change(const TransitionShown& stored,
                                                                 const TransitionShown& now, std::size_t spread);
/// "page.transition"'s parameters for every spread.
[[nodiscard]] base::json::Value transition_for_all(const TransitionShown& now);

// [SECTION] Articles
/// A listed article: its name (empty unless text), its object count (0 unless "items" is an
/// array) and its export flag (on unless JSON false).
struct ArticleShown {
  std::string name;
  std::size_t objects = 0;
  bool exported = true;
  friend bool operator==(const ArticleShown&, const ArticleShown&) = default;
};
[[nodiscard]] ArticleShown shown_article(const base::json::Value& article);

// [SECTION] Tags
/// What the selection lets the tag buttons do: tagging is offered when objects or a text range
/// are selected, and a text range is tagged before the objects.
struct TagButtons {
  bool enabled = false;
  std::string_view command = "xml.tag";
  friend bool operator==(const TagButtons&, const TagButtons&) = default;
};
[[nodiscard]] TagButtons tag_buttons(bool objects, bool text_range) noexcept;
/// The characters of an element's text the structure list shows.
inline constexpr std::size_t k_structure_chars = 40;
/// The first `k_structure_chars` scalar values of `text` (each byte of a broken sequence counts
/// alone), as a view into it, so only what is shown is read.
[[nodiscard]] std::string_view structure_cut(std::string_view text) noexcept;

// [SECTION] Liquid layout
/// The page the panel works on: the selection's page, else the one in view, else the first.
[[nodiscard]] std::size_t liquid_page(std::optional<std::size_t> of_selection, std::optional<std::size_t> in_view,
                                      std::size_t page_count) noexcept;
struct RuleChoice {
  doc::LiquidRule rule;
  std::string_view value;
};
/// The rules offered, in the order of the rule list.
inline constexpr std::array<RuleChoice, 5> k_liquid_rules{{{doc::LiquidRule::off, "off"},
                                                           {doc::LiquidRule::scale, "scale"},
                                                           {doc::LiquidRule::re_center, "reCenter"},
                                                           {doc::LiquidRule::object_based, "objectBased"},
                                                           {doc::LiquidRule::guide_based, "guideBased"}}};
/// "liquid.pageRule"'s parameters for the page at `index` (sent counted from 1).
[[nodiscard]] base::json::Value liquid_rule_params(std::size_t rule, std::size_t index);

}  // namespace vt::app_ui::panels::interactive
