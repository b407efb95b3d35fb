#pragma once
// Upgrades of older documents, applied while loading. `upgrade_json` runs on every document's
// value before it is read: a story takes the vertical flag of the text frame it starts in. `upgrade`
// runs on the read document of format version 1: two paragraph attributes that version-1 files
// took from the model's defaults are pinned to the values those files meant.
//
// Stories, their tables and notes are shared values: each one the pinning visits is unshared
// first, so no other document sharing it changes.

#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "base/json_fwd.h"
#include "doc/document.h"
#include "doc/document_json.h"
#include "doc/para_attrs.h"

namespace vt::format {

/// Gives every story without a "vertical" member whose first frame is a vertical text frame the
/// member "vertical": true. Frames nested deeper than `limits::k_max_upgrade_depth` are not found.
void upgrade_json(base::json::Value& document);

/// Adds the ids of the vertical text frames in `value` (objects with a non-negative integer "id"
/// and "content" of "type" "text" whose "options"."vertical" is true) to `ids`; nothing deeper than
/// the depth limit is visited.
void vertical_frames(const base::json::Value& value, std::set<std::uint64_t>& ids, std::uint64_t depth);

/// `upgrade_json` made while a document's text is read in pieces (`doc::read_document_pieces`):
/// `see` each piece as it passes, then `apply` to the document read, before anything else touches
/// it. The frames are gathered at the depths `vertical_frames` visits them; the stories it would
/// mark are kept by key. (A story map with members "id" and "content" never reads, so the map's
/// own members need no test.)
class VerticalUpgrade {
 public:
  void see(const doc::TextPiece& piece);
  void apply(doc::Document& document) const;

 private:
  std::set<std::uint64_t> frames_;
  // The stories without "vertical" and the first frame of each.
  std::vector<std::pair<doc::StoryId, std::uint64_t>> stories_;
  std::optional<std::uint64_t> root_id_;
  bool root_content_vertical_ = false;
};

/// The upgrades of format `version`: the version-1 pinning below version 2, nothing otherwise.
void upgrade(doc::Document& document, std::uint64_t version);

/// One optional boolean paragraph attribute, read and set through the override record.
struct ParaFlag {
  const bool* (doc::ParaAttrs::*get)() const;
  doc::ParaAttrs& (doc::ParaAttrs::*set)(bool);
};
inline constexpr ParaFlag k_keep_all_lines{&doc::ParaAttrs::keep_all_lines, &doc::ParaAttrs::set_keep_all_lines};
inline constexpr ParaFlag k_drop_cap_align_left{&doc::ParaAttrs::drop_cap_align_left,
                                                &doc::ParaAttrs::set_drop_cap_align_left};

/// Pins the attribute to `value` where a paragraph would take it from the defaults: at the top of
/// every style chain in which no style sets it, and locally in paragraphs (of stories, their cells
/// and footnotes, and endnotes) whose style names no paragraph style and which do not set it.
void pin_para_default(doc::Document& document, ParaFlag flag, bool value);

}  // namespace vt::format
