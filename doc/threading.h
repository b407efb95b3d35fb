#pragma once
// Threading text frames. A story's `frames` is its thread, in reading order, and each text frame
// names its story; these are the only operations that change threads, and each keeps the two
// sides in step. Threading merges the second frame's story into the first's (its text after a
// line feed) unless the first frame brings no text of its own, in which case
// `thread_keeping_story` keeps the second story and puts the frame in front of it.
//
// Stories that generators rewrite (the endnote story) never take body text. Linked stories are
// never merged into another and another never into them while the link would loop back.
//
// Errors are DocErrors; an id taken from the counter before a failure is not given back, and the
// engine discards the working copy on any failure.

#include <cstdint>
#include <expected>
#include <optional>

#include "doc/doc_error.h"
#include "doc/document.h"
#include "doc/ids.h"
#include "doc/item.h"

namespace vt::doc {

/// The frame after `frame` in its story's thread; none for the last, for an unknown id, for an
/// item that is not a text frame and for a missing story.
[[nodiscard]] std::optional<ItemId> next_frame(const Document&, ItemId frame);
[[nodiscard]] std::optional<ItemId> prev_frame(const Document&, ItemId frame);
/// A text frame not on a path whose story exists and is set vertically.
[[nodiscard]] bool frame_vertical(const Document&, const Item&);

/// Whether the user may thread `from` to `to`; the error says why not.
std::expected<void, DocError> check_thread(const Document&, ItemId from, ItemId to);
/// The linked-story rules alone. `head`: `from` is to become the first frame of `to`'s story.
std::expected<void, DocError> check_thread_links(const Document&, ItemId from, ItemId to, bool head);

/// Makes `to`'s text flow on from `from`: `to`'s story from `to` on joins `from`'s story after
/// `from`; frames before `to` keep a new story of their own. An unassigned frame becomes a text
/// frame with the default options.
std::expected<void, DocError> thread(Document&, ItemId from, ItemId to);
/// As `thread`, but when `from` brings no text and `to` heads its story, `from` joins the front
/// of `to`'s story instead, so that story and its id survive.
std::expected<void, DocError> thread_keeping_story(Document&, ItemId from, ItemId to);
/// Gives the frame a new empty story of its own and returns the story's id.
std::expected<StoryId, DocError> give_empty_story(Document&, ItemId frame);
/// Moves what refers to story `from` over to story `to`, text positions shifted by `offset`:
/// linked copies of `from` become linked to `to`, out of date.
void remap_thread_story_refs(Document&, StoryId from, StoryId to, std::uint64_t offset);
/// Ends the thread after the frame; the frames after it share a new empty story, and the text
/// stays in the old story, overset where it no longer fits.
std::expected<void, DocError> unthread_after(Document&, ItemId frame);
/// Takes the frame out of its thread into a new empty story; its neighbours join up. Fails with
/// "frame {} is not threaded to another frame" for a story of one frame.
std::expected<void, DocError> remove_from_thread(Document&, ItemId frame);

}  // namespace vt::doc
