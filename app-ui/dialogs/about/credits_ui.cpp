// The credits view's drawing: the control row, the grab bag, the table and the models' grid.

#include <imgui.h>
#include <imgui_internal.h>

#include <optional>

#include <fmt/format.h>

#include "app-ui/dialogs/about/about.h"
#include "app-ui/dialogs/about/credits.h"
#include "app-ui/dialogs/about/credits_data.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/translatable.h"
#include "engine/links.h"
#include "ui/combo.h"
#include "ui/memory.h"
#include "ui/toolkit.h"

namespace vt::app_ui::credits {
namespace {

// Returns an owned string, which contributors_ui relies on when it replaces placeholders inside
// the translated line.
std::string tr(std::string_view language, std::string_view english) {
  return std::string(i18n::tr(language, english));
}

/// A label laid out by the right-to-left path, in `colour` (the body text's by default).
void text(ui::Context& ctx, std::string_view s, std::optional<ui::Premul> colour = std::nullopt) {
  rtl::WidgetArea area{ctx};
  area.style.size = ImGui::GetFontSize();
  area.style.color = colour.value_or(theme::Tokens::get(ctx).text);
  // The toolkit's own label, for a text without right-to-left script, takes the colour from its style.
  const ui::Rgba8 c = ui::to_straight(area.style.color);
  ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(c.r, c.g, c.b, c.a));
  (void)rtl::label(area, std::string(s));
  // Each push needs its pop, or the colour would carry over to the widgets drawn next.
  ImGui::PopStyleColor();
}

/// A shown name that opens its profile when clicked, with the summary as hover text.
void name_link(ui::Context& ctx, const Contributor& c, NameMode mode, std::vector<std::string>& pending_urls) {
  const std::string shown = name(c, mode);
  // The handle scopes the button's ID, so two contributors with the same display name still get
  // separate buttons.
  ImGui::PushID(c.handle.c_str());
  if (ImGui::SmallButton(rtl::Shown(ctx, shown).c_str())) pending_urls.push_back(profile_address(c.handle));
  // The hover test refers to the last submitted item, so it has to follow the button directly.
  if (ImGui::IsItemHovered()) about::tooltip(ctx, c.summary());
  ImGui::PopID();
}

// Handles a click on a table head. From first_commit ascending, a click on the commits head gives
// commits descending, and a second click on it gives commits ascending.
void choose_key(View& view, SortKey key) {
  if (view.key == key) {
    view.ascending = !view.ascending;
  } else {
    view.key = key;
    view.ascending = default_ascending(key);
  }
}

}  // namespace

std::string profile_address(std::string_view handle) {
  std::string_view repository = engine::links::get("github").value_or("");
  const std::size_t scheme = repository.find("://");
  // The search starts three characters past the scheme's colon, beyond "://", so the slash it
  // finds is the one that ends the host. If either search fails, `path` is npos and substr keeps
  // the whole text.
  const std::size_t path =
      scheme == std::string_view::npos ? std::string_view::npos : repository.find('/', scheme + 3);
  return fmt::format("{}/{}", repository.substr(0, path), handle);
}

// Edits `view` in place and sorts nothing itself; contributors_ui calls it before sorting, so a
// choice made here already shows in the same frame.
void controls(ui::Context& ctx, std::string_view language, View& view) {
  text(ctx, tr(language, "Show"));
  for (std::uint8_t m = 0; m < k_name_modes; ++m) {
    ImGui::SameLine();
    // The loop index doubles as the enum value, so NameMode must stay numbered from 0 without gaps
    // up to k_name_modes.
    if (about::selectable(ctx, fmt::format("name_mode.{}", m), tr(language, label(static_cast<NameMode>(m))),
                          view.name_mode == static_cast<NameMode>(m)))
      view.name_mode = static_cast<NameMode>(m);
  }
  ImGui::SameLine();
  ImGui::TextUnformatted("|");
  ImGui::SameLine();
  text(ctx, tr(language, "Sort"));
  ImGui::SameLine();
  const auto sort = rtl::with_face(ui::combo::ComboBox::from_id_salt("credits_sort"), ctx,
                                   tr(language, long_label(view.key)), i18n::is_rtl(language))
                        .width(160)
                        .show_ui(ctx, [&] {
                          for (std::uint8_t k = 0; k < k_sort_keys; ++k) {
                            const auto key = static_cast<SortKey>(k);
                            const bool chosen =
                                about::selectable(ctx, fmt::format("sort_key.{}", k),
                                                  tr(language, long_label(key)), key == view.key);
                            // The rectangle is that of the selectable just drawn and must be read
                            // before another item is submitted. It is recorded under the key's
                            // number, by which the tests find and click an entry while the list is
                            // open.
                            const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
                            about::record(ctx, fmt::format("credits_sort.{}", k), {{a.x, a.y}, {b.x, b.y}});
                            if (chosen) {
                              // Unlike choose_key, picking the current key again does not flip the
                              // direction but puts back the key's default.
                              view.key = key;
                              view.ascending = default_ascending(key);
                            }
                          }
                        });
  about::record(ctx, "credits_sort", sort.response.rect);
  ImGui::SameLine();
  // The direction as a drawn triangle: the interface fonts carry no arrow glyphs.
  if (ImGui::ArrowButton("##credits_direction", view.ascending ? ImGuiDir_Up : ImGuiDir_Down))
    view.ascending = !view.ascending;
  if (ImGui::IsItemHovered()) about::tooltip(ctx, tr(language, "Reverse the order"));
  ImGui::SameLine();
  ImGui::TextUnformatted("|");
  const std::string_view layouts[] = {TR_NOOP("Grab bag"), TR_NOOP("Table")};
  // The index is the value stored in View::layout, so the order of `layouts` must match it:
  // contributors_ui draws the table for 1.
  for (std::uint8_t l = 0; l < 2; ++l) {
    ImGui::SameLine();
    if (about::selectable(ctx, fmt::format("layout.{}", l), tr(language, layouts[l]), view.layout == l))
      view.layout = l;
  }
}

void table(ui::Context& ctx, const std::vector<const Contributor*>& entries, std::string_view language,
           View& view, std::vector<std::string>& pending_urls) {
  // EndTable may be called only after BeginTable returned true, hence the early return.
  if (!ImGui::BeginTable("credits_table", k_sort_keys, ImGuiTableFlags_RowBg)) return;
  // 1. The heads.
  for (std::uint8_t k = 0; k < k_sort_keys; ++k) {
    // The heads are ordinary cells: ten of them fill the first row, and the next TableNextColumn
    // wraps to a new one.
    ImGui::TableNextColumn();
    const auto key = static_cast<SortKey>(k);
    // The context "contributors" lets a short label be translated differently here from the same
    // English word elsewhere.
    const std::string_view head = i18n::tr_context(language, short_label(key), "contributors");
    // The current column's head ends in a triangle pointing up when ascending.
    const bool current = key == view.key;
    // The four spaces make room for the triangle. The "##head" suffix is not displayed; its number
    // keeps the IDs apart even if two columns translate to the same word. The rows were sorted
    // before this click, so they take the new order on the next frame.
    if (ImGui::SmallButton(
            rtl::Shown(ctx, fmt::format("{}{}##head{}", head, current ? "    " : "", k)).c_str()))
      choose_key(view, key);
    if (current) {
      const float size = ImGui::GetFontSize();
      const ImVec2 max = ImGui::GetItemRectMax(), min = ImGui::GetItemRectMin();
      // Places the triangle one font size plus the frame padding in from the button's right edge:
      // with an edge at 100, a size of 13 and a padding of 4 it starts at 83.
      ImGui::RenderArrow(ImGui::GetWindowDrawList(), {max.x - size - ImGui::GetStyle().FramePadding.x, min.y},
                         ImGui::GetColorU32(ImGuiCol_Text), view.ascending ? ImGuiDir_Up : ImGuiDir_Down,
                         0.7f);
    }
    // RenderArrow only adds to the draw list and submits no item, so this still tests the head
    // button.
    if (ImGui::IsItemHovered()) about::tooltip(ctx, tr(language, long_label(key)));
  }
  // 2. The rows.
  for (const Contributor* c : entries) {
    ImGui::TableNextColumn();
    name_link(ctx, *c, view.name_mode, pending_urls);
    // The nine cells follow the order of SortKey after `name`; with the name cell they make up the
    // k_sort_keys columns. A cell more or less would shift all later rows.
    const std::string cells[] = {group(c->merged_prs),
                                 group(c->commits),
                                 group(c->lines_added),
                                 group(c->lines_deleted),
                                 signed_text(c->lines_delta()),
                                 group(c->binary_added),
                                 group(c->binary_removed),
                                 day(c->first),
                                 day(c->last)};
    for (const std::string& cell : cells) {
      ImGui::TableNextColumn();
      rtl::text(ctx, cell);
    }
  }
  ImGui::EndTable();
}

void contributors_ui(ui::Context& ctx, std::string_view language, std::vector<std::string>& pending_urls) {
  // 1.
  const ui::MemoryId id = ui::MemoryId::of("credits_view");
  // Works on a copy that is stored again at the end of the function, so changes from both the
  // controls and the table heads reach the next frame. With nothing stored yet, the defaults of
  // View apply.
  View view = ctx.memory().temporary_or(id, View{});
  // 2., 3.
  controls(ctx, language, view);
  const std::span<const Contributor> all = contributors();
  // Sorted anew each frame, after the controls have run. The pointers refer to the storage behind
  // `all`, not to copies.
  const std::vector<const Contributor*> entries = sorted(all, view.name_mode, view.key, view.ascending);
  // 4.
  std::string line = tr(language, "{contributors} contributors · {commits} commits");
  // Placeholders are replaced by name, so a translation may put them in either order, and one that
  // lacks a placeholder is left as it is. With an empty list the English line reads "0
  // contributors · 350 commits".
  for (const auto& [field, value] :
       {std::pair<std::string_view, std::string>{"{contributors}", std::to_string(all.size())},
        std::pair<std::string_view, std::string>{"{commits}", group(k_total_commits)}})
    if (const std::size_t at = line.find(field); at != std::string::npos)
      line.replace(at, field.size(), value);
  text(ctx, line);
  ImGui::Separator();
  // 5.
  ImGui::BeginChild("credits_scroll");
  if (entries.empty()) {
    const std::string none = tr(language, "No contributor data was built into this copy.");
    // The right-to-left label needs the available width and the wrap mode set by hand; other text
    // takes the toolkit's wrapping path.
    if (rtl::may_have_rtl(none)) {
      rtl::WidgetArea area{ctx, ImGui::GetContentRegionAvail().x};
      area.style.size = ImGui::GetFontSize();
      area.style.color = theme::Tokens::get(ctx).text;
      area.wrap = rtl::WrapMode::wrap;
      (void)rtl::label(area, none);
    } else {
      rtl::wrapped(ctx, none);
    }
  } else if (view.layout == 1) {
    // A head click in here changes `view` after `entries` was built, which is why the view is
    // stored only after drawing.
    table(ctx, entries, language, view, pending_urls);
  } else {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      // The dot goes before each name but the first, so none trails the last one.
      if (i) {
        ImGui::SameLine();
        ImGui::TextUnformatted("\u00b7");
        ImGui::SameLine();
      }
      name_link(ctx, *entries[i], view.name_mode, pending_urls);
    }
  }
  // ImGui requires EndChild whatever BeginChild returned, so it stands outside the branches;
  // EndTable differs in this.
  ImGui::EndChild();
  // 6.
  ctx.memory().set_temporary(id, view);
}

// Shows the models in the order of the built-in list; this tab has no sorting and keeps no state
// of its own.
void models_ui(ui::Context& ctx, std::string_view language) {
  const std::span<const Model> all = models();
  ImGui::BeginChild("credits_models_scroll");
  if (ImGui::BeginTable("credits_models", 6, ImGuiTableFlags_RowBg)) {
    for (const std::string_view head :
         {TR_NOOP("Company"), TR_NOOP("Model"), TR_NOOP("Version"), TR_NOOP("Commits"),
          // xgettext:no-c-format (a share in per cent, not a printf format)
          TR_NOOP("% of all commits"), TR_NOOP("Lines +/\u2212")}) {
      // Six heads for the six columns given to BeginTable; each model below must supply six cells
      // as well to stay aligned.
      ImGui::TableNextColumn();
      text(ctx, tr(language, head), theme::Tokens::get(ctx).text_strong);
    }
    for (const Model& m : all) {
      // The share is measured against k_total_commits unless a single model exceeds it: 35 commits
      // of 350 show as "10%".
      const std::string cells[] = {
          m.company,
          m.model,
          m.version,
          group(m.commits),
          fmt::format("{}%", share_percent(m, all, k_total_commits)),
          fmt::format("+{} / \u2212{}", group(m.lines_added), group(m.lines_removed))};
      for (const std::string& cell : cells) {
        ImGui::TableNextColumn();
        rtl::text(ctx, cell);
      }
    }
    ImGui::EndTable();
  }
  ImGui::EndChild();
}

}  // namespace vt::app_ui::credits
