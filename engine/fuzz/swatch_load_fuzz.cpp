// "swatch.load" on arbitrary file bytes (after a switch byte choosing "replace"), into a document
// whose swatches already hold some of the names a file may repeat. Whatever the file holds, the
// load fails with one of its texts or leaves a sound document whose swatch names are all distinct,
// adding and replacing no more swatches than the file holds; saving the swatches again writes a
// file that reads back.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_set>

#include "base/base64.h"
#include "base/fault.h"
#include "base/json.h"
#include "color/ase.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "doc/new_document.h"
#include "engine/families.h"
#include "engine/session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace engine = vt::engine;
  namespace json = vt::base::json;
  if (size == 0) return 0;
  const bool replace = (data[0] & 1) != 0;
  const std::span<const std::uint8_t> file(data + 1, size - 1);
  static const vt::doc::Document base = [] {
    vt::doc::Document d = vt::doc::make_document(vt::doc::NewDocument{});
    d.swatches_mut().push_back(vt::color::Swatch::color("Red", vt::color::Color::rgb(1, 0, 0)));
    d.swatches_mut().push_back(vt::color::Swatch::color("Red 2", vt::color::Color::rgb(0.5f, 0, 0)));
    vt::color::Gradient g = vt::color::Gradient::default_gradient();
    g.stops[0].swatch = "Red";
    d.swatches_mut().push_back(vt::color::Swatch{"Fade", vt::color::SwatchGradient{g}, false, true, false});
    return d;
  }();
  engine::Session session{engine::command_registry(), engine::program_seams()};
  session.add_document(engine::DocState(vt::doc::Document(base)));
  const auto read = vt::color::ase::read(std::as_bytes(file));
  const auto loaded =
      session.execute("swatch.load", json::Value{{"base64", vt::base::base64::encode(file)}, {"replace", replace}});
  VT_CHECK(loaded.has_value() == read.has_value(), "the load fails exactly when the file does not read");
  if (!loaded) return 0;
  const std::size_t added = loaded->at("added").get<std::size_t>(), replaced = loaded->at("replaced").get<std::size_t>();
  VT_CHECK(added + replaced <= read->size(), "no more swatches changed than the file holds");
  const vt::doc::Document& d = *session.active()->doc;
  VT_CHECK(d.check().has_value(), "a load leaves the document sound");
  VT_CHECK(d.swatches->size() == base.swatches->size() + added, "every added swatch is appended");
  std::unordered_set<std::string_view> names;
  for (const vt::color::Swatch& s : *d.swatches) VT_CHECK(names.insert(s.name).second, "swatch names stay distinct");
  // A name of 65535 units reads (no closing zero unit) but no file can hold it whole.
  const auto saved = session.execute("swatch.save", json::Value::object());
  if (!saved) {
    VT_CHECK(saved.error().text().ends_with("is longer than a swatch exchange file holds"),
             "the loaded swatches save unless a name is too long for the format");
    return 0;
  }
  const auto again = vt::base::base64_decode(saved->at("base64").get<std::string>());
  VT_CHECK(vt::color::ase::read(std::as_bytes(std::span(again))).has_value(), "the saved file reads back");
  return 0;
}
