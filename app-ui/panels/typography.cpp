#include "app-ui/panels/typography.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "app-ui/app/app.h"
#include "app-ui/control/shown_fields.h"
#include "app-ui/dock/bodies.h"
#include "app-ui/panels/properties/host.h"
#include "app-ui/panels/swatches/draw_internal.h"
#include "app-ui/theme/fonts.h"
#include "app-ui/theme/tokens.h"
#include "base/translatable.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/interact.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::typography {

using Json = base::json::Value;
namespace detail = swatches::detail;

Covered covered_of(const Json& v) noexcept {
  if (!v.is_string()) return Covered::none;
  const std::string& s = v.get_ref<const std::string&>();
  return s == "all" ? Covered::all : s == "some" ? Covered::some : Covered::none;
}

namespace {

bool text_member(const Json& o, const char* key) { return o.contains(key) && o[key].is_string(); }

}  // namespace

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
      const std::int64_t n = s["set"].is_number_unsigned() ? std::int64_t(std::min<std::uint64_t>(
                                                                 s["set"].get<std::uint64_t>(), 1ull << 40))
                                                           : s["set"].get<std::int64_t>();
      if (n < 0 || n > std::int64_t(UINT32_MAX)) continue;
      Set set{s["tag"].get<std::string>(), std::nullopt, std::uint32_t(n), covered_of(s["applied"]),
              covered_of(s["available"])};
      if (text_member(s, "name")) set.name = s["name"].get<std::string>();
      out.features[set.tag] = {set.applied, set.available};
      out.sets.push_back(std::move(set));
    }
  return out;
}

std::optional<Feature> Offered::get(std::string_view tag) const {
  const auto it = features.find(tag);
  return it == features.end() ? std::nullopt : std::optional(it->second);
}

std::optional<Feature> Offered::choice(std::span<const std::string_view> tags) const {
  std::optional<Feature> out;
  bool all = true, none = true;
  for (const std::string_view tag : tags) {
    const std::optional<Feature> f = get(tag);
    if (!f) continue;
    all = all && f->applied == Covered::all;
    none = none && f->applied == Covered::none;
    out = Feature{Covered::none, out ? std::min(out->available, f->available) : f->available};
  }
  if (out) out->applied = all ? Covered::all : none ? Covered::none : Covered::some;
  return out;
}

void Changes::set(std::string_view tag, bool on) {
  if (tag == "liga") {
    ligatures = on;
    features["liga"] = true;
    return;
  }
  features[std::string(tag)] = on;
}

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

std::optional<bool> tri_checkbox(ui::Context& ctx, std::string_view label, Covered applied, Covered available) {
  if (!ui::in_pass(ctx)) return std::nullopt;
  const ui::scope::Id scope(int(ImHashStr(label.data(), label.size())));
  bool ticked = applied == Covered::all;
  ImGui::PushItemFlag(ImGuiItemFlags_MixedValue, applied == Covered::some);
  const bool clicked = ImGui::Checkbox("##tri", &ticked);
  ImGui::PopItemFlag();
  const ImGuiID id = ImGui::GetItemID();
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  ui::rects::record(ctx, id, {{a.x, a.y}, {b.x, b.y}});
  control::add_shown_field(ctx, fmt::format("typography:{}", label), {{a.x, a.y}, {b.x, b.y}});
  ui::access::publish(ctx, {.id = id,
                            .role = ui::access::Role::check_box,
                            .label = std::string(label),
                            .value = applied == Covered::all ? 1.0 : applied == Covered::some ? 0.5 : 0.0});
  ImGui::SameLine();
  ImDrawList& list = *ImGui::GetWindowDrawList();
  const int first = list.VtxBuffer.Size;
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(label.data(), label.data() + label.size());
  if (available == Covered::some) {
    // No italic face is baked: the label is slanted instead, about its baseline.
    const float base = ImGui::GetItemRectMax().y;
    for (int i = first; i < list.VtxBuffer.Size; ++i) list.VtxBuffer[i].pos.x += (base - list.VtxBuffer[i].pos.y) * 0.2f;
  }
  if (!clicked) return std::nullopt;
  return clicked_value(applied);
}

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

void figure(std::span<const Choice> own, std::span<const Choice> partner, std::size_t fallback, std::size_t changed,
            bool on, const Offered& offered, Changes& out) {
  for (const std::span<const Choice> group : {own, partner})
    for (const Choice& c : group)
      for (const std::string_view tag : c.tags) out.set(tag, false);
  if (!on) return;
  for (const std::string_view tag : own[changed].tags) out.set(tag, true);
  const Choice* kept = &partner[fallback];
  for (const Choice& c : partner)
    if (const std::optional<Feature> f = offered.choice(c.tags); f && f->applied == Covered::all) {
      kept = &c;
      break;
    }
  for (const std::string_view tag : kept->tags) out.set(tag, true);
}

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
constexpr std::array<Tag, 2> k_position_switches{{{"frac", TR_NOOP("Fractions")}, {"ordn", TR_NOOP("Ordinal")}}};

constexpr std::string_view k_lnum[] = {"lnum"}, k_onum[] = {"onum"}, k_tnum[] = {"tnum"}, k_pnum[] = {"pnum"};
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
const std::array<Choice, 3> k_capitals{{{TR_NOOP("Caps to Small Caps"), k_c2sc},
                                        {TR_NOOP("Small Caps"), k_smcp},
                                        {TR_NOOP("All Small Caps"), k_both_caps}}};

struct Frame {
  VellumtroveApp& app;
  ui::Context& ctx;
  const Offered& offered;
  Changes& changes;
};

void switches(Frame& f, std::span<const Tag> rows) {
  for (const auto& [tag, label] : rows)
    if (const std::optional<Feature> s = f.offered.get(tag))
      if (const std::optional<bool> v = tri_checkbox(f.ctx, f.app.tr(label), s->applied, s->available))
        f.changes.set(tag, *v);
}

void choices(Frame& f, std::span<const Choice> entries) {
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (const std::optional<Feature> s = f.offered.choice(entries[i].tags))
      if (const std::optional<bool> v = tri_checkbox(f.ctx, f.app.tr(entries[i].label), s->applied, s->available))
        choose(entries, i, *v, f.changes);
}

void figures(Frame& f, std::span<const Choice> own, std::span<const Choice> partner, std::size_t fallback) {
  for (std::size_t i = 0; i < own.size(); ++i)
    if (const std::optional<Feature> s = f.offered.choice(own[i].tags))
      if (const std::optional<bool> v = tri_checkbox(f.ctx, f.app.tr(own[i].label), s->applied, s->available))
        figure(own, partner, fallback, i, *v, f.offered, f.changes);
}

void stylistic_sets(Frame& f) {
  for (const Set& s : f.offered.sets)
    if (const std::optional<bool> v =
            tri_checkbox(f.ctx, set_label(s, [&](std::string_view e) { return f.app.tr(e); }), s.applied, s.available))
      f.changes.set(s.tag, *v);
}

/// A collapsing section keyed by its English title, open at first.
void section(Frame& f, std::string_view english, const std::function<void()>& body) {
  const ui::scope::Id scope(int(ImHashStr(english.data(), english.size())));
  const std::string title = f.app.tr(english);
  const bool open = ImGui::CollapsingHeader(fmt::format("{}###section", title).c_str(), ImGuiTreeNodeFlags_DefaultOpen);
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  ui::rects::record(f.ctx, ImGui::GetItemID(), {{a.x, a.y}, {b.x, b.y}});
  ui::access::publish(f.ctx, {.id = ImGui::GetItemID(), .role = ui::access::Role::button, .label = title, .expanded = open});
  if (open) body();
}

/// The last text item, kept under `id` so that scripts and tests find it by `text`.
void published(ui::Context& ctx, const char* id, const std::string& text) {
  const ImGuiID wid = ImGui::GetID(id);
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  ui::rects::record(ctx, wid, {{a.x, a.y}, {b.x, b.y}});
  ui::access::publish(ctx, {.id = wid, .role = ui::access::Role::label, .label = text});
}

void message(VellumtroveApp& app, ui::Context& ctx, std::string_view english) {
  const std::string text = app.tr(english);
  ImGui::TextWrapped("%s", text.c_str());
  published(ctx, "typography_message", text);
}

}  // namespace

std::vector<std::pair<std::string_view, std::string_view>> other_toggles() {
  std::vector<std::pair<std::string_view, std::string_view>> out;
  for (const OtherRow& r : k_other)
    if (std::ranges::find(k_shown_elsewhere, r.tag) == k_shown_elsewhere.end()) out.emplace_back(r.tag, r.label);
  return out;
}

void show(VellumtroveApp& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return;
  // 1.
  if (!text_attrs(app)) return message(app, ctx, TR_NOOP("Select text or a text frame."));
  // 2, 3.
  const engine::CmdResult result = app.session.execute("type.openTypeFeatures", Json::object());
  const Offered offered = result ? Offered::from(*result) : Offered{};
  // 4.
  if (offered.empty()) return message(app, ctx, TR_NOOP("The selected fonts have no OpenType features."));
  // 5.
  {
    const std::string heading = app.tr(TR_NOOP("Typography"));
    ImFont* strong = theme::font(ctx, theme::semibold(11.0f));
    if (strong) ImGui::PushFont(strong);
    ImGui::TextUnformatted(heading.c_str());
    if (strong) ImGui::PopFont();
    published(ctx, "typography_heading", heading);
  }
  Changes changes;
  Frame f{app, ctx, offered, changes};
  const std::vector<Tag> other = other_toggles();
  section(f, TR_NOOP("Ligatures"), [&] { switches(f, k_ligatures); });
  section(f, TR_NOOP("Alternates"), [&] { switches(f, k_alternates); });
  section(f, TR_NOOP("Stylistic Sets"), [&] { stylistic_sets(f); });
  section(f, TR_NOOP("Figure Style"), [&] { figures(f, k_figure_style, k_figure_width, 1); });
  section(f, TR_NOOP("Figure Width"), [&] { figures(f, k_figure_width, k_figure_style, 0); });
  section(f, TR_NOOP("Figure Position"), [&] {
    choices(f, k_positions);
    switches(f, k_position_switches);
  });
  section(f, TR_NOOP("Capitals"), [&] { choices(f, k_capitals); });
  section(f, TR_NOOP("Other Features"), [&] { switches(f, other); });
  // 6.
  for (auto& [id, params] : commands(changes)) (void)app.run(id, std::move(params));
}

void add_body(dock::BodyTable& bodies) { bodies.set("typography", show); }

}  // namespace vt::app_ui::panels::typography
