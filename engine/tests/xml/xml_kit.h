#pragma once
// A session on one page with text frames and a graphic to tag, for the XML family's tests.

#include <array>
#include <initializer_list>
#include <stdexcept>
#include <vector>
#include <string>
#include <string_view>

#include "base/json.h"
#include "doc/document.h"
#include "doc/story.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"
#include "geom/shapes.h"

namespace vt::engine::cmd::xml::kit {

struct XmlDoc {
  Session session{command_registry(), program_seams()};

  explicit XmlDoc(std::size_t pages = 1) { session.add_document(DocState(engine::kit::document("Tagged", pages))); }

  [[nodiscard]] const doc::Document& doc() const { return *session.active()->doc; }
  /// A text frame at (x, y), 100 by 50, holding `text`; its item and story.
  std::pair<doc::ItemId, doc::StoryId> frame(std::string_view text, double x = 20, double y = 20, std::size_t spread = 0) {
    std::pair<doc::ItemId, doc::StoryId> made;
    change([&](doc::Document& d) {
      auto f = d.add_text_frame(doc::SpreadRef::doc_spread(spread), {x, y}, {x + 100, y + 50}, d.default_layer(), text, {});
      if (!f) throw std::logic_error("frame");
      made = *f;
    });
    return made;
  }
  /// A placed graphic whose asset has `name` and, when not empty, `link`.
  doc::ItemId graphic(std::string name, std::string link, double x = 20, double y = 200) {
    doc::ItemId id;
    change([&](doc::Document& d) {
      doc::Asset a;
      a.name = std::move(name);
      if (!link.empty()) a.link = std::move(link);
      doc::Graphic g;
      g.asset = d.add_asset(std::move(a));
      doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                       geom::shapes::rectangle(geom::Rect{x, y, x + 50, y + 50}));
      item.content.kind = std::move(g);
      id = item.id;
      d.spread_mut(0).items.emplace_back(std::move(item));
    });
    return id;
  }
  /// Changes the document outside any command, as a file read would have made it.
  template <class F>
  void change(F&& f) {
    doc::Document d = doc();
    f(d);
    session.active()->doc = base::Shared<doc::Document>(std::move(d));
  }
  /// Adds paragraph styles of the names, and the [style, tag] pairs to the style map.
  void add_styles(std::initializer_list<std::string_view> names, std::vector<std::array<std::string, 2>> map = {}) {
    change([&](doc::Document& d) {
      for (std::string_view name : names) {
        doc::ParagraphStyle style;
        style.name = std::string(name);
        d.styles.make_mut().paragraph.push_back(std::move(style));
      }
      for (auto& pair : map) d.xml.style_map.push_back(std::move(pair));
    });
  }
  void set_tag(doc::ItemId id, std::string tag) {
    change([&](doc::Document& d) { d.update_item(id, [&](doc::Item& it) { it.extras.make_mut().xml_tag = tag; }); });
  }
  void select_text(doc::StoryId s, std::size_t from, std::size_t to) {
    session.active()->selection = doc::Selection::of_text(doc::TextSel{s, from, to, {}, {}});
  }
  CmdResult run(std::string_view id, std::string_view params = "{}") {
    return session.execute(id, engine::kit::json_of(params));
  }
  CmdResult run_json(std::string_view id, const base::json::Value& params) { return session.execute(id, params); }
  /// The answer of a command that must succeed.
  base::json::Value ok(std::string_view id, std::string_view params = "{}") {
    return ok_json(id, engine::kit::json_of(params));
  }
  base::json::Value ok_json(std::string_view id, const base::json::Value& params) {
    CmdResult r = run_json(id, params);
    if (!r) throw std::logic_error(std::string(id) + ": " + r.error().text());
    return *r;
  }
  [[nodiscard]] std::string exported() { return ok("file.exportXml")["text"].get<std::string>(); }
  [[nodiscard]] std::string text(doc::StoryId s) const { return doc().story(s)->text(); }
};

/// The error text of a failed command; empty when it succeeded.
inline std::string error_of(const CmdResult& r) { return r ? std::string() : r.error().text(); }

}  // namespace vt::engine::cmd::xml::kit
