/*
 * Converts document and JSON values to what the panels show, and typed or picked values to command
 * parameters, without drawing or keeping state. shown_action flattens a button action into an
 * ActionShown, from which picked_action builds the parameters of the next choice. Page indexes
 * count from 0 in ActionShown and in the button parameters, but from 1 in hover text and new
 * bookmarks, so the shift by one is made here.
 */
#include "app-ui/panels/interactive/rules.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <type_traits>
#include <variant>

#include "app-ui/panels/interactive/shared.h"
#include "app-ui/panels/row_bits.h"
#include "doc/white_space.h"

namespace vt::app_ui::panels::interactive {

using Json = base::json::Value;

Json new_link(std::string_view text) {
  constexpr std::string_view prefix = "mailto:";
  // The prefix is cut off: "mailto:x" gives {"email": "x"}, while "Mailto:x" is sent whole as a
  // URL.
  if (text.starts_with(prefix)) return Json{{"email", text.substr(prefix.size())}};
  return Json{{"url", text}};
}

std::string link_hover(const Json& dest, std::string_view page_word) {
  // Tried in the order URL, e-mail, page; a member of the wrong type falls through to the next. A
  // page of 4 reads as `page_word` and 5.
  if (dest.is_object()) {
    if (const auto url = dest.find("url"); url != dest.end() && url->is_string()) return url->get<std::string>();
    if (const auto mail = dest.find("email"); mail != dest.end() && mail->is_string())
      return fmt::format("mailto:{}", mail->get<std::string>());
    if (const std::optional<std::uint64_t> page = index_member(dest, "page"))
      return fmt::format("{} {}", page_word, *page + 1);
  }
  return dest.dump();
}

Json new_bookmark(std::optional<std::size_t> page_in_view) {
  return Json{{"page", page_in_view ? *page_in_view + 1 : std::size_t{1}}};
}

std::size_t bookmark_page(const Json& bookmark) noexcept {
  return std::size_t(index_member(bookmark, "page").value_or(0));
}

ActionShown shown_action(const std::optional<doc::ButtonAction>& action) {
  if (!action) return {};
  // The last branch takes every kind not named before it, so a kind added to the variant would
  // show as "previousPage" until it gets its own branch.
  return std::visit(
      [](const auto& k) -> ActionShown {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, doc::button::GoToPage>) return {"page", k.page, {}};
        else if constexpr (std::is_same_v<K, doc::button::GoToUrl>) return {"url", 0, k.url};
        else if constexpr (std::is_same_v<K, doc::button::GoToFirstPage>) return {"firstPage", 0, {}};
        else if constexpr (std::is_same_v<K, doc::button::GoToLastPage>) return {"lastPage", 0, {}};
        else if constexpr (std::is_same_v<K, doc::button::GoToNextPage>) return {"nextPage", 0, {}};
        else return {"previousPage", 0, {}};
      },
      action->kind);
}

Json picked_action(const ActionShown& now, std::string_view value) {
  // Page and URL go along whatever the action, so the values shown are not lost from the
  // parameters when the choice changes.
  return Json{{"action", value}, {"page", now.page}, {"url", now.url.empty() ? std::string("https://") : now.url}};
}

// The test keeps an unsigned 0 from wrapping to a huge index: 5 gives 4, and both 1 and 0 give 0.
Json page_action(std::uint64_t shown) { return Json{{"action", "page"}, {"page", shown > 0 ? shown - 1 : 0}}; }

std::string_view kind_value(doc::FieldKind kind) noexcept {
  // Row 0 is the "no field" entry, hence the shift by one. The enumerators must keep the order of
  // the rows after it.
  return k_field_kinds[std::size_t(kind) + 1].value;
}

std::vector<std::string> parse_choices(std::string_view text) {
  std::vector<std::string> out;
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view piece = doc::trim_white_space(text.substr(0, comma));
    if (!piece.empty()) out.emplace_back(piece);
    // Must leave before the prefix is removed: npos + 1 wraps to 0, which would remove nothing and
    // loop forever. "a, ,b" gives "a" and "b".
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

// parse_choices gives the same list back as long as no option is empty, contains a comma or has
// white space at its ends.
std::string join_choices(const std::vector<std::string>& options) { return fmt::format("{}", fmt::join(options, ", ")); }

bool checked_by_default(std::string_view value) noexcept { return !value.empty() && value != "Off"; }

std::string media_heading(const Json& media) {
  return fmt::format("{} \u2014 {}", rows::text_of(media, "kind"), rows::text_of(media, "name"));
}

}  // namespace vt::app_ui::panels::interactive
