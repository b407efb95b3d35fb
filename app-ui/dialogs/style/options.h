#pragma once
// The paragraph and character style options dialogs: the frame both share (the section list, a
// separator and the chosen section in a row of fixed height), what each body works out every frame
// from the document and the fields (the style's record, its based-on name, the base attribute
// objects), and the paragraph dialog's General, Indents and Spacing and Export Tagging sections.
// The other sections are drawn by their own modules through the section tables; a section whose
// module has not landed shows empty. Nothing is cached between frames.

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app-ui/dialogs/bodies.h"
#include "app-ui/dialogs/confirm.h"
#include "app-ui/dialogs/dialog.h"
#include "app-ui/dialogs/style/fields.h"
#include "app-ui/dialogs/widgets.h"
#include "base/json.h"
#include "doc/styles.h"
#include "ui/toolkit.h"

namespace vt::doc {
struct Document;
}

namespace vt::app_ui::dialogs::style {

inline constexpr std::string_view k_paragraph_dialog = "paragraphStyleOptions";
inline constexpr std::string_view k_character_dialog = "characterStyleOptions";
inline constexpr float k_min_body_width = 560.0f;
inline constexpr float k_body_height = 380.0f;
inline constexpr float k_section_list_width = 190.0f;
inline constexpr float k_general_control_width = 220.0f;
inline constexpr float k_indents_combo_width = 240.0f;
inline constexpr float k_class_width = 160.0f;
inline constexpr float k_settings_height = 180.0f;

/// The section ids and English labels, in list order.
[[nodiscard]] std::span<const widgets::Section> paragraph_sections();
[[nodiscard]] std::span<const widgets::Section> character_sections();

/// What a section is drawn with.
struct SectionContext {
  AppCore& app;
  ui::Context& ctx;
  Dialog& d;
  const doc::Document& doc;
  std::string_view section;
  /// The paragraph base; null in the character dialog.
  const base::json::Value* para_base;
  const CharFields& chars;
  /// The document's character style names, for the sections that offer them.
  std::span<const std::string> char_styles;
};
using SectionBody = void (*)(const SectionContext&);
using SectionTable = std::unordered_map<std::string, SectionBody, IdHash, std::equal_to<>>;
/// The section bodies of each dialog by id, filled by the section modules; a listed id missing
/// here shows empty.
[[nodiscard]] const SectionTable& paragraph_section_table();
[[nodiscard]] const SectionTable& character_section_table();
/// Adds (or replaces) the body of section `id` in the paragraph or the character dialog.
void add_section(bool paragraph, std::string id, SectionBody body);

/// What a paragraph dialog body works out each frame.
struct ParagraphFrame {
  /// A copy of the style, or an empty record for a new one; without overrides after Reset To Base.
  doc::ParagraphStyle record;
  bool is_new = false;
  /// The field "basedOn" when a string, else the style's own; empty when neither.
  std::string based_on;
  base::json::Value para_base;
  base::json::Value char_base;
  std::vector<std::string> candidates;
};
/// None when an existing style is not in `styles`.
[[nodiscard]] std::optional<ParagraphFrame> paragraph_frame(const doc::Styles& styles, const Dialog& d);
/// The paragraph styles the edited style may be based on, in document order: every one for a new
/// style, else those that do not have the style in their own based-on chain (nor are it).
[[nodiscard]] std::vector<std::string> based_on_candidates(const doc::Styles& styles, std::string_view name,
                                                           bool is_new);
/// The same over the character styles.
[[nodiscard]] std::vector<std::string> char_based_on_candidates(const doc::Styles& styles, std::string_view name,
                                                                bool is_new);
/// The character dialog's base: the based-on chain's overrides with the style's own over them.
[[nodiscard]] base::json::Value character_base(const doc::Styles& styles, const Dialog& d);

void paragraph_style_options(AppCore& app, ui::Context& ctx, Dialog& d);
void character_style_options(AppCore& app, ui::Context& ctx, Dialog& d);

void add_bodies(BodyTable& table);

}  // namespace vt::app_ui::dialogs::style
