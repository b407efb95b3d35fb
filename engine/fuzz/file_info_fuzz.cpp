// "file.info" on arbitrary JSON parameters into a document with file information set. Whatever the
// request, it fails and changes nothing, or it stores what it answers: texts trimmed, keywords
// trimmed, none empty and none repeated; an answer equal to what was stored records no step; the
// document saves and reopens with the same information.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "base/fault.h"
#include "base/json.h"
#include "doc/document.h"
#include "doc/new_document.h"
#include "doc/white_space.h"
#include "engine/families.h"
#include "engine/session.h"
#include "format/package.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace engine = vt::engine;
  namespace json = vt::base::json;
  const auto params = json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!params) return 0;
  static const vt::doc::Document base = [] {
    vt::doc::Document d = vt::doc::make_document(vt::doc::NewDocument{});
    d.file_info.author = "Ada";
    d.file_info.keywords = {"a", "b"};
    return d;
  }();
  engine::Session session{engine::command_registry(), engine::program_seams()};
  session.add_document(engine::DocState(vt::doc::Document(base)));
  const auto r = session.execute("file.info", *params);
  const vt::doc::Document& d = *session.active()->doc;
  const vt::doc::FileInfo& info = d.file_info;
  if (!r) {
    VT_CHECK(info == base.file_info, "a refusal changes nothing");
    VT_CHECK(session.active()->history.undo.empty(), "and records nothing");
    return 0;
  }
  VT_CHECK(*r == *session.execute("file.info.get", json::Value::object()), "the answer is what is stored");
  for (const std::string* text : {&info.document_title, &info.author, &info.description, &info.copyright_notice,
                                  &info.copyright_info_url})
    VT_CHECK(vt::doc::trim_white_space(*text) == *text, "texts are stored trimmed");
  std::set<std::string_view> seen;
  for (const std::string& k : info.keywords) {
    VT_CHECK(!k.empty() && vt::doc::trim_white_space(k) == k, "keywords are trimmed and not empty");
    VT_CHECK(seen.insert(k).second, "keywords do not repeat");
  }
  VT_CHECK(session.active()->history.undo.size() == (info == base.file_info ? 0u : 1u),
           "one step exactly when something changed");
  const auto saved = vt::format::save(d);
  VT_CHECK(saved.has_value(), "the document saves");
  const auto loaded = vt::format::load(*saved);
  VT_CHECK(loaded.has_value() && loaded->document.file_info == info, "and reopens with the same information");
  return 0;
}
