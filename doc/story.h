#pragma once
// A story: flowing text held shared in the document's story map under its id. Text positions are
// UTF-8 byte offsets into `text`; character runs measure bytes; there is one paragraph format per
// paragraph (line feeds + 1). Keeping these in step is the business of the text edits, not of this
// record.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json_fwd.h"
#include "doc/attr_enums.h"
#include "doc/char_attrs.h"
#include "doc/ids.h"
#include "doc/para_attrs.h"

namespace vt::doc {

/// The character style of a run and the overrides applied after it.
struct CharFormat {
  std::string style = "[None]";
  CharAttrs over;
  friend bool operator==(const CharFormat&, const CharFormat&) = default;
};

/// A run of `len` bytes in one character format.
struct CharRun {
  std::uint64_t len = 0;
  CharFormat format;
  friend bool operator==(const CharRun&, const CharRun&) = default;
};

struct ParaFormat {
  std::string style = "[Basic Paragraph]";
  /// Character overrides of the whole paragraph, beneath every run's own.
  CharAttrs chars;
  /// The key of the story's table this paragraph holds.
  std::optional<std::uint64_t> table;
  /// The paragraph's own paragraph overrides, beneath nothing but the style chain.
  ParaAttrs para;
  friend bool operator==(const ParaFormat&, const ParaFormat&) = default;
};

struct OpticalMargin {
  bool on = false;
  double size = 12.0;  // points
  friend bool operator==(const OpticalMargin&, const OpticalMargin&) = default;
};

/// The text file a story was placed from and the import choices to repeat on update. `path` is
/// outside input: it goes through link-path resolution before any use.
struct TextFileLink {
  std::string path;
  std::uint64_t size = 0;
  std::string hash;
  std::int64_t mtime = 0;
  std::map<std::string, std::string, std::less<>> style_map;
  std::string style_conflicts;
  bool remove_styles = false;
  std::string story_hash;
  friend bool operator==(const TextFileLink&, const TextFileLink&) = default;
};

/// A linked copy's source story and the source revision last taken over.
struct StoryLink {
  StoryId parent;
  std::uint64_t rev = 0;
  friend bool operator==(const StoryLink&, const StoryLink&) = default;
};

struct Story {
  StoryId id;
  std::string text;
  std::vector<ParaFormat> paras{ParaFormat{}};
  std::vector<CharRun> chars{CharRun{}};
  /// The thread: the text frames the story flows through, in order.
  std::vector<ItemId> frames;
  TextDirection direction = TextDirection::left_to_right;
  /// Set in vertical lines; this, not the frame, decides vertical text.
  bool vertical = false;
  OpticalMargin optical_margin;
  /// Raised by every change of the story's content.
  std::uint64_t rev = 0;
  std::optional<StoryLink> link;
  std::optional<TextFileLink> file_link;

  /// An empty story: one empty paragraph in the default paragraph format, one empty run, no frames.
  [[nodiscard]] static Story empty(StoryId id) {
    Story s;
    s.id = id;
    return s;
  }

  friend bool operator==(const Story&, const Story&) = default;
};

void write_json(base::json::Out&, const CharRun&);
base::json::Status read_json(const base::json::Value&, CharRun&);
void write_json(base::json::Out&, const ParaFormat&);
base::json::Status read_json(const base::json::Value&, ParaFormat&);
void write_json(base::json::Out&, const OpticalMargin&);
base::json::Status read_json(const base::json::Value&, OpticalMargin&);
void write_json(base::json::Out&, const TextFileLink&);
base::json::Status read_json(const base::json::Value&, TextFileLink&);
void write_json(base::json::Out&, const Story&);
base::json::Status read_json(const base::json::Value&, Story&);

}  // namespace vt::doc
