// The kept preflight list against the list worked out afresh, over random edits made outside any
// command (so the revision never tells them apart) and changes of the minimum resolution.

#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/json.h"
#include "compose/cache.h"
#include "doc/asset.h"
#include "doc/document.h"
#include "doc/graphic.h"
#include "doc/item.h"
#include "doc/story.h"
#include "engine/cmd/preflight/preflight.h"
#include "engine/tests/export/export_kit.h"

namespace vt::engine {
namespace {

using cmd::preflight::Issue;
using export_kit::Stage;

constexpr std::string_view k_texts[] = {"", "Fits.", "A story far too long for the little frame it is set in, so it runs over."};

RC_GTEST_PROP(PreflightKept, EqualsTheListWorkedOutAfresh, ()) {
  Stage s;
  Stage fresh;
  std::vector<std::pair<doc::ItemId, doc::StoryId>> frames;
  std::vector<doc::ItemId> items;
  double min_ppi = 150;
  (void)cmd::preflight::check(s.session, min_ppi);
  const int steps = *rc::gen::inRange(1, 12);
  for (int step = 0; step < steps; ++step) {
    const auto spread = static_cast<std::size_t>(*rc::gen::inRange(0, 2));
    switch (*rc::gen::inRange(0, 7)) {
      case 0: {  // a frame, empty, fitting or overset
        const auto& text = k_texts[*rc::gen::inRange(0, 3)];
        frames.push_back(s.text(spread, {20, 20, 120, 60}, text));
        items.push_back(frames.back().first);
        break;
      }
      case 1:  // a story filled or emptied
        if (!frames.empty()) {
          const doc::StoryId story = frames[*rc::gen::inRange<std::size_t>(0, frames.size())].second;
          const auto& text = k_texts[*rc::gen::inRange(0, 3)];
          s.change([&](doc::Document& d) {
            doc::Story* st = d.story_mut(story);
            if (st == nullptr) return;
            st->replace(0, st->len(), text);
          });
        }
        break;
      case 2:  // an image on either side of the minimum
        (void)s.placed(spread, static_cast<std::uint32_t>(*rc::gen::inRange(100, 500)), *rc::gen::inRange(72, 300));
        break;
      case 3:  // an item removed
        if (!items.empty()) {
          const std::size_t k = *rc::gen::inRange<std::size_t>(0, items.size());
          s.change([&](doc::Document& d) { (void)d.remove_item(items[k]); });
          items.erase(items.begin() + static_cast<std::ptrdiff_t>(k));
        }
        break;
      case 4:  // the same content as a new value
        s.change([](doc::Document&) {});
        break;
      case 5:  // another minimum, sometimes the same
        min_ppi = *rc::gen::element(150.0, 151.0, 300.0);
        break;
      default:  // nothing changed: the kept list answers
        break;
    }
    const std::vector<Issue> kept = cmd::preflight::check(s.session, min_ppi);
    fresh.state().doc = base::Shared<doc::Document>(doc::Document(s.doc()));
    const std::vector<Issue> afresh = cmd::preflight::check(fresh.session, min_ppi);
    RC_ASSERT(kept == afresh);
    // Keep this session's list as the one kept for the next step.
    RC_ASSERT(cmd::preflight::check(s.session, min_ppi) == afresh);
  }
}

}  // namespace
}  // namespace vt::engine
