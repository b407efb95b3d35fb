#pragma once
// A program session on two single pages of 300 × 400 pt holding named frames, for the threading and
// override commands. Scripts name frames and stories as "@name", replaced by their ids.

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "doc/document.h"
#include "doc/item.h"
#include "doc/pagination.h"
#include "doc/styles.h"
#include "doc/tests/page_kit.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/scenario.h"
#include "geom/shapes.h"

namespace vt::engine::thread_kit {

inline constexpr doc::PageRules k_rules{
    .facing_pages = false, .right_to_left_binding = false, .page_width = 300.0, .page_height = 400.0};

/// `pages` single pages with margins of 20, one layer and the built-in styles.
inline doc::Document pages(std::size_t pages) {
  doc::Document d;
  d.settings.facing_pages = false;
  d.settings.page_width = k_rules.page_width;
  d.settings.page_height = k_rules.page_height;
  d.styles = base::Shared<doc::Styles>(doc::Styles::builtin());
  d.layers.push_back(doc::Layer{});
  d.layers.back().id = doc::LayerId{d.alloc()};
  d.layers.back().name = "Layer 1";
  d.sections.emplace_back();
  doc::Spread spread;
  spread.id = doc::SpreadId{d.alloc()};
  for (std::size_t k = 0; k < pages; ++k)
    spread.pages.push_back(doc::make_page(d, k_rules, std::nullopt, 1, doc::Margins::uniform(20.0), 12.0));
  d.spreads.make_mut().emplace_back(std::move(spread));
  doc::repaginate(d, k_rules);
  return d;
}

struct Stage {
  Session session;
  /// Names of frames, stories and layers as the scripts use them.
  std::map<std::string, std::uint64_t, std::greater<>> names;

  explicit Stage(doc::Document d, Seams seams = program_seams())
      : session(command_registry(), std::move(seams)) {
    session.add_document(DocState(std::move(d)));
  }

  [[nodiscard]] DocState& state() { return *session.active(); }
  [[nodiscard]] const doc::Document& doc() { return *state().doc; }

  /// Changes the document outside any command, as a test sets up what it needs.
  template <class F>
  decltype(auto) change(F&& f) {
    doc::Document d = *state().doc;
    auto finish = [&] { state().doc = base::Shared<doc::Document>(std::move(d)); };
    if constexpr (std::is_void_v<std::invoke_result_t<F&, doc::Document&>>) {
      f(d);
      finish();
    } else {
      auto out = f(d);
      finish();
      return out;
    }
  }

  /// A text frame of `text` over the rectangle on the page's spread, named `name` (its story
  /// "s" + name).
  doc::ItemId text_frame(std::string name, std::size_t page, geom::Rect r, std::string_view text) {
    return change([&](doc::Document& d) {
      const doc::PageLoc loc = *d.page_loc(page);
      doc::ParaFormat format;
      format.style = d.styles->default_paragraph;
      const auto [frame, story] = *d.add_text_frame(doc::SpreadRef::doc_spread(loc.spread), {r.x0, r.y0},
                                                    {r.x1, r.y1}, d.default_layer(), text, format);
      names.emplace("s" + name, story.value);
      names.emplace(std::move(name), frame.value);
      return frame;
    });
  }

  /// A frame with no content yet.
  doc::ItemId empty_frame(std::string name, std::size_t page, geom::Rect r) {
    return change([&](doc::Document& d) {
      const doc::PageLoc loc = *d.page_loc(page);
      const doc::ItemId id{d.alloc()};
      (void)*d.insert_item(
          doc::SpreadRef::doc_spread(loc.spread),
          doc::Item::make(id, d.default_layer(), doc::Shape::rectangle, geom::shapes::rectangle(r)));
      names.emplace(std::move(name), id.value);
      return id;
    });
  }

  [[nodiscard]] doc::ItemId frame(std::string_view name) const {
    return doc::ItemId{names.find(name)->second};
  }

  /// The script with every "@name" replaced by its id, longest names first.
  [[nodiscard]] std::string resolve(std::string script) const {
    for (auto it = names.begin(); it != names.end(); ++it) {
      const std::string token = "@" + it->first;
      for (std::size_t at = script.find(token); at != std::string::npos; at = script.find(token, at))
        script.replace(at, token.size(), std::to_string(it->second));
    }
    return script;
  }

  std::expected<void, std::string> operator()(std::string script) {
    return scenario::run(session, resolve(script));
  }
};

}  // namespace vt::engine::thread_kit
