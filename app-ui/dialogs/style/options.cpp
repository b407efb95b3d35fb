/*
 * Draws the paragraph and character style options dialogs afresh each frame from the document's
 * styles and the dialog's fields. paragraph_frame and character_base combine the chosen parent
 * style with the style's own attributes, and the section bodies draw their fields against the
 * result. frame_row puts the section list beside the chosen section, whose body comes from a table
 * filled by the section modules and by add_section, or from the functions here for General,
 * Indents and Export. Edits go into the dialog's fields; the document is not written here.
 */
#include "app-ui/dialogs/style/options.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <type_traits>
#include <unordered_map>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/dialogs/style/drop_caps.h"
#include "app-ui/dialogs/style/grep.h"
#include "app-ui/dialogs/style/hyphenation.h"
#include "app-ui/dialogs/style/justification.h"
#include "app-ui/dialogs/style/open.h"
#include "app-ui/dialogs/style/rules_host.h"
#include "app-ui/dialogs/style/summary.h"
#include "app-ui/dialogs/style_cjk/sections.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/num_field.h"
#include "base/translatable.h"
#include "doc/attr_enums.h"
#include "doc/document.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/scopes.h"
#include "ui/scroll_area.h"

namespace vt::app_ui::dialogs::style {
namespace {

using Json = base::json::Value;

constexpr std::string_view k_no_paragraph_style = "[No Paragraph Style]";
constexpr std::string_view k_automatic = "[Automatic]";
constexpr float k_gap = 8.0f;
constexpr float k_row_gap = 6.0f;

// The ids are the values kept in the "section" field and the keys of the section table, so
// renaming one here means renaming it where its body is registered. "general", "indents" and
// "export" are also matched by name in paragraph_style_options.
const std::array<widgets::Section, 20> k_paragraph_sections = {{
    {"general", TR_NOOP("General")},
    {"chars", TR_NOOP("Basic Character Formats")},
    {"advanced", TR_NOOP("Advanced Character Formats")},
    {"indents", TR_NOOP("Indents and Spacing")},
    {"tabs", TR_NOOP("Tabs")},
    {"rules", TR_NOOP("Paragraph Rules")},
    {"border", TR_NOOP("Paragraph Border")},
    {"shading", TR_NOOP("Paragraph Shading")},
    {"keep", TR_NOOP("Keep Options")},
    {"hyph", TR_NOOP("Hyphenation")},
    {"justify", TR_NOOP("Justification")},
    {"span", TR_NOOP("Span Columns")},
    {"nested", TR_NOOP("Drop Caps and Nested Styles")},
    {"grep", TR_NOOP("GREP Style")},
    {"bullets", TR_NOOP("Bullets and Numbering")},
    {"color", TR_NOOP("Character Color")},
    {"openType", TR_NOOP("OpenType Features")},
    {"underline", TR_NOOP("Underline Options")},
    {"strikethrough", TR_NOOP("Strikethrough Options")},
    {"export", TR_NOOP("Export Tagging")},
}};
const std::array<widgets::Section, 7> k_character_sections = {{
    {"general", TR_NOOP("General")},
    {"chars", TR_NOOP("Basic Character Formats")},
    {"advanced", TR_NOOP("Advanced Character Formats")},
    {"color", TR_NOOP("Character Color")},
    {"openType", TR_NOOP("OpenType Features")},
    {"underline", TR_NOOP("Underline Options")},
    {"strikethrough", TR_NOOP("Strikethrough Options")},
}};

// The first entry stands for a style without a tag: export_section turns a missing or empty tag
// into it.
constexpr std::array<std::string_view, 14> k_export_tags = {
    k_automatic, "p", "h1", "h2", "h3", "h4", "h5", "h6", "blockquote", "pre", "li", "figcaption", "aside", "div"};

constexpr std::array<std::pair<std::string_view, std::string_view>, 3> k_grid_aligns = {{
    {"none", TR_NOOP("None")},
    {"allLines", TR_NOOP("All Lines")},
    {"firstLineOnly", TR_NOOP("First Line Only")},
}};

void text(ui::Context& ctx, std::string_view language, std::string value, ui::Premul colour) {
  rtl::label(rtl::WidgetArea{.context = ctx, .style = {.color = colour}, .language = std::string(language)},
             std::move(value));
}

/// "status" in the strongest text colour; nothing while it is empty.
void status_line(AppCore& app, ui::Context& ctx, const Dialog& d) {
  if (const std::string status = d.s("status"); !status.empty())
    text(ctx, app.state.language, status, theme::Tokens::get(ctx).text_strong);
}

/// The last item's place under `id`, for scripts that click it.
void shown_as(ui::Context& ctx, std::string_view id) {
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  control::add_shown_field(ctx, id, {{a.x, a.y}, {b.x, b.y}});
}

void caption(AppCore& app, ui::Context& ctx, std::string_view english) {
  text(ctx, app.state.language, app.tr(english), theme::Tokens::get(ctx).text);
}

/// Draws the sections of `list`: the section list, a separator and the chosen section's body.
void frame_row(AppCore& app, ui::Context& ctx, Dialog& d, std::span<const widgets::Section> list,
               const std::function<void(std::string_view)>& section) {
  ImGui::Dummy({k_min_body_width, 0.0f});
  const bool cjk = app.cjk_features();
  {
    const ui::scope::Child side("style_sections", {k_section_list_width, k_body_height});
    widgets::section_list(app.state.language, ctx, d, cjk, std::vector(list.begin(), list.end()));
  }
  ImGui::SameLine();
  ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
  ImGui::SameLine();
  {
    const ui::scope::Child body("style_section", {0.0f, k_body_height});
    // Read after the list is drawn, so a choice made in it this frame counts at once, and copied
    // so that a body writing to the fields does not change the id it was given.
    const std::string chosen = d.s("section");
    section(chosen);
  }
}

bool listed(std::span<const widgets::Section> list, std::string_view id) {
  return std::ranges::any_of(list, [&](const widgets::Section& s) { return s.id == id; });
}

/// The dialog's list as its section list shows it this frame, the CJK sections included.
std::vector<widgets::Section> shown_sections(AppCore& app, bool paragraph) {
  const bool cjk = app.cjk_features();
  return style_cjk::sections(cjk, paragraph, paragraph ? std::span<const widgets::Section>(k_paragraph_sections)
                                                       : std::span<const widgets::Section>(k_character_sections));
}

/// A combo of style names shown by their display names; the index picked, if any. `name(i)` is
/// the stored name of entry i; `first` a translated entry before them, if any.
std::optional<std::size_t> style_combo(AppCore& app, ui::Context& ctx, const char* id, std::string_view face,
                                       std::size_t count, const std::function<std::string_view(std::size_t)>& name,
                                       const std::function<bool(std::size_t)>& selected, std::string_view accessible) {
  // The combo below has the same "##combo" label for each caller, so the pushed id is what keeps
  // two of them in one window apart.
  const ui::scope::Id scoped{id};
  const std::optional<std::size_t> picked = user_combo(
      ctx, "##combo", std::string(face), count,
      [&](std::size_t i) { return std::string(i18n::style_name(app.state.language, name(i))); }, selected,
      k_general_control_width);
  // Has to follow the combo directly, as GetItemID names the last item submitted.
  ui::access::publish(ctx, {.id = ImGui::GetItemID(), .role = ui::access::Role::combo_box,
                            .label = std::string(accessible)});
  return picked;
}

void general_section(AppCore& app, ui::Context& ctx, Dialog& d, const ParagraphFrame& f,
                     const doc::Styles& styles) {
  const std::string& lang = app.state.language;
  if (!d.field("rename")) d.fields["rename"] = f.record.name;
  if (ImGui::BeginTable("psg", 2, ImGuiTableFlags_SizingFixedFit)) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    caption(app, ctx, TR_NOOP("Style Name:"));
    ImGui::TableNextColumn();
    (void)widgets::text_field_named(ctx, d, "rename", k_general_control_width, app.tr("Style Name"));
    shown_as(ctx, "styleName");

    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    caption(app, ctx, TR_NOOP("Based On:"));
    ImGui::TableNextColumn();
    // A style based on nothing is shown as based on "[No Paragraph Style]", and that entry is the
    // one marked as selected when the candidates hold it.
    const std::string shown_based = f.based_on.empty() ? std::string(k_no_paragraph_style) : f.based_on;
    if (const auto picked = style_combo(
            app, ctx, "psbased", i18n::style_name(lang, shown_based), f.candidates.size(),
            [&](std::size_t i) { return std::string_view(f.candidates[i]); },
            [&](std::size_t i) { return f.candidates[i] == shown_based; }, app.tr("Based On")))
      d.fields["basedOn"] = f.candidates[*picked];

    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    caption(app, ctx, TR_NOOP("Next Style:"));
    ImGui::TableNextColumn();
    // Empty means the style is followed by itself. A "nextStyle" field decides when present, with
    // null for the same style, so an edit back to "[Same style]" is not overruled by the record,
    // which counts only without the field.
    std::optional<std::string> next;
    if (const Json* field = d.field("nextStyle")) {
      if (field->is_string()) next = field->get<std::string>();
    } else if (f.record.next_style && *f.record.next_style != f.record.name) {
      next = f.record.next_style;
    }
    // Entry 0 is "[Same style]", then the candidates but "[No Paragraph Style]".
    std::vector<std::size_t> offered;
    // Keeps indices into the candidates, not names. With the candidates "[No Paragraph Style]",
    // "Body" and "Head", offered holds 1 and 2, and combo entry 2 is offered[1], which is "Head".
    for (std::size_t i = 0; i < f.candidates.size(); ++i)
      if (f.candidates[i] != k_no_paragraph_style) offered.push_back(i);
    // The entry lambda hands out views of this string, so it has to live until the combo is drawn
    // and the pick is stored.
    const std::string same = app.tr("[Same style]");
    const auto entry = [&](std::size_t i) -> std::string_view { return i == 0 ? same : f.candidates[offered[i - 1]]; };
    const std::string face = next ? std::string(i18n::style_name(lang, *next)) : same;
    if (const auto picked = style_combo(
            app, ctx, "psnext", face, offered.size() + 1, entry,
            [&](std::size_t i) { return i == 0 ? !next : next && entry(i) == *next; }, app.tr("Next Style")))
      d.fields["nextStyle"] = *picked == 0 ? Json(nullptr) : Json(std::string(entry(*picked)));
    ImGui::EndTable();
  }
  if (!f.is_new) {
    // Without a real base there is nothing to reset to. The button just sets a flag, which
    // paragraph_frame answers from the next frame on by dropping the style's own attributes from
    // its copy.
    ImGui::BeginDisabled(f.based_on.empty() || f.based_on == k_no_paragraph_style);
    if (ImGui::Button(rtl::Shown(ctx, app.tr("Reset To Base")).c_str())) d.fields["resetToBase"] = true;
    ImGui::EndDisabled();
  }
  ImGui::Dummy({0.0f, k_gap});
  widgets::heading(ctx, lang, TR_NOOP("Style Settings:"));
  {
    const ui::ScrollArea scroll(ctx, "paragraph_style_settings", 0.0f, k_settings_height);
    rtl::WidgetArea a{.context = ctx, .style = {.color = theme::Tokens::get(ctx).text_muted}, .language = lang};
    a.wrap = rtl::WrapMode::wrap;
    rtl::label(a, paragraph_style_summary(lang, d, f.record, styles));
  }
  if (f.is_new) {
    ImGui::Dummy({0.0f, k_gap});
    (void)widgets::check(ctx, d, "apply", app.tr("Apply Style to Selection"));
  }
}

/// The nine alignments' stored names, in order.
const std::array<std::string, 9>& align_names() {
  // Built once by serializing a paragraph with each alignment, so the names are by construction
  // those that ParaProps writes. The cast relies on the enum's values running from 0 to 8.
  static const std::array<std::string, 9> names = [] {
    std::array<std::string, 9> out;
    for (std::size_t i = 0; i < out.size(); ++i) {
      doc::ParaProps p;
      p.align = static_cast<doc::Align>(i);
      out[i] = p.serialize()["align"].get<std::string>();
    }
    return out;
  }();
  return names;
}

void indents_section(AppCore& app, ui::Context& ctx, Dialog& d, const Json& base, geom::Unit unit) {
  // Pairs of stored name and label; the names are views into the static array of align_names,
  // which stays alive.
  std::array<std::pair<std::string_view, std::string_view>, 9> aligns;
  for (std::size_t i = 0; i < aligns.size(); ++i)
    aligns[i] = {align_names()[i], doc::label(static_cast<doc::Align>(i))};
  if (ImGui::BeginTable("psi", 2, ImGuiTableFlags_SizingFixedFit)) {
    const auto row = [&](std::string_view label) {
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      caption(app, ctx, label);
      ImGui::TableNextColumn();
    };
    row(TR_NOOP("Alignment:"));
    {
      const ui::scope::Id scoped{"psalign"};
      (void)para_choice(app.state.language, ctx, d, base, "align", aligns, k_indents_combo_width);
    }
    // The label comes first here and the field key second, the reverse of the alignment pairs
    // above.
    constexpr std::array<std::pair<std::string_view, std::string_view>, 5> k_measures = {{
        {TR_NOOP("Left Indent:"), "leftIndent"},
        {TR_NOOP("First Line Indent:"), "firstLineIndent"},
        {TR_NOOP("Right Indent:"), "rightIndent"},
        {TR_NOOP("Space Before:"), "spaceBefore"},
        {TR_NOOP("Space After:"), "spaceAfter"},
    }};
    for (const auto& [label, key] : k_measures) {
      row(label);
      // Taken before the field is drawn, because drawing moves the cursor on. The published
      // rectangle is this corner plus the fixed field size, under an id such as "psleftIndent".
      const ImVec2 at = ImGui::GetCursorScreenPos();
      (void)para_measure(ctx, d, base, key, unit);
      control::add_shown_field(ctx, fmt::format("ps{}", key),
                               {{at.x, at.y}, {at.x + k_measure_width, at.y + app_ui::widgets::k_field_height}});
    }
    row(TR_NOOP("Align to Grid:"));
    {
      const ui::scope::Id scoped{"psgridalign"};
      (void)para_choice(app.state.language, ctx, d, base, "gridAlign", k_grid_aligns, k_indents_combo_width);
    }
    ImGui::EndTable();
  }
  ImGui::Dummy({0.0f, k_row_gap});
  (void)para_check(ctx, d, base, "ignoreOpticalMargin", app.tr("Ignore Optical Margin"));
}

void export_section(AppCore& app, ui::Context& ctx, Dialog& d, const doc::Styles& styles,
                    std::string_view name) {
  widgets::heading(ctx, app.state.language, TR_NOOP("EPUB and HTML"));
  // The three fields are seeded together on the first draw, and "x.tag" alone tells that this has
  // happened, so later frames keep the user's edits. Showing this section is therefore enough to
  // put the fields in the dialog.
  if (!d.field("x.tag")) {
    const doc::ExportTag* tag = styles.export_tag(name, false);
    d.fields["x.tag"] = tag && !tag->tag.empty() ? tag->tag : std::string(k_automatic);
    d.fields["x.class"] = tag ? tag->class_name : std::string();
    d.fields["x.split"] = tag && tag->split;
  }
  std::vector<widgets::Entry> entries;
  for (const std::string_view t : k_export_tags) entries.push_back({std::string(t), std::string(t)});
  caption(app, ctx, TR_NOOP("Tag:"));
  ImGui::SameLine();
  {
    const ui::scope::Id scoped{"export_tag"};
    (void)widgets::translated_combo(app.state.language, ctx, d, "x.tag", entries);
  }
  caption(app, ctx, TR_NOOP("Class:"));
  ImGui::SameLine();
  (void)widgets::text_field(ctx, d, "x.class", k_class_width);
  (void)widgets::check(ctx, d, "x.split", app.tr("Split Document (EPUB only)"));
}

// Each call fills the table it is given. These run while section_table initialises its static, so
// calling add_section from one of them would re-enter that initialisation, which C++ leaves
// undefined.
SectionTable build_paragraph_sections() {
  SectionTable table;
  add_justification_section(table);
  add_hyphenation_section(table);
  add_drop_caps_section(table);
  add_grep_section(table);
  return table;
}
// Starts empty; entries arrive through add_section. For a listed section with no entry,
// character_style_options draws no body, apart from the "apply" box that General gets for a new
// style.
SectionTable build_character_sections() { return {}; }

std::vector<std::string> character_style_names(const doc::Styles& styles) {
  std::vector<std::string> out;
  for (const doc::CharacterStyle& s : styles.character) out.push_back(s.name);
  return out;
}

}  // namespace

std::span<const widgets::Section> paragraph_sections() { return k_paragraph_sections; }
std::span<const widgets::Section> character_sections() { return k_character_sections; }

namespace {
SectionTable& section_table(bool paragraph) {
  // Function-local statics are built at the first call, so add_section works even from another
  // module's static initialiser, whatever order those run in.
  static SectionTable para = build_paragraph_sections();
  static SectionTable chars = build_character_sections();
  return paragraph ? para : chars;
}
}  // namespace

const SectionTable& paragraph_section_table() { return section_table(true); }
const SectionTable& character_section_table() { return section_table(false); }
void add_section(bool paragraph, std::string id, SectionBody body) {
  // A second registration under the same id replaces the first.
  section_table(paragraph).insert_or_assign(std::move(id), body);
}

namespace {
/// `Styles::para_based_on_cycles` (or its character twin) for every candidate, over one index of
/// first styles by name: asked per candidate it looks each ancestor up in the whole list, which a
/// thousand styles in deep chains cannot afford every frame.
template <class List>
std::vector<std::string> candidates_in(const List& list, std::string_view name, bool is_new) {
  using Style = std::remove_cvref_t<decltype(*list.begin())>;
  std::vector<std::string> out;
  // Nothing can be based on a style that does not exist yet, so no candidate can close a cycle and
  // the whole list is offered.
  if (is_new) {
    for (const Style& s : list) out.push_back(s.name);
    return out;
  }
  std::unordered_map<std::string_view, const Style*> first;
  // emplace ignores a name already present, so the first style of a repeated name wins. The keys
  // are views into the list, which must not change while the map is in use.
  for (const Style& s : list) first.emplace(s.name, &s);
  // True when following the candidate's bases reaches the edited style. With A based on B and B
  // based on C, editing C rejects A: the walk goes A, B, C and meets the name. Choosing A as the
  // base of C would close the loop.
  const auto cycles = [&](const Style& candidate) {
    std::vector<std::string_view> chain;
    for (const Style* at = &candidate; at;) {
      // Ends the walk on a loop already present in the document that does not include the edited
      // style; without this it would circle until the chain limit.
      if (std::ranges::find(chain, std::string_view(at->name)) != chain.end()) break;
      if (at->name == name) return true;
      chain.push_back(at->name);
      // A style without a base ends the walk, and so does the limit on chain length; both count as
      // no cycle.
      if (!at->based_on || chain.size() == doc::k_max_style_chain) break;
      const auto next = first.find(*at->based_on);
      // A base name missing from the list ends the walk, just like a style without a base.
      at = next == first.end() ? nullptr : next->second;
    }
    return false;
  };
  for (const Style& s : list) {
    // A later style of a repeated name resolves as the first one.
    const Style& resolved = *first.at(s.name);
    if (s.name != name && !cycles(resolved)) out.push_back(s.name);
  }
  return out;
}
}  // namespace

std::vector<std::string> based_on_candidates(const doc::Styles& styles, std::string_view name, bool is_new) {
  return candidates_in(styles.paragraph, name, is_new);
}

std::vector<std::string> char_based_on_candidates(const doc::Styles& styles, std::string_view name, bool is_new) {
  return candidates_in(styles.character, name, is_new);
}

std::optional<ParagraphFrame> paragraph_frame(const doc::Styles& styles, const Dialog& d) {
  ParagraphFrame f;
  f.is_new = d.b("new");
  const std::string name = d.s("name");
  if (!f.is_new) {
    // An existing style is looked up again on each call, and nullopt tells the caller that no
    // style has the name.
    const doc::ParagraphStyle* style = styles.para(name);
    if (!style) return std::nullopt;
    // A copy, so the reset below clears the attributes for display without touching the document.
    f.record = *style;
    if (d.b("resetToBase")) {
      f.record.para = {};
      f.record.chars = {};
    }
  }
  // The user's pick goes before the stored base, so the sections show what the new base would pass
  // on; a "basedOn" that is not text falls back to the record.
  const Json* based = d.field("basedOn");
  f.based_on = based && based->is_string() ? based->get<std::string>() : f.record.based_on.value_or("");
  f.candidates = based_on_candidates(styles, name, f.is_new);
  // A new or reset style has no attributes of its own, so the chosen base alone is resolved.
  // Otherwise the record's own attributes are laid over that base: a style that sets just its left
  // indent takes the remaining values from the base.
  const auto [para, chars] = f.is_new || d.b("resetToBase")
                                 ? styles.resolve_para_style(f.based_on)
                                 : style_over(styles, f.based_on, f.record.para, f.record.chars);
  f.para_base = para.serialize();
  f.char_base = chars.serialize();
  return f;
}

Json character_base(const doc::Styles& styles, const Dialog& d) {
  // Null for a new style, and also for a name that is not found, in which case just the base's
  // attributes are returned.
  const doc::CharacterStyle* style = d.b("new") ? nullptr : styles.char_style(d.s("name"));
  const Json* based = d.field("basedOn");
  // Tried in order: the user's pick, the stored base, "[None]".
  const std::string based_on = based && based->is_string() ? based->get<std::string>()
                               : style && style->based_on  ? *style->based_on
                                                           : std::string("[None]");
  doc::CharAttrs merged = styles.char_style_attrs(based_on);
  if (style) merged.merge(style->chars);
  return merged.to_value();
}

void paragraph_style_options(AppCore& app, ui::Context& ctx, Dialog& d) {
  const engine::DocState* active = app.session.active();
  if (!active) return;
  const doc::Document& doc = *active->doc;
  const doc::Styles& styles = *doc.styles;
  // Done before General is drawn because a new style's record stays default-constructed, and
  // general_section would otherwise seed "rename" from it.
  if (d.b("new") && !d.field("rename")) d.fields["rename"] = free_style_name(styles, true);
  const std::optional<ParagraphFrame> f = paragraph_frame(styles, d);
  if (!f) {
    text(ctx, app.state.language, fill_in(app.tr("No style named {}"), d.s("name")), theme::Tokens::get(ctx).text);
    return;
  }
  const CharFields chars{f->char_base, false};
  const std::vector<std::string> char_styles = character_style_names(styles);
  // Holds the CJK sections too when those features are on, so this list, and not the constant one,
  // decides whether the chosen id is still offered.
  const std::vector<widgets::Section> shown = shown_sections(app, true);
  frame_row(app, ctx, d, k_paragraph_sections, [&](std::string_view chosen) {
    // A section the list no longer shows (CJK features switched off) shows General.
    const std::string_view id = listed(shown, chosen) ? chosen : std::string_view("general");
    const SectionTable& table = paragraph_section_table();
    // Looked up before the built-in sections, so a body registered as "indents", "export" or
    // "general" is drawn in place of the one here.
    if (const auto it = table.find(id); it != table.end()) {
      it->second(SectionContext{app, ctx, d, doc, id, &f->para_base, chars, char_styles});
      return;
    }
    if (id == "indents") return indents_section(app, ctx, d, f->para_base, doc.settings.horizontal_units);
    if (id == "export") return export_section(app, ctx, d, styles, f->record.name);
    // A listed section of a module not here yet shows empty; an unknown id shows General.
    if (id != "general" && listed(k_paragraph_sections, id)) return;
    general_section(app, ctx, d, *f, styles);
  });
  status_line(app, ctx, d);
}

void character_style_options(AppCore& app, ui::Context& ctx, Dialog& d) {
  const engine::DocState* active = app.session.active();
  if (!active) return;
  const doc::Document& doc = *active->doc;
  const doc::Styles& styles = *doc.styles;
  const bool is_new = d.b("new");
  const std::string name = d.s("name");
  // "[None]" is refused by name before the lookup, so it cannot be edited even where the styles
  // hold an entry of that name.
  if (!is_new && (name == "[None]" || !styles.char_style(name))) {
    text(ctx, app.state.language, fill_in(app.tr("No style named {}"), name), theme::Tokens::get(ctx).text);
    return;
  }
  if (!d.field("rename")) d.fields["rename"] = is_new ? free_style_name(styles, false) : name;
  const Json base = character_base(styles, d);
  const CharFields chars{base, true};
  const std::vector<std::string> char_styles = character_style_names(styles);
  const std::vector<widgets::Section> shown = shown_sections(app, false);
  frame_row(app, ctx, d, k_character_sections, [&](std::string_view chosen) {
    const std::string_view id = listed(shown, chosen) ? chosen : std::string_view("general");
    const SectionTable& table = character_section_table();
    const auto it = table.find(id);
    // The paragraph base is null here, so a body registered for character styles has to draw from
    // the character fields and must not follow that pointer.
    if (it != table.end()) it->second(SectionContext{app, ctx, d, doc, id, nullptr, chars, char_styles});
    // Not an else branch: the box is added below General for a new style whether or not a body is
    // registered for that section.
    if (id == "general" && is_new) {
      ImGui::Dummy({0.0f, k_gap});
      (void)widgets::check(ctx, d, "apply", app.tr("Apply Style to Selection"));
    }
  });
  // The General section shows "status" once it lands; until then it stands under the body, so
  // that a refused OK is never silent.
  if (!character_section_table().contains("general")) status_line(app, ctx, d);
}

void add_bodies(BodyTable& table) {
  // emplace keeps an entry that is already there, unlike insert_or_assign, so a body registered
  // earlier under the same name wins.
  table.emplace(std::string(k_paragraph_dialog),
                [](AppCore& app, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
                  paragraph_style_options(app, ctx, d);
                });
  table.emplace(std::string(k_character_dialog),
                [](AppCore& app, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
                  character_style_options(app, ctx, d);
                });
  add_justification_dialog(table);
  add_hyphenation_dialogs(table);
  add_rules_dialog(table);
}

}  // namespace vt::app_ui::dialogs::style
