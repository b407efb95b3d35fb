#pragma once
// Tracked changes in story text: the attributes of a Change element and the deleted text kept at
// the position it was deleted from.

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "indd/idml/story/marks.h"
#include "indd/model/story.h"

namespace vt::indd::idml::story {

/// Date, ChangeType, UserName and AppliedDocumentUser of `entry` on the open Change element.
void change_attrs(const Writer& w, vt::idml::xml::Xml& x, const model::story::ChangeEntry& entry, std::string_view type);
/// The first insertion entry of a change run, if any.
[[nodiscard]] const model::story::ChangeEntry* insertion_of(const model::story::ChangeRun& change);

/// The indexes of the change runs of `s` (ascending) whose Change encloses whole character or
/// paragraph ranges of `runs`: an insertion over a run boundary or a run-level source end, with no
/// table, anchored item or XML marker inside, not cutting across a run-level source.
[[nodiscard]] std::vector<std::size_t> lifted_changes(const Writer& w, const model::story::Story& s,
                                                      std::span<const model::story::TextRun> runs,
                                                      std::span<const model::hyperlink::SourceRange* const> run_level);

/// The change run holding the source over [`from`, `from` + `length`) whole, by index: an insertion
/// containing it, with no table, anchored item or XML marker inside the source, which
/// lies within the rest of its run, `rest` (the run's text from `from` on).
[[nodiscard]] std::optional<std::size_t> holding_change(const Writer& w, const model::story::Story& s, std::size_t from,
                                                        std::size_t length, std::string_view rest);
/// The insertion entry of the change run starting exactly at `at`, when it is shorter than the
/// source of `length` starting there.
[[nodiscard]] const model::story::ChangeEntry* insertion_at_source(const Writer& w, const model::story::Story& s,
                                                                   std::size_t at, std::size_t length);

/// The deletions at the mark's position, each a "DeletedText" Change around its own text, matched in
/// order to the deletion entries of the change runs starting there; one without an entry carries
/// only its ChangeType.
void deleted_text_mark(const Writer& w, vt::idml::xml::Xml& x, const Mark& m);

}  // namespace vt::indd::idml::story
