#pragma once
// The live-caption frames of a document value, kept so that "does this document hold any" costs
// nothing after an edit that left the spreads alone, and what an edit changed otherwise.

#include <vector>

#include "base/shared.h"
#include "doc/document.h"
#include "doc/ids.h"

namespace vt::engine {

struct LiveCaptions {
  /// The spread list these frames were found in.
  base::Shared<doc::SpreadList> spreads;
  /// Items carrying a live caption (caption frames), group members included, by ascending id.
  std::vector<doc::ItemId> frames;
};

/// The live-caption frames of `d`: when `before` describes an earlier value, only the items that
/// differ from it are looked at (in both values), else, and when a caption may have gone, every
/// item of the document spreads.
[[nodiscard]] LiveCaptions find_live_captions(const doc::Document& d, const LiveCaptions* before);

/// Every live-caption frame of the document spreads by a walk of all their items: what
/// `find_live_captions` must agree with.
[[nodiscard]] std::vector<doc::ItemId> walk_live_captions(const doc::Document& d);

}  // namespace vt::engine
