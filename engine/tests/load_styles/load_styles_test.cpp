// "style.load" and "style.load.list" over source documents built in code and given as Base64 or by
// path, on the scenario runner (so every changing step also keeps its one undo step and saves and
// reopens), and a property test over random style sets.

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include <unistd.h>

#include <fmt/format.h>

#include "base/base64.h"
#include "base/json.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "doc/document_json.h"
#include "doc/new_document.h"
#include "doc/styles.h"
#include "engine/cmd/file/bytes.h"
#include "engine/cmd/load_styles/load_styles.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/interchange/interchange_kit.h"
#include "engine/tests/scenario.h"
#include "idml/package_basics.h"
#include "idml/tests/kit/package_kit.h"

namespace vt::engine::cmd::load_styles {
namespace {
using base::json::Value;

doc::ParagraphStyle para(std::string name, double size = 12, std::optional<std::string> based_on = std::nullopt,
                         std::optional<std::string> next = std::nullopt) {
  doc::ParagraphStyle s;
  s.name = std::move(name);
  s.based_on = std::move(based_on);
  s.next_style = std::move(next);
  s.chars.set_size(size);
  return s;
}

doc::CharacterStyle chars(std::string name, double size = 12, std::optional<std::string> based_on = std::nullopt) {
  doc::CharacterStyle s;
  s.name = std::move(name);
  s.based_on = std::move(based_on);
  s.chars.set_size(size);
  return s;
}

doc::NestedStyle nested_style(std::string name) {
  doc::NestedStyle e;
  e.style = std::move(name);
  return e;
}

doc::Document blank() {
  doc::Document d = doc::make_document(doc::NewDocument{});
  d.styles = base::Shared<doc::Styles>(doc::Styles::builtin());
  return d;
}

/// The source: a based-on chain Base ← Mid ← Top, a next-style loop A → B → A, a paragraph style
/// with nested, GREP and line styles naming character styles, a listed paragraph style filled with
/// a tint of a brand colour, and Strong based on Em.
doc::Document source_document() {
  doc::Document d = blank();
  doc::Styles& st = d.styles.make_mut();
  st.paragraph.push_back(para("Base", 10));
  st.paragraph.push_back(para("Mid", 11, "Base"));
  st.paragraph.push_back(para("Top", 12, "Mid"));
  st.paragraph.push_back(para("A", 13, std::nullopt, "B"));
  st.paragraph.push_back(para("B", 14, std::nullopt, "A"));
  doc::ParagraphStyle nested = para("Nested", 15);
  nested.para.set_nested_styles({nested_style("Em")});
  nested.para.set_grep_styles({doc::GrepStyle{.style = "Num", .pattern = "\\d+"}});
  nested.para.set_nested_line_styles({doc::NestedLineStyle{.style = "Strong", .lines = 1}});
  st.paragraph.push_back(std::move(nested));
  doc::ParagraphStyle listed = para("Listed", 16);
  listed.para.set_list_name("Steps");
  listed.chars.set_fill("Tint 50");
  st.paragraph.push_back(std::move(listed));
  st.character.push_back(chars("Em", 9));
  st.character.push_back(chars("Num", 8));
  st.character.push_back(chars("Strong", 7, "Em"));
  st.export_tags["p:Top"] = doc::ExportTag{.tag = "h1", .class_name = "top", .split = true};
  d.swatches_mut().push_back(color::Swatch::color("Brand", color::Color::cmyk(0.1f, 0.9f, 0.2f, 0)));
  d.swatches_mut().push_back(color::Swatch{"Tint 50", color::SwatchTint{"Brand", 0.5f}, false, true, false});
  d.settings.lists.push_back(doc::NumberedList{.name = "Steps", .continue_across_stories = true});
  return d;
}

std::string b64(const doc::Document& d) {
  auto bytes = file::bytes::to_bytes(d);
  EXPECT_TRUE(bytes) << bytes.error().text();
  return base::base64::encode(*bytes);
}

struct Stage {
  Session session{command_registry(), program_seams()};
  explicit Stage(doc::Document target = blank()) { session.add_document(DocState(std::move(target))); }
  [[nodiscard]] const doc::Document& doc() { return *session.active()->doc; }
  [[nodiscard]] DocState& state() { return *session.active(); }
  /// One "style.load" on the scenario runner, expecting `expect`.
  std::expected<void, std::string> step(std::string_view id, Value params, Value expect) {
    params["$expect"] = std::move(expect);
    return scenario::run(session, fmt::format("{} {}", id, base::json::dump(params, base::json::Style::compact)));
  }
};

std::vector<std::string> para_names(const doc::Document& d) {
  std::vector<std::string> out;
  for (const auto& s : d.styles->paragraph) out.push_back(s.name);
  return out;
}

Value report(std::vector<std::string> added, std::vector<std::string> replaced, Value renamed = Value::object()) {
  return Value{{"added", std::move(added)}, {"replaced", std::move(replaced)}, {"renamed", std::move(renamed)}};
}

// [SECTION] The three policies against a document that lacks, equals or differs

TEST(LoadStyles, PoliciesAgainstMissingEqualAndDifferentStyles) {
  const doc::Document src = source_document();
  const std::string file = b64(src);
  doc::Document equal = blank();
  equal.styles = src.styles;
  equal.swatches = src.swatches;
  equal.settings.lists = src.settings.lists;
  doc::Document different = blank();
  different.styles.make_mut().paragraph.push_back(para("Mid", 20, "Base"));
  different.styles.make_mut().character.push_back(chars("Em", 30));
  different.styles.make_mut().export_tags["p:Mid"] = doc::ExportTag{.tag = "h9", .class_name = "", .split = false};
  const std::vector<std::string> all_new = {"Base", "Mid", "Top", "A", "B", "Nested", "Listed"};
  const Value brought = Value::array({"Brand", "Tint 50"});
  struct Case {
    const char* what;
    const doc::Document* target;
    const char* policy;
    Value result;
  };
  const Case cases[] = {
      {"missing, redefine", nullptr, "redefine",
       {{"paragraph", report(all_new, {})}, {"character", report({"Em", "Num", "Strong"}, {})}, {"swatches", brought}}},
      {"missing, autoRename", nullptr, "autoRename",
       {{"paragraph", report(all_new, {})}, {"character", report({"Em", "Num", "Strong"}, {})}, {"swatches", brought}}},
      {"equal, redefine", &equal, "redefine",
       {{"paragraph", report({}, {})}, {"character", report({}, {})}, {"swatches", Value::array()}}},
      {"equal, autoRename", &equal, "autoRename",
       {{"paragraph", report({}, {})}, {"character", report({}, {})}, {"swatches", Value::array()}}},
      {"different, redefine", &different, "redefine",
       {{"paragraph", report({"Base", "Top", "A", "B", "Nested", "Listed"}, {"Mid"})},
        {"character", report({"Num", "Strong"}, {"Em"})},
        {"swatches", brought}}},
      {"different, useExisting", &different, "useExisting",
       {{"paragraph", report({"Base", "Top", "A", "B", "Nested", "Listed"}, {})},
        {"character", report({"Num", "Strong"}, {})},
        {"swatches", brought}}},
      {"different, autoRename", &different, "autoRename",
       {{"paragraph", report({"Base", "Top", "A", "B", "Nested", "Listed"}, {}, {{"Mid", "Mid 2"}})},
        {"character", report({"Num", "Strong"}, {}, {{"Em", "Em 2"}})},
        {"swatches", brought}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stage s(c.target ? *c.target : blank());
    const std::size_t steps = s.state().history.undo.size();
    const auto ran = s.step("style.load", Value{{"base64", file}, {"conflicts", c.policy}}, Value{{"result", c.result}});
    ASSERT_TRUE(ran) << ran.error();
    const doc::Styles& st = *s.doc().styles;
    const bool changed = c.target != &equal;
    EXPECT_EQ(s.state().history.undo.size(), steps + (changed ? 1 : 0));
    if (!changed) continue;
    // What the target reads back: the loaded definitions, references following renames.
    const std::string policy = c.policy;
    const bool renamed = c.target == &different && policy == "autoRename";
    const bool kept = c.target == &different && policy == "useExisting";
    EXPECT_EQ(st.para("Top")->based_on, renamed ? "Mid 2" : "Mid");
    EXPECT_EQ(*st.para("Mid")->chars.size(), kept || renamed ? 20.0 : 11.0);
    if (renamed) {
      EXPECT_EQ(*st.para("Mid 2"), (para("Mid 2", 11, "Base")));
    }
    EXPECT_EQ(st.para("A")->next_style, "B");
    EXPECT_EQ(st.para("B")->next_style, "A");
    const doc::ParaAttrs& nested = st.para("Nested")->para;
    EXPECT_EQ(nested.nested_styles()->at(0).style, renamed ? "Em 2" : "Em");
    EXPECT_EQ(nested.grep_styles()->at(0).style, "Num");
    EXPECT_EQ(nested.nested_line_styles()->at(0).style, "Strong");
    EXPECT_EQ(st.char_style("Strong")->based_on, renamed ? "Em 2" : "Em");
    EXPECT_EQ(*st.char_style("Em")->chars.size(), kept || renamed ? 30.0 : 9.0);
    // The tint came with its base, the list with its settings, the export tag under the new name;
    // a replaced style whose source has no tag loses the document's.
    ASSERT_NE(s.doc().swatch("Tint 50"), nullptr);
    EXPECT_EQ(*s.doc().swatch("Brand"), src.swatches->at(src.swatches->size() - 2));
    EXPECT_EQ(s.doc().settings.lists, src.settings.lists);
    EXPECT_EQ(st.export_tag("Top", false)->tag, "h1");
    const doc::ExportTag* mid_tag = st.export_tag("Mid", false);
    if (c.target == &different && policy == "redefine") {
      EXPECT_EQ(mid_tag, nullptr);
    } else if (c.target == &different) {
      ASSERT_NE(mid_tag, nullptr);
      EXPECT_EQ(mid_tag->tag, "h9");
    }
  }
}

// [SECTION] Edge cases: what is followed, renamed, refused and kept

TEST(LoadStyles, FollowsOnlyWhatWasAskedAndReached) {
  const std::string file = b64(source_document());
  doc::Document different = blank();
  different.styles.make_mut().paragraph.push_back(para("Mid", 20, "Base"));
  // Top named alone is added; Mid, defined differently and only reached, stays as it is, and what
  // Mid names is not followed.
  Stage a(different);
  auto ran = a.step("style.load", Value{{"base64", file}, {"paragraph", {"Top"}}, {"character", Value::array()}},
                    Value{{"result", {{"paragraph", report({"Top"}, {})},
                                      {"character", report({}, {})},
                                      {"swatches", Value::array()}}}});
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(*a.doc().styles->para("Mid")->chars.size(), 20.0);
  EXPECT_EQ(a.doc().styles->para("Base"), nullptr) << "Mid is kept, so its references are not followed";
  // No paragraph styles and every character style; Listed alone brings its list and swatches.
  Stage b;
  ran = b.step("style.load", Value{{"base64", file}, {"paragraph", Value::array()}},
               Value{{"at", {{"/paragraph/added", Value::array()}, {"/character/added", {"Em", "Num", "Strong"}}}}});
  ASSERT_TRUE(ran) << ran.error();
  ran = b.step("style.load", Value{{"base64", file}, {"paragraph", {"Listed"}}, {"character", Value::array()}},
               Value{{"at", {{"/paragraph/added", {"Listed"}}, {"/swatches", {"Brand", "Tint 50"}}}}});
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(b.doc().settings.lists.size(), 1u);
  // Nested named alone reaches its three character styles.
  Stage c;
  ran = c.step("style.load", Value{{"base64", file}, {"paragraph", {"Nested"}}, {"character", Value::array()}},
               Value{{"at", {{"/paragraph/added", {"Nested"}}, {"/character/added", {"Em", "Num", "Strong"}}}}});
  ASSERT_TRUE(ran) << ran.error();
}

TEST(LoadStyles, AutoRenameOfABracketedNameAndItsReferences) {
  doc::Document src = blank();
  src.styles.make_mut().paragraph[1].chars.set_size(40);  // "[Basic Paragraph]", defined differently
  src.styles.make_mut().paragraph.push_back(para("Body", 10, "[Basic Paragraph]", "[Basic Paragraph]"));
  doc::Document target = blank();
  target.styles.make_mut().paragraph.push_back(para("Basic Paragraph", 1));
  target.styles.make_mut().paragraph.push_back(para("Basic Paragraph 2", 2));
  target.styles.make_mut().paragraph.push_back(para("Body", 3, "[Basic Paragraph]"));
  Stage s(target);
  const auto ran = s.step("style.load", Value{{"base64", b64(src)}, {"conflicts", "autoRename"}},
                          Value{{"at", {{"/paragraph/renamed", {{"Body", "Body 2"}, {"[Basic Paragraph]", "Basic Paragraph 3"}}},
                                        {"/paragraph/added", Value::array()}}}});
  ASSERT_TRUE(ran) << ran.error();
  const doc::Styles& st = *s.doc().styles;
  EXPECT_EQ(*st.para("Body 2"), (para("Body 2", 10, "Basic Paragraph 3", "Basic Paragraph 3")));
  EXPECT_EQ(*st.para("Basic Paragraph 3")->chars.size(), 40.0);
  // The document's own styles keep naming its own "[Basic Paragraph]", which is untouched.
  EXPECT_EQ(st.para("Body")->based_on, "[Basic Paragraph]");
  EXPECT_EQ(*st.para("[Basic Paragraph]"), blank().styles->paragraph[1]);
  EXPECT_EQ(para_names(s.doc()).back(), "Body 2");
}

// The reader keeps two styles of one name; only the first, the one lookups find, is offered and
// loaded, so the document never holds a name twice.
TEST(LoadStyles, AFileNamingAStyleTwiceGivesTheFirst) {
  doc::Document src = blank();
  src.styles.make_mut().paragraph.push_back(para("Dup", 10));
  src.styles.make_mut().paragraph.push_back(para("Dup", 11));
  src.styles.make_mut().character.push_back(chars("Em", 10));
  src.styles.make_mut().character.push_back(chars("Em", 11));
  const std::string file = b64(src);
  for (const char* policy : {"redefine", "autoRename"}) {
    SCOPED_TRACE(policy);
    doc::Document target = blank();
    target.styles.make_mut().paragraph.push_back(para("Dup", 20));
    Stage s(target);
    const auto listed = s.session.execute("style.load.list", Value{{"base64", file}});
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->at("paragraph").size(), 2u) << "[Basic Paragraph] and Dup once";
    EXPECT_EQ(listed->at("character").size(), 1u);
    ASSERT_TRUE(s.session.execute("style.load", Value{{"base64", file}, {"conflicts", policy}}));
    const std::vector<std::string> names = para_names(s.doc());
    const bool renamed = std::string_view(policy) == "autoRename";
    EXPECT_EQ(std::ranges::count(names, "Dup"), 1);
    EXPECT_EQ(std::ranges::count(names, "Dup 2"), renamed ? 1 : 0);
    EXPECT_EQ(*s.doc().styles->para(renamed ? "Dup 2" : "Dup")->chars.size(), 10.0);
    EXPECT_EQ(s.doc().styles->character.size(), 2u);
    EXPECT_EQ(*s.doc().styles->char_style("Em")->chars.size(), 10.0);
  }
}

TEST(LoadStyles, RefusesABasedOnCycleAndLeavesTheDocument) {
  // B, based on A, loaded alone into a document whose A is based on B.
  doc::Document src = blank();
  src.styles.make_mut().paragraph.push_back(para("A", 10));
  src.styles.make_mut().paragraph.push_back(para("B", 10, "A"));
  src.styles.make_mut().character.push_back(chars("X", 10));
  src.styles.make_mut().character.push_back(chars("Y", 10, "X"));
  doc::Document target = blank();
  target.styles.make_mut().paragraph.push_back(para("A", 20, "B"));
  target.styles.make_mut().character.push_back(chars("X", 20, "Y"));
  const std::string file = b64(src);
  Stage s(target);
  const auto ran = s.step(
      "style.load", Value{{"base64", file}, {"paragraph", {"B"}}, {"character", Value::array()}},
      Value{{"error",
             "invalid parameters for `style.load`: paragraph style `B` would be based on itself; load the style it is based on as well"}});
  ASSERT_TRUE(ran) << ran.error();
  const auto chars_ran = s.step(
      "style.load", Value{{"base64", file}, {"paragraph", Value::array()}, {"character", {"Y"}}},
      Value{{"error",
             "invalid parameters for `style.load`: character style `Y` would be based on itself; load the style it is based on as well"}});
  ASSERT_TRUE(chars_ran) << chars_ran.error();
  EXPECT_EQ(s.doc().styles->para("B"), nullptr);
  EXPECT_TRUE(s.state().history.undo.empty());
  // Asked for both, A is redefined first and the chain is sound.
  const auto both = s.step("style.load", Value{{"base64", file}, {"paragraph", {"B", "A"}}},
                           Value{{"at", {{"/paragraph/replaced", {"A"}}, {"/paragraph/added", {"B"}}}}});
  ASSERT_TRUE(both) << both.error();
}

TEST(LoadStyles, ASwatchOfTheSameNameStaysTheDocuments) {
  // A tint chain whose middle the document has under the same name with another colour.
  doc::Document src = blank();
  src.swatches_mut().push_back(color::Swatch::color("Root", color::Color::rgb(1, 0, 0)));
  src.swatches_mut().push_back(color::Swatch{"Half", color::SwatchTint{"Root", 0.5f}, false, true, false});
  src.swatches_mut().push_back(color::Swatch{"Quarter", color::SwatchTint{"Half", 0.5f}, false, true, false});
  doc::CharacterStyle em = chars("Em");
  em.chars.set_stroke("Quarter");
  em.chars.set_underline_color("Gone");  // names nothing in the file
  src.styles.make_mut().character.push_back(em);
  doc::Document target = blank();
  target.swatches_mut().push_back(color::Swatch::color("Half", color::Color::rgb(0, 0, 1)));
  Stage s(target);
  const auto ran = s.step("style.load", Value{{"base64", b64(src)}, {"paragraph", Value::array()}},
                          Value{{"at", {{"/swatches", {"Root", "Quarter"}}}}});
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(*s.doc().swatch("Half"), target.swatches->back());
  EXPECT_EQ(s.doc().swatches->size(), target.swatches->size() + 2);
}

// [SECTION] The listing and the refusals

TEST(LoadStyles, ListsWhatTheFileOffersWithItsConflicts) {
  doc::Document different = blank();
  different.styles.make_mut().paragraph.push_back(para("Mid", 20, "Base"));
  different.styles.make_mut().paragraph.push_back(para("Base", 10));  // equal
  different.styles.make_mut().character.push_back(chars("Em", 30));
  Stage s(different);
  const Value no = false, yes = true;
  const Value expected{
      {"paragraph",
       {{{"name", "[Basic Paragraph]"}, {"conflict", no}}, {{"name", "Base"}, {"conflict", no}},
        {{"name", "Mid"}, {"conflict", yes}}, {{"name", "Top"}, {"conflict", no}}, {{"name", "A"}, {"conflict", no}},
        {{"name", "B"}, {"conflict", no}}, {{"name", "Nested"}, {"conflict", no}}, {{"name", "Listed"}, {"conflict", no}}}},
      {"character",
       {{{"name", "Em"}, {"conflict", yes}}, {{"name", "Num"}, {"conflict", no}}, {{"name", "Strong"}, {"conflict", no}}}}};
  const auto ran = s.step("style.load.list", Value{{"base64", b64(source_document())}}, Value{{"result", expected}});
  ASSERT_TRUE(ran) << ran.error();
  // The shortcut alone makes a conflict: equality is every field.
  different.styles.make_mut().paragraph.back().shortcut = "Cmd+1";
  Stage t(different);
  const auto listed = t.session.execute("style.load.list", Value{{"base64", b64(source_document())}});
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->at("paragraph").at(1).at("conflict"), yes);
}

TEST(LoadStyles, AnIdmlPackageOffersAndGivesItsParagraphAndCharacterStyles) {
  const std::string file = base::base64::encode(idml::kit::style_sheet_package());
  Stage s;
  const auto listed = s.session.execute("style.load.list", Value{{"base64", file}, {"name", "styles.idml"}});
  ASSERT_TRUE(listed) << listed.error().text();
  const auto names = [&](const char* kind) {
    std::vector<std::string> out;
    for (const Value& row : listed->at(kind)) out.push_back(row.at("name").get<std::string>());
    return out;
  };
  EXPECT_EQ(names("paragraph"), (std::vector<std::string>{"[Basic Paragraph]", "Body", "Heads/Display/Big/Title"}));
  EXPECT_EQ(names("character"), std::vector<std::string>{"Marks/Em"});
  // Asked for the title alone, its bases come along, with what the package gave them.
  const auto loaded = s.step("style.load",
                             Value{{"base64", file}, {"name", "styles.idml"}, {"paragraph", {"Heads/Display/Big/Title"}},
                                   {"character", {"Marks/Em"}}},
                             Value::object());
  ASSERT_TRUE(loaded) << loaded.error();
  const doc::Styles& got = *s.doc().styles;
  const doc::ParagraphStyle* title = got.para("Heads/Display/Big/Title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->based_on, "Body");
  EXPECT_EQ(got.resolve_para_style("Heads/Display/Big/Title").second.leading, doc::Leading::points(16));
  ASSERT_NE(got.char_style("Marks/Em"), nullptr);
  const doc::CharAttrs em = got.char_style_attrs("Marks/Em");
  ASSERT_NE(em.size(), nullptr);
  EXPECT_EQ(*em.size(), 14.0);
}

TEST(LoadStyles, RefusalsNameTheirCauseAndChangeNothing) {
  const std::string file = b64(source_document());
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / fmt::format("vt_load_styles_{}", ::getpid());
  std::filesystem::create_directories(dir);
  const std::string on_disk = (dir / "Source.IDML").string();
  const std::vector<std::uint8_t> package = interchange_kit::idml_bytes();
  {
    std::ofstream out(on_disk, std::ios::binary);
    out.write(reinterpret_cast<const char*>(package.data()), static_cast<std::streamsize>(package.size()));
  }
  const std::string native_path = (dir / "source.vellumtrove").string();
  {
    const auto bytes = base::base64_decode(file);
    std::ofstream out(native_path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const std::string bad = "invalid parameters for `style.load`: ";
  struct Case {
    const char* id;
    Value params;
    std::string error;
  };
  const Case cases[] = {
      {"style.load", Value::object(), bad + "give `path` or `base64`"},
      {"style.load.list", Value{{"path", 5}}, "invalid parameters for `style.load.list`: give `path` or `base64`"},
      {"style.load", Value{{"base64", file}, {"conflicts", "AutoRename"}},
       bad + "`conflicts` must be redefine, useExisting or autoRename"},
      {"style.load", Value{{"base64", file}, {"conflicts", 1}}, bad + "`conflicts` must be redefine, useExisting or autoRename"},
      {"style.load", Value{{"base64", file}, {"paragraph", "Top"}}, bad + "`paragraph` must be a list of style names"},
      {"style.load", Value{{"base64", file}, {"character", {"Em", 3}}}, bad + "`character` must be a list of style names"},
      {"style.load", Value{{"base64", file}, {"paragraph", {"Top", "Nope"}}}, bad + "the file has no paragraph style `Nope`"},
      {"style.load", Value{{"base64", file}, {"paragraph", {"[No Paragraph Style]"}}},
       bad + "the file has no paragraph style `[No Paragraph Style]`"},
      {"style.load", Value{{"base64", file}, {"character", {"[None]"}}}, bad + "the file has no character style `[None]`"},
      {"style.load", Value{{"path", (dir / "missing.vellumtrove").string()}},
       bad + (dir / "missing.vellumtrove").string() + ": No such file or directory"},
      {"style.load", Value{{"path", on_disk}}, "not an IDML package: Not a zip archive"},
      {"style.load.list", Value{{"base64", base::base64::encode(package)}, {"name", "x.idml"}},
       "not an IDML package: Not a zip archive"},
      {"style.load.list",
       Value{{"base64", base::base64::encode(idml::kit::zip({{"mimetype", std::string(idml::k_media_type),
                                                               idml::kit::Entry::Method::stored},
                                                              {"designmap.xml", "<Doc/>"}}))}},
       "not an IDML package: designmap root is <Doc>"},
  };
  Stage s;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const auto ran = s.step(c.id, c.params, Value{{"error", c.error}});
    EXPECT_TRUE(ran) << ran.error();
  }
  // Bytes that are no document: the native reader's own text.
  const auto garbage = s.session.execute("style.load", Value{{"base64", base::base64::encode(std::string("nope"))}});
  ASSERT_FALSE(garbage);
  EXPECT_TRUE(garbage.error().text().starts_with(bad)) << garbage.error().text();
  EXPECT_TRUE(s.state().history.undo.empty());
  // A package the importer reads lists the styles it holds, here only the built-in ones.
  const auto pages = s.step("style.load.list", Value{{"base64", base::base64::encode(idml::kit::pages_package({{612, 792}}))}},
                            Value{{"at", {{"/paragraph/0/name", "[Basic Paragraph]"}}}});
  EXPECT_TRUE(pages) << pages.error();
  // Told by content: a native document named ".idml" loads as what it is.
  const auto misnamed = s.step("style.load.list", Value{{"base64", file}, {"name", "x.idml"}},
                               Value{{"at", {{"/character/0/name", "Em"}}}});
  EXPECT_TRUE(misnamed) << misnamed.error();
  // By path; a name given beside a path does not make it IDML.
  const auto by_path = s.step("style.load.list", Value{{"path", native_path}, {"name", "x.idml"}},
                              Value{{"at", {{"/character/0/name", "Em"}}}});
  EXPECT_TRUE(by_path) << by_path.error();
  // Without a document: not available.
  Session none{command_registry(), program_seams()};
  const auto no_doc = none.execute("style.load", Value{{"base64", file}});
  ASSERT_FALSE(no_doc);
  EXPECT_EQ(no_doc.error().text(), "command `style.load` is not available right now: no document open");
  std::filesystem::remove_all(dir);
}

// [SECTION] Random style sets in both documents

constexpr std::array<const char*, 4> k_para_pool{"[Basic Paragraph]", "P1", "P2", "[P3]"};
constexpr std::array<const char*, 4> k_char_pool{"C1", "C2", "C3", "[C4]"};

/// The pool in a random order, so that two documents can base the same names on each other the
/// other way round.
template <std::size_t N>
std::vector<const char*> shuffled(const std::array<const char*, N>& pool) {
  std::vector<const char*> out(pool.begin(), pool.end());
  for (std::size_t i = out.size(); i > 1; --i) std::swap(out[i - 1], out[*rc::gen::inRange<std::size_t>(0, i)]);
  return out;
}

/// Styles of random names from the pools, each referring only to styles listed before it or to
/// any style of the other kind present (so the set is sound: references resolve, chains end).
void random_styles(doc::Styles& st, const std::vector<const char*>& para_order, bool chain) {
  auto& para_list = st.paragraph.mut();
  para_list.erase(para_list.begin() + 2, para_list.end());  // the placeholder and "[Basic Paragraph]" of the built-in set
  auto& char_list = st.character.mut();
  char_list.erase(char_list.begin() + 1, char_list.end());
  for (const char* name : shuffled(k_char_pool)) {
    if (!*rc::gen::inRange(0, 3)) continue;
    doc::CharacterStyle s = chars(name, *rc::gen::element(9.0, 10.0));
    if (!st.character.empty() && st.character.size() > 1 && *rc::gen::arbitrary<bool>())
      s.based_on = st.character[static_cast<std::size_t>(*rc::gen::inRange<std::size_t>(1, st.character.size()))].name;
    st.character.push_back(std::move(s));
  }
  for (const char* name : para_order) {
    const bool builtin = std::string_view(name) == "[Basic Paragraph]";
    if (!builtin && !*rc::gen::inRange(0, 3)) continue;
    doc::ParagraphStyle s = para(name, *rc::gen::element(9.0, 10.0));
    // The style just before, as often as any other: chains get long and cross between documents.
    const auto pick_para = [&] {
      const std::size_t n = st.paragraph.size();
      return st.paragraph[*rc::gen::arbitrary<bool>() ? n - 1 : *rc::gen::inRange<std::size_t>(1, n)].name;
    };
    if (!builtin && chain) {
      s.based_on = st.paragraph.back().name;
    } else if (!builtin && *rc::gen::inRange(0, 4) > 0) {
      s.based_on = pick_para();
    }
    if (*rc::gen::arbitrary<bool>()) s.next_style = builtin ? std::string(name) : pick_para();
    if (st.character.size() > 1 && *rc::gen::arbitrary<bool>())
      s.para.set_nested_styles({nested_style(st.character[*rc::gen::inRange<std::size_t>(1, st.character.size())].name)});
    if (builtin) {
      st.paragraph[1] = std::move(s);
    } else {
      st.paragraph.push_back(std::move(s));
    }
  }
}

/// Every reference of every style names a style of its kind in the same document, and no
/// based-on chain comes back to where it started.
void expect_sound(const doc::Styles& st) {
  std::unordered_set<std::string> p, c;
  for (const auto& s : st.paragraph) RC_ASSERT(p.insert(s.name).second);
  for (const auto& s : st.character) RC_ASSERT(c.insert(s.name).second);
  for (const auto& s : st.paragraph) {
    if (s.based_on) RC_ASSERT(p.contains(*s.based_on));
    if (s.next_style) RC_ASSERT(p.contains(*s.next_style));
    if (const auto* nested = s.para.nested_styles())
      for (const auto& e : *nested) RC_ASSERT(c.contains(e.style));
    if (s.based_on) RC_ASSERT(!st.para_based_on_cycles(s.name, *s.based_on));
  }
  for (const auto& s : st.character) {
    if (s.based_on) RC_ASSERT(c.contains(*s.based_on));
    if (s.based_on) RC_ASSERT(!st.char_based_on_cycles(s.name, *s.based_on));
  }
}

RC_GTEST_PROP(LoadStyles, LoadedReferencesResolveAndUndoRestores, ()) {
  doc::Document src = blank(), target = blank();
  // The target lists the names in the source's order or the reverse, where the same two names can
  // be based on each other the other way round.
  std::vector<const char*> order = shuffled(k_para_pool);
  // Each document may base every style on the one before it: reversed, such chains cross.
  random_styles(src.styles.make_mut(), order, *rc::gen::arbitrary<bool>());
  if (*rc::gen::arbitrary<bool>()) std::ranges::reverse(order);
  random_styles(target.styles.make_mut(), order, *rc::gen::arbitrary<bool>());
  expect_sound(*target.styles);
  const char* policy = *rc::gen::element("redefine", "useExisting", "autoRename");
  Value request{{"base64", b64(src)}, {"conflicts", policy}};
  if (*rc::gen::arbitrary<bool>()) {
    Value named = Value::array();
    for (const auto& s : src.styles->paragraph)
      if (s.name != k_no_paragraph_style && *rc::gen::arbitrary<bool>()) named.push_back(s.name);
    request["paragraph"] = named;
  }
  Stage s(target);
  const Value before = *doc::document_value(s.doc());
  const auto now = [&] { return *doc::document_value(s.doc()); };
  const std::uint64_t revision = s.state().revision;
  const auto loaded = s.session.execute("style.load", request);
  RC_TAG(policy, !loaded ? "refused" : s.state().revision == revision ? "unchanged" : "changed");
  if (loaded && !loaded->at("paragraph").at("renamed").empty()) RC_TAG("renamed");
  if (!loaded) {
    // Only a based-on cycle through the document's own styles refuses a sound file.
    RC_ASSERT(loaded.error().text().find("would be based on itself") != std::string::npos);
    RC_ASSERT(bool(now() == before));
    RC_ASSERT(s.state().revision == revision);
    return;
  }
  expect_sound(*s.doc().styles);
  RC_ASSERT(s.doc().check().has_value());
  // Every renamed style is there under its new name, and the document's own styles are intact
  // unless replaced.
  for (const auto& [from, to] : loaded->at("paragraph").at("renamed").items())
    RC_ASSERT(s.doc().styles->para(to.get<std::string>()) != nullptr);
  for (const auto& own : target.styles->paragraph) {
    const auto& replaced = loaded->at("paragraph").at("replaced");
    if (std::ranges::find(replaced, Value(own.name)) == replaced.end()) RC_ASSERT(*s.doc().styles->para(own.name) == own);
  }
  if (s.state().revision == revision) {
    RC_ASSERT(bool(now() == before));
    RC_ASSERT(s.state().history.undo.empty());
    return;
  }
  RC_ASSERT(s.state().history.undo.size() == 1u);
  RC_ASSERT(s.session.execute("edit.undo", Value::object()).has_value());
  RC_ASSERT(bool(now() == before));
}

}  // namespace
}  // namespace vt::engine::cmd::load_styles
