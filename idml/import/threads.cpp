/*
 * Rebuilds each story's list of frames from the links the frames carry. `thread_frames` first
 * finds out which text frames the document really holds, turns the surviving frames into records
 * with their stories, and lets `thread_order` sort them; the lists then go into the stories. It
 * needs spreads, stories and both reference maps filled beforehand, and it uses up
 * `frame_threads`.
 */
#include "idml/import/threads.h"

#include <map>
#include <unordered_set>

#include "doc/mark_records.h"
#include "idml/import/importer.h"

namespace vt::idml::import {

// With links A to B and B to C, and D and E pointing at each other, the order is A, B, C, D, E: A
// is the one head, and the cycle is appended.
std::unordered_map<doc::StoryId, std::vector<doc::ItemId>> thread_order(
    const std::vector<ThreadRecord>& records, const std::unordered_map<std::string, doc::ItemId>& items) {
  // 1.
  std::unordered_map<doc::StoryId, std::vector<std::size_t>> by_story;
  for (std::size_t i = 0; i < records.size(); ++i)
    if (records[i].story) by_story[*records[i].story].push_back(i);
  std::unordered_map<doc::StoryId, std::vector<doc::ItemId>> out;
  for (const auto& [story, positions] : by_story) {
    // 2.1, 2.2
    std::unordered_set<doc::ItemId> members;
    for (const std::size_t p : positions) members.insert(records[p].frame);
    std::unordered_map<doc::ItemId, doc::ItemId> links;
    std::unordered_set<doc::ItemId> pointed;
    for (const std::size_t p : positions) {
      const auto next = items.find(records[p].next);
      // A link to an unknown item or to a frame of another story ends the chain.
      if (next == items.end() || !members.contains(next->second)) continue;
      links.emplace(records[p].frame, next->second);
      pointed.insert(next->second);
    }
    // 2.3, 2.4
    std::vector<doc::ItemId>& placed = out[story];
    std::unordered_set<doc::ItemId> done;
    for (const std::size_t p : positions) {
      doc::ItemId at = records[p].frame;
      // A frame some link points at is no head and waits to be reached.
      if (pointed.contains(at) || done.contains(at)) continue;
      // The failed insert stops a chain that runs into a placed frame, so where two chains join,
      // the first takes the shared rest.
      while (done.insert(at).second) {
        placed.push_back(at);
        const auto link = links.find(at);
        if (link == links.end()) break;
        at = link->second;
      }
    }
    // 2.5
    for (const std::size_t p : positions)
      if (done.insert(records[p].frame).second) placed.push_back(records[p].frame);
  }
  return out;
}

void Importer::thread_frames() {
  // Only frames the document holds are threaded: an anchored frame leaves with the marks of a story
  // kept as plain text, and a thread naming it would refuse the whole document.
  std::unordered_set<doc::ItemId> held;
  const auto hold = [&](const doc::Item& top) {
    top.walk([&](const doc::Item& i) {
      if (i.is_text_frame()) held.insert(i.id);
    });
  };
  for (const std::vector<doc::Spread>* list : {&parents, &spreads})
    for (const doc::Spread& s : *list)
      for (const auto& item : s.items) hold(*item);
  std::vector<const doc::Story*> texts;
  for (const auto& [id, story] : stories) texts.push_back(&story);
  while (!texts.empty()) {
    const doc::Story* text = texts.back();
    texts.pop_back();
    // Stories and their notes may hold anchored frames, which no spread lists directly; notes are
    // queued since their text can hold objects in turn.
    for (const auto& object : text->objects) hold(object->item);
    for (const auto& note : text->notes) texts.push_back(&note->text);
  }
  std::vector<ThreadRecord> records;
  records.reserve(frame_threads.size());
  for (FrameThread& t : frame_threads) {
    if (!held.contains(t.frame)) continue;
    std::optional<doc::StoryId> story;
    // The frame's own reference to a story wins over the story recorded for it elsewhere.
    if (const auto found = story_refs.find(t.parent_story); found != story_refs.end()) story = found->second;
    else if (const auto given = frame_stories.find(t.frame); given != frame_stories.end()) story = given->second;
    records.push_back({t.frame, story, std::move(t.next)});
  }
  frame_threads.clear();
  // 2.6, in id order.
  for (auto& [id, frames] : thread_order(records, item_refs)) {
    const auto story = stories.find(id);
    // A story id without a story is passed over.
    if (story == stories.end()) continue;
    story->second.frames = geom::CowVector<doc::ItemId>(std::move(frames));
  }
}

}  // namespace vt::idml::import
