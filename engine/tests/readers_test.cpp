/*
 * Checks how command parameters are read from JSON and how file names are written back to it. The
 * lenient readers answer a wrongly shaped value with a fallback or nothing, while the strict ones
 * return an error text that names the command. Many tests are tables of inputs and expected
 * results, run in a loop that prints the failing input. Targets and availability also depend on
 * the active document and its selection, so those tests build a session and change it step by
 * step. The last two tests follow file names both ways: as text when they are UTF-8, as Base64
 * under a second key when they are not.
 */
#include "base/json.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "base/base64.h"
#include "doc/item.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"

namespace vt::engine::cmd {
namespace {

using base::json::Value;

Value with(const char* key, Value v) { return Value{{key, std::move(v)}}; }
// Dereferences the parse result unchecked, so the text must be valid JSON.
Value parsed(std::string_view text) { return *base::json::parse(text); }

// What counts is the stored number type, not the value: 3 is an id, 3.0 is not.
TEST(Readers, IdsAreNonNegativeIntegersOnly) {
  struct Case {
    Value value;
    std::optional<std::uint64_t> id;
  };
  // The largest 64-bit value guards against a detour through a signed integer or a double, neither
  // of which can hold it exactly.
  const std::vector<Case> cases = {
      {Value(3), 3},                       // signed, as built in code
      {Value(3u), 3},                      // unsigned
      {parsed("-0"), 0},                   // read as a signed zero
      {parsed("18446744073709551615"), std::numeric_limits<std::uint64_t>::max()},
      {Value(3.0), std::nullopt},
      {Value(-3), std::nullopt},
      {Value("3"), std::nullopt},
      {Value(true), std::nullopt},
      {Value(), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(id_param(with("id", c.value), "id"), c.id) << c.value.dump();
    // `is_index` must accept exactly the values that `id_param` can read.
    EXPECT_EQ(is_index(c.value), c.id.has_value()) << c.value.dump();
  }
  EXPECT_EQ(id_param(Value::array({3}), "id"), std::nullopt);  // parameters that are not an object
  EXPECT_EQ(id_param(Value::object(), "id"), std::nullopt);
}

TEST(Readers, ShapesAndFallbacks) {
  // Unusable entries are skipped without failing the list: of five, only 4 and 8 remain.
  EXPECT_EQ(ids_param(parsed(R"({"ids": [4, "5", -6, 7.0, 8]})"), "ids"),
            (std::vector<doc::ItemId>{doc::ItemId{4}, doc::ItemId{8}}));
  // An empty list is still a list, unlike a value that is no array. `targets` depends on the
  // difference: the first means no objects, the second lets it look further.
  EXPECT_EQ(ids_param(parsed(R"({"ids": []})"), "ids"), std::vector<doc::ItemId>{});
  EXPECT_EQ(ids_param(parsed(R"({"ids": 4})"), "ids"), std::nullopt);

  // Surplus numbers are ignored; too few, or one that is not a number, and there is no point at
  // all.
  const auto point = point_param(parsed(R"({"p": [1, 2.5, 9]})"), "p");
  ASSERT_TRUE(point);
  EXPECT_EQ(point->x, 1.0);
  EXPECT_EQ(point->y, 2.5);
  EXPECT_FALSE(point_param(parsed(R"({"p": [1]})"), "p"));
  EXPECT_FALSE(point_param(parsed(R"({"p": [1, "2"]})"), "p"));
  // The reader checks neither sign nor order, so -4 passes through.
  EXPECT_EQ(rect_param(parsed(R"({"r": [1, 2, 3, -4, 5]})"), "r"), (std::array<double, 4>{1, 2, 3, -4}));
  EXPECT_FALSE(rect_param(parsed(R"({"r": [1, 2, 3]})"), "r"));

  EXPECT_EQ(f64_or(parsed(R"({"x": -2})"), "x", 9.0), -2.0);
  // The integer is converted to the nearest double, 2^64, and the literal on the right rounds to
  // the same value.
  EXPECT_EQ(f64_or(parsed(R"({"x": 18446744073709551615})"), "x", 9.0), 18446744073709551615.0);
  EXPECT_EQ(f64_or(parsed(R"({"x": "2"})"), "x", 9.0), 9.0);
  EXPECT_EQ(f64_or(Value(), "x", 9.0), 9.0);
  // 1 is not a boolean, so the result is the fallback.
  EXPECT_TRUE(bool_or(parsed(R"({"b": 1})"), "b", true));
  EXPECT_FALSE(bool_or(parsed(R"({"b": false})"), "b", true));
  EXPECT_EQ(str_param(parsed(R"({"s": "x"})"), "s"), "x");
  EXPECT_EQ(str_param(parsed(R"({"s": 1})"), "s"), std::nullopt);
}

TEST(Readers, TextIsNormalised) {
  // CR LF counts as one line break, a lone CR as one too, and a vertical tab becomes U+2028. In
  // `c\n\rd` the order is reversed, so the two characters stay two breaks.
  EXPECT_EQ(text_param(with("t", "a\r\nb\rc\n\rd\ve"), "t"), "a\nb\nc\n\nd\u2028e");
  EXPECT_EQ(text_param(with("t", 5), "t"), "");
  // The first CR stands alone and the second pairs with the LF: two breaks, not three.
  EXPECT_EQ(text_param(with("t", "\r\r\n"), "t"), "\n\n");
}

TEST(Readers, WithParamCopies) {
  EXPECT_EQ(with_param(parsed(R"({"a": 1, "b": 2})"), "b", 3), parsed(R"({"a": 1, "b": 3})"));
  // Parameters that are not an object are replaced by a new one holding just the given key.
  EXPECT_EQ(with_param(Value::array({1}), "b", 3), parsed(R"({"b": 3})"));
}

TEST(Readers, SpreadParam) {
  struct Case {
    const char* params;
    std::optional<doc::SpreadRef> spread;
    // Null where the case must succeed; `spread` is then the expected value.
    const char* error;
  };
  // The message depends on the shape given: a number that is no valid index, an object whose
  // `kind` is absent or unknown, or another type altogether.
  const char* k_int = "invalid parameters for `c`: `spread` must be a non-negative integer";
  const char* k_kind = "invalid parameters for `c`: `spread.kind` must be `doc` or `parent`";
  const char* k_long = "invalid parameters for `c`: `spread` must be a non-negative integer or {kind: doc|parent, index}";
  // An absent key, null and parameters that are not an object all mean the first document spread.
  // `kind` is checked before `index` and is case-sensitive.
  const std::vector<Case> cases = {
      {R"({})", doc::SpreadRef::doc_spread(0), nullptr},
      {R"({"spread": null})", doc::SpreadRef::doc_spread(0), nullptr},
      {R"([1])", doc::SpreadRef::doc_spread(0), nullptr},
      {R"({"spread": 2})", doc::SpreadRef::doc_spread(2), nullptr},
      {R"({"spread": 1.5})", {}, k_int},
      {R"({"spread": 2.0})", {}, k_int},
      {R"({"spread": -1})", {}, k_int},
      {R"({"spread": {"kind": "parent", "index": 1}})", doc::SpreadRef::parent_spread(1), nullptr},
      {R"({"spread": {"kind": "doc", "index": 0}})", doc::SpreadRef::doc_spread(0), nullptr},
      {R"({"spread": {"index": 1}})", {}, k_kind},
      {R"({"spread": {"kind": "Parent", "index": 1}})", {}, k_kind},
      {R"({"spread": {"kind": "doc"}})", {}, "invalid parameters for `c`: missing `spread.index`"},
      {R"({"spread": {"kind": "doc", "index": -1}})", {},
       "invalid parameters for `c`: `spread.index` must be a non-negative integer"},
      {R"({"spread": "1"})", {}, k_long},
      {R"({"spread": true})", {}, k_long},
      {R"({"spread": [0]})", {}, k_long},
  };
  for (const Case& c : cases) {
    const auto r = spread_param(parsed(c.params), "c");
    if (c.error) {
      ASSERT_FALSE(r) << c.params;
      EXPECT_EQ(r.error().text(), c.error) << c.params;
    } else {
      ASSERT_TRUE(r) << c.params;
      EXPECT_EQ(*r, *c.spread) << c.params;
    }
  }
}

TEST(Readers, FiniteRect) {
  EXPECT_TRUE(finite_rect("c", {0, 1, 2, 3}));
  EXPECT_EQ(finite_rect("c", {0, 1, std::nan(""), 3}).error().text(),
            "invalid parameters for `c`: the position and size must stay finite numbers");
  EXPECT_FALSE(finite_rect("c", {0, 1, 2, std::numeric_limits<double>::infinity()}));
  // A command with nothing to report answers with a null value, which still counts as success.
  EXPECT_TRUE(ok()->is_null());
}

TEST(Readers, TargetsAndNamedTargets) {
  Session session(Registry{}, kit::recording_seams(std::make_shared<kit::Calls>()));
  EXPECT_EQ(targets(session, Value::object()).error().text(), "no active document");
  // A given list is answered before the session is consulted, so this works with no document open.
  EXPECT_EQ(*targets(session, parsed(R"({"ids": []})")), std::vector<doc::ItemId>{});
  session.add_document(DocState(kit::document("A")));
  session.active()->selection.items = {doc::ItemId{5}};
  EXPECT_EQ(*targets(session, Value::object()), std::vector<doc::ItemId>{doc::ItemId{5}});
  // `ids` is not an array here, so `id` is used, and it takes precedence over the selected object
  // 5.
  EXPECT_EQ(*targets(session, parsed(R"({"ids": "x", "id": 6})")), std::vector<doc::ItemId>{doc::ItemId{6}});

  // `named_targets` reads `ids` only for commands whose parameter text mentions it as a whole
  // word. `idsOnly` does not count, and the dash, which takes several bytes in UTF-8, must not
  // upset the search for the word after it.
  const CommandSpec offers{.params = "{ids?: [id], dx?}"};
  const CommandSpec inside_a_word{.params = "{idsOnly?}"};
  const CommandSpec after_symbols{.params = "{x?} — on the ids: given"};
  EXPECT_EQ(named_targets(offers, parsed(R"({"ids": [1, -2, 3]})")),
            (std::vector<doc::ItemId>{doc::ItemId{1}, doc::ItemId{3}}));
  // Once `ids` is an array it decides alone: empty or without a usable entry it names nothing, and
  // `id` is not tried.
  EXPECT_EQ(named_targets(offers, parsed(R"({"ids": [], "id": 7})")), std::nullopt);
  EXPECT_EQ(named_targets(offers, parsed(R"({"ids": ["a"], "id": 7})")), std::nullopt);
  EXPECT_EQ(named_targets(offers, parsed(R"({"id": 7})")), std::vector<doc::ItemId>{doc::ItemId{7}});
  EXPECT_EQ(named_targets(offers, parsed(R"({"id": 7.0})")), std::nullopt);
  EXPECT_EQ(named_targets(inside_a_word, parsed(R"({"ids": [1]})")), std::nullopt);
  EXPECT_EQ(named_targets(after_symbols, parsed(R"({"ids": [1]})")), std::vector<doc::ItemId>{doc::ItemId{1}});
}

// An empty result means available; otherwise the text gives the reason why not.
TEST(Availability, Tests) {
  Session session(Registry{}, kit::recording_seams(std::make_shared<kit::Calls>()));
  for (auto test : {has_doc, has_selection, has_text, has_text_or_frames}) EXPECT_EQ(test(session), "no document open");
  EXPECT_EQ(always(session), std::nullopt);

  doc::Document d = kit::document("A");
  const doc::ItemId box = doc::page_kit::put(d, 0, 0.0, 10.0);
  // On success the pair holds the frame's item id and then its story's id; both are needed below.
  const auto frame = d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, 20}, {50, 60}, d.default_layer(), "hi", {});
  ASSERT_TRUE(frame);
  session.add_document(DocState(std::move(d)));
  DocState& s = *session.active();
  EXPECT_EQ(has_doc(session), std::nullopt);
  EXPECT_EQ(has_selection(session), "nothing selected");
  EXPECT_EQ(has_text(session), "no text insertion point");
  EXPECT_EQ(has_text_or_frames(session), "select text or a text frame");
  s.selection.items = {box};
  EXPECT_EQ(has_selection(session), std::nullopt);
  // A plain box is a selection, but not one that offers text.
  EXPECT_EQ(has_text_or_frames(session), "select text or a text frame");
  // One text frame among the selected objects is enough.
  s.selection.items = {box, frame->first};
  EXPECT_EQ(has_text_or_frames(session), std::nullopt);
  // A caret without any selected characters already counts as text.
  s.selection = doc::Selection::of_text(doc::TextSel::caret(frame->second, 0));
  EXPECT_EQ(has_text(session), std::nullopt);
  EXPECT_EQ(has_text_or_frames(session), std::nullopt);

  // Separates reasons that concern the selection from others, such as having no document at all.
  EXPECT_TRUE(selection_reason("nothing selected"));
  EXPECT_TRUE(selection_reason("select two or more objects on one spread, all top-level or all in the same group"));
  EXPECT_FALSE(selection_reason("no document open"));
}

TEST(Readers, FileNamesAsTextOrAsTheirBytes) {
  // The byte E9 is é in Latin-1 but no valid UTF-8 before a full stop, so this name cannot travel
  // as JSON text.
  const std::string latin1 = "/tmp/caf\xe9.vellumtrove";
  const std::string encoded = base::base64::encode(latin1);
  struct Case {
    const char* what;
    Value params;
    // Three outcomes: a name, success without a name when neither key is given, or an error text.
    std::expected<std::optional<std::string>, std::string> path;
  };
  const std::string prefix = "invalid parameters for `file.save`: ";
  // Decoder messages are taken from the decoder itself, so its wording may change freely. The name
  // has 21 bytes and encodes to 28 characters; cutting one leaves 27, which is not a multiple of
  // four. The NUL case passes its length of 8, because a view made from the literal alone would
  // end at the NUL.
  const std::vector<Case> cases = {
      {"text only", Value{{"path", "/tmp/a b.vellumtrove"}}, std::optional<std::string>("/tmp/a b.vellumtrove")},
      {"bytes only", Value{{"pathBytes", encoded}}, std::optional<std::string>(latin1)},
      {"bytes that are UTF-8", Value{{"pathBytes", base::base64::encode(std::string_view("/tmp/\u00e9"))}},
       std::optional<std::string>("/tmp/\u00e9")},
      {"neither", Value::object(), std::optional<std::string>()},
      {"empty text is the caller's", Value{{"path", ""}}, std::optional<std::string>("")},
      {"both", Value{{"path", "/tmp/caf\ufffd.vellumtrove"}, {"pathBytes", encoded}},
       std::unexpected(prefix + "give `path` or `pathBytes`, not both")},
      {"bad Base64", Value{{"pathBytes", "caf\xc3\xa9"}},
       std::unexpected(prefix + "`pathBytes` is not Base64: " + base::base64::decode("caf\xc3\xa9").error())},
      {"unpadded", Value{{"pathBytes", encoded.substr(0, encoded.size() - 1)}},
       std::unexpected(prefix + "`pathBytes` is not Base64: " +
                       base::base64::decode(encoded.substr(0, encoded.size() - 1)).error())},
      {"no bytes", Value{{"pathBytes", ""}}, std::unexpected(prefix + "`pathBytes` holds no bytes")},
      {"a NUL", Value{{"pathBytes", base::base64::encode(std::string_view("/tmp/a\0b", 8))}},
       std::unexpected(prefix + "`pathBytes` holds a NUL byte, which no file name has")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto got = path_param(c.params, "file.save");
    // Stops on a mismatch, since the branches below read the value or the error of both sides.
    ASSERT_EQ(got.has_value(), c.path.has_value()) << (got ? "" : got.error().text());
    if (got)
      EXPECT_EQ(*got, *c.path);
    else
      EXPECT_EQ(got.error().text(), c.path.error());
  }
  // Another key takes its own bytes key; a required name says which is missing.
  EXPECT_EQ(path_param(Value{{"dirBytes", encoded}}, "file.package", "dir").value(), latin1);
  // `pathBytes` belongs to `path`, so a reader of `dir` passes over it and finds no name.
  EXPECT_EQ(path_param(Value{{"pathBytes", encoded}}, "file.package", "dir").value(), std::nullopt);
  // `need_path` turns the missing name, a success for `path_param`, into an error.
  EXPECT_EQ(need_path(Value::object(), "file.package", "dir").error().text(),
            "invalid parameters for `file.package`: missing `dir`");
  EXPECT_EQ(need_path(Value{{"pathBytes", encoded}}, "file.open").value(), latin1);
}

TEST(Readers, FileNamesInAnswersAndFromCode) {
  const std::string latin1 = "/tmp/caf\xe9.pdf";
  Value out = Value::object();
  put_path(out, "path", "/tmp/plain.pdf");
  EXPECT_EQ(out, (Value{{"path", "/tmp/plain.pdf"}}));
  // The readable form gets U+FFFD for the bad byte and the exact bytes go beside it. Such an
  // answer cannot be sent back as parameters unchanged, because `path_param` refuses both keys
  // together.
  put_path(out, "path", latin1);
  EXPECT_EQ(out, (Value{{"path", "/tmp/caf\ufffd.pdf"}, {"pathBytes", base::base64::encode(latin1)}}));
  // What code built with raw bytes goes as bytes, and reads back as the same name.
  const Value built{{"path", latin1}, {"dir", "/tmp/caf\xe9"}, {"x", 1}};
  // Here the text key is replaced, not accompanied, so `path_param` accepts the result. Keys that
  // hold no file name, like `x`, stay as they are.
  const Value sent = with_path_bytes(built);
  EXPECT_EQ(sent, (Value{{"pathBytes", base::base64::encode(latin1)},
                         {"dirBytes", base::base64::encode(std::string_view("/tmp/caf\xe9"))},
                         {"x", 1}}));
  EXPECT_TRUE(storable_params("file.save", sent));
  EXPECT_EQ(path_param(sent, "file.save").value(), latin1);
  // A name that is valid UTF-8 keeps its text key and gets no bytes key.
  EXPECT_EQ(with_path_bytes(Value{{"path", "/tmp/plain.pdf"}}), (Value{{"path", "/tmp/plain.pdf"}}));
}

}  // namespace
}  // namespace vt::engine::cmd
