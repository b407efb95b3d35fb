// Parameters built in code may hold what no stored form carries: numbers that are not finite and
// text that is not UTF-8. Every command refuses them before it runs, naming the key, so the
// document always saves; refusal texts quoting such values stay UTF-8 and never throw.

#include "base/json.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "engine/cmd/readers.h"
#include "engine/command.h"
#include "engine/tests/board_kit.h"
#include "engine/tests/layout_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;

// Neither FF nor FE can occur in UTF-8, and each is replaced on its own, so messages that quote
// this text show "ab" and two U+FFFD characters.
const std::string k_bad_text = "ab\xff\xfe";  // not UTF-8
constexpr double k_inf = std::numeric_limits<double>::infinity();

// A path joins object keys with dots and gives array places in brackets counted from 0, so the
// third slug value is `slug[2]`. A bad value with no key above it has no path, and the message
// speaks of the parameters as a whole.
TEST(StorableParams, NamesThePathOfTheFirstOffence) {
  // Here the key is at fault and its value is fine. The path has to quote the key, so its bad
  // bytes are replaced in the message.
  const Value nested_key = Value{{"effects", Value{{k_bad_text, 1}}}};
  struct Case {
    Value params;
    std::string text;
  };
  const Case cases[] = {
      {Value{{"weight", k_inf}}, "`weight` must be a finite number"},
      {Value{{"angle", std::nan("")}}, "`angle` must be a finite number"},
      {Value{{"slug", {0, 0, -k_inf, 0}}}, "`slug[2]` must be a finite number"},
      {Value{{"effects", Value{{"dropShadow", Value{{"size", k_inf}}}}}}, "`effects.dropShadow.size` must be a finite number"},
      {Value{{"name", k_bad_text}}, "`name` must be UTF-8 text"},
      {Value{{"corners", Value::array({Value{{"shape", k_bad_text}}})}}, "`corners[0].shape` must be UTF-8 text"},
      {nested_key, "`effects.ab\uFFFD\uFFFD` must be UTF-8 text"},
      {Value(k_bad_text), "the parameters must be UTF-8 text"},
  };
  for (const Case& c : cases) {
    // The check takes the command's name only for its message, so a name that belongs to no
    // command will do.
    auto r = cmd::storable_params("x.y", c.params);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().text(), "invalid parameters for `x.y`: " + c.text);
    EXPECT_TRUE(base::utf8::is_valid(r.error().text()));
  }
  // Storable values pass, whatever their types; integers beyond a double's range are not numbers
  // that fail to be finite.
  EXPECT_TRUE(cmd::storable_params("x.y", Value{{"a", 1.5}, {"b", "é"}, {"c", {1, -2, true, nullptr}},
                                                {"d", std::numeric_limits<std::uint64_t>::max()}}));
}

// Tries the deepest nesting that is accepted and then one level more.
TEST(StorableParams, DepthLimitBothSides) {
  // Wraps the number 1 in the given number of arrays, so zero levels would be the bare number.
  const auto nested = [](std::size_t levels) {
    Value v = 1;
    for (std::size_t k = 0; k < levels; ++k) v = Value::array({std::move(v)});
    return v;
  };
  EXPECT_TRUE(cmd::storable_params("x", nested(cmd::k_max_param_depth)));
  auto deep = cmd::storable_params("x", nested(cmd::k_max_param_depth + 1));
  ASSERT_FALSE(deep);
  std::string path;
  // With 129 arrays the outermost has an empty path and the innermost is reached by 128 steps, so
  // the path names the first array that is too deep.
  for (std::size_t k = 0; k < cmd::k_max_param_depth; ++k) path += "[0]";
  // The detail is the reason without the "invalid parameters for" opening. The written 128 also
  // pins the value of the constant.
  EXPECT_EQ(deep.error().detail, "`" + path + "` must not nest deeper than 128 levels");
}

// The readers have three outcomes: a value, a success holding nothing when the key is absent, and
// an error. The arrow goes through the result and value() through the optional inside it.
TEST(StorableParams, KeyReaders) {
  // An integer is accepted and read as a double.
  EXPECT_EQ(cmd::finite_number(Value{{"dx", 2}}, "dx", "g")->value(), 2.0);
  EXPECT_FALSE(cmd::finite_number(Value::object(), "dx", "g")->has_value());
  // A key that is present but null is refused and not taken as absent, and the string "1" is not
  // converted.
  for (const Value& bad : {Value(), Value("1"), Value(std::nan("")), Value(k_inf)})
    EXPECT_EQ(cmd::finite_number(Value{{"dx", bad}}, "dx", "g").error().text(),
              "invalid parameters for `g`: `dx` must be a finite number");

  EXPECT_EQ(cmd::utf8_param(Value{{"name", "é"}}, "name", "g")->value(), "é");
  // A value that is not a string counts as absent here, unlike in the number reader, which refuses
  // the wrong type.
  EXPECT_FALSE(cmd::utf8_param(Value{{"name", 3}}, "name", "g")->has_value());
  EXPECT_EQ(cmd::utf8_param(Value{{"name", k_bad_text}}, "name", "g").error().text(),
            "invalid parameters for `g`: `name` must be UTF-8 text");

  // JSON has no infinity, so it is shown as null, and the text keeps its valid part.
  EXPECT_EQ(cmd::shown(Value{{"a", k_bad_text}, {"b", k_inf}}), "{\"a\":\"ab\uFFFD\uFFFD\",\"b\":null}");
  // An error built from invalid bytes keeps valid text, wherever they came from.
  EXPECT_EQ(EngineError::unknown_command("a\xff").text(), "unknown command `a\uFFFD`");
  // C3 opens a two-byte character that never comes, so the lone byte becomes one U+FFFD.
  EXPECT_EQ(cmd::bad("c", "x\xc3").text(), "invalid parameters for `c`: x\uFFFD");
}

/// A box "b" selected, and a second layer.
void select_a_box(board_kit::Board& b) {
  // Gives the layer command below a real layer to address by its id.
  b.layer("L2");
  b.box("b", {10, 10, 50, 50});
  b.open({"b"});
}

TEST(StorableParams, CommandsRefuseAndTheDocumentStillSaves) {
  // The reason is the text expected after the opening that names the command.
  struct Case {
    std::string id;
    Value params;
    std::string reason;
  };
  // One board serves all the cases, which works because a refused command must leave the document
  // as it was.
  board_kit::Board b;
  select_a_box(b);
  // With the id of an existing layer, the bad name is the only thing wrong in the layer.set case.
  const std::uint64_t layer = b.ids.at("L2");
  const Case cases[] = {
      {"object.stroke", Value{{"weight", k_inf}}, "`weight` must be a finite number"},
      {"object.cornerOptions", Value{{"shape", "rounded"}, {"size", k_inf}}, "`size` must be a finite number"},
      {"object.textWrap", Value{{"offset", {1, k_inf, 0, 0}}}, "`offset[1]` must be a finite number"},
      {"object.globalLight", Value{{"angle", std::nan("")}}, "`angle` must be a finite number"},
      {"object.effects", Value{{"effects", Value{{"dropShadow", Value{{"on", true}, {"distance", k_inf}}}}}},
       "`effects.dropShadow.distance` must be a finite number"},
      {"layout.documentSetup", Value{{"bleed", k_inf}}, "`bleed` must be a finite number"},
      {"layout.documentSetup", Value{{"slug", {0, 0, k_inf, 0}}}, "`slug[2]` must be a finite number"},
      {"layout.marginsAndColumns", Value{{"margins", Value{{"top", k_inf}}}}, "`margins.top` must be a finite number"},
      {"object.rename", Value{{"name", k_bad_text}}, "`name` must be UTF-8 text"},
      {"object.label", Value{{"label", k_bad_text}}, "`label` must be UTF-8 text"},
      {"object.altText", Value{{"text", k_bad_text}}, "`text` must be UTF-8 text"},
      {"object.exportOptions", Value{{"align", k_bad_text}}, "`align` must be UTF-8 text"},
      {"object.dropShadow", Value{{"on", true}, {"color", k_bad_text}}, "`color` must be UTF-8 text"},
      {"layer.new", Value{{"name", k_bad_text}}, "`name` must be UTF-8 text"},
      {"layer.set", Value{{"id", layer}, {"name", k_bad_text}}, "`name` must be UTF-8 text"},
      {"layout.parents.new", Value{{"prefix", k_bad_text}}, "`prefix` must be UTF-8 text"},
      {"object.textFrameOptions", Value{{"baselineGrid", k_bad_text}}, "`baselineGrid` must be UTF-8 text"},
      {"object.fittingOptions", Value{{"crop", k_bad_text}}, "`crop` must be UTF-8 text"},
      {"layout.pages.insert", Value{{"after", k_bad_text}}, "`after` must be UTF-8 text"},
      {"layout.chapterNumbering", Value{{"style", k_bad_text}}, "`style` must be UTF-8 text"},
  };
  for (const Case& c : cases) {
    // Keeps hold of the current document, so that it can be compared with the one after the
    // command.
    const auto before = b.session.active()->doc;
    const CmdResult r = b.session.execute(c.id, c.params);
    ASSERT_FALSE(r) << c.id << " stored " << c.reason;
    EXPECT_EQ(r.error().text(), "invalid parameters for `" + c.id + "`: " + c.reason);
    // Compares identity and not content, so replacing the document with an equal copy would fail
    // as well.
    EXPECT_TRUE(b.session.active()->doc.same_object(before)) << c.id;
    // Done after each case, so a value that slipped into the document is pinned to the command
    // that let it in.
    ASSERT_TRUE(layout_kit::reopen(*b.session.active()->doc)) << c.id;
  }
}

TEST(StorableParams, RefusalsQuotingBadTextDoNotThrow) {
  // The bodies themselves, reached without the check in front of every command: the four that quote
  // the value they refuse.
  board_kit::Board b;
  select_a_box(b);
  const std::pair<std::string, Value> cases[] = {
      {"object.textFrameOptions", Value{{"baselineGrid", k_bad_text}}},
      {"object.fittingOptions", Value{{"crop", k_bad_text}}},
      {"layout.pages.insert", Value{{"after", k_bad_text}}},
      {"layout.chapterNumbering", Value{{"style", k_bad_text}}},
  };
  for (const auto& [id, params] : cases) {
    // Fetches the command from the registry and runs its body directly, because going through
    // execute would refuse the text before the body saw it.
    const CommandSpec* spec = b.session.registry().find(id);
    ASSERT_NE(spec, nullptr) << id;
    // Declared ahead of the call because the macro wraps its statement in a block, and a result
    // declared there would be out of reach below.
    CmdResult r;
    ASSERT_NO_THROW(r = spec->run(b.session, params)) << id;
    ASSERT_FALSE(r) << id;
    const std::string text = r.error().text();
    EXPECT_TRUE(base::utf8::is_valid(text)) << id;
    // The readable part must survive along with one mark for each bad byte, so dropping the value
    // from the message would fail too.
    EXPECT_NE(text.find("ab\uFFFD\uFFFD"), std::string::npos) << id << ": " << text;
  }
}

}  // namespace
}  // namespace vt::engine
