#pragma once
// The parameter and display rules of the Hyperlinks, Bookmarks, Buttons and Forms and Media
// panels, apart from drawing so they can be checked on their own.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/translatable.h"
#include "doc/item_options.h"

namespace vt::app_ui::panels::interactive {

// [SECTION] Hyperlinks
/// "hyperlink.create"'s parameters for the new-link text: an exact lower-case "mailto:" prefix
/// makes an e-mail link of the rest, anything else a web link of the whole text, untrimmed.
[[nodiscard]] base::json::Value new_link(std::string_view text);
/// A listed hyperlink's hover text: its URL, "mailto:" and its address, `page_word` and its page
/// counted from 1, or else the destination as JSON.
[[nodiscard]] std::string link_hover(const base::json::Value& dest, std::string_view page_word);

// [SECTION] Bookmarks
/// "bookmark.add"'s parameters: the page in view counted from 1, or 1 with none.
[[nodiscard]] base::json::Value new_bookmark(std::optional<std::size_t> page_in_view);
/// A listed bookmark's page index; 0 when it is not an integer ≥ 0.
[[nodiscard]] std::size_t bookmark_page(const base::json::Value& bookmark) noexcept;

// [SECTION] Buttons and forms
struct ActionChoice {
  std::string_view value, label;
};
inline constexpr std::array<ActionChoice, 7> k_actions{{{"none", TR_NOOP("Not a button")},
                                                        {"nextPage", TR_NOOP("Go To Next Page")},
                                                        {"previousPage", TR_NOOP("Go To Previous Page")},
                                                        {"firstPage", TR_NOOP("Go To First Page")},
                                                        {"lastPage", TR_NOOP("Go To Last Page")},
                                                        {"page", TR_NOOP("Go To Page")},
                                                        {"url", TR_NOOP("Go To URL")}}};
/// The form field kinds in the order offered; the first is no field at all (empty value).
inline constexpr std::array<ActionChoice, 6> k_field_kinds{{{"", TR_NOOP("Not a form field")},
                                                            {"textField", TR_NOOP("Text Field")},
                                                            {"checkBox", TR_NOOP("Check Box")},
                                                            {"comboBox", TR_NOOP("Combo Box")},
                                                            {"listBox", TR_NOOP("List Box")},
                                                            {"signature", TR_NOOP("Signature Field")}}};
/// What "On Release" shows for an object's button action: the choice's value, the page index (0
/// without one) and the URL (empty without one).
struct ActionShown {
  std::string_view value = "none";
  std::uint64_t page = 0;
  std::string url;
  friend bool operator==(const ActionShown&, const ActionShown&) = default;
};
[[nodiscard]] ActionShown shown_action(const std::optional<doc::ButtonAction>& action);
/// "button.set"'s parameters when `value` is picked in "On Release".
[[nodiscard]] base::json::Value picked_action(const ActionShown& now, std::string_view value);
/// "button.set"'s parameters for the page number shown (counted from 1, at least 1).
[[nodiscard]] base::json::Value page_action(std::uint64_t shown);
/// The kind's value as sent ("textField" …).
[[nodiscard]] std::string_view kind_value(doc::FieldKind kind) noexcept;
/// The choices typed as a comma list: pieces trimmed of white space, empty ones dropped.
[[nodiscard]] std::vector<std::string> parse_choices(std::string_view text);
[[nodiscard]] std::string join_choices(const std::vector<std::string>& options);
/// A check box field's value shows "Checked by default" unless it is empty or "Off".
[[nodiscard]] bool checked_by_default(std::string_view value) noexcept;

// [SECTION] Media
struct MediaOption {
  std::string_view key, label;
};
inline constexpr std::array<MediaOption, 3> k_media_options{
    {{"playOnPageLoad", TR_NOOP("Play on Page Load")}, {"loop", TR_NOOP("Loop")}, {"controls", TR_NOOP("Show Controls")}}};
/// The heading of a media record: its kind, " — " and its name.
[[nodiscard]] std::string media_heading(const base::json::Value& media);

}  // namespace vt::app_ui::panels::interactive
