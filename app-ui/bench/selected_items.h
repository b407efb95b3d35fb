#pragma once
// What the chrome's benchmarks select: a page of many small stroked rectangles, all selected; or a
// story of a million characters in one frame, selected whole with the Type tool.

#include <cstddef>
#include <string>
#include <vector>

#include "app-ui/app/app.h"
#include "base/json.h"
#include "doc/document.h"
#include "doc/new_document.h"
#include "engine/session.h"

namespace vt::bench {

inline void fill_selected(engine::Session& session, std::size_t n) {
  doc::NewDocument spec;
  spec.facing_pages = false;
  doc::Document d = doc::make_document(spec);
  std::vector<doc::ItemId> ids;
  ids.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    const double x = 20.0 + double(k % 100) * 5.0, y = 20.0 + double(k / 100) * 0.07;
    const geom::Point pts[4] = {{x, y}, {x + 4, y}, {x + 4, y + 3}, {x, y + 3}};
    doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                     geom::PathData::single(geom::SubPath::polyline(pts, true)));
    item.stroke.make_mut().weight = 0.5;
    ids.push_back(*d.insert_item(doc::SpreadRef::doc_spread(0), std::move(item)));
  }
  session.add_document(engine::DocState{std::move(d)});
  session.active()->selection = doc::Selection::of_items(std::move(ids));
}

/// Whether the story could be made and selected.
inline bool select_story(app_ui::VellumtroveApp& app) {
  using Json = base::json::Value;
  std::string text;
  text.reserve(1'000'064);
  // Paragraphs of about 2,000 characters, so that the paragraph walks have work too.
  for (std::size_t k = 0; text.size() < 1'000'000; ++k)
    text += k % 44 == 43 ? "The quick brown fox jumps over the lazy dog.\n" : "The quick brown fox jumps over the lazy dog. ";
  text.resize(1'000'000);
  bool ready = app.run("file.new", Json{{"preset", "Letter"}, {"facingPages", false}}).has_value() &&
               app.run("frame.create", Json{{"spread", 0}, {"rect", {36, 36, 576, 756}}, {"content", "text"}, {"text", text}})
                   .has_value() &&
               app.run("tool.select", Json{{"tool", "type"}}).has_value();
  app.session.finish_pending();
  doc::Selection& sel = app.session.active()->selection;
  if (!sel.items.empty()) {
    const doc::Item* item = app.session.active()->doc->item(sel.items.front());
    if (item && item->text_frame()) sel.text = doc::TextSel::caret(item->text_frame()->story, 0);
  }
  return ready && sel.text && app.run("edit.selectAll", Json::object()).has_value();
}

}  // namespace vt::bench
