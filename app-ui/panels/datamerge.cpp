/*
 * Draws the data merge panel: the source and its fields, the record preview, the merge options and
 * the button that creates the merged document. Its show function reads the active document, and
 * the controls below it put their request into a single command slot that runs at the very end, so
 * at most one such command runs per frame and a later control wins over an earlier one. Choosing a
 * source goes through a file prompt and its callback instead. The field list is fetched by a
 * command and remembered per document revision, while small pure functions do the record
 * arithmetic and parsing.
 */
#include "app-ui/panels/datamerge.h"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/panels/library_bits.h"
#include "app-ui/panels/row_bits.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/fonts.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/num_field.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/json.h"
#include "base/translatable.h"
#include "doc/data_merge.h"
#include "doc/document.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/field.h"
#include "ui/interact.h"
#include "ui/memory.h"
#include "ui/response.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::datamerge {

using Json = base::json::Value;
namespace bits = library::bits;

namespace {

// In these tables the first text is the value stored in the merge options and sent back in
// commands, the second the label to translate. The values are also compared literally below, as
// with "one", "range" and "multiple", so both places must change together.
constexpr std::array<Choice, 3> k_records{
    {{"all", TR_NOOP("All records")}, {"one", TR_NOOP("One record")}, {"range", TR_NOOP("Range")}}};
constexpr std::array<Choice, 2> k_per_page{
    {{"single", TR_NOOP("Single record")}, {"multiple", TR_NOOP("Multiple records")}}};
constexpr std::array<Choice, 2> k_arrange{
    {{"rows", TR_NOOP("Rows first")}, {"columns", TR_NOOP("Columns first")}}};
constexpr std::array<Choice, 4> k_fitting{{{"fitProportionally", TR_NOOP("Fit proportionally")},
                                           {"fillProportionally", TR_NOOP("Fill proportionally")},
                                           {"fitContentToFrame", TR_NOOP("Fit content to frame")},
                                           {"none", TR_NOOP("None")}}};

/// The field list of one document value. The key is the document's uid and revision: any change
/// of the document (a placeholder added, the source updated or replaced) takes a new revision.
struct FieldsMemo {
  std::uint64_t uid = 0, revision = 0;
  // Tells a memo that was never filled from one for a document whose uid and revision are both 0.
  bool filled = false;
  std::vector<Field> fields;
};
ui::MemoryId memo_key() {
  return ui::MemoryId::of("dm_fields");
}

// Returns a reference into the context's memory, which is valid only until the memo is refilled or
// taken out. Callers that go on drawing after that need a copy.
const std::vector<Field>& fields_for(AppCore& app, ui::Context& ctx, const engine::DocState& state) {
  FieldsMemo& memo = ctx.memory().temporary_or(memo_key(), FieldsMemo{});
  if (!memo.filled || memo.uid != state.uid || memo.revision != state.revision) {
    // A failed command is remembered as an empty list. It isn't tried again until the document's
    // uid or revision changes or the memo is discarded, which avoids running it on each frame.
    const engine::CmdResult got = app.session.execute("data.fields", Json::object());
    memo = {state.uid, state.revision, true, got ? fields_of(*got) : std::vector<Field>{}};
  }
  return memo.fields;
}

std::optional<std::uint32_t> u32_of(double v) {
  // The negated comparison rejects NaN along with negative numbers. Larger values are capped
  // before the cast, which would otherwise be undefined: 3.9 becomes 3, and 5000000000 becomes
  // 4294967295.
  if (!(v >= 0.0)) return std::nullopt;
  return std::uint32_t(std::min(v, double(std::numeric_limits<std::uint32_t>::max())));
}

void kind_icon(ui::Context& ctx, std::string_view kind) {
  const theme::Tokens t = theme::Tokens::get(ctx);
  const ImU32 c = IM_COL32(t.icon.r, t.icon.g, t.icon.b, t.icon.a);
  const ImVec2 o = ImGui::GetCursorScreenPos();
  // Takes up the icon's 16 × 16 space in the layout. The corner was read just before because this
  // call moves the cursor; the shapes are then drawn over the reserved area.
  ImGui::Dummy({16.0f, 16.0f});
  ImDrawList& dl = *ImGui::GetWindowDrawList();
  const float x0 = o.x, y0 = o.y, x1 = o.x + 16.0f, y1 = o.y + 16.0f, cx = o.x + 8.0f, cy = o.y + 8.0f;
  if (kind == "qr") {
    // Five squares of 3 points, four near the corners and one in the middle.
    for (const auto& [dx, dy] :
         std::array<std::pair<float, float>, 5>{{{2, 2}, {10, 2}, {2, 10}, {10, 10}, {6, 6}}})
      dl.AddRectFilled({x0 + dx, y0 + dy}, {x0 + dx + 3.0f, y0 + dy + 3.0f}, c);
  } else if (kind == "image") {
    dl.AddRect({x0 + 1.5f, y0 + 1.5f}, {x1 - 1.5f, y1 - 1.5f}, c, 1.0f, 0, 1.0f);
    dl.AddCircle({cx - 3.0f, cy - 2.0f}, 1.5f, c);
    dl.AddLine({x0 + 2.0f, y1 - 3.0f}, {cx - 1.0f, cy + 2.0f}, c);
    dl.AddLine({cx - 1.0f, cy + 2.0f}, {x1 - 2.0f, y1 - 5.0f}, c);
  } else {
    // Falls back to ImGui's current font when the semibold one isn't there. The letter is measured
    // in the font that draws it, so it is centred either way. Kinds other than "qr" and "image"
    // all end up here.
    ImFont* strong = theme::font(ctx, theme::semibold(13.0f));
    ImFont* f = strong ? strong : ImGui::GetFont();
    const float size = strong ? strong->FontSize : ImGui::GetFontSize();
    const ImVec2 m = f->CalcTextSizeA(size, 1e6f, 0.0f, "T");
    dl.AddText(f, size, {cx - m.x / 2.0f, cy - m.y / 2.0f}, c, "T");
  }
}

void field_row(AppCore& app, ui::Context& ctx, const Field& f, std::size_t i,
               std::optional<std::pair<std::string, Json>>& run) {
  // The row's index serves as its ID, so two fields with the same name still get separate buttons.
  const ui::scope::Id scoped{int(i)};
  kind_icon(ctx, f.kind);
  ImGui::SameLine();
  ImGui::AlignTextToFramePadding();
  bits::label(ctx, f.name);
  ImGui::SameLine();
  bits::label(ctx, std::to_string(f.uses), 11.0f, bits::Tone::muted);
  // Images and QR codes are bound to a frame and sent without a role. Other kinds are inserted as
  // text, and the request says so.
  const bool bind = f.kind == "image" || f.kind == "qr";
  const std::array<rows::RowButton, 1> b{
      {{app.tr(bind ? TR_NOOP("Bind to frame") : TR_NOOP("Insert field"))}}};
  if (bits::right_buttons(ctx, b))
    run = {"data.placeholder.add",
           bind ? Json{{"field", f.name}} : Json{{"field", f.name}, {"role", "text"}}};
}

/// A small button on the current line.
bool small(ui::Context& ctx, const std::string& label) {
  // The button needs its width up front: the label's own width plus 14 points. Its rectangle is
  // recorded under the ID it returns.
  const ui::Response r = widgets::outline_button(ctx, label, ImGui::CalcTextSize(label.c_str()).x + 14.0f);
  ui::rects::record(ctx, r.id, r.rect);
  return r.clicked;
}

/// Shows `f` (`width` wide) and records its rectangle under its name, where tests and scripts find it.
std::optional<double> shown(ui::Context& ctx, widgets::NumField f, const std::string& name, float width) {
  // Read before the field is drawn, as drawing it moves the cursor.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const std::optional<double> v = f.name(name).width(width).show(ctx);
  // The field returns a value and no ID, so the ID is looked up among the published nodes by label
  // and role. The label has to match the name given to the field, or no rectangle is recorded.
  for (const ui::access::Node& n : ui::access::nodes(ctx))
    if (n.label == name && n.role == ui::access::Role::text_field)
      ui::rects::record(ctx, n.id, {{at.x, at.y}, {at.x + width, at.y + 21.0f}});
  return v;
}

std::optional<double> number(ui::Context& ctx, std::string id, double value, const std::string& name,
                             double lo, double hi) {
  return shown(ctx, widgets::NumField::number(std::move(id), value, "", 0).range(lo, hi), name, 72.0f);
}

// Unlike number, this sets no limits here and steps by 1; it serves the insets and the spacings.
std::optional<double> free_number(ui::Context& ctx, std::string id, double value, const std::string& name) {
  return shown(ctx, widgets::NumField::number(std::move(id), value, "", 2).step(1.0), name, 72.0f);
}

/// A label and a field after it on one row.
template <class F>
auto labelled(ui::Context& ctx, const std::string& label, F field) {
  // Not published: the field after it carries the name.
  ImGui::AlignTextToFramePadding();
  rtl::text(ctx, label);
  ImGui::SameLine();
  // The callable runs at once, so lambdas may capture the caller's locals by reference. Its
  // result, an edited value or nothing, is passed through.
  return field();
}

void navigation(AppCore& app, ui::Context& ctx, std::optional<std::uint32_t> previewed,
                std::uint32_t count, std::optional<std::pair<std::string, Json>>& run) {
  // Without a preview the controls are still drawn, but disabled for the rest of this function, so
  // the panel keeps its layout.
  const ui::scope::Disabled off(!previewed);
  // Within 1 to count even when the previewed record lies beyond the data. The buttons step from
  // this number, not from the raw one.
  const std::uint32_t current = current_record(previewed, count);
  std::optional<std::uint32_t> picked;
  if (small(ctx, app.tr(TR_NOOP("First")))) picked = navigate(Nav::first, current, count);
  ImGui::SameLine();
  if (small(ctx, app.tr(TR_NOOP("Previous")))) picked = navigate(Nav::previous, current, count);
  ImGui::SameLine();
  const std::string record = app.tr(TR_NOOP("Record"));
  if (const auto v =
          shown(ctx, widgets::NumField::number("dm_record", current, "", 0).range(1, count), record, 56.0f))
    picked = u32_of(*v);
  ImGui::SameLine();
  ImGui::AlignTextToFramePadding();
  rtl::text(ctx, record);
  ImGui::SameLine();
  if (small(ctx, app.tr(TR_NOOP("Next")))) picked = navigate(Nav::next, current, count);
  ImGui::SameLine();
  if (small(ctx, app.tr(TR_NOOP("Last")))) picked = navigate(Nav::last, current, count);
  // Compared with the raw previewed record, so pressing Next on the last record runs nothing. If
  // record 12 is previewed and 10 remain, Last picks 10, which differs from 12, and the preview
  // moves.
  if (previewed && picked && *picked != *previewed) run = {"data.preview", Json{{"record", *picked}}};
}

// Shows the stored options and asks for one change at a time. The controls are drawn from o, so an
// edit appears once its command has changed the document. Which ones are drawn depends on the
// record and page choices; count limits the single-record field.
void options(AppCore& app, ui::Context& ctx, const doc::MergeOptions& o, std::uint32_t count,
             std::optional<std::pair<std::string, Json>>& run) {
  const std::string& lang = app.state.language;
  // Builds a request that carries just the changed key. It replaces whatever the slot held,
  // including a request from the navigation above.
  const auto set = [&run](const char* key, Json value) {
    run = {"data.options", Json{{key, std::move(value)}}};
  };
  // 8.
  {
    const ImFont* strong = theme::font(ctx, theme::semibold(11.0f));
    // Push and pop depend on the same pointer, so ImGui's font stack stays balanced when the font
    // is missing. The cast is needed because PushFont takes a non-const pointer.
    if (strong) ImGui::PushFont(const_cast<ImFont*>(strong));
    bits::label(ctx, app.tr(TR_NOOP("Merge options")), 11.0f, bits::Tone::strong);
    if (strong) ImGui::PopFont();
  }
  if (auto v = choice(ctx, "dm_records", o.records, k_records, lang, app.tr(TR_NOOP("Merge options"))))
    set("records", *v);
  const std::string record = app.tr(TR_NOOP("Record"));
  if (o.records == "one") {
    // A stored record of 0 is shown as 1, the lowest number the field accepts.
    if (auto v = labelled(ctx, record, [&] {
          return number(ctx, "dm_one", std::max<std::uint32_t>(o.one, 1), record, 1, count);
        }))
      if (auto n = u32_of(*v)) set("one", *n);
  } else if (o.records == "range") {
    // The text field edits this copy. The document's own text changes only through the command.
    std::string range = o.range;
    if (rows::named_text(ctx, "##dm_range", range, app.tr(TR_NOOP("Range")), -1.0f)) set("range", range);
  }
  // 9.
  const std::string per_page = app.tr(TR_NOOP("Records per page"));
  bits::label(ctx, per_page);
  if (auto v = choice(ctx, "dm_per_page", o.per_page, k_per_page, lang, per_page)) set("perPage", *v);
  // 10.
  if (o.per_page == "multiple") {
    if (auto v = choice(ctx, "dm_arrange", o.arrange, k_arrange, lang, app.tr(TR_NOOP("Arrangement"))))
      set("arrange", *v);
    // Sides are edited in a copy, and all four go out together as one array in the order top,
    // right, bottom, left. Changing the right inset from 0 to 5 sends [0, 5, 0, 0] when the others
    // are 0. The order of the labels has to match that of the array.
    std::array<double, 4> insets = o.insets;
    bool changed = false;
    const std::array<std::string_view, 4> sides{TR_NOOP("Top"), TR_NOOP("Right"), TR_NOOP("Bottom"),
                                                TR_NOOP("Left")};
    for (std::size_t i = 0; i < 4; ++i) {
      const std::string name = app.tr(sides[i]);
      if (auto v = labelled(
              ctx, name, [&] { return free_number(ctx, fmt::format("dm_inset{}", i), insets[i], name); })) {
        insets[i] = *v;
        changed = true;
      }
    }
    if (changed) set("insets", Json::array({insets[0], insets[1], insets[2], insets[3]}));
    const std::string cols = app.tr(TR_NOOP("Column spacing")), rows_ = app.tr(TR_NOOP("Row spacing"));
    if (auto v =
            labelled(ctx, cols, [&] { return free_number(ctx, "dm_col_spacing", o.column_spacing, cols); }))
      set("columnSpacing", *v);
    if (auto v =
            labelled(ctx, rows_, [&] { return free_number(ctx, "dm_row_spacing", o.row_spacing, rows_); }))
      set("rowSpacing", *v);
  }
  // 11.
  if (auto v = choice(ctx, "dm_fitting", o.fitting, k_fitting, lang, app.tr(TR_NOOP("Image Fitting"))))
    set("fitting", *v);
  // 12.
  bool center = o.center, link = o.link_images;
  // The checkbox flips the local copy in place, so the value sent is the new state.
  if (widgets::checkbox(ctx, app.tr(TR_NOOP("Center in frame")), center).changed) set("center", center);
  if (widgets::checkbox(ctx, app.tr(TR_NOOP("Link images")), link).changed) set("linkImages", link);
  // 13.
  const std::string limit = app.tr(TR_NOOP("Limit"));
  // A missing limit is shown as 0, and limit_params turns 0 back into null. So 0 in this field
  // means no limit.
  if (auto v = labelled(ctx, limit,
                        [&] { return number(ctx, "dm_limit", o.limit.value_or(0), limit, 0, k_max_limit); }))
    if (auto n = u32_of(*v)) run = {"data.options", limit_params(*n)};
}

}  // namespace

std::vector<Field> fields_of(const Json& listed) {
  std::vector<Field> out;
  if (!listed.is_array()) return out;
  for (const Json& f : listed) {
    Field field;
    // An element that isn't an object still adds a field with default contents, so the result is
    // as long as the input and positions match.
    if (f.is_object()) {
      field.name = rows::text_of(f, "name");
      if (const auto k = f.find("kind"); k != f.end() && k->is_string()) field.kind = k->get<std::string>();
      // The count may arrive as an unsigned or a signed integer. A negative, fractional or missing
      // one leaves the field's default.
      if (const auto u = f.find("uses"); u != f.end() && u->is_number_unsigned())
        field.uses = u->get<std::uint64_t>();
      else if (u != f.end() && u->is_number_integer() && u->get<std::int64_t>() >= 0)
        field.uses = u->get<std::uint64_t>();
    }
    out.push_back(std::move(field));
  }
  return out;
}

std::uint32_t record_count(const doc::Document& d) {
  // Only the first source counts. No source, or one without rows, still gives 1, so the record
  // controls always have a valid range.
  if (d.data_merge.sources.empty()) return 1;
  const std::size_t rows = d.data_merge.sources.front().rows.size();
  // Clamped as a size_t before the cast, since a row count beyond 32 bits would otherwise wrap to
  // a small number.
  return std::uint32_t(std::clamp<std::size_t>(rows, 1, std::numeric_limits<std::uint32_t>::max()));
}

std::uint32_t current_record(std::optional<std::uint32_t> previewed, std::uint32_t count) noexcept {
  // Record 12 of 10 reads as 10, and no preview reads as 1. A count of 0 is raised to 1 first,
  // because clamp needs its lower bound not to exceed the upper one.
  return previewed ? std::clamp<std::uint32_t>(*previewed, 1, std::max<std::uint32_t>(count, 1)) : 1;
}

std::uint32_t navigate(Nav nav, std::uint32_t current, std::uint32_t count) noexcept {
  count = std::max<std::uint32_t>(count, 1);
  switch (nav) {
    case Nav::first:
      return 1;
    case Nav::previous:
      // The minimum matters when current lies beyond the data: from 15 with 10 records the step
      // back gives 14, which is cut to 10. At 1 it stays at 1, so the unsigned subtraction can't
      // wrap.
      return current > 1 ? std::min(current - 1, count) : 1;
    case Nav::next:
      // Stops at the last record instead of going round to the first. A current record beyond the
      // count comes back to the count.
      return current < count ? current + 1 : count;
    case Nav::last:
      return count;
  }
  // Reached only by a value that matches none of the cases.
  return 1;
}

Json limit_params(std::uint32_t value) {
  return value == 0 ? Json{{"limit", nullptr}} : Json{{"limit", value}};
}

std::string choice_text(std::string_view current, std::span<const Choice> options,
                        std::string_view language) {
  for (const Choice& c : options)
    if (c.value == current) return std::string(i18n::tr(language, c.label));
  // A stored value that isn't in the table is shown as it is, so the user sees it instead of an
  // empty box.
  return std::string(current);
}

// The closed box shows the current choice's translated text and is published with its open state.
// A value is returned only in the frame in which the user picks a different entry; the caller has
// to store it, since the combo keeps nothing itself.
std::optional<std::string> choice(ui::Context& ctx, std::string_view id, std::string_view current,
                                  std::span<const Choice> options, std::string_view language,
                                  std::string_view accessible) {
  const std::string shown = choice_text(current, options, language);
  ImGui::SetNextItemWidth(std::min(ImGui::GetContentRegionAvail().x, 200.0f));
  const std::string combo_id = "##" + std::string(id);
  const bool open = ImGui::BeginCombo(combo_id.c_str(), rtl::Shown(ctx, shown).c_str());
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  const ui::WidgetId combo = ImGui::GetItemID();
  ui::rects::record(ctx, combo, {{a.x, a.y}, {b.x, b.y}});
  ui::access::Node node{combo, ui::access::Role::combo_box, std::string(accessible)};
  node.expanded = open;
  node.description = shown;
  ui::access::publish(ctx, std::move(node));
  // EndCombo belongs to an open list only, so a closed one leaves before it.
  if (!open) return std::nullopt;
  std::optional<std::string> picked;
  for (const Choice& c : options) {
    // ImGui hides what follows "##" but includes it in the ID. Two entries whose translations read
    // the same therefore stay distinct.
    const std::string label = std::string(i18n::tr(language, c.label)) + "##" + std::string(c.value);
    // Choosing the current entry again returns nothing, so callers don't run a command that
    // changes nothing.
    if (ImGui::Selectable(rtl::Shown(ctx, label).c_str(), c.value == current) && c.value != current)
      picked = std::string(c.value);
    const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
    ui::rects::record(ctx, ImGui::GetItemID(), {{lo.x, lo.y}, {hi.x, hi.y}});
    ui::access::publish(ctx, {.id = ImGui::GetItemID(),
                              .role = ui::access::Role::button,
                              .label = std::string(i18n::tr(language, c.label))});
  }
  ImGui::EndCombo();
  return picked;
}

std::vector<Field> shown_fields(ui::Context& ctx) {
  // Reads the memo without creating or filling it. The list is empty before the panel has fetched
  // its fields, and also after Update has discarded the memo until they are fetched again.
  const FieldsMemo* memo = ctx.memory().temporary<FieldsMemo>(memo_key());
  return memo ? memo->fields : std::vector<Field>{};
}

void show(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return;
  // 1.
  const engine::DocState* state = std::as_const(app.session).active();
  if (!state) {
    bits::label(ctx, app.tr(TR_NOOP("No data source")), 11.0f, bits::Tone::muted);
    return;
  }
  // Until its commands are built the panel says so, and its buttons stand disabled under their names.
  if (!app.session.registry().find("data.source.select") || !app.session.registry().find("data.merge")) {
    rows::hint(ctx, app.tr("not built yet"));
    const std::array<rows::RowButton, 4> stand_ins{{{app.tr(TR_NOOP("Select Data Source…")), false},
                                                    {app.tr(TR_NOOP("Update")), false},
                                                    {app.tr(TR_NOOP("Remove")), false},
                                                    {app.tr(TR_NOOP("Create Merged Document…")), false}}};
    (void)rows::buttons(ctx, stand_ins, i18n::is_rtl(app.state.language), "dataMerge");
    return;
  }
  // 2. Copies: a command run below replaces the document.
  const base::Shared<doc::Document> d = state->doc;
  // Refers into the document that d holds, so d has to stay alive for as long as dm is used.
  const doc::DataMerge& dm = d->data_merge;
  const bool has_source = !dm.sources.empty();
  const std::uint32_t count = record_count(*d);
  const std::optional<std::uint32_t> previewed = state->merge_preview;
  // A copy, because Update below discards the memo while this frame still has to draw the rows.
  const std::vector<Field> fields = fields_for(app, ctx, *state);
  std::optional<std::pair<std::string, Json>> run;
  // 3.
  if (has_source)
    bits::label(ctx, dm.sources.front().name, 11.0f, bits::Tone::strong);
  else
    bits::label(ctx, app.tr(TR_NOOP("No data source")), 11.0f, bits::Tone::muted);
  // 4.
  const std::array<rows::RowButton, 3> source{{{app.tr(TR_NOOP("Select Data Source…"))},
                                               {app.tr(TR_NOOP("Update")), has_source},
                                               {app.tr(TR_NOOP("Remove")), has_source}}};
  // The value 3 is one past the last button and stands for no click, which lands in the default
  // case.
  switch (rows::buttons(ctx, source, i18n::is_rtl(app.state.language), "dataMerge").value_or(3)) {
    case 0:
      // The callback captures nothing from this frame and gets the app and the path as arguments,
      // so it doesn't depend on locals that end with show. It returns success with a null result
      // whatever the command did.
      app.ask_open("dataMerge", false, [](AppCore& a, const std::string& path) {
        (void)a.run("data.source.select", Json{{"path", path}});
        return std::expected<Json, std::string>(Json(nullptr));
      });
      break;
    case 1:
      // The linked file may have changed without the document: Update reads the fields again.
      (void)ctx.memory().take<FieldsMemo>(memo_key());
      // Goes into the slot instead of running here, so the rest of the panel is still drawn from
      // the same document.
      run = {"data.source.update", Json::object()};
      break;
    case 2:
      run = {"data.source.remove", Json::object()};
      break;
    default:
      break;
  }
  // 5.
  ImGui::Separator();
  if (fields.empty())
    bits::label(ctx, app.tr(TR_NOOP("Choose Select Data Source… to list the fields of a file.")), 11.0f,
                bits::Tone::muted);
  for (std::size_t i = 0; i < fields.size(); ++i) field_row(app, ctx, fields[i], i, run);
  // 6.
  ImGui::Separator();
  // The box toggles this local. Turning it on starts the preview at record 1, and turning it off
  // stops it.
  bool preview = previewed.has_value();
  const ui::Response preview_box = widgets::checkbox(ctx, app.tr(TR_NOOP("Preview")), preview);
  // Where scripts and window tests find the two controls that change what the document shows.
  control::add_shown_field(ctx, "dataMerge:preview", preview_box.rect);
  if (preview_box.changed)
    run = preview ? std::pair<std::string, Json>{"data.preview", Json{{"record", 1}}}
                  : std::pair<std::string, Json>{"data.preview.stop", Json::object()};
  // 7.
  navigation(app, ctx, previewed, count, run);
  // 8 – 13.
  ImGui::Separator();
  options(app, ctx, dm.options, count, run);
  // 14.
  ImGui::Dummy({0.0f, 6.0f});
  // Stands disabled under its name while the merge is not available.
  const engine::CommandSpec* merging = app.session.registry().find("data.merge");
  // The availability test is optional: a command without one counts as available. It is checked
  // for presence before being called, as calling an empty function object would throw.
  const bool can_merge = merging && (!merging->available || !merging->available(app.session));
  const std::array<rows::RowButton, 1> merge{{{app.tr(TR_NOOP("Create Merged Document…")), can_merge}}};
  const bool merge_clicked = rows::buttons(ctx, merge, i18n::is_rtl(app.state.language)).has_value();
  // ImGui reports the rectangle of the last item drawn, so this has to follow the button directly.
  const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
  control::add_shown_field(ctx, "dataMerge:merge", {{lo.x, lo.y}, {hi.x, hi.y}});
  if (merge_clicked) run = {"data.merge", Json::object()};
  // Run last, when nothing more is drawn from the state read above. A merge click in the same
  // frame has already replaced any earlier request.
  if (run) (void)app.run(run->first, std::move(run->second));
}

void add_body(dock::BodyTable& bodies) {
  bodies.set("dataMerge", show);
}

}  // namespace vt::app_ui::panels::datamerge
