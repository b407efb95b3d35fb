#pragma once
// The composition cache: compositions of one story of one document, as shown on one place, made
// only when something that can change the result has changed. Staleness is decided without
// comparing documents: every request builds a signature, a list of 64-bit words from the
// identities (addresses of shared values, revision counters) and settings the composition depends
// on, and a stored composition is reused only when its signature is equal.
//
// An address names content only while its value is held: every stored signature (an entry, the
// last replaced composition per story, the two indexes) keeps the values whose addresses it holds,
// so no address can come to stand for other content while it is stored. Compositions are built
// once and then shared read-only by every thread.
//
// Concurrency: `entries` (with the use clock), `previous`, `running` and `xref` each have a mutex.
// `entries` is locked before `previous`; no lock is held while composing or building an index
// (builders and the composer re-enter the cache), so two threads may compose the same key at once
// and the later insert wins.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/shared.h"
#include "compose/composed.h"
#include "doc/document.h"

namespace vt::compose {

struct FrameSpec;

/// The document-wide running-header and cross-reference page indexes, built by their modules.
struct RunningIndex;
struct XrefIndex;
/// What a composition reads of its story before placing it (compose/story_setup.h).
struct StorySetup;
/// Line breaks kept for equal inputs (compose/break_memo.h).
class BreakMemo;
namespace shape {
class RunTable;
}
namespace wrap {
class WrappingItems;
}

namespace cache {

/// Where a composition is shown: its own spread, a document page (frames of a parent page drawn
/// there) or a parent spread.
struct ShownOn {
  enum class Kind : std::uint8_t { none, page, parent };
  Kind kind = Kind::none;
  /// The document-wide page index or the parent-spread index.
  std::uint64_t index = 0;

  [[nodiscard]] static constexpr ShownOn none() { return {}; }
  [[nodiscard]] static constexpr ShownOn page(std::uint64_t i) { return {Kind::page, i}; }
  [[nodiscard]] static constexpr ShownOn parent(std::uint64_t i) { return {Kind::parent, i}; }
  friend constexpr bool operator==(const ShownOn& a, const ShownOn& b) {
    return a.kind == b.kind && (a.kind == Kind::none || a.index == b.index);
  }
};

struct Key {
  doc::StoryId story;
  ShownOn shown;
  bool with_neighbours = true;
  friend bool operator==(const Key&, const Key&) = default;
};

/// Where a frame of the story anchored inside another story's text was placed by its host.
struct Placement {
  doc::ItemId frame;
  doc::SpreadRef spread;
  geom::Affine xf;
  friend bool operator==(const Placement&, const Placement&) = default;
};

/// A stored composition of the story and where the story composed now differs from the one it was
/// composed from: paragraphs [first, new_end) now stand where [first, old_end) stood, every other
/// paragraph is equal, and the text after them moved by `text_delta` bytes.
struct Resume {
  SharedComposition from;
  std::size_t first = 0;
  std::size_t old_end = 0;
  std::size_t new_end = 0;
  std::int64_t text_delta = 0;
  /// Frames from this index on are not the ones `from` was composed into (a trial size of a
  /// thread's last frame); none when every frame is the same.
  std::optional<std::size_t> frames_from;
  /// With `frames_from`: the frames before the first one composed again stay empty and no states
  /// are kept, for a caller that reads only the changed frames and the overset.
  bool changed_only = false;
};

/// The options of one composition.
struct ComposeOptions {
  /// Shown on a page: its name and its section's marker.
  std::optional<std::string> page_name;
  std::optional<std::string> section_marker;
  /// Shown on a page, with text variables to fill for it.
  bool page_texts = false;
  std::optional<std::uint64_t> page;
  std::vector<Placement> placements;
  std::shared_ptr<const RunningIndex> running;
  std::shared_ptr<const XrefIndex> xref;
  /// Set in front of the story's first paragraph (a footnote's number and separator).
  std::optional<std::string> lead_label;
  /// The composition to start inside; none to compose from the start.
  std::shared_ptr<const Resume> resume;
  /// The story's setup, used only by a composition of the values it holds (`StorySetup::matches`);
  /// none to read the story afresh.
  std::shared_ptr<const StorySetup> setup;
  /// Where line breaks are kept for compositions that place the same paragraphs again; none to
  /// choose every time.
  std::shared_ptr<BreakMemo> breaks;
  /// Told each frame's index once, in frame order, as soon as nothing composed later can change
  /// its lines; finishing, which composes nothing, follows at the end. Frames kept from `resume`
  /// are told as composition starts (one in which a paragraph going on into the first frame
  /// composed begins, once the cursor has left that frame), frames taken over from it as it is
  /// taken over. An instrument for benchmarks and tests, called on the composing thread; it never
  /// enters the result.
  std::function<void(std::size_t frame)> frame_done;
  /// Threads that shape and hyphenate paragraphs ahead of the composer, its own among them; 1 shapes
  /// each paragraph only as it is composed. The result is the same whatever the count.
  std::size_t prepare_threads = 8;
  /// A composition started inside `resume` reads and fills the runs shaped whole that the ones
  /// before it kept, while they hold fewer bytes than this; else it begins a table of its own.
  std::size_t kept_run_bytes = std::size_t{64} << 20;
  /// The runs to read and fill, under the same bound, when `resume`'s composition keeps none: an
  /// undo hands back a composition made before any was kept, and the edit after it would shape
  /// again every paragraph the edit before it had shaped.
  std::shared_ptr<shape::RunTable> runs;
  /// The memo of the spreads' wrapping items the frame records read (frame_thread.h); none reads
  /// them for this composition alone.
  std::shared_ptr<wrap::WrappingItems> wrapping;
};

class Cache;

/// What the cache calls out to; tests give fakes. `compose_among` is required, the others may be
/// left empty (no neighbours, no placements, no indexes).
struct Seams {
  /// Composes the story with the options among its neighbours' compositions.
  std::function<ComposedStory(const doc::Document&, doc::StoryId, const ComposeOptions&,
                              std::span<const SharedComposition> neighbours)>
      compose_among;
  /// The other stories whose frames share spreads with the story's, sorted by id.
  std::function<std::vector<doc::StoryId>(const doc::Document&, doc::StoryId)> neighbours;
  /// Where the story's frames anchored in other stories were placed; the hosts are composed
  /// through the cache at the depth given.
  std::function<std::vector<Placement>(const doc::Document&, doc::StoryId, Cache&, std::uint32_t depth)> placements;
  std::function<std::shared_ptr<const XrefIndex>(const doc::Document&, Cache&)> xref_index;
  std::function<std::shared_ptr<const RunningIndex>(const doc::Document&, Cache&)> running_index;
};

/// A story's own signature and the items whose addresses it holds.
struct Signature {
  std::vector<std::uint64_t> words;
  std::vector<base::Shared<doc::Item>> items;
};

/// Nesting of anchored frames beyond this depth takes no placements into account.
inline constexpr std::uint32_t k_max_placement_depth = 8;
/// What the stored compositions may hold before the least recently used go; eviction then takes
/// them down to `k_evict_to` quarters of it, so that it runs once per many stores. A count of
/// entries would not do: a document of more stories than the count composed them all again at
/// every export.
inline constexpr std::size_t k_memory_budget = std::size_t{1} << 30;
inline constexpr std::size_t k_evict_to = 3;
/// Compositions a key keeps of the values it held before its current one, newest first: an undo or a
/// redo hands back a value composed before, which is then found as it was.
inline constexpr std::size_t k_earlier_values = 4;

[[nodiscard]] Signature signature(const doc::Document& doc, doc::StoryId story);
[[nodiscard]] std::uint64_t doc_signature(const doc::Document& doc);
[[nodiscard]] std::uint64_t sections_hash(std::span<const doc::Section> sections);
/// The words the cache stores a composition of the story under when it is shown nowhere, without
/// neighbours or placements: its own signature, then what its composition reads of the rest of the
/// document. Empty for a story the document lacks.
[[nodiscard]] std::vector<std::uint64_t> story_words(const doc::Document& doc, doc::StoryId story);

/// Every frame of the story stands on a spread: none is anchored in another story's text, where
/// its host would place it (a placement the frame records do not show).
[[nodiscard]] bool frames_on_spreads(const doc::Document& doc, const doc::Story& story);

/// Two frame records alike in every field composition reads (outlines by value).
[[nodiscard]] bool same_spec(const FrameSpec& a, const FrameSpec& b);

/// Whether the story's composition in `was` (its frame records `was_frames`) may be started inside
/// for the story in `now` (records `now_frames`) from the first frame whose record differs: that
/// frame's index, the frame count when none differs. None when anything else the composition reads
/// differs: the story but for its frame list (pieces by identity), the styles, sections, font scope
/// and grid, the rest of the document as the cache's signature reads it, or a frame anchored in
/// other text. Neighbours are the caller's to rule out.
[[nodiscard]] std::optional<std::size_t> frames_differ_from(const doc::Document& was,
                                                            std::span<const FrameSpec> was_frames,
                                                            const doc::Document& now,
                                                            std::span<const FrameSpec> now_frames, doc::StoryId story);
/// Where to start inside `from`, the story's composition in a value whose frames are the same as
/// `now_frames` before `same` (`frames_differ_from`): its frames up to there, then empty ones under
/// the new ids, which the start inside never reads past. `paragraphs` is the story's count. None
/// when `from` kept no states or no frame before `same`.
[[nodiscard]] std::optional<Resume> frames_resume(const ComposedStory& from, std::size_t same,
                                                  std::span<const FrameSpec> now_frames, std::size_t paragraphs);

class Cache {
 public:
  explicit Cache(Seams seams);
  Cache(const Cache&) = delete;
  Cache& operator=(const Cache&) = delete;

  /// The story's composition shown there (with neighbours, depth 0). Never fails: a story missing
  /// from the document gives the empty composition without touching the cache.
  [[nodiscard]] SharedComposition get(const doc::Document& doc, doc::StoryId story, ShownOn shown);
  [[nodiscard]] SharedComposition get_on(const doc::Document& doc, doc::StoryId story, ShownOn shown) {
    return get(doc, story, shown);
  }
  [[nodiscard]] SharedComposition get_with(const doc::Document& doc, doc::StoryId story, ShownOn shown,
                                           bool with_neighbours, std::uint32_t depth);
  /// `get` of the document value an engine state holds at `revision` (a number no other value
  /// ever takes): when the stored composition was last found current for this very value at this
  /// revision, it is returned without building the signature, which walks the story's spreads,
  /// anchored items and wrap neighbours. A frame that changed nothing then costs a lookup a story.
  [[nodiscard]] SharedComposition get_current(const base::Shared<doc::Document>& doc, std::uint64_t revision,
                                              doc::StoryId story, ShownOn shown);
  /// A text-wrap neighbour's composition.
  [[nodiscard]] SharedComposition neighbour(const doc::Document& doc, doc::StoryId story, std::uint32_t depth);
  /// A stored composition still current for the story's own signature; nothing is composed.
  [[nodiscard]] SharedComposition composed_for(const doc::Document& doc, doc::StoryId story);
  /// Takes `composition`, made outside the cache by its composer for this very value of `doc`
  /// (the last round of a smart text reflow), as the story's shown nowhere: stored with `doc`
  /// under the signature read from `doc` here, so that later requests are compared with the value
  /// it was made for, as any entry's are. Taken only where the cache would compose the story alike
  /// (no neighbours, placements, text variables or cross-references) and for the story's
  /// revision; an entry for the same signature is kept.
  void adopt(const doc::Document& doc, doc::StoryId story, SharedComposition composition);
  /// The frames whose drawing differs between two compositions of a story.
  [[nodiscard]] static std::vector<doc::ItemId> changed_frames(const ComposedStory& old_one,
                                                               const ComposedStory& new_one);
  [[nodiscard]] std::shared_ptr<const XrefIndex> xref_index(const doc::Document& doc);
  [[nodiscard]] std::shared_ptr<const RunningIndex> running_index(const doc::Document& doc);

  /// The number of stored entries.
  [[nodiscard]] std::size_t entry_count() const;
  /// What the stored compositions hold, the earlier values of each key among them (`footprint`,
  /// a frame object several hold counted once).
  [[nodiscard]] std::size_t held_bytes() const;
  /// Entries are evicted, least recently used first, once they hold more than this.
  void set_memory_budget(std::size_t bytes);

  /// What the compositions made here cost: those composed from the first paragraph, those started
  /// inside an earlier one, and the paragraphs placed (a composition that kept no states counts all
  /// of its story's). An instrument for benchmarks and tests.
  struct Counts {
    std::uint64_t fresh = 0;
    std::uint64_t resumed = 0;
    std::uint64_t paragraphs = 0;
    /// Signatures built: each one a walk of the story's spreads and neighbours.
    std::uint64_t signatures = 0;
    /// Page counts walked for a document value at a revision `get_current` composes for.
    std::uint64_t page_counts = 0;
  };
  [[nodiscard]] Counts counts() const;

  /// Gives every composition the cache makes from now on `ComposeOptions::frame_done`, told the
  /// story composed as well; none clears it. Set it before the cache is shared between threads.
  void observe_frames(std::function<void(doc::StoryId, std::size_t frame)> observer) {
    frame_done_ = std::move(observer);
  }

 private:
  /// The document values `doc_signature` reads addresses of.
  struct DocHeld {
    base::Shared<doc::StoryMap> stories;
    base::Shared<doc::SpreadList> spreads;
    base::Shared<doc::Styles> styles;
  };
  /// What a stored signature holds so that its addresses keep naming their content.
  struct Held {
    std::vector<base::Shared<doc::Item>> items;
    std::optional<base::Shared<doc::Story>> story;
    std::optional<base::Shared<doc::Styles>> styles;
    std::vector<base::Shared<doc::Story>> neighbours;
    /// Present when the words include the document signature.
    std::optional<DocHeld> document;
  };
  /// What the signature reads of the story's text, found once per story value.
  struct TextFacts {
    bool section_marker = false;
    /// The text-variable indices its marks name, ascending.
    std::vector<std::size_t> variables;
    /// The condition names its text and the texts nested in it carry (`doc::carried_conditions`).
    std::vector<std::string> conditions;
  };
  [[nodiscard]] static TextFacts text_facts(const doc::Story& story);
  /// Appends what the story's composition reads of the document beyond its own signature; answers
  /// where the hidden conditions' words among them begin.
  static std::size_t document_words(const doc::Document& doc, doc::StoryId id, const doc::Story& story,
                             const TextFacts& facts, std::vector<std::uint64_t>& w);
  friend std::vector<std::uint64_t> story_words(const doc::Document& doc, doc::StoryId story);
  friend std::optional<std::size_t> frames_differ_from(const doc::Document&, std::span<const FrameSpec>,
                                                       const doc::Document&, std::span<const FrameSpec>, doc::StoryId);
  struct Entry {
    std::vector<std::uint64_t> words;
    Held held;
    TextFacts facts;
    SharedComposition composition;
    /// The document composed, kept with a composition shown nowhere that kept its states: a value
    /// whose frames differ is compared with it to start inside.
    std::shared_ptr<const doc::Document> document;
    /// Where the story's own signature ends in `words`, and whether each of its frames stood on a
    /// spread: with `document`, what a signature of the same frames takes over.
    std::size_t own_end = 0;
    bool frames_on_spreads = false;
    /// Where what the composition reads of the rest of the document (`document_words`) begins in
    /// `words`: it runs to their end.
    std::size_t doc_at = 0;
    std::uint64_t used = 0;
    /// The engine's document value and revision `get_current` last found this entry current for;
    /// the weak reference keeps the address from naming another value.
    std::weak_ptr<const doc::Document> current_for;
    std::uint64_t current_revision = 0;
    /// What `held_bytes` counts of it beside the frame objects it holds.
    std::size_t charged = 0;
    bool evicted = false;
  };
  /// How a composition of the story in `now` starts from `from`, the one made in `was`, whose
  /// frames differ from some frame on (appended, taken off or changed), the text maybe too: `from`
  /// itself when nothing composition reads differs, else where to start inside.
  struct Across {
    SharedComposition same;
    std::shared_ptr<const Resume> resume;
  };
  [[nodiscard]] std::optional<Across> across_frames(const doc::Document& was, const SharedComposition& from,
                                                    const doc::Document& now, doc::StoryId id, bool with_neighbours);
  /// A request's signature, with what it holds and what its composition needs beside the story.
  struct Request {
    std::vector<std::uint64_t> words;
    Held held;
    TextFacts facts;
    std::size_t own_end = 0;
    bool frames_on_spreads = false;
    std::size_t doc_at = 0;
    /// Where the words of the hidden conditions the story carries begin.
    std::size_t conditions_at = 0;
    std::vector<doc::StoryId> neighbours;
    std::vector<Placement> placements;
    bool uses_running = false;
    bool uses_xrefs = false;
  };
  [[nodiscard]] Request request(const doc::Document& doc, doc::StoryId id, const base::Shared<doc::Story>& story,
                                const Key& key, std::uint32_t depth);
  /// Stores the entry under the key, evicting first above the limit; what it replaces becomes the
  /// key's newest earlier entry and, shown nowhere with neighbours, the story's previous.
  void store(const Key& key, Entry entry);
  /// Under `entries_lock_`: counts what the entry holds into `held_bytes_`, and takes it out.
  void charge(Entry& entry);
  void release(const Entry& entry);
  /// Under `entries_lock_`: above the budget, drops the least recently used entries (never `keep`)
  /// until they hold `k_evict_to` quarters of it.
  void evict(const Entry& keep);
  /// Under `entries_lock_`: the earlier entry of the key stored under `words`, made the key's entry
  /// again (the one it replaces kept as the newest earlier); null when none is.
  [[nodiscard]] SharedComposition take_earlier(const Key& key, const std::vector<std::uint64_t>& words);
  struct KeyLess {
    bool operator()(const Key& a, const Key& b) const noexcept;
  };
  struct Previous {
    std::vector<std::uint64_t> words;
    Held held;
    SharedComposition composition;
    TextFacts facts;
    std::size_t doc_at = 0;
  };
  template <class Index>
  struct IndexSlot {
    std::mutex lock;
    std::optional<std::uint64_t> signature;
    std::optional<DocHeld> held;
    std::shared_ptr<const Index> index;
  };
  template <class Index, class Build>
  std::shared_ptr<const Index> index(IndexSlot<Index>& slot, const doc::Document& doc, const Build& build);

  /// `doc_signature` and `page_count`, known once per document value and revision while
  /// `get_current` composes.
  [[nodiscard]] static std::uint64_t current_signature(const doc::Document& doc);
  [[nodiscard]] static std::size_t current_page_count(const doc::Document& doc);
  struct Memo {
    std::weak_ptr<const doc::Document> doc;
    std::uint64_t revision = 0;
    std::uint64_t value = 0;
  };
  template <class Compute>
  static std::uint64_t current(Memo Cache::*slot, const doc::Document& doc, const Compute& compute);

  Seams seams_;
  /// Under `signature_lock_`: the signature and the page count of the value `get_current` last
  /// needed one for.
  std::mutex signature_lock_;
  Memo signature_memo_;
  Memo page_count_memo_;
  mutable std::mutex entries_lock_;
  std::map<Key, Entry, KeyLess> entries_;
  /// Under `entries_lock_`: what each key held before its entry, newest first, at most
  /// `k_earlier_values`.
  std::map<Key, std::vector<Entry>, KeyLess> earlier_;
  std::uint64_t clock_ = 0;
  /// Under `entries_lock_`: each frame object the entries hold, with its bytes and how many hold it.
  struct HeldFrame {
    std::size_t bytes = 0;
    std::size_t moved_copy = 0;
    std::size_t holders = 0;
  };
  std::unordered_map<const void*, HeldFrame> frames_held_;
  std::size_t held_bytes_ = 0;
  std::size_t memory_budget_ = k_memory_budget;
  std::mutex previous_lock_;
  std::map<doc::StoryId, Previous> previous_;
  IndexSlot<RunningIndex> running_;
  IndexSlot<XrefIndex> xref_;
  std::function<void(doc::StoryId, std::size_t)> frame_done_;
  mutable std::mutex counts_lock_;
  Counts counts_;
  /// Under `counts_lock_`: the runs table of the last composition started inside another, handed
  /// to the next one whose start keeps none.
  std::shared_ptr<shape::RunTable> last_runs_;
  /// The spreads' wrapping items, for the signatures and the compositions of this cache alone.
  std::shared_ptr<wrap::WrappingItems> wrapping_;

  /// The composer's answer, counted.
  [[nodiscard]] SharedComposition compose(const doc::Document& doc, doc::StoryId id, const ComposeOptions& options,
                                          std::span<const SharedComposition> neighbours);

  /// The options of a composition of `story` made here, before what the request adds.
  [[nodiscard]] ComposeOptions options_for(doc::StoryId story) const;
};

}  // namespace cache
}  // namespace vt::compose
