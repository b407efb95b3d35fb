/*
 * Draws the body shared by the two delete-style dialogs: a question with the style's name, a line
 * telling whether text uses it, and a menu of replacements. Both table entries call
 * `delete_style`, and a `DeleteKind` supplies the wording, the fallback and the choice between
 * paragraph and character styles. What must last between frames is kept in the dialog's fields:
 * "name" is read, "replaceWith" is filled in and then changed by the menu, and "inUseRevision"
 * with "inUse" hold the last scan. Style names are stored and compared untranslated;
 * `i18n::style_name` is applied only for display.
 */
#include "app-ui/dialogs/style/delete_style.h"

#include <imgui.h>

#include <string>

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/bodies/rows.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/json.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "doc/story.h"
#include "doc/styles.h"
#include "engine/session.h"

namespace vt::app_ui::dialogs::style {

const DeleteKind k_delete_paragraph{.dialog = "deleteParagraphStyle",
                                    .question = TR_NOOP("Delete the paragraph style \"{name}\"?"),
                                    .fallback = "[Basic Paragraph]",
                                    .combo = "del_para_replace",
                                    .character = false};
const DeleteKind k_delete_character{.dialog = "deleteCharacterStyle",
                                    .question = TR_NOOP("Delete the character style \"{name}\"?"),
                                    .fallback = "[None]",
                                    .combo = "del_char_replace",
                                    .character = true};

namespace {

using Json = base::json::Value;

constexpr float k_min_width = 380.0f;
constexpr float k_question_size = 12.0f;
constexpr float k_prompt_size = 11.0f;
constexpr float k_question_gap = 8.0f;
constexpr float k_prompt_gap = 4.0f;
constexpr float k_combo_width = 260.0f;

rtl::WidgetArea sized(AppCore& app, ui::Context& ctx, float size, ui::Premul color) {
  rtl::WidgetArea a{.context = ctx, .style = {.color = color}, .language = app.state.language};
  a.style.size = size;
  return a;
}

// Only the first mark is replaced and the inserted name is not searched again, so a style whose
// own name contains "{name}" still shows as it is. A text without the mark comes back unchanged.
std::string with_name(std::string text, std::string_view name) {
  constexpr std::string_view mark = "{name}";
  if (const std::size_t at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), name);
  return text;
}

}  // namespace

bool style_in_use(const doc::Document& doc, const DeleteKind& kind, std::string_view name) {
  for (const auto& [id, story] : *doc.stories) {
    // A character style is named by the format of a run and a paragraph style by the format of a
    // paragraph, so each kind needs its own walk through the story.
    if (kind.character) {
      for (const doc::CharRun& run : story->runs())
        if (run.format.style == name) return true;
    } else {
      for (std::size_t i = 0; i < story->para_count(); ++i)
        if (story->para_format(i).style == name) return true;
    }
  }
  return false;
}

std::vector<std::string> delete_replacements(const doc::Document& doc, const DeleteKind& kind, std::string_view name) {
  std::vector<std::string> out;
  if (kind.character) out.emplace_back(kind.fallback);
  const auto add = [&](const auto& list) {
    for (const auto& style : list.items())
      if (style.name != name) out.push_back(style.name);
  };
  if (kind.character)
    add(doc.styles->character);
  else
    add(doc.styles->paragraph);
  return out;
}

bool delete_style_in_use(AppCore& app, Dialog& d, const DeleteKind& kind) {
  const engine::DocState* state = app.session.active();
  if (!state) return false;
  // Revisions are never handed out twice, so an equal one means the very same document value.
  const Json* seen = d.field("inUseRevision");
  // The stored answer counts only when its stamp equals the current revision and the answer itself
  // is there; otherwise the document is scanned again. The style's name is not part of the check,
  // so the answer holds only while the dialog's "name" stays the same.
  if (seen && seen->is_number_unsigned() && seen->get<std::uint64_t>() == state->revision && d.field("inUse"))
    return d.b("inUse");
  const bool used = style_in_use(*state->doc, kind, d.s("name"));
  d.fields["inUseRevision"] = state->revision;
  d.fields["inUse"] = used;
  return used;
}

void delete_style(AppCore& app, ui::Context& ctx, Dialog& d, const DeleteKind& kind) {
  const std::string_view lang = app.state.language;
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  ImGui::Dummy({k_min_width, 0.0f});
  const std::string name = d.s("name");
  // The name goes in after the translation, so a translated question can have the mark anywhere in
  // the sentence.
  rows::text(sized(app, ctx, k_question_size, tokens.text),
             with_name(app.tr(kind.question), i18n::style_name(lang, name)));
  ImGui::Dummy({0.0f, k_question_gap});
  const engine::DocState* state = app.session.active();
  // Without an active document only the question is drawn, because both the usage and the
  // replacements are read from the document.
  if (!state) return;
  const bool used = delete_style_in_use(app, d, kind);
  const std::string replace_with = app.tr(TR_NOOP("Replace with:"));
  rows::text(sized(app, ctx, k_prompt_size, tokens.text_muted),
             used ? app.tr(TR_NOOP("This style is in use. Text using it will be reassigned to:")) : replace_with);
  ImGui::Dummy({0.0f, k_prompt_gap});
  // Stored before the menu is drawn, so the field has a replacement even if the user never opens
  // the menu.
  if (!d.field("replaceWith")) d.fields["replaceWith"] = std::string(kind.fallback);
  const std::string current = d.s("replaceWith");
  const std::vector<std::string> offered = delete_replacements(*state->doc, kind, name);
  std::vector<rows::Choice> lines;
  lines.reserve(offered.size());
  // One line per entry of `offered`, in the same order: the index picked below is used to find the
  // untranslated name again, so no entry may be skipped or moved here.
  for (const std::string& o : offered) lines.push_back({std::string(i18n::style_name(lang, o)), o == current});
  const std::string closed(i18n::style_name(lang, current));
  if (const auto picked = rows::menu(ctx, kind.combo, closed, lines, k_combo_width, widgets::without_colons(replace_with)))
    d.fields["replaceWith"] = offered[*picked];
}

void add_delete_style_bodies(BodyTable& table) {
  table.emplace(std::string(k_delete_paragraph.dialog),
                [](AppCore& app, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
                  delete_style(app, ctx, d, k_delete_paragraph);
                });
  table.emplace(std::string(k_delete_character.dialog),
                [](AppCore& app, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
                  delete_style(app, ctx, d, k_delete_character);
                });
}

}  // namespace vt::app_ui::dialogs::style
