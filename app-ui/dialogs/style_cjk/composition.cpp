/*
 * Draws two sections of the paragraph style dialog, Japanese composition and grid settings, and
 * builds the lists their combos offer. Both sections are redrawn from the dialog's values each
 * frame: a stored value is first normalised by a small reader, then matched to a row, and a pick
 * is written back through the dialog. The kinsoku list needs a walk over the whole document, so it
 * is kept in a one-entry memo behind a mutex. The lists are rebuilt or looked up per frame, so a
 * row index is good only within the frame that drew it.
 */
#include "base/json.h"

#include "app-ui/dialogs/style_cjk/composition.h"

#include <imgui.h>

#include <array>
#include <mutex>
#include <optional>

#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/dialogs/style_cjk/fields.h"
#include "app-ui/kit/widgets/num_field.h"
#include "base/shared.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "doc/story.h"
#include "doc/styles.h"
#include "ui/scopes.h"

namespace vt::app_ui::dialogs::style_cjk {
namespace {

using Json = base::json::Value;

// The first string is the stored name, passed to Kinsoku::named and compared with a set's name;
// the second is the label, left untranslated until it is drawn. This order is also the order of
// the built-in rows in the combo.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> k_builtin = {{
    {"HardKinsoku", TR_NOOP("Hard Kinsoku")},
    {"SoftKinsoku", TR_NOOP("Soft Kinsoku")},
    {"SimplifiedChineseKinsoku", TR_NOOP("Simplified Chinese Kinsoku")},
    {"TraditionalChineseKinsoku", TR_NOOP("Traditional Chinese Kinsoku")},
    {"KoreanKinsoku", TR_NOOP("Korean Kinsoku")},
}};

// Push In First is stored as the empty string, so kinsoku_type_value has to fold its spelled-out
// name to empty before a row can match.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> k_kinsoku_types = {{
    {"", TR_NOOP("Push In First")},
    {"KinsokuPushOutFirst", TR_NOOP("Push Out First")},
    {"KinsokuPushOutOnly", TR_NOOP("Push Out Only")},
    {"KinsokuPrioritizeAdjustmentAmount", TR_NOOP("Prioritize Adjustment Amount")},
}};
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> k_hangs = {{
    {"none", TR_NOOP("None")},
    {"regular", TR_NOOP("Standard")},
    {"force", TR_NOOP("Force")},
}};

/// Grid references in the list's order, with their labels.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> k_references = {{
    {"emTop", TR_NOOP("Em Box Top")},
    {"emCenter", TR_NOOP("Em Box Center")},
    {"baseline", TR_NOOP("Roman Baseline")},
    {"emBottom", TR_NOOP("Em Box Bottom")},
    {"icfTop", TR_NOOP("ICF Top")},
    {"icfBottom", TR_NOOP("ICF Bottom")},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 4> k_checks = {{
    {"rensuuji", TR_NOOP("Rensuuji")},
    {"rotateRoman", TR_NOOP("Rotate Roman Characters in Vertical Text")},
    {"treatIdeographicSpaceAsSpace", TR_NOOP("Absorb Ideographic Space at Line End")},
    {"romanWordBreak", TR_NOOP("Roman Word Break")},
}};

// The fifth row, "centerDown", is offered only when the caller asks for it. Both lists are static
// because a reference is returned, and `four` must come first since `five` starts as a copy of it.
const std::vector<std::pair<Json, std::string>>& leading_models(bool with_center_down) {
  static const std::vector<std::pair<Json, std::string>> four{{Json("akiBelow"), TR_NOOP("Em Box Top/Right")},
                                                             {Json("center"), TR_NOOP("Em Box Center")},
                                                             {Json("roman"), TR_NOOP("Roman Baseline")},
                                                             {Json("akiAbove"), TR_NOOP("Em Box Bottom/Left")}};
  static const std::vector<std::pair<Json, std::string>> five = [] {
    auto out = four;
    out.emplace_back(Json("centerDown"), TR_NOOP("Em Box Center (Down)"));
    return out;
  }();
  return with_center_down ? five : four;
}

// The result of one scan with the two document parts it was read from. Holding the shared handles
// keeps those objects alive, so a later object can't turn up at the same address and pass for the
// old one. The memo is right only as long as an edit gives the document a different styles or
// stories object.
struct KinsokuMemo {
  base::Shared<doc::Styles> styles;
  base::Shared<doc::StoryMap> stories;
  std::shared_ptr<const std::vector<doc::Kinsoku>> sets;
};
// Guards both the memo and the scan counter below.
std::mutex g_memo_mutex;
std::optional<KinsokuMemo> g_memo;
std::uint64_t g_scans = 0;

std::string text_of(const Json& v) { return v.is_string() ? v.get<std::string>() : std::string(); }

/// The section's reading of the grid alignment: anything unknown is "none".
std::string grid_align_of(const Json& v) {
  const std::string s = text_of(v);
  return s == "allLines" || s == "firstLineOnly" ? s : std::string("none");
}

// An unknown, empty or non-string reference reads as "baseline", so the result is one of the
// values in k_references.
std::string grid_reference_of(const Json& v) {
  const std::string s = text_of(v);
  for (const auto& [value, label] : k_references)
    if (value == s) return s;
  return "baseline";
}

}  // namespace

// Builds the list in a fixed order: the default-constructed set, the built-in ones, those of the
// paragraph styles, then those of each story's paragraphs. The cost grows with the number of
// paragraphs in the document, which is why drawing code goes through kinsoku_sets instead.
std::vector<doc::Kinsoku> kinsoku_sets_afresh(const doc::Document& doc) {
  std::vector<doc::Kinsoku> out;
  out.push_back(doc::Kinsoku{});
  // Sets are told apart by name alone and the first one wins: a document set named "HardKinsoku"
  // is dropped if the built-in one is already listed. Unnamed sets are skipped because the first
  // entry stands for them.
  const auto add = [&](const doc::Kinsoku& k) {
    if (k.name.empty()) return;
    for (const doc::Kinsoku& have : out)
      if (have.name == k.name) return;
    out.push_back(k);
  };
  for (const auto& [name, label] : k_builtin)
    if (const std::optional<doc::Kinsoku> k = doc::Kinsoku::named(name)) add(*k);
  // The attribute can be absent (null pointer) or present without a set, so both are tested before
  // the set is read.
  const auto from = [&](const doc::ParaAttrs& para) {
    if (const doc::OptKinsoku* k = para.kinsoku(); k && *k) add(**k);
  };
  for (const doc::ParagraphStyle& s : doc.styles->paragraph.items()) from(s.para);
  for (const auto& [id, story] : *doc.stories)
    for (std::size_t i = 0; i < story->para_count(); ++i) from(story->para_format(i).para);
  return out;
}

// Returns the memo's list when the document still has the very same styles and stories objects,
// and scans otherwise. There is one entry, so switching between two documents scans on each
// switch. The lock is held during the scan, so a second caller waits and can then use the result.
// The returned pointer keeps its list alive even after the memo is replaced.
std::shared_ptr<const std::vector<doc::Kinsoku>> kinsoku_sets(const doc::Document& doc) {
  const std::lock_guard lock(g_memo_mutex);
  if (g_memo && g_memo->styles.same_object(doc.styles) && g_memo->stories.same_object(doc.stories))
    return g_memo->sets;
  ++g_scans;
  g_memo = KinsokuMemo{doc.styles, doc.stories,
                       std::make_shared<const std::vector<doc::Kinsoku>>(kinsoku_sets_afresh(doc))};
  return g_memo->sets;
}

// Counts the memo's misses; direct calls to kinsoku_sets_afresh are not included.
std::uint64_t kinsoku_scans() noexcept {
  const std::lock_guard lock(g_memo_mutex);
  return g_scans;
}

// Built-in names get a translated label, while a document's own set shows its name as it stands.
std::string kinsoku_label(std::string_view language, std::string_view name) {
  if (name.empty()) return tr(language, TR_NOOP("None"));
  for (const auto& [builtin, label] : k_builtin)
    if (builtin == name) return tr(language, label);
  return std::string(name);
}

// Lists pairs of stored value and label. The first pair is empty in both, and the caller draws its
// empty label as "None". A current value that matches no table is added at the end, so the combo
// can still show it and tick it.
std::vector<std::pair<std::string, std::string>> mojikumi_sets(const doc::Document& doc, std::string_view current) {
  std::vector<std::pair<std::string, std::string>> out;
  out.emplace_back("", "");
  const auto listed = [&](std::string_view value) {
    for (const auto& [v, l] : out)
      if (v == value) return true;
    return false;
  };
  for (const doc::MojikumiTable& t : doc.styles->mojikumi_tables) {
    std::string value = std::string(k_mojikumi_table_prefix) + t.name;
    if (!listed(value)) out.emplace_back(std::move(value), t.name);
  }
  if (!current.empty() && !listed(current)) {
    // Only the label is shortened; the stored value stays whole. The table prefix goes first
    // because "$ID/" can stand behind it: the prefix followed by "$ID/Foo" is labelled "Foo", and
    // so is a plain "$ID/Foo".
    std::string_view bare = current;
    if (bare.starts_with(k_mojikumi_table_prefix)) bare.remove_prefix(k_mojikumi_table_prefix.size());
    if (bare.starts_with("$ID/")) bare.remove_prefix(4);
    out.emplace_back(std::string(current), std::string(bare));
  }
  return out;
}

// Both words for no set become the empty value, which is the first row of mojikumi_sets.
std::string mojikumi_value(std::string_view text) {
  if (text == "None" || text == "Nothing") return {};
  return std::string(text);
}

std::string kinsoku_type_value(const Json& v) {
  const std::string s = text_of(v);
  return s == "KinsokuPushInFirst" ? std::string() : s;
}

// Zero stands for automatic, and whatever is not a whole number of zero or more reads as zero: 3
// gives 3, while -2, 2.5, a string and null give 0.
std::uint64_t gyoudori_of(const Json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  // A whole number written from code rather than read from text is signed, but the same value.
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v.get<std::int64_t>());
  return 0;
}

void japanese_composition(std::string_view language, ui::Context& ctx, Dialog& d, const style::CharFields& chars,
                          const Json& base, const doc::Document& doc) {
  {
    const Grid grid("cjkcomp");
    if (grid.open()) {
      // Kinsoku Set
      grid.row(ctx, language, TR_NOOP("Kinsoku Set:"));
      const Json kinsoku = para_value(d, base, "kinsoku");
      // Three cases are kept apart: no value means the default rules, an empty name means the set
      // labelled "None", and another name means that set.
      std::optional<std::string> current;
      if (kinsoku.is_object())
        if (const auto it = kinsoku.find("name"); it != kinsoku.end() && it->is_string()) current = it->get<std::string>();
      const std::shared_ptr<const std::vector<doc::Kinsoku>> sets = kinsoku_sets(doc);
      const std::string default_rules = tr(language, TR_NOOP("Default Rules"));
      {
        const ui::scope::Id scoped{"cjkkinsoku"};
        // Row 0 is the default rules, so row i shows set i - 1: row 1 is the unnamed set at index
        // 0. The label, the tick and the write below must all use the same shift.
        const std::optional<std::size_t> picked = style::user_combo(
            ctx, "##kinsoku", current ? kinsoku_label(language, *current) : default_rules, sets->size() + 1,
            [&](std::size_t i) { return i == 0 ? default_rules : kinsoku_label(language, (*sets)[i - 1].name); },
            [&](std::size_t i) { return i == 0 ? !current : current && (*sets)[i - 1].name == *current; },
            k_choice_width);
        mark_item(ctx, "pskinsoku");
        // The default rules are written as null; for the other rows the whole set is stored, not
        // just its name.
        if (picked) style::para_set(d, "kinsoku", *picked == 0 ? Json(nullptr) : base::json::to_value((*sets)[*picked - 1]));
      }
      // Kinsoku Type, Hanging Type
      grid.row(ctx, language, TR_NOOP("Kinsoku Type:"));
      (void)para_choice(language, ctx, d, "kinsokuType", kinsoku_type_value(para_value(d, base, "kinsokuType")),
                        k_kinsoku_types);
      grid.row(ctx, language, TR_NOOP("Hanging Type:"));
      const Json hang = para_value(d, base, "kinsokuHang");
      (void)para_choice(language, ctx, d, "kinsokuHang", hang.is_string() ? hang.get<std::string>() : "none", k_hangs);
    }
  }
  (void)para_check(ctx, d, base, "bunriKinshi", tr(language, TR_NOOP("Bunri-Kinshi")));
  gap(k_check_gap);
  {
    const Grid grid("cjkcomp2");
    if (grid.open()) {
      grid.row(ctx, language, TR_NOOP("Mojikumi Set:"));
      const std::string current = mojikumi_value(text_of(para_value(d, base, "mojikumi")));
      const std::vector<std::pair<std::string, std::string>> sets = mojikumi_sets(doc, current);
      const std::string none = tr(language, TR_NOOP("None"));
      const auto shown = [&](std::size_t i) { return sets[i].second.empty() ? none : sets[i].second; };
      // The search finds a row in either case: an empty current value matches the first one, and
      // mojikumi_sets has added a value that was not listed.
      std::size_t face = 0;
      for (std::size_t i = 0; i < sets.size(); ++i)
        if (sets[i].first == current) {
          face = i;
          break;
        }
      const ui::scope::Id scoped{"cjkmojikumi"};
      const std::optional<std::size_t> picked = style::user_combo(
          ctx, "##mojikumi", shown(face), sets.size(), shown, [&](std::size_t i) { return sets[i].first == current; },
          k_choice_width);
      mark_item(ctx, "psmojikumi");
      if (picked) style::para_set(d, "mojikumi", Json(sets[*picked].first));

      grid.row(ctx, language, TR_NOOP("Leading Model:"));
      // "Em Box Center (Down)" is offered only while it is the value in use; after another model
      // is picked, a later frame leaves it out. This value is read through the character fields,
      // not with para_value.
      const bool center_down = chars.get(d, "leadingModel") == Json("centerDown");
      choice_row(language, ctx, d, chars, "leadingModel", leading_models(center_down));
    }
  }
  for (const auto& [key, label] : k_checks) (void)para_check(ctx, d, base, key, tr(language, label));
}

void grid_settings(std::string_view language, ui::Context& ctx, Dialog& d, const Json& base) {
  // 1.
  const std::string align = grid_align_of(para_value(d, base, "gridAlign"));
  const std::string reference = grid_reference_of(para_value(d, base, "gridReference"));
  // Read before the controls below are drawn, so a pick made in this frame shows in the next one.
  const bool on = align != "none";
  {
    const Grid grid("cjkgrid");
    if (grid.open()) {
      // 2.
      grid.row(ctx, language, TR_NOOP("Grid Alignment:"));
      std::string face = tr(language, TR_NOOP("None"));
      // With alignment off the face stays "None", whatever reference is stored.
      if (on)
        for (const auto& [value, label] : k_references)
          if (value == reference) face = tr(language, label);
      const ui::scope::Id scoped{"cjkgridalign"};
      const std::optional<std::size_t> picked = style::user_combo(
          ctx, "##gridalign", face, k_references.size() + 1,
          [&](std::size_t i) { return tr(language, i == 0 ? TR_NOOP("None") : k_references[i - 1].second); },
          [&](std::size_t i) { return i == 0 ? !on : on && k_references[i - 1].first == reference; }, k_choice_width);
      mark_item(ctx, "psgridalign");
      // Turning alignment off leaves the stored reference as it is.
      if (picked && *picked == 0) style::para_set(d, "gridAlign", Json("none"));
      if (picked && *picked > 0) {
        // One combo sets two values. From off, a pick also turns on "allLines"; when alignment is
        // already on, only the reference changes. With "firstLineOnly" stored, picking row 5
        // writes "icfTop" and the first-line choice survives.
        if (!on) style::para_set(d, "gridAlign", Json("allLines"));
        style::para_set(d, "gridReference", Json(std::string(k_references[*picked - 1].first)));
      }
    }
  }
  // 3.
  {
    ImGui::BeginDisabled(!on);
    bool first_only = align == "firstLineOnly";
    const ui::scope::Id scoped{"cjkfirstline"};
    // Either state of the box keeps alignment on; only the combo above can write "none".
    if (ImGui::Checkbox("##firstline", &first_only))
      style::para_set(d, "gridAlign", Json(first_only ? "firstLineOnly" : "allLines"));
    mark_item(ctx, "psfirstline");
    ImGui::SameLine();
    style::text_label(ctx, language, tr(language, TR_NOOP("Align Only First Line to Grid")));
    ImGui::EndDisabled();
  }
  // 4.
  gap(k_check_gap);
  const std::uint64_t n = gyoudori_of(para_value(d, base, "gridGyoudori"));
  {
    const Grid grid("cjkgyoudori");
    if (grid.open()) {
      grid.row(ctx, language, TR_NOOP("Gyoudori:"));
      // Taken before the field is drawn, because drawing moves the cursor and the recorded
      // rectangle needs the field's top left corner.
      const ImVec2 at = ImGui::GetCursorScreenPos();
      // Zero is passed as no value, so the field is drawn empty and the "Auto" label below stands
      // beside it. Clearing the field stores zero again, which closes the circle.
      const app_ui::widgets::NumOutcome out =
          app_ui::widgets::NumField::number("gridGyoudori", n > 0 ? std::optional(double(n)) : std::nullopt, "", 0)
              .range(0.0, double(k_gyoudori_max))
              .presets({1, 2, 3, 4, 5, 6})
              .width(k_count_width)
              .show_or_clear(ctx);
      control::add_shown_field(ctx, "psgridGyoudori",
                               {{at.x, at.y}, {at.x + k_count_width, at.y + app_ui::widgets::k_field_height}});
      if (out.kind == app_ui::widgets::NumOutcome::Kind::new_value)
        style::para_set(d, "gridGyoudori", Json(count_of(out.value, 0, k_gyoudori_max)));
      else if (out.kind == app_ui::widgets::NumOutcome::Kind::cleared)
        style::para_set(d, "gridGyoudori", Json(std::uint64_t{0}));
      if (n == 0) {
        ImGui::SameLine();
        style::text_label(ctx, language, tr(language, TR_NOOP("Auto")));
      }
    }
  }
  // 5.
  ImGui::BeginDisabled(n == 0);
  // The stored tick is read and shown even while the box is disabled, so going to automatic does
  // not lose it. A value that is not a boolean reads as unticked.
  const Json paragraph = para_value(d, base, "paragraphGyoudori");
  bool ticked = paragraph.is_boolean() && paragraph.get<bool>();
  {
    const ui::scope::Id scoped{"cjkparagyoudori"};
    if (ImGui::Checkbox("##paragyoudori", &ticked)) style::para_set(d, "paragraphGyoudori", Json(ticked));
    mark_item(ctx, "psparagraphGyoudori");
  }
  ImGui::SameLine();
  style::text_label(ctx, language, tr(language, TR_NOOP("Use Paragraph Gyoudori")));
  ImGui::EndDisabled();
}

}  // namespace vt::app_ui::dialogs::style_cjk
