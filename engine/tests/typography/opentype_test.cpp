/*
 * Runs the commands "type.openType", "type.feature" and "type.openTypeFeatures" on small stories
 * and checks the feature lists they leave or report. A test builds a stage, prepares styles and
 * overrides through `change`, selects a byte range, runs a command and reads the document back
 * from the stage. The two writing commands store their result as character overrides, which is
 * what `features_at` reads. The query is compared with hand-worked states and with a Python
 * script's reading of the same font files. Lists are compared as vectors, so the order of tags
 * counts as much as their presence.
 */
#include "base/json.h"
#include "engine/cmd/text/opentype.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "doc/document.h"
#include "doc/otf.h"
#include "engine/cmd/text/format.h"
#include "engine/tests/typography/typography_kit.h"
#include "fonts/db.h"

namespace vt::engine::cmd::text::typography {
namespace {

using Texts = std::vector<std::string>;

// Reads the override's own list only: a feature that comes from a character or paragraph style
// does not show here. An absent override and an empty one both give an empty list, so a test that
// must tell them apart has to look at the pointer itself.
Texts features_at(const StoryStage& stage, std::size_t at) {
  const Texts* list = stage.text().format_after(at).over.otf_features();
  return list ? *list : Texts{};
}

// Writes `list` as a direct override on the bytes [start, end), leaving styles alone, so a test
// can start from a known list without running the command under test.
void set_features(StoryStage& stage, std::size_t start, std::size_t end, const Texts& list) {
  stage.change([&](doc::Document& d) {
    d.story_mut(stage.story)->format_chars(start, end, [&](doc::CharFormat& f) { f.over.set_otf_features(list); });
  });
}

/// The story's first two paragraphs in the paragraph styles "P1" and "P2", which set `first` and
/// `second`.
void style_two_paragraphs(StoryStage& stage, const doc::CharAttrs& first, const doc::CharAttrs& second) {
  // Only styles and paragraph formats change, no character format, so a run crossing the paragraph
  // break stays one run. Callers rely on that and assert it. The story must have at least two
  // paragraphs.
  stage.change([&](doc::Document& d) {
    doc::Story& story = *d.story_mut(stage.story);
    for (std::size_t i = 0; i < 2; ++i) {
      doc::ParagraphStyle p;
      p.name = i == 0 ? "P1" : "P2";
      p.chars = i == 0 ? first : second;
      d.styles_mut().paragraph.push_back(p);
      doc::ParaFormat f = story.para_format(i);
      f.style = p.name;
      story.set_para_format(i, f);
    }
  });
}

// [SECTION] type.openType

struct OpenTypeCase {
  // `start` is the list set before the command and `features` the list expected after it.
  // `figures` is the style name the command should report for that final list.
  Texts start;
  std::string_view params;
  Texts features;
  std::string_view figures;
};

// Ligatures are on unless "-liga" is listed, so toggling "liga" on an empty list adds "-liga" and
// toggling again removes it. An "on" that is not a boolean counts as absent: "yes" toggles "dlig"
// off. A "stylisticSets" array replaces the sets already there, sorted and without repeats: [20,
// 19, 20] gives ss19, ss20. Entries outside 1 to 20 or not integers, 2.0 included, are dropped,
// which can leave no set. The last row fixes the order of work: feature, then figures, then sets.
const OpenTypeCase k_open_type[] = {
    {{}, R"({"feature": "liga"})", {"-liga"}, "default"},
    {{"-liga"}, R"({"feature": "liga"})", {}, "default"},
    {{"-liga"}, R"({"feature": "dlig", "on": true})", {"-liga", "dlig"}, "default"},
    {{"-liga"}, R"({"feature": "dlig", "on": false})", {"-liga"}, "default"},
    {{"dlig"}, R"({"feature": "dlig", "on": "yes"})", {}, "default"},
    {{}, R"({"feature": "ss05"})", {"ss05"}, "default"},
    {{"ss05", "kern"}, R"({"stylisticSets": [3, 1]})", {"kern", "ss01", "ss03"}, "default"},
    {{"ss02", "ss20"}, R"({"stylisticSets": [0, 21, "2", 2.0, -1]})", {}, "default"},
    {{"ss02"}, R"({"stylisticSets": [20, 19, 20]})", {"ss19", "ss20"}, "default"},
    {{"pnum", "onum", "kern"}, R"({"figures": "tabularLining"})", {"kern", "tnum", "lnum"}, "tabularLining"},
    {{"tnum", "lnum"}, R"({"figures": "default"})", {}, "default"},
    {{"tnum"}, R"({"figures": "proportionalOldstyle"})", {"pnum", "onum"}, "proportionalOldstyle"},
    {{"dlig"}, R"({"feature": 5, "figures": 3, "stylisticSets": "1"})", {"dlig"}, "default"},
    {{"dlig"}, R"({"feature": "frac", "figures": "tabularOldstyle", "stylisticSets": [2]})",
     {"dlig", "frac", "tnum", "onum", "ss02"}, "tabularOldstyle"},
};

TEST(OpenType, WritesOneListOverTheSelection) {
  for (const OpenTypeCase& c : k_open_type) {
    SCOPED_TRACE(c.params);
    SelectedStage stage;
    // Only the first three bytes get the starting list, so the loop at the end also proves that
    // the result was spread over the rest of the text.
    set_features(stage, 0, 3, c.start);
    Value result = Value::object();
    result["features"] = c.features;
    result["figures"] = c.figures;
    Value expect = Value::object();
    expect["result"] = result;
    const auto ran = stage(step("type.openType", c.params, expect));
    ASSERT_TRUE(ran) << ran.error();
    for (std::size_t at = 0; at < stage.text().len(); at += 3) EXPECT_EQ(features_at(stage, at), c.features) << at;
  }
}

// The first character's list goes over all of it: later characters lose what only they had.
TEST(OpenType, TheFirstCharactersListReplacesTheOthers) {
  SelectedStage stage;
  set_features(stage, 0, 3, {"dlig"});
  set_features(stage, 3, 15, {"swsh"});
  // With no parameters no feature is switched, yet the first character's list is still written
  // over the selection. The two formats thereby become equal and the runs merge into one.
  ASSERT_TRUE(stage(R"(type.openType {})"));
  EXPECT_EQ(stage.text().runs().size(), 1u);
  EXPECT_EQ(features_at(stage, 12), Texts{"dlig"});
}

// A tag can be short enough and still be refused: "é" is two bytes in UTF-8 but not ASCII, and "ss
// 1" has a space inside. Figure style names must match exactly, so "Tabular Lining" does not pass
// for "tabularLining".
TEST(OpenType, RefusesBadTagsAndFigureStyles) {
  const Refused refused[] = {
      {R"({"feature": "abcde"})", "invalid parameters for `type.openType`: bad feature tag `abcde`"},
      {R"({"feature": ""})", "invalid parameters for `type.openType`: bad feature tag ``"},
      {R"({"feature": "-liga"})", "invalid parameters for `type.openType`: bad feature tag `-liga`"},
      {R"({"feature": "é"})", "invalid parameters for `type.openType`: bad feature tag `é`"},
      {R"({"feature": "ss 1"})", "invalid parameters for `type.openType`: bad feature tag `ss 1`"},
      {R"({"figures": "lining"})", "invalid parameters for `type.openType`: unknown figure style `lining`"},
      {R"({"figures": "Tabular Lining"})", "invalid parameters for `type.openType`: unknown figure style `Tabular Lining`"},
  };
  expect_refused("type.openType", refused);
}

// [SECTION] type.feature

/// "abcdefghi" in three runs of the character styles A, B and C, each with a list of its own.
struct ThreeStyles : StoryStage {
  ThreeStyles() : StoryStage("abcdefghi") {
    change([&](doc::Document& d) {
      const std::pair<std::string, Texts> styles[] = {{"A", {"onum"}}, {"B", {"smcp", "-liga"}}, {"C", {"ss02"}}};
      for (std::size_t i = 0; i < 3; ++i) {
        doc::CharacterStyle s;
        s.name = styles[i].first;
        s.chars.set_otf_features(styles[i].second);
        d.styles_mut().character.push_back(s);
        // Style i covers the bytes 3i up to 3i + 3, so A has 0 to 2, B has 3 to 5 and C has 6 to
        // 8. The lists come from the styles alone, so `features_at` finds nothing here until a
        // command writes overrides.
        d.story_mut(story)->format_chars(3 * i, 3 * i + 3, [&](doc::CharFormat& f) { f.style = styles[i].first; });
      }
      // A local override in the middle of B: its list in effect is the override's.
      d.story_mut(story)->format_chars(4, 5, [](doc::CharFormat& f) { f.over.set_otf_features({"swsh"}); });
    });
    select(0, 9);
  }
};

// Switching a tag drops its old entry and appends the new one, and tags are taken in alphabetical
// order, not as written. For B, {"smcp", "-liga"} gains "frac", then "-liga" moves to the end:
// {"smcp", "frac", "-liga"}. At byte 4 the override hides B's list, so "smcp" does not appear
// there.
TEST(Feature, KeepsEachRunsOtherFeatures) {
  ThreeStyles stage;
  ASSERT_TRUE(stage(R"(type.feature {"features": {"liga": false, "frac": true}, "$expect": {"result": null}})"));
  const std::pair<std::size_t, Texts> want[] = {
      {0, {"onum", "frac", "-liga"}}, {3, {"smcp", "frac", "-liga"}}, {4, {"swsh", "frac", "-liga"}},
      {5, {"smcp", "frac", "-liga"}}, {6, {"ss02", "frac", "-liga"}},
  };
  for (const auto& [at, list] : want) EXPECT_EQ(features_at(stage, at), list) << at;
  // An empty map writes each run's list in effect as its own.
  ThreeStyles fresh;
  ASSERT_TRUE(fresh(R"(type.feature {"features": {}})"));
  EXPECT_EQ(features_at(fresh, 0), Texts{"onum"});
  EXPECT_EQ(features_at(fresh, 4), Texts{"swsh"});
  EXPECT_EQ(features_at(fresh, 7), Texts{"ss02"});
  // Part of a run: only the selected bytes change.
  ThreeStyles part;
  part.select(1, 2);
  ASSERT_TRUE(part(R"(type.feature {"features": {"dlig": true}})"));
  // Bytes 0 and 2 still get "onum" from style A. They read as empty because the command gave them
  // no override.
  EXPECT_EQ(features_at(part, 0), Texts{});
  // The extra parentheses keep the preprocessor from splitting the macro's argument at the comma
  // inside the braces. A list of one tag does not need them.
  EXPECT_EQ(features_at(part, 1), (Texts{"onum", "dlig"}));
  EXPECT_EQ(features_at(part, 2), Texts{});
}

// A run reaching over a paragraph's end takes, in each paragraph, that paragraph's own list.
TEST(Feature, EachParagraphsPartOfARunResolvesInItsParagraph) {
  StoryStage stage("ab\ncd");
  doc::CharAttrs first, second;
  first.set_otf_features({"onum"});
  second.set_otf_features({"smcp"});
  style_two_paragraphs(stage, first, second);
  // This is the precondition of the test: if the paragraph styles had split the run, resolving
  // each run once would pass unnoticed. Bytes 0 to 2, the return included, are the first paragraph
  // and 3 to 4 the second.
  ASSERT_EQ(stage.text().runs().size(), 1u);
  stage.select(0, 5);
  ASSERT_TRUE(stage(R"(type.feature {"features": {"dlig": true}})"));
  EXPECT_EQ(features_at(stage, 0), (Texts{"onum", "dlig"}));
  EXPECT_EQ(features_at(stage, 2), (Texts{"onum", "dlig"})) << "the return belongs to its paragraph";
  EXPECT_EQ(features_at(stage, 3), (Texts{"smcp", "dlig"}));
}

// Random runs of a few formats (character styles, overrides) in paragraphs of two styles, and a
// random selection: each selected byte ends with its list in effect before, switched; every other
// byte keeps its format. Equal formats in paragraphs of equal format share one resolution.
RC_GTEST_PROP(Feature, EachByteGetsItsOwnListSwitched, ()) {
  // The upper bound is exclusive, so there are 1 to 23 runs. Each is exactly four bytes, which is
  // why run i can be formatted below as 4i to 4i + 4 whether it ends in a return or a space.
  const std::size_t runs = *rc::gen::inRange<std::size_t>(1, 24);
  std::string text;
  for (std::size_t i = 0; i < runs; ++i) text += *rc::gen::arbitrary<bool>() ? "abc\n" : "abc ";
  StoryStage stage(text);
  stage.change([&](doc::Document& d) {
    const std::pair<std::string, Texts> char_styles[] = {{"A", {"onum"}}, {"B", {"smcp", "-liga"}}};
    for (const auto& [name, list] : char_styles) {
      doc::CharacterStyle s;
      s.name = name;
      s.chars.set_otf_features(list);
      d.styles_mut().character.push_back(s);
    }
    doc::ParagraphStyle p;
    p.name = "P";
    p.chars.set_otf_features({"swsh"});
    d.styles_mut().paragraph.push_back(p);
    doc::Story& story = *d.story_mut(stage.story);
    for (std::size_t i = 0; i < story.para_count(); ++i)
      if (*rc::gen::arbitrary<bool>()) {
        doc::ParaFormat f = story.para_format(i);
        f.style = "P";
        story.set_para_format(i, f);
      }
    for (std::size_t i = 0; i < runs; ++i) {
      // Overrides come in three kinds: none, a feature list, or only a size. The last makes a run
      // that has an override but no list of its own, so its features must still come from the
      // styles.
      const int style = *rc::gen::inRange(0, 3), over = *rc::gen::inRange(0, 3);
      story.format_chars(4 * i, 4 * i + 4, [&](doc::CharFormat& f) {
        f.style = style == 0 ? "[None]" : style == 1 ? "A" : "B";
        if (over == 1) f.over.set_otf_features({"dlig"});
        if (over == 2) f.over.set_size(9);
      });
    }
  });
  // `end` is at least start + 1 and at most the text's size, so the selection is never empty. The
  // command refuses a caret, which would fail the property for the wrong reason.
  const std::size_t start = *rc::gen::inRange<std::size_t>(0, text.size());
  const std::size_t end = *rc::gen::inRange<std::size_t>(start + 1, text.size() + 1);
  // Taken before the command runs, because both the untouched bytes and the expected lists are
  // worked out from the old document.
  const base::Shared<doc::Document> before = stage.state().doc;
  stage.select(start, end);
  const auto ran = stage(R"(type.feature {"features": {"liga": true, "kern": true, "smcp": false}})");
  RC_ASSERT(ran.has_value());
  const doc::Styles& styles = *before->styles;
  const doc::Story& old = *before->story(stage.story);
  for (std::size_t at = 0; at < text.size(); ++at) {
    const doc::CharFormat& now = stage.text().format_after(at);
    if (at < start || at >= end) {
      RC_ASSERT(now == old.format_after(at));
      continue;
    }
    // Resolution goes in two steps: the paragraph's format gives the base character properties,
    // then the character style and the override are laid over them. Skipping the first step would
    // lose the "swsh" of style "P".
    const doc::CharProps base = styles.resolve_para(old.para_format(old.para_at(at))).second;
    Texts want = styles.resolve_char(base, old.format_after(at)).otf_features;
    // The switches are applied in alphabetical order although the command names "liga" first. The
    // comparison is by vector, so another order here would fail on lists with the same tags.
    doc::otf::set(want, "kern", true);
    doc::otf::set(want, "liga", true);
    doc::otf::set(want, "smcp", false);
    // Each selected byte must have a list of its own, even one equal to what its styles gave. The
    // check also guards the dereference that follows.
    RC_ASSERT(now.over.otf_features() != nullptr);
    RC_ASSERT(*now.over.otf_features() == want);
  }
}

// A tag is checked as "type.openType" checks it: "-liga" would otherwise be stored as the
// feature list's "ligatures off", and a longer text would reach the shaper cut to four bytes.
TEST(Feature, RefusesBadTagsCaretsAndValues) {
  // One bad entry refuses the whole command: "kern" is valid, but the 1 given for "liga" is not a
  // boolean. An array in place of the map is reported just as a missing one.
  const Refused refused[] = {
      {R"({"features": {"": true}})", "invalid parameters for `type.feature`: bad feature tag ``"},
      {R"({"features": {"abcde": true}})", "invalid parameters for `type.feature`: bad feature tag `abcde`"},
      {R"({"features": {"-liga": true}})", "invalid parameters for `type.feature`: bad feature tag `-liga`"},
      {R"({"features": {"ｌｉ": true}})", "invalid parameters for `type.feature`: bad feature tag `ｌｉ`"},
      {R"({"features": {"kern": true, "liga": 1}})", "invalid parameters for `type.feature`: `liga` needs true or false"},
      {R"({"features": []})", "invalid parameters for `type.feature`: missing features: a map of tags to true or false"},
      {R"({})", "invalid parameters for `type.feature`: missing features: a map of tags to true or false"},
  };
  expect_refused("type.feature", refused);
  SelectedStage caret;
  caret.select(3, 3);
  // The expected error is part of the script line, so the run succeeds exactly when the command
  // refuses the caret with this message.
  EXPECT_TRUE(caret(R"(type.feature {"features": {"dlig": true}, "$expect": {"error": "invalid parameters for `type.feature`: select text"}})"));
  EXPECT_TRUE(is_feature_tag("ss01"));
  EXPECT_TRUE(is_feature_tag("c"));
  EXPECT_FALSE(is_feature_tag("ss01a"));
}

// [SECTION] type.openTypeFeatures against fontTools

/// What fontTools reads from the face's file.
struct Oracle {
  std::set<std::string> tags;
  // Keyed by stylistic set number, 1 for "ss01", and holding only the sets that have a name.
  std::map<int, std::string> names;
};

// Runs the script on the face's own file, with the face index after the colon to pick one face of
// a collection. Its output is gathered until end of file and parsed as one JSON value.
Oracle oracle(const fonts::FontFace& face) {
  const std::string command = fmt::format("/usr/bin/python3 '{}/feature_oracle.py' '{}:{}'", VT_TESTDATA_DIR,
                                          face.source().path.string(), face.index());
  // `pclose` as the deleter closes the stream and waits for the child on each way out. A null
  // pointer from `popen` never reaches the deleter.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  char buffer[4096];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
  Oracle o;
  const Value v = kit::json_of(out);
  for (const Value& t : v["tags"]) o.tags.insert(t.get<std::string>());
  // JSON object keys are strings, so the set numbers are turned back into integers here.
  for (const auto& [n, name] : v["names"].items()) o.names[std::stoi(n)] = name.get<std::string>();
  return o;
}

/// A story of `text` whose runs of the pieces' lengths are set in the pieces' family and style.
struct FontStage : StoryStage {
  struct Piece {
    // Counted in bytes, like the ranges of `format_chars`, not in characters.
    std::size_t length;
    std::string_view family;
    std::string_view style;
    Texts features = {};
  };
  FontStage(std::string_view text, std::initializer_list<Piece> pieces) : StoryStage(text) {
    change([&](doc::Document& d) {
      // Pieces are laid end to end from byte 0, so their order is the order of the text.
      std::size_t at = 0;
      for (const Piece& p : pieces) {
        d.story_mut(story)->format_chars(at, at + p.length, [&](doc::CharFormat& f) {
          f.over.set_font_family(std::string(p.family));
          f.over.set_font_style(std::string(p.style));
          // An empty list sets no override at all, which leaves the run's features to its styles.
          if (!p.features.empty()) f.over.set_otf_features(p.features);
        });
        at += p.length;
      }
    });
    select(0, text.size());
  }
  // Executes the command directly because the tests need its result. A failure is recorded with
  // EXPECT, since ASSERT cannot be used in a function that returns a value, and a null value is
  // handed back.
  Value query() {
    const CmdResult r = session.execute("type.openTypeFeatures", Value::object());
    EXPECT_TRUE(r) << r.error().text();
    return r ? *r : Value();
  }
};

/// The entry of `tag` in the query's "features" or "stylisticSets"; null when it is not listed.
Value entry(const Value& result, std::string_view tag) {
  for (const char* list : {"features", "stylisticSets"})
    for (const Value& e : result[list])
      if (e["tag"].get<std::string>() == tag) return e;
  return Value();
}

// Joins the two states as "applied/available": "some/all" means that every selected byte could
// have the feature and only part of them do.
std::string states(const Value& result, std::string_view tag) {
  const Value e = entry(result, tag);
  if (e.is_null()) return "unlisted";
  return fmt::format("{}/{}", e["applied"].get<std::string>(), e["available"].get<std::string>());
}

struct Face {
  std::string_view family;
  std::string_view style;
};
constexpr Face k_faces[] = {{"EB Garamond", "12 Regular"}, {"Noto Serif CJK JP", "Regular"}, {"DejaVu Sans", "Book"}};

TEST(OpenTypeFeatures, OffersWhatFontToolsReadsFromTheSameFaces) {
  for (const Face& f : k_faces) {
    SCOPED_TRACE(f.family);
    const fonts::SharedFace face = fonts::FontDb::global().face(f.family, f.style);
    ASSERT_NE(face, nullptr);
    ASSERT_EQ(face->family(), f.family) << "the face is installed, not a fallback";
    ASSERT_EQ(face->style(), f.style);
    const Oracle want = oracle(*face);
    ASSERT_FALSE(want.tags.empty());
    // Thirteen bytes: seven for "Sample " and three for each of the two kanji.
    FontStage stage("Sample 文字", {{13, f.family, f.style}});
    const Value result = stage.query();
    // The script returns one set of tags, while the query splits them into two lists, so both are
    // gathered here before comparing. Unnamed sets stay out of `names`, as they do in the oracle.
    std::set<std::string> tags;
    std::map<int, std::string> names;
    for (const Value& e : result["features"]) {
      tags.insert(e["tag"].get<std::string>());
      EXPECT_FALSE(is_stylistic_set_tag(e["tag"].get<std::string>()));
    }
    for (const Value& e : result["stylisticSets"]) {
      tags.insert(e["tag"].get<std::string>());
      EXPECT_EQ(e["tag"], fmt::format("ss{:02}", e["set"].get<int>()));
      if (!e["name"].is_null()) names[e["set"].get<int>()] = e["name"].get<std::string>();
    }
    EXPECT_EQ(tags, want.tags);
    EXPECT_EQ(names, want.names);
    EXPECT_EQ(result["fonts"], kit::json_of(fmt::format(R"([{{"family": "{}", "style": "{}"}}])", f.family, f.style)));
    // One face over the whole selection: everything it offers is available to all of it.
    for (const Value& e : result["features"]) EXPECT_EQ(e["available"], "all") << e["tag"];
  }
}

// Shares are taken over the 30 selected bytes, not over runs. "smcp" is offered and on in the
// first 10 only, hence "some/some", while "kern" is offered by both faces and on in neither.
// "liga" counts as applied with no entry in any list.
TEST(OpenTypeFeatures, WeighsTheSelectionByBytes) {
  // 10 of 30 bytes in a face offering small capitals, with them on.
  FontStage mixed(std::string(30, 'x'), {{10, "EB Garamond", "12 Regular", {"smcp"}}, {20, "DejaVu Sans", "Book"}});
  Value result = mixed.query();
  EXPECT_EQ(states(result, "smcp"), "some/some");
  EXPECT_EQ(states(result, "kern"), "none/all");
  EXPECT_EQ(states(result, "liga"), "all/all");
  EXPECT_EQ(states(result, "onum"), "none/some");
  EXPECT_EQ(states(result, "init"), "none/some");
  // The fonts are not listed in text order: EB Garamond has the first run and still comes second.
  EXPECT_EQ(result["fonts"], kit::json_of(R"([{"family": "DejaVu Sans", "style": "Book"},
                                              {"family": "EB Garamond", "style": "12 Regular"}])"));
  // EB Garamond alone names stylistic set 1.
  EXPECT_EQ(entry(result, "ss01")["name"], "Cyrillic alternate de, el and elj");
  EXPECT_EQ(entry(result, "ss01")["set"], 1);
  // Two runs of one face, both with the feature on: all of it.
  FontStage two_runs(std::string(30, 'x'), {{10, "EB Garamond", "12 Regular", {"smcp", "onum"}},
                                            {20, "EB Garamond", "12 Regular", {"smcp"}}});
  result = two_runs.query();
  EXPECT_EQ(states(result, "smcp"), "all/all");
  EXPECT_EQ(states(result, "onum"), "some/all");
  EXPECT_EQ(states(result, "vert"), "unlisted") << "a tag no face offers is never reported";
  // A caret weighs the character after it alone.
  two_runs.select(5, 5);
  result = two_runs.query();
  EXPECT_EQ(states(result, "onum"), "all/all");
  two_runs.select(12, 12);
  result = two_runs.query();
  EXPECT_EQ(states(result, "onum"), "none/all");
}

// One run over two paragraphs whose styles set different fonts: each paragraph's part is weighed in
// its own paragraph's font.
TEST(OpenTypeFeatures, ARunOverTwoParagraphsIsWeighedInEach) {
  StoryStage stage("abcd\nefghijkl");
  doc::CharAttrs serif, sans;
  serif.set_font_family("EB Garamond").set_font_style("12 Regular");
  sans.set_font_family("DejaVu Sans").set_font_style("Book");
  style_two_paragraphs(stage, serif, sans);
  ASSERT_EQ(stage.text().runs().size(), 1u);
  // The 13 bytes split into 5 for the first paragraph, its return included, and 8 for the second.
  // Were the run weighed in one font, "onum" would come out as "all" or unlisted instead of
  // "some".
  stage.select(0, 13);
  const CmdResult r = stage.session.execute("type.openTypeFeatures", Value::object());
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ((*r)["fonts"], kit::json_of(R"([{"family": "DejaVu Sans", "style": "Book"},
                                           {"family": "EB Garamond", "style": "12 Regular"}])"));
  EXPECT_EQ(states(*r, "onum"), "none/some");
  EXPECT_EQ(states(*r, "init"), "none/some");
  EXPECT_EQ(states(*r, "kern"), "none/all");
}

TEST(OpenTypeFeatures, LigaturesOffCountAgainstLiga) {
  FontStage stage("fifteen", {{7, "EB Garamond", "12 Regular"}});
  stage.change([&](doc::Document& d) {
    // Ligatures are turned off by their own attribute, with no "-liga" in any list, and the query
    // must still count "liga" as off. Contextual alternates, "calt", are not affected by it.
    d.story_mut(stage.story)->format_chars(0, 7, [](doc::CharFormat& f) { f.over.set_ligatures(false); });
  });
  const Value result = stage.query();
  EXPECT_EQ(states(result, "liga"), "none/all");
  EXPECT_EQ(states(result, "calt"), "all/all");
}

TEST(OpenTypeFeatures, WithoutATargetTheBasicParagraphsFontIsReported) {
  FontStage stage("abc", {{3, "EB Garamond", "12 Regular"}});
  // An empty selection object leaves the query no text to weigh, so EB Garamond, set on the whole
  // story, must not decide the answer.
  stage.state().selection = doc::Selection{};
  const Value result = stage.query();
  const doc::CharProps basic = stage.state().doc->styles->resolve_para_style("[Basic Paragraph]").second;
  EXPECT_EQ(result["fonts"], kit::json_of(fmt::format(R"([{{"family": "{}", "style": "{}"}}])", basic.font_family,
                                                       basic.font_style)));
  EXPECT_FALSE(result["features"].empty());
  // Queries change nothing and record nothing.
  EXPECT_TRUE(stage(R"(type.openTypeFeatures {})"));
  // Zero also depends on the stage's setup: the edits made through `change` leave no undo entry
  // behind.
  EXPECT_EQ(stage.state().history.undo.size(), 0u);
}

}  // namespace
}  // namespace vt::engine::cmd::text::typography
