#pragma once
// The field widgets of the CJK sections and the dispatch to their drawing code. They sit beside the
// style dialogs' own widgets (dialogs/style/fields.h) and differ from them where East Asian
// settings need it: counts are plain 80-point fields clamped in double and stored unsigned, an
// automatic number can always go back to null (the text's own value), and the font rows offer the
// parent's font. Like every section widget they write a field only on a change by the user.
//
// They live in the panels' library because the font rows place its font menu; `connect` registers
// the twelve sections in both style dialogs' tables and the ruby dialog's body.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "app-ui/dialogs/dialog.h"
#include "app-ui/dialogs/style/fields.h"
#include "base/json.h"
#include "ui/toolkit.h"

namespace vt::doc {
struct Document;
}
namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::dialogs::style_cjk {

using style::CharFields;

inline constexpr float k_count_width = 80.0f;
inline constexpr float k_choice_width = 220.0f;
inline constexpr float k_font_width = 200.0f;
inline constexpr float k_font_popup_height = 440.0f;
inline constexpr float k_column_gap = 8.0f;
inline constexpr float k_row_gap = 6.0f;
inline constexpr float k_check_gap = 4.0f;
inline constexpr float k_heading_gap = 6.0f;

/// (value text, English label).
using Choices = std::span<const std::pair<std::string_view, std::string_view>>;

/// A copy of "p." + key, else of `base`'s member, else null.
[[nodiscard]] base::json::Value para_value(const Dialog& d, const base::json::Value& base, std::string_view key);
/// A typed count: rounded halves away from zero and clamped in double, so that 12 in 0..10 is 10
/// and a huge or negative entry never wraps; not finite gives `minimum`.
[[nodiscard]] std::uint64_t count_of(double typed, std::uint64_t minimum, std::uint64_t maximum);

bool para_check(ui::Context& ctx, Dialog& d, const base::json::Value& base, std::string_view key,
                std::string_view label);
bool para_count(ui::Context& ctx, Dialog& d, const base::json::Value& base, std::string_view key,
                std::uint64_t minimum, std::uint64_t maximum);
/// A 220-point combo under ("cjkp", key) showing the label of the first choice equal to `current`.
bool para_choice(std::string_view language, ui::Context& ctx, Dialog& d, std::string_view key,
                 std::string_view current, Choices choices);
/// With the tri-state flag a cleared field stores null; otherwise clearing writes nothing.
bool char_count(ui::Context& ctx, Dialog& d, const CharFields& fields, std::string_view key, std::uint64_t minimum,
                std::uint64_t maximum);
/// `style::char_number` that can always be cleared, storing null.
bool char_auto_number(ui::Context& ctx, Dialog& d, const CharFields& fields, std::string_view key,
                      std::string_view suffix, double scale, double minimum, double maximum);
/// Two rows of the caller's two-column grid, "Font Family:" and "Font Style:".
void font_fields(AppCore& app, ui::Context& ctx, Dialog& d, const CharFields& fields,
                 std::string_view family_key, std::string_view style_key, bool enabled);
/// What the family popup's first entries store: null in both keys for the blank entry, the empty
/// text in both for "Parent's Font".
void store_family(Dialog& d, const CharFields& fields, std::string_view family_key, std::string_view style_key,
                  base::json::Value family);

// [SECTION] Layout pieces shared by the sections
/// A two-column table with the sections' gaps; closes itself.
class Grid {
 public:
  explicit Grid(const char* id);
  ~Grid();
  Grid(const Grid&) = delete;
  Grid& operator=(const Grid&) = delete;
  [[nodiscard]] bool open() const noexcept { return open_; }
  /// A new row whose first cell holds the translated caption; the cursor is then in the second.
  void row(ui::Context& ctx, std::string_view language, std::string_view english) const;

 private:
  bool open_ = false;
};
/// A vertical gap of `points`.
void gap(float points);
/// `style::char_check` with the translated label, its box placed for scripts as "cs" + key.
void check_row(std::string_view language, ui::Context& ctx, Dialog& d, const CharFields& fields, std::string_view key,
               std::string_view english);
/// `style::char_number`, placed as "cs" + key.
void number_row(ui::Context& ctx, Dialog& d, const CharFields& fields, std::string_view key, std::string_view suffix,
                double scale, double lowest, double highest);
/// `style::char_choice`, placed as "cs" + key.
void choice_row(std::string_view language, ui::Context& ctx, Dialog& d, const CharFields& fields, std::string_view key,
                style::CharChoices choices);
/// The translated sub-heading in 12-point semibold after a 6-point gap.
void sub_heading(ui::Context& ctx, std::string_view language, std::string_view english);
/// The last item's rectangle under `id`, for scripts and tests.
void mark_item(ui::Context& ctx, std::string_view id);
[[nodiscard]] std::string tr(std::string_view language, std::string_view english);

// [SECTION] Dispatch
/// Draws CJK section `id`; an id outside the table draws nothing, and the paragraph-only ones draw
/// nothing without `para_base`.
void section_ui(AppCore& app, ui::Context& ctx, Dialog& d, std::string_view id, const CharFields& chars,
                const base::json::Value* para_base, const doc::Document& doc);
/// Registers the sections in both style dialogs and the ruby dialog's body.
void connect();

}  // namespace vt::app_ui::dialogs::style_cjk
