/*
 * Draws the panel afresh each frame from what the engine reports for the selection, and turns
 * clicks into commands. A frame starts in show, which parses the engine's answer into an Offered
 * and then draws the sections from that one snapshot. The row helpers look tags up in it, draw a
 * three-state box for what they find, and record clicks in a shared Changes through set, choose or
 * figure. Those writes never touch the snapshot, so a later row in the same frame still shows the
 * state read at the start. After the scroll area has closed, commands converts the collected
 * changes and show runs them in order.
 */
#include "app-ui/panels/typography.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/panels/properties/host.h"
#include "app-ui/chrome/controls/swatch_draw.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/theme/fonts.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/translatable.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/interact.h"
#include "ui/scopes.h"
#include "ui/scroll_area.h"

namespace vt::app_ui::panels::typography {

using Json = base::json::Value;
namespace detail = swatches::detail;

// The type test comes first because get_ref needs a string value; that also lets null, numbers and
// unknown words all end as none.
Covered covered_of(const Json& v) noexcept {
  if (!v.is_string()) return Covered::none;
  const std::string& s = v.get_ref<const std::string&>();
  return s == "all" ? Covered::all : s == "some" ? Covered::some : Covered::none;
}

namespace {

// Presence is tested before the value is read, so o[key] is evaluated only for a key that exists.
// Callers must already know that o is an object.
bool text_member(const Json& o, const char* key) { return o.contains(key) && o[key].is_string(); }

constexpr float k_label_size = 11.0f;
constexpr float k_heading_size = 11.0f;
// The sections' own scroll area is never squeezed below this, however little the dock leaves.
constexpr float k_least_sections_height = 60.0f;

}  // namespace

// Builds the snapshot in two passes, features first and stylistic sets second. A set's tag is also
// entered among the features, so get finds it too, and it replaces an entry that the first pass
// made for the same tag. A result that is not an object gives an empty Offered.
Offered Offered::from(const Json& result) {
  Offered out;
  if (!result.is_object()) return out;
  if (result.contains("features") && result["features"].is_array())
    for (const Json& f : result["features"]) {
      if (!f.is_object() || !text_member(f, "tag") || !text_member(f, "applied") || !text_member(f, "available"))
        continue;
      out.features[f["tag"].get<std::string>()] = {covered_of(f["applied"]), covered_of(f["available"])};
    }
  if (result.contains("stylisticSets") && result["stylisticSets"].is_array())
    for (const Json& s : result["stylisticSets"]) {
      if (!s.is_object() || !text_member(s, "tag") || !text_member(s, "applied") || !text_member(s, "available") ||
          !s.contains("set") || !(s["set"].is_number_unsigned() || s["set"].is_number_integer()))
        continue;
      // Capping the unsigned value first keeps the conversion to a signed type from wrapping. For
      // example, 18446744073709551615 would become -1, but is cut to 1099511627776, which still
      // exceeds the 32-bit limit and is rejected by the range test below.
      const std::int64_t n = s["set"].is_number_unsigned() ? std::int64_t(std::min<std::uint64_t>(
                                                                 s["set"].get<std::uint64_t>(), 1ull << 40))
                                                           : s["set"].get<std::int64_t>();
      // Past this test the narrowing to 32 bits loses nothing.
      if (n < 0 || n > std::int64_t(UINT32_MAX)) continue;
      Set set{s["tag"].get<std::string>(), std::nullopt, std::uint32_t(n), covered_of(s["applied"]),
              covered_of(s["available"])};
      if (text_member(s, "name")) set.name = s["name"].get<std::string>();
      // Must stay ahead of the push_back, which moves the tag out of set.
      out.features[set.tag] = {set.applied, set.available};
      out.sets.push_back(std::move(set));
    }
  return out;
}

// The map's transparent comparison lets the string_view be looked up without building a string.
std::optional<Feature> Offered::get(std::string_view tag) const {
  const auto it = features.find(tag);
  return it == features.end() ? std::nullopt : std::optional(it->second);
}

// Folds the tags into one state, passing over those not offered. With c2sc applied to all and smcp
// to none, both flags end false and the result is some. If smcp is not offered, c2sc alone decides
// and the result is all.
std::optional<Feature> Offered::choice(std::span<const std::string_view> tags) const {
  std::optional<Feature> out;
  bool all = true, none = true;
  for (const std::string_view tag : tags) {
    const std::optional<Feature> f = get(tag);
    if (!f) continue;
    all = all && f->applied == Covered::all;
    none = none && f->applied == Covered::none;
    // The applied value here is a placeholder, settled after the loop. Taking the minimum relies
    // on Covered being declared in the order none, some, all: available all and some gives some.
    out = Feature{Covered::none, out ? std::min(out->available, f->available) : f->available};
  }
  if (out) out->applied = all ? Covered::all : none ? Covered::none : Covered::some;
  return out;
}

// A later call for the same tag overwrites the earlier one; choose and figure depend on this when
// they switch tags off and on in turn.
void Changes::set(std::string_view tag, bool on) {
  if (tag == "liga") {
    // Switching liga off therefore stores ligatures as false while the feature entry is still
    // true.
    ligatures = on;
    features["liga"] = true;
    return;
  }
  features[std::string(tag)] = on;
}

// A frame without clicks yields an empty list, so nothing is run. Switching liga off yields
// "type.feature" with liga true, then "type.char" with ligatures false.
std::vector<std::pair<std::string, Json>> commands(const Changes& c) {
  std::vector<std::pair<std::string, Json>> out;
  if (!c.features.empty()) {
    Json features = Json::object();
    for (const auto& [tag, on] : c.features) features[tag] = on;
    out.emplace_back("type.feature", Json{{"features", std::move(features)}});
  }
  if (c.ligatures) out.emplace_back("type.char", Json{{"attrs", {{"ligatures", *c.ligatures}}}});
  return out;
}

// Draws the box as a toolkit item and paints the label separately beside it, so the font and the
// side can vary. Clicks are taken from the box item alone. Outside a pass it draws nothing and
// reports no click.
std::optional<bool> tri_checkbox(ui::Context& ctx, std::string_view label, Covered applied, Covered available,
                                 bool right_to_left) {
  if (!ui::in_pass(ctx)) return std::nullopt;
  // The boxes share the identity "##tri", so the label's hash is what tells them apart. Two rows
  // with the same label in one section would collide.
  const ui::scope::Id scope(int(ImHashStr(label.data(), label.size())));
  // Right to left the box stands at the row's right end and its label left of it.
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float side = ImGui::GetFrameHeight();
  // The lower bound of zero keeps the box from moving left of the row's start when the row is
  // narrower than the box. With 200 available and a side of 19, it moves right by 181.
  if (right_to_left) ImGui::SetCursorScreenPos({start.x + std::max(0.0f, ImGui::GetContentRegionAvail().x - side), start.y});
  // The toolkit flips this local copy on a click, and the flipped value is ignored: clicked_value
  // works from applied instead, so that a mixed box has a defined outcome.
  bool ticked = applied == Covered::all;
  // The flag is pushed around this one checkbox and popped at once, so it does not mark later
  // items as mixed.
  ImGui::PushItemFlag(ImGuiItemFlags_MixedValue, applied == Covered::some);
  const bool clicked = ImGui::Checkbox("##tri", &ticked);
  ImGui::PopItemFlag();
  // Identity and rectangle belong to the last submitted item, so they are read before anything
  // else is drawn. The label's position is worked out from them as well.
  const ImGuiID id = ImGui::GetItemID();
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  ui::rects::record(ctx, id, {{a.x, a.y}, {b.x, b.y}});
  control::add_shown_field(ctx, fmt::format("typography:{}", label), {{a.x, a.y}, {b.x, b.y}});
  // The mixed state is published as 0.5, between 0 for none and 1 for all, so a reader of the
  // value can tell the three apart.
  ui::access::publish(ctx, {.id = id,
                            .role = ui::access::Role::check_box,
                            .label = std::string(label),
                            .value = applied == Covered::all ? 1.0 : applied == Covered::some ? 0.5 : 0.0});
  const theme::FontChoice face = available == Covered::some ? theme::italic(k_label_size)
                                                            : theme::FontChoice{ui::k_proportional, k_label_size};
  ImFont* font = theme::font(ctx, face);
  if (font) ImGui::PushFont(font);
  const float gap = ImGui::GetStyle().ItemInnerSpacing.x;
  detail::paint_here(ctx, [&](ui::Painter& p) {
    const rtl::TextFormat f{.family = std::string(face.family), .size = face.points, .color = theme::Tokens::get(ctx).text};
    (void)rtl::paint(ctx, p, {std::uint8_t(right_to_left ? 2 : 0), 1}, label, f,
                     {right_to_left ? a.x - gap : b.x + gap, (a.y + b.y) / 2.0f});
  });
  if (font) ImGui::PopFont();
  if (!clicked) return std::nullopt;
  return clicked_value(applied);
}

// The index must lie within entries. Switching an entry off touches its own tags and leaves the
// others alone. Switching on "Caps to Small Caps" sets c2sc on and smcp off; the c2sc that "All
// Small Caps" also holds is skipped, or the entry would undo itself. Tags are written whether or
// not the fonts offer them.
void choose(std::span<const Choice> entries, std::size_t changed, bool on, Changes& out) {
  const Choice& own = entries[changed];
  for (const std::string_view tag : own.tags) out.set(tag, on);
  if (!on) return;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i == changed) continue;
    for (const std::string_view tag : entries[i].tags)
      if (std::ranges::find(own.tags, tag) == own.tags.end()) out.set(tag, false);
  }
}

// Both indexes must be valid for their lists. Ticking Oldstyle while Tabular is applied to all
// first writes lnum, onum, tnum and pnum as off, then onum and tnum as on. Switching an entry off
// stops after the first step, so the partner's tags go off with it.
void figure(std::span<const Choice> own, std::span<const Choice> partner, std::size_t fallback, std::size_t changed,
            bool on, const Offered& offered, Changes& out) {
  for (const std::span<const Choice> group : {own, partner})
    for (const Choice& c : group)
      for (const std::string_view tag : c.tags) out.set(tag, false);
  if (!on) return;
  for (const std::string_view tag : own[changed].tags) out.set(tag, true);
  // Used when no partner entry is applied to the whole selection, which includes a mixed
  // selection. For a figure style that is Proportional, so pnum goes on.
  const Choice* kept = &partner[fallback];
  for (const Choice& c : partner)
    if (const std::optional<Feature> f = offered.choice(c.tags); f && f->applied == Covered::all) {
      kept = &c;
      break;
    }
  for (const std::string_view tag : kept->tags) out.set(tag, true);
}

// The padding is a minimum width: 3 becomes "03", while 12 and 120 are written in full.
std::string set_label(const Set& set, const std::function<std::string(std::string_view)>& tr) {
  if (set.name) return fmt::format("{} ({})", *set.name, set.tag);
  return fmt::format("{} {:02}", tr(TR_NOOP("Stylistic Set")), set.set);
}

namespace {

using Tag = std::pair<std::string_view, std::string_view>;  // tag, English label

struct OtherRow {
  std::string_view tag, label, idml;
};
// The third column names the IDML attribute; the panel reads only the first two.
constexpr std::array<OtherRow, 15> k_other{{
    {"dlig", TR_NOOP("Discretionary Ligatures"), "OTFDiscretionaryLigature"},
    {"frac", TR_NOOP("Fractions"), "OTFFraction"},
    {"ordn", TR_NOOP("Ordinal"), "OTFOrdinal"},
    {"swsh", TR_NOOP("Swash"), "OTFSwash"},
    {"titl", TR_NOOP("Titling Alternates"), "OTFTitling"},
    {"calt", TR_NOOP("Contextual Alternates"), "OTFContextualAlternate"},
    {"zero", TR_NOOP("Slashed Zero"), "OTFSlashedZero"},
    {"palt", TR_NOOP("Proportional Metrics"), "OTFProportionalMetrics"},
    {"hkna", TR_NOOP("Horizontal Kana"), "OTFHVKana"},
    {"locl", TR_NOOP("Localized Forms"), "OTFLocale"},
    {"mark", TR_NOOP("Mark Positioning"), "OTFMark"},
    {"hist", TR_NOOP("Historical Forms"), "OTFHistorical"},
    {"salt", TR_NOOP("Stylistic Alternates"), "OTFStylisticAlternate"},
    {"jalt", TR_NOOP("Justification Alternates"), "OTFJustificationAlternate"},
    {"ital", TR_NOOP("Roman Italics"), "OTFRomanItalics"},
}};
// Has to name each k_other tag that a section below already shows, or that feature would get a
// second box under "Other Features". Nine of the fifteen rows are dropped this way, leaving palt,
// hkna, locl, mark, jalt and ital. Names that k_other lacks, such as liga, have no effect.
constexpr std::array<std::string_view, 13> k_shown_elsewhere{"liga", "dlig", "hlig", "clig", "calt", "salt", "swsh",
                                                             "titl", "hist", "ornm", "zero", "frac", "ordn"};

constexpr std::array<Tag, 4> k_ligatures{{{"liga", TR_NOOP("Standard Ligatures")},
                                          {"dlig", TR_NOOP("Discretionary Ligatures")},
                                          {"hlig", TR_NOOP("Historical Ligatures")},
                                          {"clig", TR_NOOP("Contextual Ligatures")}}};
constexpr std::array<Tag, 7> k_alternates{{{"calt", TR_NOOP("Contextual Alternates")},
                                           {"salt", TR_NOOP("Stylistic Alternates")},
                                           {"swsh", TR_NOOP("Swash")},
                                           {"titl", TR_NOOP("Titling Alternates")},
                                           {"hist", TR_NOOP("Historical Forms")},
                                           {"ornm", TR_NOOP("Ornaments")},
                                           {"zero", TR_NOOP("Slashed Zero")}}};
// These two are independent switches, unlike the exclusive entries of k_positions drawn above them
// in the same section.
constexpr std::array<Tag, 2> k_position_switches{{{"frac", TR_NOOP("Fractions")}, {"ordn", TR_NOOP("Ordinal")}}};

// The tag lists are named arrays because Choice holds a span, which does not own its elements; the
// arrays must live as long as the tables.
constexpr std::string_view k_lnum[] = {"lnum"}, k_onum[] = {"onum"}, k_tnum[] = {"tnum"}, k_pnum[] = {"pnum"};
// The order matters here and in the next table: show passes fallback indexes, 0 for Lining and 1
// for Proportional.
const std::array<Choice, 2> k_figure_style{{{TR_NOOP("Lining"), k_lnum}, {TR_NOOP("Oldstyle"), k_onum}}};
const std::array<Choice, 2> k_figure_width{{{TR_NOOP("Tabular"), k_tnum}, {TR_NOOP("Proportional"), k_pnum}}};
constexpr std::string_view k_numr[] = {"numr"}, k_dnom[] = {"dnom"}, k_sups[] = {"sups"}, k_subs[] = {"subs"},
                           k_sinf[] = {"sinf"};
const std::array<Choice, 5> k_positions{{{TR_NOOP("Numerator"), k_numr},
                                         {TR_NOOP("Denominator"), k_dnom},
                                         {TR_NOOP("Superscript"), k_sups},
                                         {TR_NOOP("Subscript"), k_subs},
                                         {TR_NOOP("Scientific Inferiors"), k_sinf}}};
constexpr std::string_view k_c2sc[] = {"c2sc"}, k_smcp[] = {"smcp"}, k_both_caps[] = {"c2sc", "smcp"};
// The third entry overlaps the first two. When c2sc and smcp are both applied to all, the three
// boxes are ticked together; with one of them applied, the third shows the mixed mark.
const std::array<Choice, 3> k_capitals{{{TR_NOOP("Caps to Small Caps"), k_c2sc},
                                        {TR_NOOP("Small Caps"), k_smcp},
                                        {TR_NOOP("All Small Caps"), k_both_caps}}};

// What the row helpers share while one frame is drawn. It holds references to locals of show, so
// it must not outlive that call.
struct Frame {
  AppCore& app;
  ui::Context& ctx;
  const Offered& offered;
  Changes& changes;
  bool right_to_left = false;
};

// A tag that is not offered gets no row at all, rather than a disabled one.
void switches(Frame& f, std::span<const Tag> rows) {
  for (const auto& [tag, label] : rows)
    if (const std::optional<Feature> s = f.offered.get(tag))
      if (const std::optional<bool> v = tri_checkbox(f.ctx, f.app.tr(label), s->applied, s->available, f.right_to_left))
        f.changes.set(tag, *v);
}

// An entry appears as soon as one of its tags is offered, so "All Small Caps" shows even for fonts
// that have smcp alone.
void choices(Frame& f, std::span<const Choice> entries) {
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (const std::optional<Feature> s = f.offered.choice(entries[i].tags))
      if (const std::optional<bool> v = tri_checkbox(f.ctx, f.app.tr(entries[i].label), s->applied, s->available, f.right_to_left))
        choose(entries, i, *v, f.changes);
}

// Like choices, but a click also rewrites the partner list's tags, since style and width are set
// together.
void figures(Frame& f, std::span<const Choice> own, std::span<const Choice> partner, std::size_t fallback) {
  for (std::size_t i = 0; i < own.size(); ++i)
    if (const std::optional<Feature> s = f.offered.choice(own[i].tags))
      if (const std::optional<bool> v = tri_checkbox(f.ctx, f.app.tr(own[i].label), s->applied, s->available, f.right_to_left))
        figure(own, partner, fallback, i, *v, f.offered, f.changes);
}

void stylistic_sets(Frame& f) {
  for (const Set& s : f.offered.sets)
    if (const std::optional<bool> v =
            tri_checkbox(f.ctx, set_label(s, [&](std::string_view e) { return f.app.tr(e); }), s.applied, s.available,
                         f.right_to_left))
      f.changes.set(s.tag, *v);
}

/// A text wrapped to the width left, its rows standing at the right end right to left; kept under
/// `id` so that scripts and tests find it by `text`.
void text_block(ui::Context& ctx, const char* id, const std::string& text, const theme::FontChoice& face,
                bool right_to_left) {
  // At least one unit wide, so wrapping still has a positive width when the panel is squeezed to
  // nothing.
  const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
  rtl::LayoutJob job = rtl::LayoutJob::single(text, {.family = std::string(face.family), .size = face.points,
                                                     .color = theme::Tokens::get(ctx).text});
  job.wrap.max_width = width;
  job.halign = right_to_left ? rtl::Align::max : rtl::Align::min;
  // Laid out before space is taken, because the height to reserve is known only once the text is
  // wrapped.
  const rtl::GalleyRef g = rtl::layout(ctx, job);
  const ui::Rect at = detail::take(width, std::max(1.0f, g->size.y));
  ImFont* font = theme::font(ctx, face);
  if (font) ImGui::PushFont(font);
  detail::paint_here(ctx, [&](ui::Painter& p) { rtl::draw(p, *g, at.min); });
  if (font) ImGui::PopFont();
  const ImGuiID wid = ImGui::GetID(id);
  ui::rects::record(ctx, wid, at);
  ui::access::publish(ctx, {.id = wid, .role = ui::access::Role::label, .label = text});
}

/// A collapsing section keyed by its English title, open at first; the title painted by the
/// right-to-left-aware painter, right to left at the header's right end.
void section(Frame& f, std::string_view english, const std::function<void()>& body) {
  // Keyed by the English title rather than the translated one, so a section keeps its open or
  // closed state when the language changes. The header's own identity is the same for each
  // section, so this scope tells them apart.
  const ui::scope::Id scope(int(ImHashStr(english.data(), english.size())));
  const std::string title = f.app.tr(english);
  const bool open = ImGui::CollapsingHeader("###section", ImGuiTreeNodeFlags_DefaultOpen);
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  ui::rects::record(f.ctx, ImGui::GetItemID(), {{a.x, a.y}, {b.x, b.y}});
  ui::access::publish(f.ctx, {.id = ImGui::GetItemID(), .role = ui::access::Role::button, .label = title, .expanded = open});
  // The toolkit's arrow takes a font size and both paddings at the left.
  const float pad = ImGui::GetStyle().FramePadding.x;
  // Distance from the edge at which the title starts. With a padding of 4 and a font size of 13,
  // it is 21 left to right, clear of the arrow, and 4 right to left.
  const float inset = f.right_to_left ? pad : pad * 2.0f + ImGui::GetFontSize();
  detail::paint_here(f.ctx, [&](ui::Painter& p) {
    (void)detail::start_text(f.ctx, p, title, ImGui::GetFontSize(), theme::Tokens::get(f.ctx).text,
                             {{a.x, a.y}, {b.x, b.y}}, inset, f.right_to_left);
  });
  // A closed section does not run its body, so its boxes are neither drawn nor able to add
  // changes.
  if (open) body();
}

void message(AppCore& app, ui::Context& ctx, std::string_view english) {
  text_block(ctx, "typography_message", app.tr(english), {ui::k_proportional, k_label_size},
             i18n::is_rtl(app.state.language));
}

}  // namespace

// The views point at string literals in k_other, so they stay valid after the vector is gone.
std::vector<std::pair<std::string_view, std::string_view>> other_idml_names() {
  std::vector<std::pair<std::string_view, std::string_view>> out;
  for (const OtherRow& r : k_other) out.emplace_back(r.tag, r.idml);
  return out;
}

std::vector<std::pair<std::string_view, std::string_view>> other_toggles() {
  std::vector<std::pair<std::string_view, std::string_view>> out;
  for (const OtherRow& r : k_other)
    if (std::ranges::find(k_shown_elsewhere, r.tag) == k_shown_elsewhere.end()) out.emplace_back(r.tag, r.label);
  return out;
}

// Tests for selected text before asking the engine, so an empty selection costs no query. Each
// early return draws a message in place of the heading and sections.
void show(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return;
  // 1.
  if (!text_attrs(app)) return message(app, ctx, TR_NOOP("Select text or a text frame."));
  // 2, 3.
  const engine::CmdResult result = app.session.execute("type.openTypeFeatures", Json::object());
  // A failed query becomes an empty Offered and so shows the same message as fonts without
  // features.
  const Offered offered = result ? Offered::from(*result) : Offered{};
  // 4.
  if (offered.empty()) return message(app, ctx, TR_NOOP("The selected fonts have no OpenType features."));
  // 5.
  const bool right_to_left = i18n::is_rtl(app.state.language);
  text_block(ctx, "typography_heading", app.tr(TR_NOOP("Typography")), theme::semibold(k_heading_size), right_to_left);
  Changes changes;
  Frame f{app, ctx, offered, changes, right_to_left};
  // Kept in a local because the last section's body reads it as a span while drawing.
  const std::vector<Tag> other = other_toggles();
  {
    // The inner block ends the scroll area before commands are run. With 40 left in the dock the
    // area is still 60 high; with 300 left it takes all 300.
    const ui::ScrollArea scroll(ctx, "typography_sections", 0.0f,
                                std::max(k_least_sections_height, ImGui::GetContentRegionAvail().y));
    section(f, TR_NOOP("Ligatures"), [&] { switches(f, k_ligatures); });
    section(f, TR_NOOP("Alternates"), [&] { switches(f, k_alternates); });
    section(f, TR_NOOP("Stylistic Sets"), [&] { stylistic_sets(f); });
    // The last argument indexes the partner list: 1 is Proportional here, and 0 is Lining in the
    // next section.
    section(f, TR_NOOP("Figure Style"), [&] { figures(f, k_figure_style, k_figure_width, 1); });
    section(f, TR_NOOP("Figure Width"), [&] { figures(f, k_figure_width, k_figure_style, 0); });
    section(f, TR_NOOP("Figure Position"), [&] {
      choices(f, k_positions);
      switches(f, k_position_switches);
    });
    section(f, TR_NOOP("Capitals"), [&] { choices(f, k_capitals); });
    section(f, TR_NOOP("Other Features"), [&] { switches(f, other); });
  }
  // 6.
  for (auto& [id, params] : commands(changes)) (void)app.run(id, std::move(params));
}

// Registers show under the key "typography", by which the table finds this body.
void add_body(dock::BodyTable& bodies) { bodies.set("typography", show); }

}  // namespace vt::app_ui::panels::typography
