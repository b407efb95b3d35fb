// The font menu's rules over plain values: shown style names, the style a family pick takes,
// labels, the menu order and its memo, the rows with the recent block and group separators, the
// keyboard at both ends, similar fonts, favourites, the recent list's cut, and the preview cache.

#include <gtest/gtest.h>

#include "app-ui/chrome/font_menu/menu.h"

namespace vt::app_ui::panels::font_menu {
namespace {

using fonts::FamilyInfo;
using fonts::FontGroup;

TEST(FontData, StyleShown) {
  // An empty name shows as a dash. With braces, only the braced text is kept, trimmed and put in
  // parentheses: in "x {Bold}}" both the leading "x" and the extra closing brace drop out.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "\u2014"},
      {"Bold", "Bold"},
      {"{ Semibold }", "(Semibold)"},
      {"x {Bold}}", "(Bold)"},
      {"Regular {wght:650,wdth:87.5}", "(wght:650,wdth:87.5)"},
      {"{}", "()"},
  };
  for (const auto& [name, shown] : cases) EXPECT_EQ(style_shown(name), shown) << name;
}

TEST(FontData, PickStyleTakesTheAskedStyleElseRegularElseTheFirstElseNothing) {
  struct Case {
    std::optional<std::string> asked;
    std::vector<std::string> styles;
    std::string picked;
  };
  // "Black" is returned although the family lacks it: an asked style is not checked against the
  // list. "regular" shows that the search for the regular style ignores case and returns the
  // list's own spelling.
  const Case cases[] = {
      {std::nullopt, {"Light", "Regular", "Bold"}, "Regular"},
      {std::nullopt, {"Book", "Bold"}, "Book"},
      {std::nullopt, {"regular", "Bold"}, "regular"},
      {"Black", {"Book", "Bold"}, "Black"},
      {std::nullopt, {}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(pick_style(FontPick{"F", c.asked}, c.styles), c.picked);
  EXPECT_EQ(regular_style({}), "Regular") << "the facts' regular style differs for a family without styles";
  EXPECT_EQ(regular_style({"Book", "Bold"}), "Book");
}

// Chosen so that each rule shows in the order: Mincho sorts under A or M depending on the label,
// lower-case "beta" would follow "Zeta" in a plain byte order, and the dot family has to vanish.
const std::vector<FamilyInfo> k_families = {
    {"Zeta", std::nullopt, FontGroup::general},
    {"Mincho", std::string("Alpha Mincho"), FontGroup::general},
    {".Hidden", std::nullopt, FontGroup::general},
    {"beta", std::nullopt, FontGroup::general},
};

TEST(FontData, LabelsFollowTheEnglishNamesPreferenceAndMatchNamesExactly) {
  EXPECT_EQ(font_label(k_families, "Mincho", false), "Alpha Mincho");
  EXPECT_EQ(font_label(k_families, "Mincho", true), "Mincho");
  EXPECT_EQ(font_label(k_families, "mincho", false), "mincho") << "case differs: the name unchanged";
  EXPECT_EQ(font_label(k_families, "Gone", false), "Gone");
}

TEST(FontData, MenuOrderHidesDotFamiliesAndSortsByTheShownLabel) {
  const auto names = [](const std::vector<FamilyInfo>& list) {
    std::vector<std::string> out;
    for (const FamilyInfo& f : list) out.push_back(f.name);
    return out;
  };
  // Sorted by "Alpha Mincho", "beta", "Zeta", yet the entries keep their family names: the label
  // decides the place only.
  EXPECT_EQ(names(menu_order(k_families, false)), (std::vector<std::string>{"Mincho", "beta", "Zeta"}));
  EXPECT_EQ(names(menu_order(k_families, true)), (std::vector<std::string>{"beta", "Mincho", "Zeta"}));
}

TEST(FontData, TheMenuOrderIsRememberedUntilTheEnglishFlagOrTheDatabaseChanges) {
  fonts::FontDb& db = fonts::FontDb::global();
  const fonts::ScopedFonts view = db.scoped(0);
  // The first call may scan the catalogue, raising the generation it was keyed under: the second
  // works the list out again.
  (void)font_menu(view, 0, false);
  const FamilyList first = font_menu(view, 0, false);
  // The build counter is read as a baseline and later checks compare differences, so builds made
  // earlier in the process do not matter.
  const std::uint64_t builds = font_menu_builds();
  // Compares pointers, not contents: the remembered list itself has to come back, not an equal
  // copy.
  EXPECT_EQ(font_menu(view, 0, false).get(), first.get());
  EXPECT_EQ(font_menu_builds(), builds);
  ASSERT_FALSE(first->empty());
  for (const FamilyInfo& f : *first) EXPECT_FALSE(f.name.starts_with('.'));
  (void)font_menu(view, 0, true);
  EXPECT_EQ(font_menu_builds(), builds + 1);
  (void)font_menu(view, 0, false);
  // Going back to `false` builds again, so only the latest order is remembered, not one for each
  // flag value.
  EXPECT_EQ(font_menu_builds(), builds + 2);
  // Loading a family's faces raises the generation: the list is worked out again.
  const std::uint64_t generation = db.generation();
  // Not every family need raise the generation, for instance when its faces are loaded already, so
  // families are tried until one does.
  for (const FamilyInfo& f : *first) {
    (void)view.face(f.name, "Bold Italic");
    if (db.generation() != generation) break;
  }
  // Without a changed generation the last check would have nothing to detect, so the test stops
  // here.
  ASSERT_NE(db.generation(), generation);
  (void)font_menu(view, 0, false);
  EXPECT_EQ(font_menu_builds(), builds + 3);
}

TEST(FontMenuState, SizesAndSamples) {
  // Numbers past 2 take the largest size, as 7 shows.
  const std::pair<std::uint8_t, Sizes> cases[] = {{0, {22, 13}}, {1, {28, 17}}, {2, {40, 26}}, {7, {40, 26}}};
  for (const auto& [n, s] : cases) {
    // The cast makes a failure print a number; a `std::uint8_t` would be streamed as a character.
    EXPECT_EQ(sizes(n).row_height, s.row_height) << int(n);
    EXPECT_EQ(sizes(n).text_size, s.text_size) << int(n);
  }
  EXPECT_EQ(sample_of("pairs").text, "Aa Bb Cc");
  EXPECT_EQ(sample_of("nonsense").label, "Selected Text");
  EXPECT_EQ(sample_of("nonsense").text, "Sample");
  EXPECT_EQ(samples().size(), 5u);
}

// Families of one group stand next to each other, so a separator belongs at exactly two places:
// before Mincho and before Song.
const std::vector<FamilyInfo> k_grouped = {
    {"Arial", std::nullopt, FontGroup::general}, {"Georgia", std::nullopt, FontGroup::general},
    {"Mincho", std::nullopt, FontGroup::japanese}, {"Gothic", std::nullopt, FontGroup::japanese},
    {"Song", std::nullopt, FontGroup::simplified_chinese},
};

/// Filters with one change from the defaults.
template <class Set>
Filters with(Set set) {
  Filters f;
  set(f);
  return f;
}

// The result points into `list`, so pass a named list that outlives it and does not grow
// meanwhile.
std::vector<const FamilyInfo*> all(const std::vector<FamilyInfo>& list) {
  std::vector<const FamilyInfo*> out;
  for (const FamilyInfo& f : list) out.push_back(&f);
  return out;
}

/// "R:" recent family, "F:" family, "S:" style, "-" separator.
std::vector<std::string> shape(const std::vector<Row>& rows) {
  std::vector<std::string> out;
  // A style row shows its style without its family; the family is the one on the nearest "F:"
  // entry above it.
  for (const Row& r : rows)
    out.push_back(r.kind == Row::Kind::separator ? "-"
                  : r.kind == Row::Kind::style   ? "S:" + r.style
                                                 : (r.recent ? "R:" : "F:") + r.family);
  return out;
}

const auto k_styles = [](std::string_view family) {
  return family == "Georgia" ? std::vector<std::string>{"Regular", "Bold"} : std::vector<std::string>{"Regular"};
};

TEST(FontRows, RecentBlockGroupSeparatorsAndExpandedStyles) {
  struct Case {
    std::string name;
    Filters filters;
    std::vector<std::string> recent;
    std::set<std::string, std::less<>> expanded;
    std::vector<std::string> rows;
  };
  // `build_rows` does not filter the families it is given; that is the work of `choose`. So the
  // search "a" still lists Song here, and the filters only decide on the recent block and the
  // separators. A recent family appears twice: in the block and again in its group.
  const std::vector<Case> cases = {
      {"no recents: groups apart", {}, {}, {}, {"F:Arial", "F:Georgia", "-", "F:Mincho", "F:Gothic", "-", "F:Song"}},
      {"recents in their order, a gone one skipped",
       {},
       {"Song", "Gone", "Arial"},
       {},
       {"R:Song", "R:Arial", "-", "F:Arial", "F:Georgia", "-", "F:Mincho", "F:Gothic", "-", "F:Song"}},
      {"a search hides the recents", with([](Filters& f) { f.filter = "a"; }), {"Song"}, {}, {"F:Arial", "F:Georgia", "-", "F:Mincho", "F:Gothic", "-", "F:Song"}},
      {"favourites only hides them", with([](Filters& f) { f.favourites_only = true; }), {"Song"}, {}, {"F:Arial", "F:Georgia", "-", "F:Mincho", "F:Gothic", "-", "F:Song"}},
      {"similar fonts: no separators", with([](Filters& f) { f.similar_to = "Arial"; }), {"Song"}, {}, {"F:Arial", "F:Georgia", "F:Mincho", "F:Gothic", "F:Song"}},
      {"expanded family lists its styles", {}, {}, {"Georgia"}, {"F:Arial", "F:Georgia", "S:Regular", "S:Bold", "-", "F:Mincho", "F:Gothic", "-", "F:Song"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shape(build_rows(all(k_grouped), k_grouped, c.filters, c.recent, c.expanded, k_styles)), c.rows);
  }
}

TEST(FontRows, AtMostTenRecentRows) {
  std::vector<FamilyInfo> many;
  std::vector<std::string> recent;
  for (int i = 0; i < 12; ++i) {
    many.push_back({"F" + std::to_string(i), std::nullopt, FontGroup::general});
    recent.push_back("F" + std::to_string(i));
  }
  // The chosen list is empty, yet recent rows appear, because they are looked up in the second
  // argument. Of twelve, F0 to F9 stay, and the separator after them makes 11 rows.
  const std::vector<Row> rows = build_rows({}, many, {}, recent, {}, k_styles);
  ASSERT_EQ(rows.size(), 11u);
  EXPECT_EQ(rows[9].family, "F9");
  EXPECT_EQ(rows[10].kind, Row::Kind::separator);
}

TEST(FontRows, ChoosingBySearchFavouritesClassAndAge) {
  // Only two of the five families are classified, and only Georgia is marked as recently added.
  // Mincho, Gothic and Song have no entry, so they fail any filter on class or age.
  const std::map<std::string, Kind, std::less<>> kinds = {
      {"Arial", {fonts::FaceKind{.font_class = fonts::FontClass::sans_serif}, false}},
      {"Georgia", {fonts::FaceKind{.font_class = fonts::FontClass::serif}, true}},
  };
  const auto names = [](const std::vector<const FamilyInfo*>& list) {
    std::vector<std::string> out;
    for (const FamilyInfo* f : list) out.push_back(f->name);
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(names(choose(k_grouped, with([](Filters& f) { f.filter = "o"; }), nullptr)), (V{"Georgia", "Mincho", "Gothic", "Song"}));
  // An empty favourites list with the switch on gives no family, rather than turning the filter
  // off.
  EXPECT_EQ(names(choose(k_grouped, with([](Filters& f) { f.favourites_only = true; }), nullptr)), V{});
  EXPECT_EQ(names(choose(k_grouped, with([](Filters& f) { f.favourites_only = true, f.favourites = {"Song"}; }), nullptr)), V{"Song"});
  EXPECT_EQ(names(choose(k_grouped, with([](Filters& f) { f.font_class = fonts::FontClass::serif; }), &kinds)), V{"Georgia"});
  // `recent_only` goes by the recently added mark in `kinds`, not by the list of recently used
  // fonts.
  EXPECT_EQ(names(choose(k_grouped, with([](Filters& f) { f.recent_only = true; }), &kinds)), V{"Georgia"});
  const std::map<std::string, Kind, std::less<>> none;
  EXPECT_EQ(names(choose(k_grouped, with([](Filters& f) { f.font_class = fonts::FontClass::serif; }), &none)), V{})
      << "an empty classification lists no family";
}

TEST(FontRows, SimilarFontsPutTheTargetFirstAndFamiliesWithoutCommonDigitsLast) {
  std::vector<FamilyInfo> list;
  std::map<std::string, Kind, std::less<>> kinds;
  // Fills the list and the map under the same name, since the classification of a listed family is
  // found by its name.
  const auto add = [&](std::string name, fonts::FontClass cls, std::array<std::uint8_t, 10> panose) {
    list.push_back({name, std::nullopt, FontGroup::general});
    kinds[name] = {fonts::FaceKind{.font_class = cls, .panose = panose}, false};
  };
  add("Blank", fonts::FontClass::serif, {});                       // no digit to compare
  add("Far", fonts::FontClass::serif, {2, 9, 9, 9, 9, 9, 9, 9, 9, 9});
  // Near equals Target in all ten digits, while Far differs from it in nine. Other class has the
  // same digits too, so only its class can keep it out.
  add("Near", fonts::FontClass::serif, {2, 2, 5, 3, 5, 4, 5, 2, 3, 4});
  add("Other class", fonts::FontClass::script, {2, 2, 5, 3, 5, 4, 5, 2, 3, 4});
  add("Target", fonts::FontClass::serif, {2, 2, 5, 3, 5, 4, 5, 2, 3, 4});
  // Taken after the last `add`: a growing vector may move its elements and leave earlier pointers
  // dangling.
  const auto kept = all(list);
  const auto out = similar(kept, "Target", kinds.at("Target").first, kinds);
  std::vector<std::string> names;
  for (const FamilyInfo* f : out) names.push_back(f->name);
  // The list order was Blank, Far, Near, Target, so the result comes from the comparison. Target
  // leads although Near has the same digits.
  EXPECT_EQ(names, (std::vector<std::string>{"Target", "Near", "Far", "Blank"}));
  EXPECT_EQ(k_no_panose_score, 2147483648u);

  std::vector<FamilyInfo> many;
  for (int i = 0; i < 40; ++i) many.push_back({"S" + std::to_string(i), std::nullopt, FontGroup::general});
  for (const FamilyInfo& f : many) kinds[f.name] = {fonts::FaceKind{.font_class = fonts::FontClass::serif}, false};
  // 40 families qualify and 30 are returned, the target among them. `kinds` still holds the serif
  // families from above, but only families in the given list can come back.
  EXPECT_EQ(similar(all(many), "S0", kinds.at("S0").first, kinds).size(), 30u);
}

TEST(FontRows, KeyboardHighlight) {
  struct Case {
    std::string name;
    Highlight stored;
    std::size_t n;
    bool edited;
    bool filter_empty;
    Keys keys;
    Highlight out;
  };
  // The order of steps matters: an edit resets the highlight first, and the keys then move it, so
  // typing and Down in one frame end on row 1. A stored index past the end is pulled back, 7 to 2
  // with three rows, and the ends do not wrap.
  const Case cases[] = {
      {"typing highlights the first row", {true, 4}, 9, true, false, {}, {true, 0}},
      {"typing the search empty switches it off", {true, 4}, 9, true, true, {}, {false, 0}},
      {"no rows: off", {true, 2}, 0, false, false, {.down = true}, {false, 0}},
      {"down from off starts at 0", {false, 5}, 9, false, true, {.down = true}, {true, 0}},
      {"down moves one", {true, 3}, 9, false, true, {.down = true}, {true, 4}},
      {"down on the last stays", {true, 8}, 9, false, true, {.down = true}, {true, 8}},
      {"up on the first stays", {true, 0}, 9, false, true, {.up = true}, {true, 0}},
      {"up moves one", {true, 3}, 9, false, true, {.up = true}, {true, 2}},
      {"a shrunk list clamps", {true, 7}, 3, false, true, {}, {true, 2}},
      {"typing then down in one frame", {false, 0}, 9, true, false, {.down = true}, {true, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(move_highlight(c.stored, c.n, c.edited, c.filter_empty, c.keys), c.out) << c.name;
}

TEST(FontRows, SelectableRowsSkipSeparatorsAndGivePicks) {
  // The empty `{}` in the middle acts as a separator, so the selectable positions 0, 1 and 2 stand
  // for the rows 0, 2 and 3.
  const std::vector<Row> rows = {
      {Row::Kind::family, "A", {}, {}, true, {}}, {}, {Row::Kind::family, "B", {}, {}, false, {}},
      {Row::Kind::style, "B", {}, {}, false, "Bold"}};
  EXPECT_EQ(row_of(rows, 0), 0u);
  EXPECT_EQ(row_of(rows, 1), 2u);
  EXPECT_EQ(row_of(rows, 2), 3u);
  EXPECT_EQ(row_of(rows, 3), std::nullopt);
  // A family row gives a pick without a style, which leaves the choice of style to `pick_style`.
  EXPECT_EQ(pick_of(rows[2]), (FontPick{"B", std::nullopt}));
  EXPECT_EQ(pick_of(rows[3]), (FontPick{"B", "Bold"}));
  EXPECT_EQ(pick_of(rows[1]), std::nullopt);
}

TEST(FontRows, FavouritesToggleAndRecentsMoveToTheFrontCutAtTen) {
  using V = std::vector<std::string>;
  // Removing takes out every copy of the name, while adding puts it at the end.
  EXPECT_EQ(toggled_favourite({"A", "B", "A"}, "A"), V{"B"});
  EXPECT_EQ(toggled_favourite({"A"}, "C"), (V{"A", "C"}));
  EXPECT_EQ(with_recent({"A", "B", "C"}, "C"), (V{"C", "A", "B"}));
  V ten;
  for (int i = 0; i < 10; ++i) ten.push_back(std::to_string(i));
  const V eleven = with_recent(ten, "new");
  ASSERT_EQ(eleven.size(), 10u);
  EXPECT_EQ(eleven.front(), "new");
  // The list was "0" to "9"; putting "new" in front pushes "9" out and leaves "8" last.
  EXPECT_EQ(eleven.back(), "8");
  EXPECT_EQ(with_recent({"x", "y", "x"}, "x"), (V{"x", "y"}));
}

TEST(FontPreviews, LeastRecentlyUsedOutPast256EachReleasedOnce) {
  // Declared before the cache and so destroyed after it, because the release callback holds a
  // reference to it.
  std::vector<ui::TextureId> released;
  Previews p([&](ui::TextureId id) { released.push_back(id); });
  // Key "k5" gets texture 5, and so on, so a released id tells which entry left. 256 entries just
  // fit, hence no release yet.
  for (ui::TextureId i = 1; i <= 256; ++i) p.insert("k" + std::to_string(i), {i, 1, 1});
  EXPECT_TRUE(released.empty());
  ASSERT_TRUE(p.get("k1"));  // now the most recent
  // The `get` above made k1 the newest entry, so the 257th insert pushes out k2 instead.
  p.insert("k257", {257, 1, 1});
  EXPECT_EQ(released, std::vector<ui::TextureId>{2});
  EXPECT_EQ(p.size(), 256u);
  EXPECT_FALSE(p.get("k2"));
  p.insert("k3", {300, 2, 2});
  EXPECT_EQ(released, (std::vector<ui::TextureId>{2, 3})) << "the old texture of a known key goes";
  // A known key keeps its place: k3 is still the least recent and goes next, new texture and all.
  p.insert("k258", {258, 1, 1});
  // The entry that leaves is k3 with its present texture 300; its first texture, 3, went at the
  // replacement and is not released again.
  EXPECT_EQ(released, (std::vector<ui::TextureId>{2, 3, 300}));
  EXPECT_EQ(p.get("k4"), (Preview{4, 1, 1}));
}

TEST(FontPreviews, KeysAndPixelSizes) {
  const std::string base = preview_key("F", "S", "T", 1, 17, 0xffffffff);
  EXPECT_NE(preview_key("F", "S", "T", 2, 17, 0xffffffff), base);
  EXPECT_NE(preview_key("F", "S", "T", 1, 26, 0xffffffff), base);
  EXPECT_NE(preview_key("F", "S", "T", 1, 17, 0xff000000), base);
  // Both sides join to the same letters, "FST", so the key has to keep the borders between its
  // parts.
  EXPECT_NE(preview_key("F", "ST", "", 1, 17, 0xffffffff), preview_key("FS", "T", "", 1, 17, 0xffffffff));
  EXPECT_EQ(preview_pixels(17.0f, 1.5f), 26u) << "25.5 rounds away from zero";
  // 13 × 1.25 = 16.25 becomes 16, so sizes go to the nearest pixel and not always up.
  EXPECT_EQ(preview_pixels(13.0f, 1.25f), 16u);
  EXPECT_EQ(preview_pixels(26.0f, 2.0f), 52u);
}

}  // namespace
}  // namespace vt::app_ui::panels::font_menu
