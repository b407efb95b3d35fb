// Margins and Columns: the margins, column count and gutter of the page in view (or of the parent
// page being edited), previewed live and sent as one "layout.marginsAndColumns" to that page, its
// spread or every page. The target row, the argument builder, the preview step and the confirm
// serve Create Guides as well.

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/canvas/view.h"
#include "app-ui/dialogs/bodies.h"
#include "app-ui/dialogs/kit.h"
#include "app-ui/dialogs/layout_dialogs.h"
#include "app-ui/dialogs/preview.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "engine/session.h"
#include "geom/units.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;
using Args = std::expected<Json, std::string>;

// This order is shared by index with `k_margin_words`, the values in `margins_params` and `sides`
// in `open_margins_and_columns`; changing it in one place alone would swap margins or name the
// wrong one in a message.
constexpr std::array<const char*, 4> k_margin_keys = {"marginTop", "marginBottom", "marginInside", "marginOutside"};
/// The words of the margin messages: inside and outside even where the rows read Left and Right.
constexpr std::array<const char*, 4> k_margin_words = {"top", "bottom", "inside", "outside"};
constexpr float k_field_width = 76.0f;
constexpr float k_link_gap = 14.0f;
// Equal to the button side inside `link_toggle`; here it only sets how far the button is lowered,
// 20 * 0.75 = 15.
constexpr float k_link_side = 20.0f;
constexpr float k_columns_gap = 28.0f;
constexpr float k_cell_spacing = 6.0f;

/// A length that is finite and not below zero (negative zero reads), or none.
std::optional<double> measure(const Dialog& d, std::string_view key) {
  return field_length(d, key, {.bare = Bare::dialog_unit, .negative = false});
}

/// A count of at least `least`, truncated and saturated: a huge or infinite entry stays huge, so the
/// command's own limit decides, and what does not read counts as `least`.
std::uint64_t count_of(const Dialog& d, std::string_view key, double least) {
  const std::optional<double> v = d.n(key);
  // With `least` 1, an entry of 0 gives 1 and 2.9 gives 2.
  return trunc_sat<std::uint64_t>(v && !std::isnan(*v) ? std::max(least, *v) : least);
}

/// A non-negative whole JSON number.
std::optional<std::uint64_t> whole(const Json* v) {
  if (!v || !v->is_number()) return std::nullopt;
  // Unsigned is tested first because `is_number_integer` holds for unsigned values too, and one
  // above the signed range would not survive the signed read.
  if (v->is_number_unsigned()) return v->get<std::uint64_t>();
  if (v->is_number_integer()) {
    const auto n = v->get<std::int64_t>();
    return n < 0 ? std::nullopt : std::optional<std::uint64_t>(static_cast<std::uint64_t>(n));
  }
  const double x = v->get<double>();
  constexpr double k_past = 18446744073709551616.0;
  // The bound is 2^64 and excluded, since a double cannot hold 2^64 - 1 and casting a value
  // outside the range is undefined. So 3.0 gives 3, while 3.5, -1.0 and NaN give none.
  if (!std::isfinite(x) || x < 0.0 || x >= k_past || std::trunc(x) != x) return std::nullopt;
  return static_cast<std::uint64_t>(x);
}

// Entries that are not whole numbers are dropped instead of failing the list: [2, "x", 3] gives
// [2, 3]. A missing field gives an empty array.
Json spread_pages(const Dialog& d) {
  Json out = Json::array();
  if (const Json* v = d.field("spreadPages"); v && v->is_array())
    for (const Json& e : *v)
      if (const auto n = whole(&e)) out.push_back(*n);
  return out;
}

// A missing or unusable index becomes 0, so the result has exactly one element.
Json one_page(const Dialog& d, std::string_view key) {
  return Json::array({whole(d.field(key)).value_or(0)});
}

// Reads the margins in key order, then the gutter, and returns at the first that does not read, so
// one message shows at a time. The column count cannot fail, because `count_of` raises it to at
// least 1.
Args margins_params(const Dialog& d) {
  std::array<double, 4> m{};
  for (std::size_t i = 0; i < m.size(); ++i) {
    const std::optional<double> v = measure(d, k_margin_keys[i]);
    if (!v) return std::unexpected(fmt::format("Enter a valid {} value, e.g. 12 or 12 mm.", k_margin_words[i]));
    m[i] = *v;
  }
  const std::optional<double> gutter = measure(d, "gutter");
  if (!gutter) return std::unexpected(std::string("Enter a valid gutter value, e.g. 12 or 12 mm."));
  Json args{{"margins", Json{{"top", m[0]}, {"bottom", m[1]}, {"inside", m[2]}, {"outside", m[3]}}},
            {"columns", count_of(d, "columns", 1.0)},
            {"gutter", *gutter},
            {"adjustLayout", d.b("adjustLayout")}};
  const std::string target = d.s("target");
  // A whole number in "parent" selects the parent spread, and the page indices then count within
  // that spread. A target other than "page" takes all of the spread's pages.
  if (const auto parent = whole(d.field("parent"))) {
    args["parent"] = *parent;
    args["pages"] = target == "page" ? one_page(d, "parentPage") : spread_pages(d);
    return args;
  }
  Json pages = spread_pages(d);
  // A "spread" target with no known pages falls through to the single page. For "all" no "pages"
  // key is written.
  if (target == "spread" && !pages.empty())
    args["pages"] = std::move(pages);
  else if (target != "all")
    args["pages"] = one_page(d, "page");
  return args;
}

// "spread" is passed on as stored, since it may be an object as well as a number (see
// `target_row`). "page" is added unless the target is the whole spread.
Args guides_params(const Dialog& d) {
  const std::optional<double> row_gutter = measure(d, "rowGutter");
  // The column gutter is read only once the row gutter has been, so the single test below covers
  // both and makes dereferencing either one valid.
  const std::optional<double> column_gutter = row_gutter ? measure(d, "columnGutter") : std::nullopt;
  if (!column_gutter) return std::unexpected(std::string("Enter a valid gutter, e.g. 12 or 12 mm."));
  Json args{{"rows", count_of(d, "rows", 0.0)},
            {"columns", count_of(d, "columns", 0.0)},
            {"rowGutter", *row_gutter},
            {"columnGutter", *column_gutter},
            {"fitTo", d.field("fitTo") ? d.s("fitTo") : std::string()},
            {"removeExisting", d.b("removeExisting")},
            {"spread", d.field_or("spread", Json(0))}};
  if (d.s("target") != "spread") args["page"] = d.field_or("page", Json(0));
  return args;
}

// Texts are compared, not lengths, so retyping 12 as 12.0 counts as a change too.
std::array<std::string, 4> margin_texts(const Dialog& d) {
  std::array<std::string, 4> out;
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = d.s(k_margin_keys[i]);
  return out;
}

bool facing_pages(const AppCore& app) {
  const engine::DocState* active = app.session.active();
  // Without a document the answer is true, which gives the captions Inside and Outside.
  return !active || active->doc->settings.facing_pages;
}

void caption(AppCore& app, ui::Context& ctx, std::string_view text) {
  widgets::caption_right(ctx, app.state.language, text);
}

/// Two rows of caption and measure field in a grid 6 by 6 apart.
void margin_grid(AppCore& app, ui::Context& ctx, Dialog& d, const char* id,
                 const std::array<std::pair<std::string, const char*>, 2>& rows) {
  // Half the spacing pads each side of a cell, so neighbours end up 6 apart. Push and pop both
  // stand outside the `BeginTable` test to keep the style stack balanced when the table is
  // skipped; `EndTable` may run only when it was begun.
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {k_cell_spacing / 2.0f, k_cell_spacing / 2.0f});
  if (ImGui::BeginTable(id, 2, ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoHostExtendX)) {
    for (const auto& [label, key] : rows) {
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      caption(app, ctx, label);
      ImGui::TableNextColumn();
      (void)widgets::measure_field(ctx, d, key, k_field_width);
    }
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
}

void margins_group(AppCore& app, ui::Context& ctx, Dialog& d) {
  // Facing pages change only the captions: Left and Right still edit "marginInside" and
  // "marginOutside".
  const bool facing = facing_pages(app);
  widgets::group_box(ctx, app.state.language, app.tr("Margins"), [&] {
    margin_grid(app, ctx, d, "mc_top", {{{app.tr("Top:"), k_margin_keys[0]}, {app.tr("Bottom:"), k_margin_keys[1]}}});
    ImGui::SameLine(0.0f, k_link_gap);
    link_toggle(app, ctx, d, k_link_side * 0.75f);
    ImGui::SameLine(0.0f, k_link_gap);
    margin_grid(app, ctx, d, "mc_sides",
                {{{facing ? app.tr("Inside:") : app.tr("Left:"), k_margin_keys[2]},
                  {facing ? app.tr("Outside:") : app.tr("Right:"), k_margin_keys[3]}}});
  });
}

void columns_group(AppCore& app, ui::Context& ctx, Dialog& d) {
  widgets::group_box(ctx, app.state.language, app.tr("Columns"), [&] {
    caption(app, ctx, i18n::tr_context(app.state.language, "Number:", "count"));
    ImGui::SameLine();
    (void)widgets::text_field(ctx, d, "columns", k_field_width);
    ImGui::SameLine(0.0f, k_columns_gap);
    caption(app, ctx, app.tr("Gutter:"));
    ImGui::SameLine();
    (void)widgets::measure_field(ctx, d, "gutter", k_field_width);
  });
}

}  // namespace

// [SECTION] Opening

void open_margins_and_columns(AppCore& app) {
  const engine::DocState* active = app.session.active();
  if (!active) return;
  const doc::Document& doc = *active->doc;
  // The horizontal unit serves every measure here, the top and bottom margins included.
  const geom::Unit unit = doc.settings.horizontal_units;
  const std::size_t index = canvas::view::current_page(app).value_or(0);
  Json f{{"page", index}};
  const doc::Page* page = nullptr;
  // While a parent spread is edited its own page supplies the values; "page" stays in the fields,
  // but `margins_params` does not use it once "parent" is set.
  if (const auto parent = canvas::view::current_parent_page(app)) {
    const auto [p, q] = *parent;
    const doc::Spread* spread = doc.spread(doc::SpreadRef::parent_spread(p));
    if (!spread || q >= spread->pages.size()) return;
    page = &spread->pages[q];
    // These indices count within the parent spread, so two pages give [0, 1].
    Json pages = Json::array();
    for (std::size_t k = 0; k < spread->pages.size(); ++k) pages.push_back(k);
    f["spreadPages"] = std::move(pages);
    f["where"] = target_description(app, doc::SpreadRef::parent_spread(p), q);
    f["target"] = "spread";
    f["parent"] = p;
    f["parentPage"] = q;
  } else {
    page = doc.page(index);
    if (!page) return;
    // These indices count through the document: a two-page spread whose first page has index 3
    // gives [3, 4]. If the page has no location the list stays empty.
    Json pages = Json::array();
    if (const auto loc = doc.page_loc(index)) {
      const std::size_t first = doc.first_page_of_spread(loc->spread);
      const doc::Spread* spread = doc.spread(doc::SpreadRef::doc_spread(loc->spread));
      for (std::size_t k = 0; spread && k < spread->pages.size(); ++k) pages.push_back(first + k);
    }
    f["spreadPages"] = std::move(pages);
    f["where"] = "page " + app.session.page_label(index);
    f["target"] = "page";
  }
  f["columns"] = page->columns.count;
  f["gutter"] = geom::format_measure(page->columns.gutter, unit);
  const std::array<double, 4> sides = {page->margins.top, page->margins.bottom, page->margins.inside,
                                       page->margins.outside};
  for (std::size_t i = 0; i < sides.size(); ++i) f[k_margin_keys[i]] = geom::format_measure(sides[i], unit);
  f["adjustLayout"] = false;
  Dialog d = Dialog::make("marginsAndColumns", std::move(f), app.dialog_defaults());
  // Must match the unit the texts above were formatted in, because a bare number typed into a
  // field is read in the dialog's unit.
  d.unit = unit;
  app.open_dialog(std::move(d));
}

// [SECTION] The shared pieces

std::string target_description(const AppCore& app, doc::SpreadRef spread, std::size_t page) {
  const engine::DocState* active = app.session.active();
  if (!active) return {};
  const doc::Document& doc = *active->doc;
  if (spread.is_parent()) {
    const doc::Spread* s = doc.spread(spread);
    // A parent spread that is not found, or has no parent record, gives "parent " with no label.
    // `page` plays no part for parents.
    return "parent " + (s && s->parent ? s->parent->label() : std::string());
  }
  // `page` is a position within the spread: with a spread starting at index 3, page 1 gives the
  // label of index 4.
  return "page " + app.session.page_label(doc.first_page_of_spread(spread.index) + page);
}

std::string shown_target(const AppCore& app, std::string_view where) {
  // The field keeps the target in English words ("page 3", "parent A-Parent").
  constexpr std::string_view page = "page ", parent = "parent ";
  // Only the leading word is translated and the label is carried over as it is: "page 3" puts "3"
  // into the translated "page {}". A text with neither prefix is shown unchanged.
  if (where.starts_with(page)) return fill_in(app.tr(TR_NOOP("page {}")), where.substr(page.size()));
  if (where.starts_with(parent)) return fill_in(app.tr(TR_NOOP("parent {}")), where.substr(parent.size()));
  return std::string(where);
}

void target_row(AppCore& app, ui::Context& ctx, Dialog& d, bool offer_all) {
  const Json* spread = d.field("spread");
  // A parent shows itself either by a "parent" field, as `open_margins_and_columns` seeds it, or
  // by a "spread" object of kind "parent". The object test has to come first, as `value` throws on
  // a number.
  const bool parent = d.field("parent") || (spread && spread->is_object() && spread->value("kind", "") == "parent");
  std::vector<widgets::Entry> entries = {
      {"page", TR_NOOP("This page")},
      {"spread", parent ? TR_NOOP("Both pages of the parent spread") : TR_NOOP("Both pages of the spread")}};
  if (offer_all) entries.push_back({"all", TR_NOOP("All pages")});
  caption(app, ctx, app.tr("Apply to:"));
  ImGui::SameLine();
  (void)widgets::translated_combo(app.state.language, ctx, d, "target", entries);
  if (const std::string where = d.s("where"); !where.empty())
    rtl::label(rtl::WidgetArea{.context = ctx,
                               .style = {.color = theme::Tokens::get(ctx).text_muted},
                               .language = app.state.language},
               fmt::format("{} {}", app.tr("This page is"), shown_target(app, where)));
}

Args layout_dialog_params(const Dialog& d) {
  return d.id == "createGuides" ? guides_params(d) : margins_params(d);
}

void layout_dialog_preview(AppCore& app, Dialog& d, std::string_view command, std::string_view label) {
  // The arguments are rebuilt on each call; a field that does not read is handed on as its
  // message, not as a partial object.
  keep_preview(app, d, d.b("preview"), layout_dialog_params(d), {.command = command, .label = label});
}

Outcome confirm_layout_dialog(AppCore& app, Dialog d) {
  // The preview goes first, so that the command starts from the document without the previewed
  // change.
  drop_preview(app, d);
  // The arguments and the command name are both taken from `d` before the return moves it away.
  Args args = layout_dialog_params(d);
  const char* command = d.id == "createGuides" ? "layout.createGuides" : "layout.marginsAndColumns";
  return run_or_reopen(app, std::move(d), command, std::move(args));
}

// [SECTION] Margins and Columns

void link_margins(Dialog& d) {
  std::array<std::string, 4> now = margin_texts(d);
  // Without a usable record `before` equals `now`, so the first call finds no change and only
  // stores the starting texts.
  std::array<std::string, 4> before = now;
  if (const Json* kept = d.field("_margins"); kept && kept->is_array() && kept->size() == 4 &&
                                              std::all_of(kept->begin(), kept->end(), [](const Json& e) {
                                                return e.is_string();
                                              }))
    for (std::size_t i = 0; i < before.size(); ++i) before[i] = (*kept)[i].get<std::string>();
  // With 36 recorded for all four and 48 typed for the top, index 0 differs and all four become
  // 48. If several changed at once, the first in key order wins.
  if (d.b("link"))
    for (std::size_t i = 0; i < now.size(); ++i)
      if (now[i] != before[i]) {
        // A copy, because the loop below overwrites the field it came from. The stored value is
        // copied, not its text, so a number stays a number.
        const Json source = d.fields[k_margin_keys[i]];
        for (const char* key : k_margin_keys) d.fields[key] = source;
        // The record must hold the copied text as well, or the next call would take the three
        // overwritten margins for new changes.
        now.fill(now[i]);
        break;
      }
  // Recorded with the link off too, so switching it on copies nothing until the next edit.
  Json kept = Json::array();
  for (const std::string& text : now) kept.push_back(text);
  d.fields["_margins"] = std::move(kept);
}

void margins_and_columns_dialog(AppCore& app, ui::Context& ctx, Dialog& d) {
  // Runs only while "link" is unset: the link starts on when the four texts are equal, and a later
  // click on the button is not overridden.
  if (!d.field("link")) {
    const std::array<std::string, 4> texts = margin_texts(d);
    d.fields["link"] = std::all_of(texts.begin(), texts.end(), [&](const std::string& t) { return t == texts[0]; });
  }
  // This call stores the texts as they stand before the fields are drawn, so that an edit in this
  // very frame can be noticed.
  link_margins(d);
  margins_group(app, ctx, d);
  ImGui::Dummy({0.0f, 8.0f});
  columns_group(app, ctx, d);
  ImGui::Dummy({0.0f, 6.0f});
  (void)widgets::check(ctx, d, "adjustLayout", app.tr("Adjust Layout"));
  ImGui::Dummy({0.0f, 4.0f});
  // "All pages" is not offered for a parent, where `margins_params` would treat it as the whole
  // parent spread.
  target_row(app, ctx, d, !d.field("parent"));
  ImGui::Dummy({0.0f, 24.0f});
  (void)widgets::check(ctx, d, "preview", app.tr("Preview"));
  // Has to follow the fields and precede the preview, so that an edit made in this frame reaches
  // the linked margins before the arguments are built.
  link_margins(d);
  layout_dialog_preview(app, d, "layout.marginsAndColumns", "Margins and Columns");
  status_line(app, ctx, d);
}

}  // namespace vt::app_ui::dialogs
