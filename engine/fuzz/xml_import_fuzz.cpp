// "file.importXml" of arbitrary text into a document with three tagged frames (two of one tag) and
// a mapped style, then the export of the result read back. Whatever the text holds, the command
// contains no fault, what the reader keeps is no larger than the text, the document stays sound,
// and the export is always XML the reader takes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/fault.h"
#include "base/json.h"
#include "base/utf8.h"
#include "doc/document.h"
#include "doc/new_document.h"
#include "engine/cmd/xml/xml.h"
#include "engine/families.h"
#include "engine/fuzz/fuzz_input.h"
#include "engine/session.h"

namespace {

void run(const std::uint8_t* data, std::size_t size) {
  namespace engine = vt::engine;
  namespace xml = vt::engine::cmd::xml;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto read = xml::read_elements(text)) {
    std::size_t kept = 0;
    for (const xml::Element& e : *read) {
      kept += e.name.size() + e.text.size();
      for (const auto& [n, t] : e.children) kept += n.size() + t.size();
    }
    // Names read as U+FFFD where a byte was ill-formed: three bytes for one.
    VT_CHECK(kept <= 3 * size, "what is kept is bounded by the text");
  }
  // Text the session would refuse before any command runs is not a request.
  if (!vt::base::utf8::is_valid(text)) return;
  static const vt::doc::Document base = [] {
    vt::doc::Document d = vt::doc::make_document(vt::doc::NewDocument{});
    for (int i = 0; i < 3; ++i) {
      const auto made = d.add_text_frame(vt::doc::SpreadRef::doc_spread(0), {36, 36.0 + 100 * i}, {300, 120.0 + 100 * i},
                                         d.default_layer(), "old\ntext", {});
      d.update_item(made->first, [&](vt::doc::Item& it) { it.extras.make_mut().xml_tag = i < 2 ? "story" : "side"; });
    }
    d.xml.style_map.push_back({"[Basic Paragraph]", "p"});
    return d;
  }();
  engine::Session session{engine::command_registry(), engine::program_seams()};
  session.add_document(engine::DocState(vt::doc::Document(base)));
  engine::CmdResult r = session.execute("file.importXml", vt::base::json::Value::object({{"text", text}}));
  VT_CHECK(r || r.error().kind != engine::EngineErrorKind::internal, r.error().text());
  const auto sound = session.active()->doc->check();
  VT_CHECK(sound.has_value(), "an import leaves the document sound: " + engine::EngineError::from(sound.error()).text());
  const auto out = xml::export_xml(*session.active()->doc);
  VT_CHECK(out.has_value(), "a document read from a fuzz input exports within the cap");
  const auto again = xml::read_elements(out->text);
  VT_CHECK(again.has_value(), "the export reads back: " + (again ? std::string() : again.error()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return vt::engine::fuzz::run_input([&] { run(data, size); });
}
