/*
 * Draws the import review and carries out what the user presses in it. `Draw::review` copies the
 * state's review, draws the plan or, once the import is done, the report, and applies the returned
 * `Act` after drawing has ended. Both views turn the import lists into `Section`s of `Entry`s, so
 * `review_section`, `review_entry` and `report_text` need not know the source types. Section order
 * is shared by position between the builders and the views' `keys` arrays. Logical text goes to
 * tags and the copied report, while text passed through `vis` or `visual_around` is painted.
 */
#include "app-ui/dialogs/shortcuts/view/import_review.h"

#include <imgui.h>

#include <algorithm>

#include "app-ui/dialogs/shortcuts/view/draw.h"
#include "app-ui/dialogs/shortcuts/view/paint.h"
#include "plait_i18n/fmt.h"
#include "ui/field.h"
#include "ui/toolkit.h"

namespace vt::keymap::ui::view {

namespace vui = vt::ui;
namespace imp = vt::keymap::import;

namespace review {

std::string report_text(const std::string& title, const std::string& count, const std::vector<Section>& sections,
                        const std::function<std::string(std::size_t)>& line_text) {
  std::string out = title + "\n" + count + "\n";
  for (const Section& s : sections) {
    // Such a section leaves no trace, not even its blank line, just as `review_section` draws
    // nothing for it.
    if (s.entries.empty()) continue;
    out += "\n" + s.title + "\n";
    for (const Entry& e : s.entries) {
      out += "  " + e.text;
      if (e.line) out += " \u00B7 " + line_text(*e.line);
      if (!e.note.empty()) out += " \u00B7 " + e.note;
      if (!e.around.empty()) out += " \u2014 " + e.around;
      out += "\n";
    }
  }
  return out;
}

}  // namespace review

namespace {

using review::Entry;

/// The entries of a report or plan list, in order.
template <class List, class Make>
std::vector<Entry> entries(const List& list, Make make) {
  std::vector<Entry> out;
  out.reserve(list.size());
  for (const auto& e : list) out.push_back(make(e));
  return out;
}

}  // namespace

// [SECTION] Texts

std::string Draw::line_text(std::size_t line) const {
  return plait_i18n::fmt(ui("line {n}"), {{"n", std::to_string(line)}});
}

std::string Draw::unmatched_reason(imp::UnmatchedReason r) const {
  switch (r) {
    case imp::UnmatchedReason::NoMatch: return ui("no command has this name");
    case imp::UnmatchedReason::Ambiguous: return ui("more than one command fits");
    case imp::UnmatchedReason::Context: return ui("in a context that is not imported");
    case imp::UnmatchedReason::Tool: return ui("only a command of the other kind fits (tool or menu command)");
  }
  // Reached only by a value outside the enumerators above. The empty text then lands in `around`,
  // and `review_entry` leaves out the dash as well.
  return {};
}

std::string Draw::foreign_error(const imp::ForeignError& e) const {
  switch (e.kind) {
    case imp::ForeignError::Kind::Empty: return ui("empty shortcut");
    case imp::ForeignError::Kind::TooLong: return ui("the shortcut is too long");
    case imp::ForeignError::Kind::UnknownKey: return plait_i18n::fmt(ui("unknown key {key}"), {{"key", e.text}});
    case imp::ForeignError::Kind::UnsupportedModifier:
      return plait_i18n::fmt(ui("unsupported modifier {key}"), {{"key", e.text}});
  }
  return {};
}

std::string Draw::skip_note(const imp::Skipped& s) const {
  switch (s.reason) {
    case imp::SkipReason::Taken:
      // `taken_by` is optional: with a command the note names it, without one the shortcut went to
      // another entry of the same import.
      return s.taken_by ? plait_i18n::fmt(ui("taken by {label}"), {{"label", label_of(*s.taken_by)}})
                        : ui("taken by a later entry");
    case imp::SkipReason::Reserved: return ui("reserved by the system");
    case imp::SkipReason::UnknownScope: return ui("the scope is unknown");
  }
  return {};
}

std::string Draw::failed_note(imp::FailedChange c) const {
  return c == imp::FailedChange::Clear ? ui("the shortcuts could not be removed") : ui("the set's shortcuts could not be added");
}

// [SECTION] Entries

std::vector<review::Section> Draw::plan_sections(const imp::ImportPlan& plan) const {
  // Sections are pushed even when empty, so their positions are fixed: `plan_view` draws index 0
  // by itself and pairs the others with its `keys` array by index. Adding or moving a section here
  // means changing that array too.
  const imp::ImportReport& r = plan.report;
  std::vector<review::Section> out;
  out.push_back({ui("Will change"), entries(plan.planned, [&](const imp::Planned& p) {
                   // The lookup can give null. The bindings are then worded without a scope of
                   // their own to compare with.
                   const Bindable* b = env.keymap.bindable(p.command);
                   const std::optional<std::string> own = b ? std::optional(b->scope.name()) : std::nullopt;
                   std::string chord;
                   for (const imp::PlannedBinding& pb : p.bindings)
                     chord += (chord.empty() ? "" : ", ") + binding_text(pb.binding, own);
                   if (p.bindings.empty()) chord = ui("None");
                   const std::string around =
                       plait_i18n::fmt(ui("{label}: {chord}"), {{"label", label_of(p.command)}, {"chord", chord}});
                   // The chord list is passed twice, inside `around` and again as `inner`, so that
                   // `visual_around` can find it in the sentence. For "Save: Ctrl+S, Ctrl+K" the
                   // inner part is "Ctrl+S, Ctrl+K".
                   return Entry{p.line, p.item.str(), {}, around, chord, true};
                 })});
  out.push_back({ui("Not matched"), entries(r.unmatched, [&](const imp::Unmatched& u) {
                   // `note` carries the foreign keys as they were written; the explanation goes to
                   // `around`.
                   return Entry{u.line, u.item.str(), u.keys, unmatched_reason(u.reason), {}, false};
                 })});
  out.push_back({ui("Unreadable"), entries(r.unreadable, [&](const imp::Unreadable& u) {
                   return Entry{u.line, u.item.str(), u.keys, foreign_error(u.reason), {}, false};
                 })});
  out.push_back({ui("Approximated"), entries(r.approximated, [&](const imp::Approximated& a) {
                   return Entry{a.line, a.item.str(), a.keys, ui("numeric keypad key read as main key"), {}, false};
                 })});
  out.push_back({ui("Matched without change"), entries(r.matched_without_change, [&](const imp::MatchedWithoutChange& m) {
                   const std::string around = plait_i18n::fmt(ui("{label} keeps its shortcuts (matched by a panel menu name)"),
                                                              {{"label", label_of(m.command)}});
                   return Entry{m.line, m.item.str(), {}, around, {}, false};
                 })});
  return out;
}

// The order skipped, cleared, failed is matched by index in `after_report`. Cleared and failed
// entries start from a command of this program and not from a foreign item, so they have no line
// number.
std::vector<review::Section> Draw::report_sections(const imp::ImportReport& r) const {
  return {{ui("Skipped"), entries(r.skipped, [&](const imp::Skipped& s) {
             return Entry{s.line, s.item.str(), s.shortcut, skip_note(s), {}, false};
           })},
          {ui("Taken from other commands"), entries(r.cleared, [&](const imp::Cleared& c) {
             return Entry{std::nullopt, label_of(c.command), c.shortcut, {}, {}, false};
           })},
          {ui("Not changed"), entries(r.failed, [&](const imp::Failed& f) {
             std::string texts;
             for (const std::string& t : f.shortcuts) texts += (texts.empty() ? "" : ", ") + t;
             return Entry{std::nullopt, label_of(f.command), texts, failed_note(f.change), {}, false};
           })}};
}

std::string Draw::plan_counts(const ImportPlan& plan) const {
  // Without details the planned count is 0 and the result is that single phrase.
  const imp::ImportPlan* d = plan.details();
  const std::size_t planned = d ? d->planned.size() : 0;
  // This phrase is present even at zero, while the later ones appear only when their count is not
  // zero. With 3 planned, 2 unmatched and 1 truncated the line reads "3 commands will change · 2
  // items not matched · 1 entry cut at a limit".
  std::vector<std::string> phrases{env.text.plural(planned, "{n} command will change", "{n} commands will change")};
  if (d) {
    const imp::ImportReport& r = d->report;
    const std::pair<std::size_t, std::pair<const char*, const char*>> counts[] = {
        {r.unmatched.size(), {"{n} item not matched", "{n} items not matched"}},
        {r.unmatched_without_shortcut, {"{n} item without a shortcut", "{n} items without a shortcut"}},
        {r.unreadable.size(), {"{n} item could not be read", "{n} items could not be read"}},
        {r.approximated.size(), {"{n} key read approximately", "{n} keys read approximately"}},
        {r.truncated, {"{n} entry cut at a limit", "{n} entries cut at a limit"}}};
    for (const auto& [n, texts] : counts)
      if (n != 0) phrases.push_back(env.text.plural(n, texts.first, texts.second));
  }
  std::string out;
  for (const std::string& p : phrases) out += (out.empty() ? "" : " \u00B7 ") + p;
  return out;
}

// [SECTION] Drawing

namespace {

/// One label on its own line from the start side, tagged with its logical text.
void label_line(const Draw& d, std::string_view tag, const std::string& logical, vui::Premul color) {
  const float x0 = ImGui::GetCursorScreenPos().x;
  const std::string shown = d.vis(logical);
  Flow row{d, {{x0, 0.0f}, {x0 + ImGui::GetContentRegionAvail().x, 0.0f}}, false};
  row.h = ImGui::GetTextLineHeightWithSpacing();
  const float w = shown.empty() ? 0.0f : ImGui::CalcTextSize(shown.c_str()).x;
  // `lead` gives the x where a text of this width begins, so the tagged rectangle covers the text
  // itself and not the whole row.
  const float start = d.lead(row.area, row.x, w);
  row.text(shown, color);
  row.end();
  d.tagged(tag, {{start, row.y}, {start + w, row.y + row.h}}, logical);
}

}  // namespace

bool Draw::review(vui::Rect rect) const {
  // 1, 2.
  if (!state.review) return false;
  // A copy, so the plan and report being drawn stay unchanged for the whole frame. The name is
  // edited in a local and written back below.
  const Review r = *state.review;
  std::string name = r.name;
  std::optional<review::Act> act;
  // 3.
  (void)child("review", rect, [&](vui::Rect area) {
    ImGui::SetCursorScreenPos({area.min.x, area.min.y});
    // A review that is neither done nor has a plan leaves the area empty.
    if (!r.done) {
      if (r.plan) act = plan_view(*r.plan, name);
    } else if (r.done->report) {
      act = after_report(r.done->set, *r.done->report);
    }
  });
  // Written back before the action is applied, so an import pressed in the frame of the last edit
  // finds the new name in the state. A finished review keeps its name.
  if (state.review && !r.done) state.review->name = name;
  // 4.
  if (act) {
    // Actions wait until the child has closed because they change or end the review that was just
    // being drawn.
    std::visit(
        [&](const auto& a) {
          using A = std::decay_t<decltype(a)>;
          // The two indices refer to the plan drawn in this frame and are used before it can be
          // replaced.
          if constexpr (std::is_same_v<A, review::act::Pick>) state.pick_suggestion(env, a.suggestion, a.candidate);
          else if constexpr (std::is_same_v<A, review::act::Import>) state.import_reviewed(env);
          else if constexpr (std::is_same_v<A, review::act::Close>) state.close_review();
          else ctx.output_commands().push_back(vui::output::CopyText{a.text});
        },
        *act);
  }
  // 5.
  return true;
}

// `name` is both input and output: the field edits it in place and `review` stores it. At most one
// action is returned; a later assignment in the same frame replaces an earlier one.
std::optional<review::Act> Draw::plan_view(const ImportPlan& plan, std::string& name) const {
  std::optional<review::Act> act;
  const imp::ImportPlan* d = plan.details();
  // 1.
  const std::optional<std::string> set = plan.set_name();
  const std::string title = set ? plait_i18n::fmt(ui("Import \u201C{set}\u201D"), {{"set", *set}}) : ui("Imported");
  label_line(*this, "shortcuts.import.title", title, strong_color());
  // 2.
  label_line(*this, "shortcuts.import.counts", plan_counts(plan), weak_color());
  // 3.
  {
    const float x0 = ImGui::GetCursorScreenPos().x;
    Flow row{*this, {{x0, 0.0f}, {x0 + ImGui::GetContentRegionAvail().x, 0.0f}}};
    const std::string label = ui("Set name:");
    row.text(vis(label));
    (void)row.place(160.0f);
    // The same width as the place reserved in the row, so the field fills it and the buttons
    // follow without overlap.
    ImGui::SetNextItemWidth(160.0f);
    ImGui::PushID("import_name");
    (void)vui::text_field(ctx, "##name", name);
    ImGui::PopID();
    // These queries, like `item_rect` below, refer to the last submitted item, so they have to
    // come before the buttons.
    if (ImGui::IsItemActive() || ImGui::IsItemFocused()) state.skip_keys = true;
    tagged("shortcuts.import.name", item_rect(), label);
    // The name matters only when profiles exist. `set_name` then has to accept it before the
    // import button can be pressed.
    const bool enabled = !env.profiles || vt::keymap::set_name(name).has_value();
    if (row.button(enabled, ui(env.profiles ? "Import as New Set" : "Import"), "shortcuts.import.ok")) act = review::act::Import{};
    if (row.button(true, ui("Cancel Import"), "shortcuts.import.cancel")) act = review::act::Close{};
    row.end();
  }
  // 5.
  ImGui::BeginChild("review", {0.0f, 0.0f}, false);
  if (d) {
    std::vector<review::Section> sections = plan_sections(*d);
    // Drawn apart from the others so that the suggestions come between it and the remaining
    // sections.
    review_section("willChange", sections[0].title, sections[0].entries);
    // 5.2 Suggestions.
    const std::vector<imp::Suggestion>& suggestions = d->report.suggestions;
    if (!suggestions.empty()) {
      ImGui::Dummy({0.0f, 4.0f});
      const std::string head = plait_i18n::fmt(ui("Suggestions ({n})"), {{"n", std::to_string(suggestions.size())}});
      label_line(*this, "shortcuts.import.section.suggestions", head, strong_color());
      for (std::size_t i = 0; i < suggestions.size(); ++i) {
        const imp::Suggestion& s = suggestions[i];
        // The position in the list makes the key, since two suggestions may carry the same foreign
        // item.
        review_entry("suggestion." + std::to_string(i), Entry{s.line, s.item.str(), {}, {}, {}, false});
        const std::string hover = plait_i18n::fmt(ui("Command for {item}"), {{"item", s.item.str()}});
        combo("import.suggestion." + std::to_string(i), hover, vis(ui("Choose a command\u2026")), [&] {
          for (std::size_t c = 0; c < s.candidates.size(); ++c) {
            const std::string label = label_of(s.candidates[c]);
            // Nothing is marked as chosen. The pick is only recorded here and reaches the state
            // after drawing, so `suggestions` stays valid for the rest of the loop.
            if (view::entry(c, vis(label), false)) act = review::act::Pick{i, c};
            tagged("shortcuts.import.suggestion." + std::to_string(i) + "." + std::to_string(c), item_rect(), label);
          }
        });
        // The text contains the user's item, so it goes through "%s"; a percent sign in it would
        // otherwise be read as a format.
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", vis(hover).c_str());
      }
    }
    // Matches `plan_sections` index by index. The loop starts at 1 because section 0 is already
    // drawn above the suggestions.
    const char* keys[] = {"willChange", "notMatched", "unreadable", "approximated", "matchedWithoutChange"};
    for (std::size_t i = 1; i < sections.size(); ++i) review_section(keys[i], sections[i].title, sections[i].entries);
  }
  // ImGui requires this call whatever `BeginChild` returned.
  ImGui::EndChild();
  return act;
}

std::optional<review::Act> Draw::after_report(const std::string& set, const ImportReport& report) const {
  std::optional<review::Act> act;
  // 1, 2.
  const std::string title = plait_i18n::fmt(ui("Imported as \u201C{set}\u201D"), {{"set", set}});
  const std::string count = env.text.plural(report.changed_count(), "{n} command changed", "{n} commands changed");
  label_line(*this, "shortcuts.import.title", title, strong_color());
  label_line(*this, "shortcuts.import.counts", count, weak_color());
  // A report without details still shows its title, count and buttons, just no sections.
  const std::vector<review::Section> sections = report.details() ? report_sections(*report.details()) : std::vector<review::Section>{};
  // 3.
  {
    const float x0 = ImGui::GetCursorScreenPos().x;
    Flow row{*this, {{x0, 0.0f}, {x0 + ImGui::GetContentRegionAvail().x, 0.0f}}};
    // The copied text is built from the same title, count and sections as the view, and only in
    // the frame of the press.
    if (row.button(true, ui("Copy Report"), "shortcuts.import.copy"))
      act = review::act::Copy{review::report_text(title, count, sections, [&](std::size_t n) { return line_text(n); })};
    if (row.button(true, ui("Done"), "shortcuts.import.done")) act = review::act::Close{};
    row.end();
  }
  // 4.
  ImGui::BeginChild("report", {0.0f, 0.0f}, false);
  // Matches the order of `report_sections`. With no sections the loop does not touch it.
  const char* keys[] = {"skipped", "cleared", "failed"};
  for (std::size_t i = 0; i < sections.size(); ++i) review_section(keys[i], sections[i].title, sections[i].entries);
  ImGui::EndChild();
  return act;
}

void Draw::review_section(std::string_view key, const std::string& title, const std::vector<Entry>& list) const {
  if (list.empty()) return;
  ImGui::Dummy({0.0f, 4.0f});
  const std::string head = plait_i18n::fmt(ui("{title} ({n})"), {{"title", title}, {"n", std::to_string(list.size())}});
  label_line(*this, "shortcuts.import.section." + std::string(key), head, strong_color());
  // The clipper submits only the rows in view and works out the rest from one row height, so
  // `review_entry` must take exactly one text line per entry. The entry's key uses its index in
  // the full list and so does not change while scrolling.
  ImGuiListClipper clipper;
  clipper.Begin(static_cast<int>(list.size()));
  while (clipper.Step())
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
      review_entry(std::string(key) + "." + std::to_string(i), list[static_cast<std::size_t>(i)]);
}

void Draw::review_entry(const std::string& key, const Entry& e) const {
  const vui::Premul weak = weak_color(), plain = text_color();
  // 1-4.
  std::vector<Part> parts{{vis(e.text), strong_color()}};
  std::string logical = e.text;
  if (e.line) {
    parts.push_back({" \u00B7 ", weak});
    parts.push_back({vis(line_text(*e.line)), weak});
    logical += " \u00B7 " + line_text(*e.line);
  }
  if (!e.note.empty()) {
    parts.push_back({" \u00B7 ", weak});
    parts.push_back({vis(e.note), plain});
    logical += " \u00B7 " + e.note;
  }
  if (!e.around.empty()) {
    const vui::Premul c = e.plain_around ? plain : weak;
    parts.push_back({" \u2014 ", c});
    parts.push_back({visual_around(env.text, e.around, e.inner), c});
    logical += " \u2014 " + e.around;
  }
  // 5.
  if (env.text.rtl()) std::ranges::reverse(parts);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float avail = ImGui::GetContentRegionAvail().x;
  const OneLine line = one_line(parts, avail);
  const vui::Rect rect{{at.x, at.y}, {at.x + avail, at.y + ImGui::GetTextLineHeight()}};
  paint(*ImGui::GetWindowDrawList(), {lead(rect, at.x, line.width), at.y}, line);
  // Painting into the draw list does not move the cursor. This item claims the row, giving the
  // clipper the constant height it relies on.
  ImGui::Dummy({avail, ImGui::GetTextLineHeight()});
  tagged("shortcuts.import.entry." + key, rect, logical);
}

}  // namespace vt::keymap::ui::view
