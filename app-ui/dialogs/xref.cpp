// New Cross-Reference: a destination paragraph of a placed story (narrowed to one paragraph
// style) or a text anchor, a format, and OK as one "xref.insert". The paragraph list walks every
// story, so it is kept per document revision and filter and only its visible rows are laid out.

#include <imgui.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <limits>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/references.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/fonts.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "doc/mark_records.h"
#include "doc/xref.h"
#include "engine/session.h"
#include "ui/memory.h"
#include "ui/scopes.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

// Only the label of the first row in the style list. Picking that row stores an empty "style", so
// the filter does not depend on the interface language.
constexpr std::string_view k_all = TR_NOOP("[All Paragraphs]");

/// A destination number: an optional "+" and decimal digits only, at most the largest 64-bit
/// number; none for any other text, so a typo never becomes story or paragraph 0.
std::optional<std::uint64_t> number(std::string_view text) {
  // `std::from_chars` does not take a leading plus, so one is dropped here. A lone "+" leaves
  // nothing and "++5" still holds a plus, so the next test turns both away.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The text is all digits by now, so what can still fail is the size: 18446744073709551616 is one
  // past the largest value and gives none.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

/// One story's paragraphs that have text, with their styles, and the run shown for a filter.
struct KeptStory {
  /// Held so that the story cannot change without being copied to a new address.
  std::optional<base::Shared<doc::Story>> story;
  // Each paragraph paired with its style name, before any filter, so that a new filter needs no
  // second walk through the story's text.
  std::shared_ptr<const std::vector<std::pair<std::string, XrefParagraph>>> all;
  // The filter `run` was built for; it means nothing while `run` is null.
  std::string style;
  std::shared_ptr<const std::vector<XrefParagraph>> run;
};

// What `cached_xref_paragraphs` keeps between frames. `revision`, `view` and `style` together say
// what `list` was built from; `stories`, by story id, lets a rebuild reuse the stories that did
// not change.
struct KeptParagraphs {
  std::uint64_t revision = 0;
  std::uint64_t view = 0;
  std::string style;
  std::shared_ptr<const XrefParagraphList> list;
  std::map<std::uint64_t, KeptStory> stories;
};

// Pairs every listed paragraph of one story with its style. The value is "story:paragraph" with
// the paragraph's index in the whole story, so skipped paragraphs leave gaps: if the second of
// three in story 4 cleans to nothing, the values are "4:0" and "4:2".
std::vector<std::pair<std::string, XrefParagraph>> story_paragraphs(std::uint64_t id, const doc::Story& story) {
  std::vector<std::pair<std::string, XrefParagraph>> out;
  // A story without frames is not placed, so it offers no destination.
  if (story.frames.empty()) return out;
  const std::size_t paras = story.para_count();
  for (std::size_t k = 0; k < paras; ++k) {
    const std::string cleaned = doc::xref::clean(story.para_text(k));
    if (cleaned.empty()) continue;
    out.emplace_back(story.para_format(k).style,
                     XrefParagraph{fmt::format("{}:{}", id, k), first_chars(cleaned, k_xref_shown_chars)});
  }
  return out;
}

// Copies out the paragraphs whose style name equals `style`, in story order; an empty `style`
// takes them all.
std::vector<XrefParagraph> filtered(const std::vector<std::pair<std::string, XrefParagraph>>& all,
                                    std::string_view style) {
  std::vector<XrefParagraph> out;
  for (const auto& [s, p] : all)
    if (style.empty() || s == style) out.push_back(p);
  return out;
}

/// A scrolling list of `count` rows of which only the visible ones are laid out.
template <class Row>
void clipped_list(const char* id, ImVec2 size, std::size_t count, Row row) {
  const ui::scope::Child list(id, size, true);
  if (!list) return;
  ImGuiListClipper clipper;
  // The clipper counts in `int`, so a larger count is capped rather than wrapping to a negative
  // one.
  clipper.Begin(static_cast<int>(std::min<std::size_t>(count, std::numeric_limits<int>::max())));
  while (clipper.Step())
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
      // The row index goes into the identity, so two rows with the same label, such as equal
      // headings, stay separate controls.
      const ui::scope::Id line(i);
      row(static_cast<std::size_t>(i));
    }
}

// One selectable row that stores `value` in the field `key` when clicked and is highlighted while
// the field holds it. The rectangle calls read the last item submitted, so nothing may be drawn
// between them and the selectable.
void pick(ui::Context& ctx, Dialog& d, const char* key, const std::string& label, const std::string& value) {
  if (ImGui::Selectable(rtl::Shown(ctx, label).c_str(), d.s(key) == value)) d.fields[key] = value;
  // Where the row lies, for scripts that pick it as a person would ("ui.inspect"'s "panelFields").
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  // Called from inside a clipped list, this reports only rows the clipper lays out; a row scrolled
  // far out of view has no entry.
  control::add_shown_field(ctx, fmt::format("{}:{}", key, value), {{a.x, a.y}, {b.x, b.y}});
}

}  // namespace

// Counts UTF-8 characters, not bytes, so a cut never splits one: with `count` 1, a two-byte "é"
// comes back whole. Text shorter than `count` is returned unchanged.
std::string first_chars(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t n = 0; n < count && at < text.size(); ++n) {
    ++at;
    // Continuation bytes belong to the character begun before them.
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return std::string(text.substr(0, at));
}

// The same rows in the same order as the cached list, built afresh on each call. The rules for
// unplaced stories, empty text and values match those of `story_paragraphs` and `filtered`, and a
// change to one side has to be made on the other.
std::vector<XrefParagraph> xref_paragraphs(const engine::DocState& state, std::string_view style) {
  std::vector<XrefParagraph> out;
  for (const auto& [id, story] : *state.doc->stories) {
    if (story->frames.empty()) continue;
    const std::size_t paras = story->para_count();
    for (std::size_t k = 0; k < paras; ++k) {
      if (!style.empty() && story->para_format(k).style != style) continue;
      const std::string cleaned = doc::xref::clean(story->para_text(k));
      if (cleaned.empty()) continue;
      out.push_back({fmt::format("{}:{}", id.value, k), first_chars(cleaned, k_xref_shown_chars)});
    }
  }
  return out;
}

// `ends` holds the running total of rows after each run, so the first end greater than `i` names
// the run. With ends 3 and 5, row 2 is in run 0, and row 3 is in run 1 at offset 3 - 3 = 0. `i`
// must be below the last end.
const XrefParagraph& XrefParagraphList::operator[](std::size_t i) const {
  const std::size_t run = static_cast<std::size_t>(std::upper_bound(ends.begin(), ends.end(), i) - ends.begin());
  return (*runs[run])[i - (run == 0 ? 0 : ends[run - 1])];
}

std::vector<XrefParagraph> XrefParagraphList::flat() const {
  std::vector<XrefParagraph> out;
  for (const auto& run : runs) out.insert(out.end(), run->begin(), run->end());
  return out;
}

// Returns the kept list while revision, view and style all match, which is the usual case from
// frame to frame. Otherwise it builds a new list story by story. A list handed out earlier is
// never altered, as each rebuild makes a new object.
std::shared_ptr<const XrefParagraphList> cached_xref_paragraphs(const engine::DocState& state, ui::Context& ctx,
                                                                std::string_view style) {
  KeptParagraphs& kept = ctx.memory().temporary_or(ui::MemoryId::of("xref_paragraphs"), KeptParagraphs{});
  // The revision rises with every change of the document, the view id tells documents apart.
  if (kept.list && kept.revision == state.revision && kept.view == state.view_id && kept.style == style)
    return kept.list;
  // Another document's entries cannot be reused, and each would keep its story alive.
  if (kept.view != state.view_id) kept.stories.clear();
  std::map<std::uint64_t, KeptStory> stories;
  auto list = std::make_shared<XrefParagraphList>();
  for (const auto& [id, story] : *state.doc->stories) {
    KeptStory one;
    if (auto it = kept.stories.find(id.value); it != kept.stories.end() && it->second.story && &it->second.story->get() == &story.get())
      one = std::move(it->second);
    else
      one = KeptStory{story, std::make_shared<const std::vector<std::pair<std::string, XrefParagraph>>>(
                                 story_paragraphs(id.value, story.get())),
                      {}, nullptr};
    // A story just read has no run yet; a reused one needs a new run only when the filter differs.
    // Either way the filtering works from `all` and leaves the document alone.
    if (!one.run || one.style != style) {
      one.style = std::string(style);
      one.run = std::make_shared<const std::vector<XrefParagraph>>(filtered(*one.all, style));
    }
    // Stories with no matching paragraph add no run, so every run in the list has at least one
    // row.
    if (!one.run->empty()) {
      list->runs.push_back(one.run);
      list->ends.push_back(list->size() + one.run->size());
    }
    stories.emplace(id.value, std::move(one));
  }
  kept.revision = state.revision;
  kept.view = state.view_id;
  kept.style = std::string(style);
  kept.list = std::move(list);
  // The new map replaces the old one whole, so stories no longer in the document drop out here.
  kept.stories = std::move(stories);
  return kept.list;
}

// Turns the picked target into the command's arguments: "a:7" gives anchor 7, and "12:3" gives
// story 12, paragraph 3. No colon, as when nothing is picked yet, or a part that is not a number
// gives nothing.
std::optional<Json> xref_params(const Dialog& d) {
  const std::string target = d.s("target"), format = d.s("format");
  const std::size_t colon = target.find(':');
  if (colon == std::string::npos) return std::nullopt;
  const std::string_view kind = std::string_view(target).substr(0, colon);
  const std::optional<std::uint64_t> rest = number(std::string_view(target).substr(colon + 1));
  if (!rest) return std::nullopt;
  if (kind == "a") return Json{{"anchor", *rest}, {"format", format}};
  const std::optional<std::uint64_t> story = number(kind);
  if (!story) return std::nullopt;
  return Json{{"story", *story}, {"para", *rest}, {"format", format}};
}

// Draws the body for one frame and draws nothing without an active document. The choices live in
// the dialog's fields "linkTo", "style", "target" and "format"; the last two are what
// `xref_params` reads.
void insert_xref(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea) {
  const engine::DocState* active = app.session.active();
  if (!active) return;
  const doc::Document& doc = *active->doc;
  const std::string& language = app.state.language;
  ImGui::AlignTextToFramePadding();
  widgets::caption_right(ctx, language, app.tr(TR_NOOP("Link To:")));
  ImGui::SameLine();
  (void)widgets::translated_combo(language, ctx, d, "linkTo",
                                  {{"paragraph", TR_NOOP("Paragraph")}, {"anchor", TR_NOOP("Text Anchor")}});
  ImGui::Dummy({0.0f, 6.0f});
  // Any value other than "anchor", an empty one included, shows the paragraph lists.
  if (d.s("linkTo") == "anchor") {
    std::vector<std::pair<std::string, std::string>> anchors;
    for (const auto& [id, story] : *doc.stories)
      for (const auto& a : story->anchors) anchors.emplace_back(a->name, fmt::format("a:{}", a->id));
    if (anchors.empty()) {
      rtl::label(rtl::WidgetArea{.context = ctx, .style = {.color = theme::Tokens::get(ctx).text_muted},
                                 .language = language},
                 app.tr(TR_NOOP("No text anchors in this document.")));
    } else {
      clipped_list("xr_anchors", {460.0f, 220.0f}, anchors.size(),
                   [&](std::size_t i) { pick(ctx, d, "target", anchors[i].first, anchors[i].second); });
    }
  } else {
    // A copy taken before the style list is drawn, so a style clicked in this frame narrows the
    // paragraphs from the next one.
    const std::string style = d.s("style");
    ImGui::BeginGroup();
    {
      std::vector<std::string> names;
      for (const doc::ParagraphStyle& s : doc.styles->paragraph) names.push_back(s.name);
      const std::string all = app.tr(k_all);
      // Row 0 is the unfiltered choice, so row `i` shows `names[i - 1]` and the count is one more
      // than the styles.
      clipped_list("xr_styles", {180.0f, 240.0f}, names.size() + 1, [&](std::size_t i) {
        if (i == 0) {
          if (ImGui::Selectable(rtl::Shown(ctx, all).c_str(), style.empty())) d.fields["style"] = "";
        } else {
          pick(ctx, d, "style", names[i - 1], names[i - 1]);
        }
      });
    }
    ImGui::EndGroup();
    ImGui::SameLine(0.0f, 8.0f);
    ImGui::BeginGroup();
    // Holding the pointer keeps the list alive while its rows are drawn.
    const std::shared_ptr<const XrefParagraphList> paras = cached_xref_paragraphs(*active, ctx, style);
    clipped_list("xr_paras", {330.0f, 240.0f}, paras->size(),
                 [&](std::size_t i) { pick(ctx, d, "target", (*paras)[i].shown, (*paras)[i].value); });
    ImGui::EndGroup();
  }
  ImGui::Dummy({0.0f, 8.0f});
  rtl::label(rtl::WidgetArea{.context = ctx,
                             .style = {.family = std::string(theme::k_semibold), .size = 12.0f,
                                       .color = theme::Tokens::get(ctx).text},
                             .language = language},
             app.tr(TR_NOOP("Cross-Reference Format")));
  std::vector<widgets::Entry> formats;
  for (const doc::XrefFormat& f : *doc.xref_formats) formats.push_back({f.name, f.name});
  // Stores the first format as soon as the body is drawn, so the field is filled even if the user
  // never opens the combo box. With no formats in the document it stays empty.
  if (d.s("format").empty()) d.fields["format"] = formats.empty() ? std::string() : formats.front().value;
  ImGui::AlignTextToFramePadding();
  widgets::caption_right(ctx, language, app.tr(TR_NOOP("Format:")));
  ImGui::SameLine();
  (void)widgets::combo(ctx, d, "format", formats);
  if (const Json* status = d.field("status"); status && status->is_string())
    rtl::label(rtl::WidgetArea{.context = ctx, .style = {.color = theme::Tokens::get(ctx).text_muted},
                               .language = language},
               status->get<std::string>());
}

// Registers the bodies under their dialog ids. The table's functions also take an `Action`, which
// these three bodies do not use, so the lambdas drop it.
void add_reference_bodies(BodyTable& table) {
  table.emplace("insertXref", [](AppCore& app, ui::Context& ctx, Dialog& d, BodyArea area, Action&) {
    insert_xref(app, ctx, d, area);
  });
  table.emplace("footnoteOptions", [](AppCore& app, ui::Context& ctx, Dialog& d, BodyArea area, Action&) {
    footnote_options(app, ctx, d, area);
  });
  table.emplace("cmd:toc.generate", [](AppCore& app, ui::Context& ctx, Dialog& d, BodyArea area, Action&) {
    toc_dialog(app, ctx, d, area);
  });
}

}  // namespace vt::app_ui::dialogs
