/*
 * Works out how an edited paragraph style differs from its based-on style and words the result as
 * one line. Two property sets start from the same resolved base; the record and then the dialog's
 * fields are laid over one of them, and their difference is what the text lists.
 */
#include "app-ui/dialogs/style/summary.h"

#include <array>

#include <fmt/format.h>

#include "app-ui/dialogs/style/fields.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/kit/i18n/i18n.h"
#include "doc/styles.h"

namespace vt::app_ui::dialogs::style {
namespace {

using Json = base::json::Value;

/// The lengths shown with " pt" after their number.
constexpr std::array<std::string_view, 7> k_point_keys = {"size",          "leftIndent",  "rightIndent", "firstLineIndent",
                                                          "lastLineIndent", "spaceBefore", "spaceAfter"};

}  // namespace

Json summary_delta(const Dialog& d, const doc::ParagraphStyle& record, const doc::Styles& styles) {
  const Json* field = d.field("basedOn");
  // The dialog's choice wins over the record's; a field that is not text counts as no choice.
  const std::string based_on = field && field->is_string() ? field->get<std::string>()
                               : record.based_on         ? *record.based_on
                                                         : std::string("[No Paragraph Style]");
  const auto [base_para, base_chars] = styles.resolve_para_style(based_on);
  doc::ParaProps para = base_para;
  doc::CharProps chars = base_chars;
  para.apply(record.para);
  chars.apply(record.chars);
  for (auto it = d.fields.begin(); it != d.fields.end(); ++it) {
    const std::string_view name = it.key();
    if (name.starts_with(k_char_prefix)) {
      doc::CharAttrs over;
      // A value the setter refuses is skipped, so the record's value stays in force.
      if (over.set_json(name.substr(k_char_prefix.size()), *it)) chars.apply(over);
    } else if (name.starts_with(k_para_prefix)) {
      std::string_view key = name.substr(k_para_prefix.size());
      Json value = *it;
      // A dotted key edits one member of a compound setting: "a.b" with 3 becomes key "a" with
      // {"b": 3}, laid over the value reached so far in `para`.
      if (const std::size_t dot = key.find('.'); dot != std::string_view::npos) {
        value = Json{{std::string(key.substr(dot + 1)), std::move(value)}};
        key = key.substr(0, dot);
      }
      doc::ParaAttrs over;
      if (over.set_json_over(key, value, para)) para.apply(over);
    }
  }
  Json out_chars = doc::CharProps::delta(base_chars, chars).to_value();
  // A new family names its style even if that equals the base's: from "Regular" in one family to
  // "Regular" in another, the difference alone would leave the style out.
  if (chars.font_family != base_chars.font_family) out_chars["fontStyle"] = chars.font_style;
  return Json{{"basedOn", based_on},
              {"para", doc::ParaProps::delta(base_para, para).to_value()},
              {"chars", std::move(out_chars)}};
}

std::string paragraph_style_summary(std::string_view language, const Dialog& d, const doc::ParagraphStyle& record,
                                    const doc::Styles& styles) {
  const Json delta = summary_delta(d, record, styles);
  std::string out(i18n::style_name(language, delta["basedOn"].get<std::string>()));
  for (const char* half : {"para", "chars"})
    for (auto it = delta[half].begin(); it != delta[half].end(); ++it) {
      const std::string_view key = it.key();
      // For example, a spaceBefore of 12 ends in ": 12 pt", a key outside the list in the bare
      // value.
      const bool points = std::ranges::find(k_point_keys, key) != k_point_keys.end();
      out += fmt::format(" + {}: {}{}", widgets::setting_label(language, key), widgets::setting_text(*it),
                         points ? " pt" : "");
    }
  return out;
}

}  // namespace vt::app_ui::dialogs::style
