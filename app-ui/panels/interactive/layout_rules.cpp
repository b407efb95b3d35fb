/*
 * Turns stored transitions, articles and page rules into plain values to draw, and edited values
 * back into JSON command parameters. For transitions, shown_transition gives the state to draw,
 * and transition_change compares it with the edited state so that an unchanged one sends nothing,
 * while transition_for_all builds its parameters without comparing. Kinds and rules travel as
 * indexes into the header's tables; building parameters looks them up with `at`, which throws when
 * the index is out of range. No function here keeps state between calls.
 */
#include "app-ui/panels/interactive/layout_rules.h"

#include <algorithm>
#include <cmath>

#include "base/enum_names.h"

namespace vt::app_ui::panels::interactive {

using Json = base::json::Value;

// [SECTION] Page transitions

TransitionShown shown_transition(const std::optional<doc::PageTransition>& stored) {
  if (!stored) return {};
  TransitionShown out{0, stored->duration, stored->horizontal};
  const std::string_view value = base::name_of(stored->kind);
  // Starts at 1 because 0, "none", is already set. A name not in the table leaves the kind at 0
  // but keeps the stored duration and direction.
  for (std::size_t i = 1; i < k_transition_kinds.size(); ++i)
    if (k_transition_kinds[i].value == value) out.kind = i;
  return out;
}

std::string_view direction_caption(std::size_t kind) noexcept {
  if (kind >= k_transition_kinds.size()) return {};
  const std::string_view v = k_transition_kinds[kind].value;
  if (v == "blinds" || v == "split") return TR_NOOP("Horizontal");
  if (v == "box") return TR_NOOP("Inward");
  return {};
}

double clamp_duration(double seconds) noexcept {
  // std::clamp would hand NaN back unchanged, so it is caught first. Infinity also becomes the
  // minimum here, not the maximum, whereas a finite 25 becomes 10.
  if (!std::isfinite(seconds)) return k_min_transition_seconds;
  return std::clamp(seconds, k_min_transition_seconds, k_max_transition_seconds);
}

namespace {
Json transition_params(const TransitionShown& now) {
  return Json{{"kind", k_transition_kinds.at(now.kind).value}, {"duration", now.duration}, {"horizontal", now.horizontal}};
}
}  // namespace

std::optional<Json> transition_change(const TransitionShown& stored, const TransitionShown& now, std::size_t spread) {
  if (now == stored) return std::nullopt;
  Json out = transition_params(now);
  out["spread"] = spread;
  return out;
}

Json transition_for_all(const TransitionShown& now) {
  Json out = transition_params(now);
  out["all"] = true;
  return out;
}

// [SECTION] Articles

ArticleShown shown_article(const Json& article) {
  ArticleShown out;
  if (!article.is_object()) return out;
  if (article.contains("name") && article["name"].is_string()) out.name = article["name"].get<std::string>();
  if (article.contains("items") && article["items"].is_array()) out.objects = article["items"].size();
  out.exported = !(article.contains("export") && article["export"].is_boolean() && !article["export"].get<bool>());
  return out;
}

// [SECTION] Tags

TagButtons tag_buttons(bool objects, bool text_range) noexcept {
  return {objects || text_range, text_range ? "xml.tagText" : "xml.tag"};
}

std::string_view structure_cut(std::string_view text) noexcept {
  std::size_t chars = 0, at = 0;
  while (at < text.size() && chars < k_structure_chars) {
    const auto lead = static_cast<unsigned char>(text[at++]);
    // The lead byte gives the number of continuation bytes to expect: 0xC3 one, 0xE2 two, 0xF0
    // three. ASCII, a stray continuation byte and 0xF8 upwards expect none.
    const std::size_t tail = lead >= 0xF0 && lead < 0xF8 ? 3 : lead >= 0xE0 && lead < 0xF0 ? 2 : lead >= 0xC0 && lead < 0xE0 ? 1 : 0;
    // Takes only bytes of the form 10xxxxxx, so the cut never falls inside a complete character
    // and a short sequence does not swallow the next lead byte. For E2 82 AC 41, `at` goes from 1
    // to 3 and 41 starts the next character.
    for (std::size_t i = 0; i < tail && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; ++i) ++at;
    ++chars;
  }
  return text.substr(0, at);
}

// [SECTION] Liquid layout

std::size_t liquid_page(std::optional<std::size_t> of_selection, std::optional<std::size_t> in_view,
                        std::size_t page_count) noexcept {
  // An index past the end falls through to the next candidate: with 3 pages, a selection on 5 and
  // a view on 2 give 2. With no pages the result is still 0, so the caller has to check that the
  // page exists.
  if (of_selection && *of_selection < page_count) return *of_selection;
  if (in_view && *in_view < page_count) return *in_view;
  return 0;
}

Json liquid_rule_params(std::size_t rule, std::size_t index) {
  return Json{{"rule", k_liquid_rules.at(rule).value}, {"pages", Json::array({index + 1})}};
}

}  // namespace vt::app_ui::panels::interactive
