// "style.load" of another document's styles, as arbitrary JSON after a switch byte (the policy, and
// whether the paragraph styles are named one by one), into a document with clashing names and a
// based-on chain the loaded styles may close into a cycle. The source also holds a ring of tints.
// Whatever the styles are, the load fails only with the self-basing refusal (and changes nothing),
// or leaves a sound document: names unique per kind, the document's own styles untouched unless
// replaced, no loaded style based on itself, saving and reopening, and undo giving back the
// document exactly.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

#include "base/base64.h"
#include "base/fault.h"
#include "base/json.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "doc/document_json.h"
#include "doc/new_document.h"
#include "doc/styles.h"
#include "engine/cmd/file/bytes.h"
#include "engine/families.h"
#include "engine/session.h"
#include "format/package.h"

namespace {
namespace engine = vt::engine;
namespace json = vt::base::json;
namespace doc = vt::doc;

// Gives the source and the target the same starting point: a default document whose style set is
// swapped for the built-in one. The fixed indices used further down count on those built-in styles
// coming first in each list.
doc::Document blank() {
  doc::Document d = doc::make_document(doc::NewDocument{});
  d.styles = vt::base::Shared<doc::Styles>(doc::Styles::builtin());
  return d;
}

// The caller names `Style` because the list type is left open. The set holds views into the list's
// own names, so the list must not change during the loop; the first name seen twice makes `insert`
// report false.
template <class Style>
void names_unique(const auto& list) {
  std::unordered_set<std::string_view> seen;
  for (const Style& s : list) VT_CHECK(seen.insert(s.name).second, "style names stay unique per kind");
}

}  // namespace

// The first byte holds the switches and the rest is read twice: as the JSON text of the styles
// and, when styles are named one by one, as a row of bits choosing them. Input that yields no JSON
// object or no writable source ends early with 0, before a session is built.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // Two bits pick one of four entries, so the mask can't run past the table and "redefine" comes
  // up for both 0 and 3. A first byte of 6 gives 6 & 3 = 2, "autoRename", and 6 & 4 sets `named`.
  const char* policies[] = {"redefine", "useExisting", "autoRename", "redefine"};
  const char* policy = policies[data[0] & 3];
  const bool named = (data[0] & 4) != 0;
  const auto text = json::parse(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  if (!text || !text->is_object()) return 0;
  doc::Document source = blank();
  {
    doc::Styles& st = source.styles.make_mut();
    for (const char* kind : {"paragraph", "character"}) {
      const auto it = text->find(kind);
      // A kind that is absent or not an array adds no styles, and the other kind is still read.
      if (it == text->end() || !it->is_array()) continue;
      for (const json::Value& v : *it) {
        if (std::string_view(kind) == "paragraph") {
          doc::ParagraphStyle s;
          // An element that does not read as a style is dropped alone; the ones after it still
          // count.
          if (read_json(v, s)) st.paragraph.push_back(std::move(s));
        } else {
          doc::CharacterStyle s;
          if (read_json(v, s)) st.character.push_back(std::move(s));
        }
      }
    }
    // "B" is a tint here but a plain colour in the target, so the two documents also clash on a
    // swatch name. The two ring swatches are tints of each other, so following them never reaches
    // a colour.
    auto& swatches = source.swatches_mut();
    swatches.push_back(vt::color::Swatch::color("A", vt::color::Color::rgb(1, 0, 0)));
    swatches.push_back(vt::color::Swatch{"B", vt::color::SwatchTint{"A", 0.5f}, false, true, false});
    swatches.push_back(vt::color::Swatch{"Ring 1", vt::color::SwatchTint{"Ring 2", 0.5f}, false, true, false});
    swatches.push_back(vt::color::Swatch{"Ring 2", vt::color::SwatchTint{"Ring 1", 0.5f}, false, true, false});
  }
  // What the writer refuses never reaches the command.
  const auto bytes = engine::cmd::file::bytes::to_bytes(source);
  if (!bytes) return 0;
  // Built once and never changed: each input loads into a copy, and the checks below compare the
  // outcome with this one.
  static const doc::Document base = [] {
    doc::Document d = blank();
    doc::Styles& st = d.styles.make_mut();
    for (const char* name : {"A", "B", "C"}) {
      doc::ParagraphStyle p;
      p.name = name;
      p.chars.set_size(20);
      st.paragraph.push_back(p);
      doc::CharacterStyle c;
      c.name = name;
      c.chars.set_size(20);
      st.character.push_back(c);
    }
    // Indices follow the built-in styles: two paragraph styles and one character style precede
    // "A", so a change to the built-in set moves them. The paragraph chain is A on B on C; a
    // loaded "C" based on "A" that replaced this one would close it into a ring.
    st.paragraph.mut()[2].based_on = "B";  // A, based on B
    st.paragraph.mut()[3].based_on = "C";
    st.character.mut()[1].based_on = "B";
    d.swatches_mut().push_back(vt::color::Swatch::color("B", vt::color::Color::rgb(0, 0, 1)));
    return d;
  }();
  engine::Session session{engine::command_registry(), engine::program_seams()};
  session.add_document(engine::DocState(doc::Document(base)));
  json::Value request{{"base64", vt::base::base64::encode(*bytes)}, {"conflicts", policy}};
  if (named) {
    json::Value names = json::Value::array();
    // Style i is named when bit i of the bytes after the switch byte is set, and the bound stops
    // at the last of those bits. Style 10 reads bit 2 of data[2]. Text starting with '{' (0x7B)
    // has bits 2 and 7 clear, which leaves out styles 2 and 7.
    for (std::size_t i = 0; i < source.styles->paragraph.size(); ++i)
      if (i < 8 * (size - 1) && (data[1 + i / 8] >> (i % 8) & 1) != 0 &&
          source.styles->paragraph[i].name != "[No Paragraph Style]")
        names.push_back(source.styles->paragraph[i].name);
    request["paragraph"] = std::move(names);
  }
  // A value of its own, taken before the command runs, so both the refusal check and the undo
  // check can compare against it.
  const json::Value before = *doc::document_value(*session.active()->doc);
  const auto loaded = session.execute("style.load", request);
  if (!loaded) {
    // The refusal is recognised by its wording, so this text has to change together with the
    // command's message.
    VT_CHECK(loaded.error().text().find("would be based on itself; load the style it is based on as well") !=
                 std::string::npos,
             "a file the writer wrote is refused only for a based-on cycle");
    VT_CHECK(*doc::document_value(*session.active()->doc) == before, "a refusal changes nothing");
    return 0;
  }
  const doc::Document& d = *session.active()->doc;
  VT_CHECK(d.check().has_value(), "a load leaves the document sound");
  names_unique<doc::ParagraphStyle>(d.styles->paragraph);
  names_unique<doc::CharacterStyle>(d.styles->character);
  // The command's answer lists the replaced names, and only those paragraph styles may differ from
  // `base`.
  const json::Value& replaced = loaded->at("paragraph").at("replaced");
  for (const doc::ParagraphStyle& own : base.styles->paragraph)
    if (std::find(replaced.begin(), replaced.end(), json::Value(own.name)) == replaced.end())
      VT_CHECK(*d.styles->para(own.name) == own, "the document's own styles stay unless replaced");
  for (const doc::ParagraphStyle& s : d.styles->paragraph)
    if (s.based_on) VT_CHECK(!d.styles->para_based_on_cycles(s.name, *s.based_on), "no style is based on itself");
  for (const doc::CharacterStyle& s : d.styles->character)
    if (s.based_on) VT_CHECK(!d.styles->char_based_on_cycles(s.name, *s.based_on), "no style is based on itself");
  const auto saved = vt::format::save(d);
  VT_CHECK(saved.has_value(), "the document saves");
  VT_CHECK(vt::format::load(*saved).has_value(), "and reopens");
  // The session is new, so an entry here comes from this load. The document is fetched again after
  // the undo, because `d` was taken before it.
  if (!session.active()->history.undo.empty()) {
    VT_CHECK(session.execute("edit.undo", json::Value::object()).has_value(), "the load undoes");
    VT_CHECK(*doc::document_value(*session.active()->doc) == before, "undo gives the document back");
  }
  return 0;
}
