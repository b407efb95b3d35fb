/*
 * Draws a paragraph's GREP rows and edits them as one JSON array. Each frame `grep_styles` copies
 * the rows from the dialog or the base, lets `grep_row` change entries in place, applies a removal
 * or an addition, and stores the whole array only if something changed. Pattern errors come
 * through the `error_of` callback, by default `grep_error`, which answers from a mutex-guarded
 * memo of recent texts and compiles only on a miss.
 */
#include "app-ui/dialogs/style/grep.h"

#include <imgui.h>

#include <atomic>
#include <list>
#include <mutex>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/style/fields.h"
#include "app-ui/dialogs/style/rows_internal.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/rtl/shown.h"
#include "base/translatable.h"
#include "compose/grep.h"
#include "ui/field.h"
#include "ui/scopes.h"

namespace vt::app_ui::dialogs::style {
namespace {

using Json = base::json::Value;

// Raised under the memo's lock but read by `grep_compiles` without it, hence atomic.
std::atomic<std::uint64_t> g_compiles{0};

/// The answers of the pattern texts asked last, most recent first.
class ErrorMemo {
 public:
  // A hit splices its node to the front, which leaves the iterator and the key view in the index
  // valid. The lock is held through the compile, so two threads asking for the same new text
  // compile it once.
  std::optional<std::string> get(std::string_view pattern) {
    const std::lock_guard lock(mutex_);
    if (const auto it = index_.find(pattern); it != index_.end()) {
      order_.splice(order_.begin(), order_, it->second);
      return it->second->second;
    }
    std::optional<std::string> error = grep_error_fresh(pattern);
    ++g_compiles;
    order_.emplace_front(std::string(pattern), error);
    // The key must view the string inside the list node, not `pattern`, whose storage belongs to
    // the caller and may be gone by the next call.
    index_.emplace(order_.front().first, order_.begin());
    if (order_.size() > k_grep_memo_size) {
      // The index entry goes first, since its key views the string that `pop_back` destroys.
      index_.erase(order_.back().first);
      order_.pop_back();
    }
    return error;
  }

 private:
  using Entry = std::pair<std::string, std::optional<std::string>>;
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  std::mutex mutex_;
  std::list<Entry> order_;
  // Keys view the strings held in `order_`, so an entry must leave both containers together.
  std::unordered_map<std::string_view, std::list<Entry>::iterator, Hash, std::equal_to<>> index_;
};

ErrorMemo& memo() {
  static ErrorMemo m;
  return m;
}

}  // namespace

std::optional<std::string> grep_error_fresh(std::string_view pattern) {
  if (pattern.empty()) return std::nullopt;
  auto compiled = compose::grep::Grep::create(pattern, {});
  if (compiled) return std::nullopt;
  // The translator's own refusals (a trailing backslash, an unknown class, the length limit) do
  // not carry the compiler's prefix; every message of this section does.
  std::string text = std::move(compiled.error()).into_text();
  if (!text.starts_with(k_bad_grep)) text = fmt::format("{}{}", k_bad_grep, text);
  return text;
}

std::optional<std::string> grep_error(std::string_view pattern) {
  // The empty pattern needs no compile, so it takes neither the lock nor a place in the memo.
  if (pattern.empty()) return std::nullopt;
  return memo().get(pattern);
}

std::uint64_t grep_compiles() noexcept { return g_compiles.load(); }

Json grep_rows(const Dialog& d, const Json& base) {
  const std::optional<Json> v = para_value(d, base, "grepStyles");
  return v && v->is_array() ? *v : Json::array();
}

Json new_grep_row(std::span<const std::string> char_styles) {
  // With the names "[None]" and "Bold" the row starts with "Bold"; with "[None]" alone it starts
  // with the empty name.
  return Json{{"style", char_styles.size() >= 2 ? char_styles[1] : std::string()},
              {"pattern", std::string(k_new_grep_pattern)}};
}

std::string row_text(const Json& row, std::string_view key) {
  if (!row.is_object()) return {};
  const auto it = row.find(key);
  return it != row.end() && it->is_string() ? it->get<std::string>() : std::string();
}

namespace {

/// Sets a row's member, making a row that is not an object into one.
void set_member(Json& row, std::string_view key, std::string value) {
  // A malformed row, such as a bare number, is replaced as a whole on its first edit.
  if (!row.is_object()) row = Json::object();
  row[std::string(key)] = std::move(value);
}

/// One row; true when it changed. `remove` is set when its "×" was clicked.
bool grep_row(std::string_view language, ui::Context& ctx, Json& row, std::size_t i,
              std::span<const std::string> char_styles, GrepErrorOf error_of, bool& remove) {
  // Rows reuse the same widget names, so the index keeps their ids apart.
  const ui::scope::Id scoped{static_cast<int>(i)};
  bool changed = false;
  const std::string apply(i18n::tr(language, TR_NOOP("Apply Style:")));
  text_label(ctx, language, apply);

  const std::string style = row_text(row, "style");
  rows::flow(k_grep_style_width);
  {
    const ui::scope::Id id{"gs_style"};
    if (const std::optional<std::size_t> picked = user_combo(
            ctx, "##combo", std::string(i18n::style_name(language, style)), char_styles.size(),
            [&](std::size_t k) { return std::string(i18n::style_name(language, char_styles[k])); },
            [&](std::size_t k) { return char_styles[k] == style; }, k_grep_style_width)) {
      set_member(row, "style", char_styles[*picked]);
      changed = true;
    }
  }
  const std::string to_text(i18n::tr(language, TR_NOOP("To Text:")));
  rows::flow_text(to_text);
  text_label(ctx, language, to_text);

  std::string pattern = row_text(row, "pattern");
  // Asked once before the field is drawn, so the colour push, the pop and the message follow the
  // same answer even when the text changes in this frame.
  const std::optional<std::string> error = error_of(pattern);
  rows::flow(k_grep_pattern_width);
  {
    const ui::scope::Id id{"gs_pattern"};
    const ui::Rgba8 red = ui::to_straight(k_grep_error_colour);
    if (error) ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(red.r, red.g, red.b, red.a));
    ImGui::SetNextItemWidth(k_grep_pattern_width);
    const bool typed = rtl::text_field(ctx, "##pattern", pattern);
    if (error) ImGui::PopStyleColor();
    rows::mark(ctx, fmt::format("gsPattern{}", i));
    if (typed) {
      set_member(row, "pattern", std::move(pattern));
      changed = true;
    }
  }
  if (rows::delete_button(ctx, language)) remove = true;
  rows::mark(ctx, fmt::format("gsDelete{}", i));
  // The message of the pattern as drawn; an edit shows its own from the next frame.
  if (error) text_label(ctx, language, *error, k_grep_error_colour, k_grep_error_size);
  return changed;
}

}  // namespace

void grep_styles(std::string_view language, ui::Context& ctx, Dialog& d, const Json& base,
                 std::span<const std::string> char_styles, GrepErrorOf error_of) {
  widgets::heading(ctx, language, TR_NOOP("GREP Styles"));
  Json list = grep_rows(d, base);
  bool changed = false;
  std::optional<std::size_t> removed;
  for (std::size_t i = 0; i < list.size(); ++i) {
    bool remove = false;
    changed |= grep_row(language, ctx, list[i], i, char_styles, error_of, remove);
    if (remove) removed = i;
  }
  // Erased only after the loop, so the indices and ids used while drawing do not shift.
  if (removed) {
    list.erase(*removed);
    changed = true;
  }
  if (ImGui::Button(rtl::Shown(ctx, std::string(i18n::tr(language, TR_NOOP("New GREP Style")))).c_str())) {
    list.push_back(new_grep_row(char_styles));
    changed = true;
  }
  rows::mark(ctx, "gsNew");
  // The first edit copies the base's rows into the dialog field, which hides the base from then
  // on. Removing the last row therefore stores an empty array, and the base's rows do not come
  // back.
  if (changed) para_set(d, "grepStyles", std::move(list));
}

void grep_section(const SectionContext& s) {
  // Without a paragraph base, null is passed, which gives no rows unless the dialog has its own.
  grep_styles(s.app.state.language, s.ctx, s.d, s.para_base ? *s.para_base : Json(nullptr), s.char_styles);
}

void add_grep_section(SectionTable& table) { table.emplace("grep", grep_section); }

}  // namespace vt::app_ui::dialogs::style
