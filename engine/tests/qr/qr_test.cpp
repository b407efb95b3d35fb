// QR code objects: the payload texts, the command's three targets, and every code drawn by the
// page renderer read back by zbarimg (zbar-tools).

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "base/json.h"
#include "base/tests/tool_run.h"
#include "compose/cache.h"
#include "compose/entry.h"
#include "doc/document.h"
#include "doc/item.h"
#include "doc/new_document.h"
#include "doc/tests/page_kit.h"
#include "doc/threading.h"
#include "engine/cmd/qr/qr.h"
#include "engine/families.h"
#include "engine/session.h"
#include "geom/qr.h"
#include "geom/shapes.h"
#include "render/renderer.h"

namespace vt::engine {
namespace {

namespace json = base::json;
namespace fs = std::filesystem;

struct Fixture {
  Session s{command_registry(), program_seams()};
  Fixture() { s.add_document(DocState(doc::make_document(doc::NewDocument{}))); }

  // A refusal comes back as a value here, for tests that expect one; `must` turns it into an
  // exception, which gtest reports as a failure of the running test.
  CmdResult run(const json::Value& params) { return s.execute("object.qrCode", params); }
  json::Value must(const json::Value& params) {
    auto r = run(params);
    if (!r) throw std::runtime_error(r.error().text());
    return std::move(*r);
  }
  const doc::Document& doc() { return *s.active()->doc; }
  // The lookup is dereferenced unchecked, so the answer must name an object of the active
  // document. Look the item up again by id after a further command instead of keeping the
  // reference, since the command may change or replace what it points into.
  const doc::Item& item(const json::Value& answer) {
    return *doc().item(doc::ItemId{answer["id"].get<std::uint64_t>()});
  }
  void select(doc::ItemId id) { s.active()->selection = doc::Selection::of_items({id}); }

  /// What zbarimg reads on the first page as our renderer draws it.
  std::string read_back() {
    render::Renderer renderer;
    compose::cache::Cache cache{compose::cache_seams()};
    const auto drawn = renderer.render_page(doc(), cache, 0, false, render::RenderOptions{}, 2.0);
    // This text matches no expected payload, so a failed drawing shows up in the caller's
    // comparison.
    if (!drawn) return "(not drawn)";
    // The process id keeps test processes that run at the same time from overwriting each other's
    // image. Calls within one process share the name, which works because each removes its file
    // after reading.
    const fs::path png = fs::temp_directory_path() / fmt::format("vt-engine-qr-{}.png", ::getpid());
    const std::vector<std::uint8_t> bytes = drawn->to_png();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before zbarimg opens it. A named stream would have to be closed first.
    std::ofstream(png, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // `--raw` leaves out the symbology prefix and `-Sbinary` the character set conversion, so
    // UTF-8 payloads come back byte for byte.
    std::string read =
        test_tools::command_output("zbarimg --raw -q -Sbinary " + test_tools::shell_quote(png.string()) + " 2>/dev/null");
    fs::remove(png);
    while (!read.empty() && read.back() == '\n') read.pop_back();
    // Trailing newlines are gone by now, so a payload that itself ends in one cannot be compared
    // this way.
    return read;
  }
};

std::string refusal(const CmdResult& r) { return r ? std::string("(ran)") : r.error().text(); }

// Calls the payload builder directly, without a session. `url` is the default type.
TEST(QrPayload, StructuredTextsAreEscapedWhereTheirFormatsNeedIt) {
  struct Case {
    json::Value params;
    // Empty marks a case that must be refused.
    std::string want;
  };
  // In MATMSG and MECARD `;` ends a field and `:` follows its key, so the subject `Re: x;y`
  // becomes `Re\: x\;y`, while text and SMS pass through unescaped. MATMSG keeps its empty fields,
  // MECARD drops absent ones. The last case is refused because `content` is a number and the `url`
  // key does not stand in for it.
  const std::vector<Case> cases = {
      {{{"content", "  https://example.org/a b \t"}}, "https://example.org/a b"},
      {{{"type", "text"}, {"content", "a;b:c"}}, "a;b:c"},
      {{{"type", "email"}, {"to", "info"}, {"subject", "Re: x;y"}}, "MATMSG:TO:info;SUB:Re\\: x\\;y;BODY:;;"},
      {{{"type", "vcard"}, {"name", "Doe, Jane"}, {"phone", "555 0100"}}, "MECARD:N:Doe\\, Jane;TEL:555 0100;;"},
      {{{"type", "vcard"}, {"name", "A"}, {"url", "u"}, {"email", "e"}, {"phone", "p"}, {"org", "o"}},
       "MECARD:N:A;ORG:o;TEL:p;EMAIL:e;URL:u;;"},
      {{{"type", "sms"}, {"number", "123"}, {"message", "a:b"}}, "SMSTO:123:a:b"},
      {{{"type", "sms"}}, "SMSTO::"},
      // The backslash goes first, so that the escapes added after it stay single.
      {{{"type", "email"}, {"to", "a\\;b"}}, "MATMSG:TO:a\\\\\\;b;SUB:;BODY:;;"},
      {{{"content", 5}, {"type", "url"}, {"url", "x"}}, ""},
  };
  for (const Case& c : cases) {
    const auto got = cmd::qr::payload(c.params);
    if (c.want.empty()) {
      ASSERT_FALSE(got) << c.params.dump();
      EXPECT_NE(got.error().text().find("nothing to encode"), std::string::npos);
    } else {
      ASSERT_TRUE(got) << c.params.dump() << ": " << got.error().text();
      EXPECT_EQ(*got, c.want) << c.params.dump();
    }
  }
  // Blank content is trimmed to nothing and so gets the same refusal as missing content.
  for (const json::Value& p : {json::Value{{"content", "   "}}, json::Value{{"type", "text"}}}) {
    const auto got = cmd::qr::payload(p);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().text(), "invalid parameters for `object.qrCode`: nothing to encode");
  }
  // Type names are case-sensitive, and the refusal repeats the name as given.
  const auto upper = cmd::qr::payload(json::Value{{"type", "URL"}, {"content", "x"}});
  ASSERT_FALSE(upper);
  EXPECT_EQ(upper.error().text(),
            "invalid parameters for `object.qrCode`: unknown type `URL` (url, text, sms, email, vcard)");
}

TEST(QrCode, EveryPayloadKindDrawnByTheRendererReadsBack) {
  const std::vector<json::Value> kinds = {
      {{"content", "https://example.org/vellum?page=12"}},
      {{"type", "text"}, {"content", "Grüße, 世界"}},
      {{"type", "email"}, {"to", "info@example.org"}, {"subject", "Re: x;y"}, {"body", "a, b"}},
      {{"type", "vcard"}, {"name", "Doe, Jane"}, {"phone", "555 0100"}, {"org", "A:B"}},
      {{"type", "sms"}, {"number", "123"}, {"message", "a:b"}},
  };
  for (const json::Value& kind : kinds) {
    // A new document for each kind keeps one code on the page; with several, zbarimg would report
    // them all.
    Fixture f;
    json::Value params = kind;
    params["rect"] = json::Value::array({40, 40, 240, 240});
    const json::Value r = f.must(params);
    const doc::Item& code = f.item(r);
    EXPECT_EQ(code.shape, doc::Shape::path);
    EXPECT_EQ(code.fill->swatch, "[Black]");
    // The answer's `content` is the built payload, such as `SMSTO:123:a:b`, not the parameter of
    // that name. It therefore serves both for the object's name and for the text read back.
    EXPECT_EQ(std::string_view(code.name), "QR code: " + r["content"].get<std::string>());
    EXPECT_EQ(code.layer, f.s.active()->active_layer);
    // The new code becomes the whole selection, so a following call without `rect` would re-encode
    // it.
    EXPECT_EQ(f.s.active()->selection.items, std::vector<doc::ItemId>{code.id});
    EXPECT_EQ(f.read_back(), r["content"].get<std::string>()) << kind.dump();
  }
}

TEST(QrCode, ReencodingKeepsTheObjectAndItsSquare) {
  Fixture f;
  const json::Value made = f.must({{"content", "https://example.org"}, {"rect", {100, 100, 200, 200}}});
  const doc::ItemId id{made["id"].get<std::uint64_t>()};
  const geom::Rect first = f.doc().item(id)->inner_bounds();
  // Modules per side. The 4 added below are two quiet modules at either edge: 25 modules in a
  // square of 100 would span 100 * 25 / 29, about 86.2.
  const std::uint32_t count = *geom::qr::qr_size("https://example.org");
  // The dark modules span the code without its quiet zone.
  EXPECT_NEAR(first.x1 - first.x0, 100.0 * count / (count + 4), 1e-9);
  f.select(id);
  // Repetition brings out drift. If a re-encode took the dark modules' bounds for the whole
  // square, each round would shrink the code by n / (n + 4), and ten rounds would add up far
  // beyond the tolerance.
  for (int i = 0; i < 10; ++i) {
    const json::Value again = f.must({{"content", "https://example.org"}});
    EXPECT_EQ(again["id"], id.value);
    const geom::Rect b = f.doc().item(id)->inner_bounds();
    EXPECT_NEAR(b.x0, first.x0, 1e-9) << "re-encode " << i + 1;
    EXPECT_NEAR(b.y0, first.y0, 1e-9) << "re-encode " << i + 1;
    EXPECT_NEAR(b.x1, first.x1, 1e-9) << "re-encode " << i + 1;
    EXPECT_NEAR(b.y1, first.y1, 1e-9) << "re-encode " << i + 1;
  }
  // New content of another module count fills the same square, on the same object.
  const std::string longer = "https://example.org/" + std::string(60, 'x');
  // Without a larger module count the size check below would not show that the code was fitted
  // anew.
  ASSERT_GT(*geom::qr::qr_size(longer), count);
  const std::size_t items = f.doc().all_items().size();
  f.must({{"content", longer}, {"color", "[Registration]"}});
  const doc::Item& code = *f.doc().item(id);
  EXPECT_EQ(f.doc().all_items().size(), items);
  EXPECT_EQ(code.fill->swatch, "[Registration]");
  const geom::Rect b = code.inner_bounds();
  const std::uint32_t n = *geom::qr::qr_size(longer);
  EXPECT_NEAR(b.x1 - b.x0, 100.0 * n / (n + 4), 1e-9);
  // The square runs from 100 to 200, so its centre stays at 150 whatever the module count.
  EXPECT_NEAR((b.x0 + b.x1) / 2, 150.0, 1e-9);
  EXPECT_EQ(f.read_back(), longer);
}

TEST(QrCode, FillsAnEmptyFrameAndRefusesOtherTargetsUnchanged) {
  Fixture f;
  // Edits the document directly, outside any command. The reference serves this setup only; later
  // reads go through `f.doc()`.
  doc::Document& d = f.s.active()->doc.make_mut();
  doc::Item box = doc::page_kit::box(d, 50.0, 250.0);
  box.path = geom::shapes::rectangle(geom::Rect{50.0, 50.0, 250.0, 250.0});
  // Taken before the box is moved into the spread.
  const doc::ItemId frame = box.id;
  d.spread_mut(0).items.emplace_back(std::move(box));
  // With a story, this item is a text frame and no longer an empty one, which makes it the wrong
  // kind of target below.
  const doc::ItemId text = doc::page_kit::put(d, 0, 300.0, 400.0);
  (void)doc::give_empty_story(d, text);
  // A copy, so that it still holds the old geometry after the command has run.
  const geom::PathData outline = f.doc().item(frame)->path;

  f.select(frame);
  const json::Value r = f.must({{"content", "first"}});
  // The answer names the frame that was filled, not the code nested in it.
  EXPECT_EQ(r["id"], frame.value);
  const doc::Item* filled = f.doc().item(frame);
  EXPECT_EQ(filled->path, outline) << "the frame keeps its own geometry";
  ASSERT_EQ(filled->children().size(), 1u);
  EXPECT_EQ(std::string_view(filled->children().front()->name), "QR code: first");
  // A frame holding an earlier code takes a new one in its place.
  f.must({{"content", "second"}});
  ASSERT_EQ(f.doc().item(frame)->children().size(), 1u);
  EXPECT_EQ(std::string_view(f.doc().item(frame)->children().front()->name), "QR code: second");
  EXPECT_EQ(f.read_back(), "second");

  // A second handle on the current document. The check below asks for the same object, not equal
  // content, so a command that edited first and undid its work afterwards would not pass by
  // content alone.
  const auto before = f.s.active()->doc;
  struct Refused {
    std::optional<doc::ItemId> selected;
    json::Value params;
    std::string reason;
  };
  // The frame cases have a valid target, so they show that colour and length are checked before
  // the frame is touched. A QR code holds at most 7089 digits, which 8000 exceed.
  const std::vector<Refused> refused = {
      {text, {{"content", "x"}}, "select an empty frame, a QR code, or give `rect`"},
      {std::nullopt, {{"content", "x"}}, "give `rect` or select a frame"},
      {doc::ItemId{987654}, {{"content", "x"}}, "no such object"},
      {frame, {{"content", "x"}, {"color", "Nope"}}, "no swatch `Nope`"},
      {frame, {{"content", std::string(8000, '7')}}, "too much content for a QR code"},
      {std::nullopt, {{"content", std::string(8000, '7')}, {"rect", {0, 0, 10, 10}}}, "too much content for a QR code"},
  };
  for (const Refused& c : refused) {
    // Set for every case, empty included, so that none inherits the target of the one before.
    f.s.active()->selection = c.selected ? doc::Selection::of_items({*c.selected}) : doc::Selection{};
    const CmdResult got = f.run(c.params);
    EXPECT_EQ(refusal(got), "invalid parameters for `object.qrCode`: " + c.reason);
    EXPECT_TRUE(f.s.active()->doc.same_object(before)) << c.reason << ": the document is unchanged";
  }
}

}  // namespace
}  // namespace vt::engine
