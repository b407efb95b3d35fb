/*
 * Builds small style sheets and checks what paragraph, character and object styles resolve to. A
 * chain runs from the farthest ancestor to the named style and is applied in that order, so nearer
 * settings replace farther ones, and a paragraph's or run's own overrides come last. Several tests
 * resolve, edit and resolve again, because results are cached and must follow the edits without
 * leaking into a copied document. The property at the end compares cached answers with a plain
 * walk that shares no code with the cache.
 */
#include <algorithm>
#include <thread>

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "base/shared.h"
#include "doc/document.h"
#include "doc/item.h"
#include "doc/story.h"
#include "doc/styles.h"

namespace vt::doc {
namespace {

ParagraphStyle para_style(std::string name, std::optional<std::string> based_on = std::nullopt) {
  ParagraphStyle s;
  s.name = std::move(name);
  s.based_on = std::move(based_on);
  return s;
}

CharacterStyle char_style(std::string name, std::optional<std::string> based_on = std::nullopt) {
  CharacterStyle s;
  s.name = std::move(name);
  s.based_on = std::move(based_on);
  return s;
}

// Works for paragraph and character chains alike. The pointers are dereferenced unchecked, so a
// chain must hold no nulls.
template <class S>
std::vector<std::string> names(const std::vector<const S*>& chain) {
  std::vector<std::string> r;
  for (const S* s : chain) r.push_back(s->name);
  return r;
}

// Style i is based on style i + 1; the last names no style.
Styles linear_chain(std::size_t length) {
  Styles s;
  for (std::size_t i = 0; i < length; ++i) {
    s.paragraph.push_back(para_style("S" + std::to_string(i), "S" + std::to_string(i + 1)));
    // The indent equals the style's index, so a resolved indent tells which style was applied
    // last.
    s.paragraph.back().para.set_left_indent(static_cast<double>(i));
  }
  return s;
}

TEST(StyleChains, StopAtCyclesMissingParentsAndThirtyTwoStyles) {
  Styles s;
  // The second A, at index 4, is based on Self. If it were picked over the first, the chain of A
  // would read Self, A instead of B, A.
  s.paragraph = {para_style("A", "B"), para_style("B", "A"),     para_style("Self", "Self"),
                 para_style("Orphan", "Gone"), para_style("A", "Self"), para_style("Top")};
  s.character = {char_style("X", "Y"), char_style("Y", "X")};
  struct Case {
    std::string name;
    std::vector<std::string> chain;
  };
  const Case cases[] = {
      {"A", {"B", "A"}},
      {"B", {"A", "B"}},
      {"Self", {"Self"}},
      {"Orphan", {"Orphan"}},
      {"Top", {"Top"}},
      {"Nothing", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(names(s.para_chain(c.name)), c.chain);
  }
  // The first of two styles named A is the one in every chain.
  EXPECT_EQ(s.para_chain("B").front(), &s.paragraph[0]);
  EXPECT_EQ(names(s.char_chain("X")), (std::vector<std::string>{"Y", "X"}));

  // From S0 the walk takes S0 to S31 and stops at 32 styles, leaving out S32 to S39. The chain is
  // listed root first, so S31 is at the front.
  const Styles long_chain = linear_chain(40);
  const auto chain = long_chain.para_chain("S0");
  ASSERT_EQ(chain.size(), k_max_style_chain);
  EXPECT_EQ(chain.front()->name, "S31");
  EXPECT_EQ(chain.back()->name, "S0");
  // The eight farthest ancestors contribute nothing; the root of the chain sets the indent.
  EXPECT_EQ(long_chain.resolve_para_style("S31").first.left_indent, 31.0);
  ParaFormat f;
  f.style = "S0";
  // The chain lays indents 31, 30 and so on down to 0, and S0, applied last, leaves its own 0.
  EXPECT_EQ(long_chain.resolve_para(f).first.left_indent, 0.0);
}

// The question is whether giving the first style the second as its parent would put the first into
// its own chain. The sheet itself is not edited between cases.
TEST(StyleChains, CycleTest) {
  Styles s;
  s.paragraph = {para_style("A"), para_style("B", "A"), para_style("C", "B"), para_style("D", "Gone")};
  s.character = {char_style("X"), char_style("Y", "X")};
  struct Case {
    // Views of string literals let the table be constexpr, and the literals outlive it.
    std::string_view name, based_on;
    bool cycles;
  };
  constexpr Case cases[] = {
      {"Ghost", "Ghost", true},  // one name twice, with no such style
      {"A", "C", true},          // C is based on A through B
      {"A", "B", true},
      {"C", "A", false},
      {"A", "D", false},
      {"A", "Gone", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " on " + std::string(c.based_on));
    EXPECT_EQ(s.para_based_on_cycles(c.name, c.based_on), c.cycles);
  }
  // Y is already based on X, so basing X on Y closes a loop. The reverse question below only
  // repeats the existing link and closes none.
  EXPECT_TRUE(s.char_based_on_cycles("X", "Y"));
  EXPECT_FALSE(s.char_based_on_cycles("Y", "X"));
}

TEST(StyleResolution, NearerOverridesWin) {
  Styles s;
  s.paragraph = {para_style("Root"), para_style("Head", "Root")};
  s.paragraph[0].chars.set_size(10.0).set_font_family("Root Sans");
  s.paragraph[0].para.set_space_before(3.0).set_left_indent(5.0);
  s.paragraph[1].chars.set_size(20.0);
  s.paragraph[1].para.set_space_before(8.0);

  ParaFormat f;
  f.style = "Head";
  // The pair is held by value, which lets std::tie below write new results into the same two
  // names.
  auto [para, chars] = s.resolve_para(f);
  EXPECT_EQ(chars.size, 20.0);
  // Head sets no font family, so Root's shows through, while Root's size of 10 is replaced by
  // Head's 20.
  EXPECT_EQ(chars.font_family, "Root Sans");
  EXPECT_EQ(para.space_before, 8.0);
  EXPECT_EQ(para.left_indent, 5.0);

  f.para.set_space_before(1.0);
  f.chars.set_size(30.0);
  std::tie(para, chars) = s.resolve_para(f);
  EXPECT_EQ(para.space_before, 1.0);
  EXPECT_EQ(chars.size, 30.0);
  EXPECT_EQ(para.left_indent, 5.0);
  // The style's own result is not changed by a paragraph's overrides resolved before.
  EXPECT_EQ(s.resolve_para_style("Head").first.space_before, 8.0);

  // A style that does not exist adds nothing to the defaults and the paragraph's own overrides.
  f.style = "Missing";
  std::tie(para, chars) = s.resolve_para(f);
  // Comparing whole records proves that nothing of Head remains, such as the indent of 5 it took
  // from Root.
  ParaProps expected_para;
  expected_para.space_before = 1.0;
  CharProps expected_chars;
  expected_chars.size = 30.0;
  EXPECT_EQ(para, expected_para);
  EXPECT_EQ(chars, expected_chars);
}

// The order is base, Strong, Red strong, then the run's own overrides. Size shows it: 9 from the
// base, 11 from Strong, 14 once the run sets it.
TEST(StyleResolution, CharacterStylesLayOverTheBase) {
  Styles s;
  s.character = {char_style("Strong"), char_style("Red strong", "Strong")};
  s.character[0].chars.set_font_style("Bold").set_size(11.0);
  s.character[1].chars.set_fill("Red");

  CharProps base;
  base.size = 9.0;
  base.font_family = "Base Serif";
  CharFormat run;
  run.style = "Red strong";
  const CharProps r = s.resolve_char(base, run);
  // Starting from the base means its font family must survive, since neither style sets one.
  CharProps expected = base;
  expected.font_style = "Bold";
  expected.size = 11.0;
  expected.fill = "Red";
  EXPECT_EQ(r, expected);

  run.over.set_size(14.0);
  EXPECT_EQ(s.resolve_char(base, run).size, 14.0);

  // The merged attributes take in the style chain but no base, so the base's font family is not
  // among the keys.
  const CharAttrs merged = s.char_style_attrs("Red strong");
  EXPECT_EQ(merged.keys(), (std::vector<std::string_view>{"font_style", "size", "fill"}));
  // This sheet holds no style named [None], so the lookup finds no chain and merges nothing.
  EXPECT_TRUE(s.char_style_attrs("[None]").is_empty());
}

TEST(StyleResolution, EditsAreSeenAfterEarlierResolutions) {
  Styles s;
  s.paragraph = {para_style("Body")};
  s.character = {char_style("Em")};
  ParaFormat f;
  f.style = "Body";
  CharFormat run;
  run.style = "Em";
  // These first resolutions matter: they give the cache a chance to hold the old values, which the
  // later checks would then expose as stale.
  ASSERT_EQ(s.resolve_para(f).first.space_after, 0.0);
  ASSERT_EQ(s.resolve_char(CharProps{}, run).size, 12.0);

  // Edits made through the mutable lookups show in the next resolution without a call to
  // invalidate_cache.
  s.para_mut("Body")->para.set_space_after(4.0);
  s.char_style_mut("Em")->chars.set_size(7.0);
  EXPECT_EQ(s.resolve_para(f).first.space_after, 4.0);
  EXPECT_EQ(s.resolve_char(CharProps{}, run).size, 7.0);

  s.paragraph.push_back(para_style("Body 2", "Body"));
  // The style was added straight to the list, not through a mutable lookup, so the cached results
  // are dropped explicitly before resolving again.
  s.invalidate_cache();
  f.style = "Body 2";
  EXPECT_EQ(s.resolve_para(f).first.space_after, 4.0);
}

TEST(StyleResolution, DocumentSnapshotsKeepTheirOwnResults) {
  Document before;
  before.styles = base::Shared<Styles>(Styles::builtin());
  ParaFormat f;
  ASSERT_EQ(before.styles->resolve_para(f).first.space_before, 0.0);

  Document after = before;
  // A default ParaFormat resolves through [Basic Paragraph], so this edit reaches f. It must
  // detach the sheet that the two documents have shared since the copy.
  after.styles_mut().para_mut("[Basic Paragraph]")->para.set_space_before(9.0);
  EXPECT_EQ(after.styles->resolve_para(f).first.space_before, 9.0);
  EXPECT_EQ(before.styles->resolve_para(f).first.space_before, 0.0);

  // Changing the unshared lists directly through `styles_mut` drops the results as well.
  after.styles_mut().paragraph[1].para.set_space_before(2.0);
  (void)after.styles_mut();
  // Index 1 of the built-in paragraph list is [Basic Paragraph], so 2.0 takes the place of the 9.0
  // set earlier.
  EXPECT_EQ(after.styles->resolve_para(f).first.space_before, 2.0);
}

TEST(StyleResolution, ThreadsReadingOneSnapshotAgree) {
  Styles s = linear_chain(8);
  // One slot per thread, sized before the threads start, so they write without a lock. Nothing has
  // resolved s yet, so the first results are worked out while the threads run side by side.
  std::vector<ParaProps> results(4);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < results.size(); ++t)
    threads.emplace_back([&, t] {
      ParaFormat f;
      for (int i = 0; i < 200; ++i) {
        f.style = "S" + std::to_string(i % 8);
        results[t] = s.resolve_para(f).first;
      }
    });
  for (auto& t : threads) t.join();
  // The last round has i = 199, and 199 % 8 is 7, so each slot ends with the indent of S7.
  for (const auto& r : results) EXPECT_EQ(r.left_indent, 7.0);
}

TEST(StyleLookups, ExportTagsAndCompositeFonts) {
  Styles s;
  // Keys carry a prefix, c: for character styles and p: for paragraph styles, so one name can have
  // a tag of each kind. The flag passed to export_tag picks the prefix.
  s.export_tags["c:Emphasis"] = {"em", "", false};
  s.export_tags["p:Emphasis"] = {"p", "lead", false};
  EXPECT_EQ(s.export_tag("Emphasis", true)->tag, "em");
  EXPECT_EQ(s.export_tag("Emphasis", false)->tag, "p");
  EXPECT_EQ(s.export_tag("Other", false), nullptr);

  s.composite_fonts.resize(2);
  s.composite_fonts[0].name = "Mincho";
  s.composite_fonts[1].name = "CompositeFont/Gothic";
  EXPECT_EQ(s.composite_font("Mincho"), &s.composite_fonts[0]);
  EXPECT_EQ(s.composite_font("CompositeFont/Mincho"), &s.composite_fonts[0]);
  // One leading CompositeFont/ is taken off before names are compared. The doubled prefix leaves
  // CompositeFont/Gothic, which matches; the single one below leaves Gothic, which no font is
  // called.
  EXPECT_EQ(s.composite_font("CompositeFont/CompositeFont/Gothic"), &s.composite_fonts[1]);
  EXPECT_EQ(s.composite_font("CompositeFont/Gothic"), nullptr);
  EXPECT_EQ(s.composite_font("mincho"), nullptr);
}

TEST(ObjectStyles, ApplyOnlyWhatTheStyleSets) {
  Item frame = Item::make(ItemId{1}, LayerId{1}, Shape::rectangle, {});
  frame.content.kind = TextFrame{};
  frame.fill = Fill::of_swatch("Paper blue");
  // Fill and shadow are set beforehand so that the comparison below would show a style wiping
  // something it does not set.
  frame.effects.make_mut().drop_shadow.on = true;
  Item graphic = Item::make(ItemId{2}, LayerId{1}, Shape::rectangle, {});
  const Item frame_before = frame;
  const Item graphic_before = graphic;

  ObjectStyle stroke_only;
  stroke_only.stroke = Stroke{};
  stroke_only.based_on = "[Basic Text Frame]";  // not followed
  stroke_only.apply_to(frame);
  Item expected = frame_before;
  expected.stroke = Stroke{};
  EXPECT_EQ(frame, expected);

  ObjectStyle with_options;
  with_options.fill = Fill::of_swatch("Yellow");
  with_options.text_frame.emplace();
  with_options.text_frame->columns = 3;
  with_options.paragraph_style = "Body";
  // The graphic has no text frame content, so the column count and paragraph style leave no trace
  // and the fill alone changes.
  with_options.apply_to(graphic);
  expected = graphic_before;
  expected.fill = Fill::of_swatch("Yellow");
  EXPECT_EQ(graphic, expected);

  with_options.apply_to(frame);
  EXPECT_EQ(frame.text_frame()->options.columns, 3u);
  EXPECT_EQ(frame.fill, Fill::of_swatch("Yellow"));
  // Applying a style does not record its name on the item; a caller that wants the link must set
  // object_style itself.
  EXPECT_EQ(frame.object_style, frame_before.object_style);

  Styles s = Styles::builtin();
  EXPECT_EQ(s.object_effects("[Basic Text Frame]"), nullptr);
  s.object[2].effects = frame.effects;
  // The pointer leads into the style's own optional, not to a copy, and is null while the style
  // sets no effects.
  EXPECT_EQ(s.object_effects("[Basic Text Frame]"), &*s.object[2].effects);
  EXPECT_EQ(s.object_effects("Missing"), nullptr);
}


// Random style sheets with repeated names, cycles and missing parents: resolution through the cache,
// asked in any order and more than once, agrees with the chain walked afresh by the stated rules.
namespace reference {

// Returns indexes, root first. With A based on B and B on A, the walk from A collects A, puts B
// before it, then meets A again and stops.
std::vector<std::size_t> chain(const ChunkList<ParagraphStyle>& list, const std::string& name) {
  // A linear search from the start, so the first of several styles with one name wins.
  auto find = [&](const std::string& n) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i].name == n) return i;
    return std::nullopt;
  };
  std::vector<std::size_t> r;
  std::vector<std::string> seen;
  for (auto at = find(name); at && r.size() < 32;) {
    if (std::find(seen.begin(), seen.end(), list[*at].name) != seen.end()) break;
    seen.push_back(list[*at].name);
    r.insert(r.begin(), *at);
    if (!list[*at].based_on) break;
    at = find(*list[*at].based_on);
  }
  return r;
}

}  // namespace reference

RC_GTEST_PROP(StyleResolutionProperty, CachedResultsMatchAFreshWalk, ()) {
  const auto name_of = [](int i) { return "S" + std::to_string(i); };
  // At most 5 names for up to 11 styles, so names often repeat. Chains hold distinct names and
  // thus stay far below the limit of 32, which StyleChains covers.
  const int pool = *rc::gen::inRange(1, 6);
  const auto count = *rc::gen::inRange<std::size_t>(0, 12);
  Styles s;
  for (std::size_t i = 0; i < count; ++i) {
    ParagraphStyle p;
    p.name = name_of(*rc::gen::inRange(0, pool));
    // The upper bound is one past the names in use: S followed by pool is never a style's name,
    // which yields missing parents.
    if (*rc::gen::arbitrary<bool>()) p.based_on = name_of(*rc::gen::inRange(0, pool + 1));
    if (*rc::gen::arbitrary<bool>()) p.para.set_left_indent(static_cast<double>(i));
    if (*rc::gen::arbitrary<bool>()) p.chars.set_size(static_cast<double>(i + 1));
    s.paragraph.push_back(p);
    CharacterStyle c;
    c.name = p.name;
    c.based_on = p.based_on;
    c.chars = p.chars;
    if (*rc::gen::arbitrary<bool>()) c.chars.set_tracking(static_cast<double>(i));
    s.character.push_back(c);
  }
  // Names may recur in the order, so later requests can be answered from the cache, and the absent
  // name is asked for too.
  const auto order = *rc::gen::container<std::vector<int>>(rc::gen::inRange(0, pool + 1));
  for (int k : order) {
    ParaFormat f;
    f.style = name_of(k);
    std::pair<ParaProps, CharProps> expected;
    CharProps run = expected.second;
    for (std::size_t i : reference::chain(s.paragraph.items(), f.style)) {
      expected.first.apply(s.paragraph[i].para);
      expected.second.apply(s.paragraph[i].chars);
      // Character styles mirror the paragraph styles' names and links, so the chains coincide.
      run.apply(s.character[i].chars);
    }
    RC_ASSERT(s.resolve_para(f) == expected);
    CharFormat r;
    r.style = f.style;
    RC_ASSERT(s.resolve_char(CharProps{}, r) == run);
  }
}

}  // namespace
}  // namespace vt::doc
