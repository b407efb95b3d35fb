#pragma once
// Random stories and edits for the composer's properties. They are made in random_stories.cpp,
// random_story.cpp and random_edit.cpp, so that the generators' templates are compiled once, a file
// each, rather than in every file of properties.

#include <rapidcheck.h>

#include <cstddef>
#include <string>
#include <vector>

#include "compose/frame_record.h"
#include "doc/document.h"
#include "doc/story.h"

namespace vt::compose::kit {

/// A document whose story 1 is threaded through two-column frames, one on each page, and what it
/// was made of, for a failure's report.
struct Threaded {
  doc::Document document;
  std::string shown;
};

/// Stories of `least` to `most` paragraphs (exclusive) in 2 to `most_frames` frames (exclusive).
rc::Gen<Threaded> random_threaded(std::size_t least = 6, std::size_t most = 24, std::size_t most_frames = 8);

/// A story with every mark kind (breaks, tables, footnotes, spans, splits, lists, deleted
/// paragraphs) for random frames with and without balanced columns.
struct Random {
  doc::Story story;
  std::vector<FrameSpec> frames;
  /// Kinds of the paragraphs and the frames, for a failure's report.
  std::string shown;
};
rc::Gen<Random> random_story();

/// One random edit of the story, inside a property; what it did.
std::string random_edit(doc::Story& s);

}  // namespace vt::compose::kit
