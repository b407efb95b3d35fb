#pragma once
// Family "index": page references marked in story text, resolved to pages through the composition
// cache, and the index generated from them into a story of its own, refilled in place on update.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/shared.h"
#include "doc/document.h"
#include "doc/mark_records.h"
#include "engine/command.h"

namespace vt::engine {
class CompositionCache;
}

namespace vt::engine::cmd::index {

/// A reference with where its mark lies.
struct Resolved {
  doc::StoryId story;
  std::size_t pos = 0;
  /// Document page index; none when the mark is on no page (overset text, for one).
  std::optional<std::uint64_t> page;
  /// The range's last page: `page` unless the range reaches a later placed page.
  std::uint64_t end_page = 0;
  doc::IndexRef ref;
};

/// The references of every story but `skip`, in story order and then text order, each paired with
/// its story's mark of the same rank. Each story is composed once, through the cache when it holds
/// the composer's.
[[nodiscard]] std::vector<Resolved> resolve(CompositionCache& cache, const base::Shared<doc::Document>& doc,
                                            std::optional<doc::StoryId> skip);

/// The index styles the document lacks, appended after its own in their fixed order.
void ensure_styles(doc::Document& d);

/// None with a text insertion point outside table cells and notes, else the reason.
[[nodiscard]] std::optional<std::string> in_story_text(const Session& session);
/// None when the active document has index settings whose story exists, else the reason.
[[nodiscard]] std::optional<std::string> has_index(const Session& session);

/// "index.addReference", "index.list", "index.generate", "index.update".
[[nodiscard]] std::vector<CommandSpec> specs();

}  // namespace vt::engine::cmd::index
