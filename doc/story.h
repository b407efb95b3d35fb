#pragma once
// A story: flowing text held shared in the document's story map under its id. Positions are UTF-8
// byte offsets over the whole text; character runs measure bytes; there is one paragraph format per
// paragraph (line feeds + 1); the k-th mark of a kind belongs to the k-th record of its list.
//
// Storage. The text lives in pieces of whole paragraphs, a few kilobytes each (a longer paragraph
// alone), each piece shared between copies and holding its paragraphs' formats and the runs over
// its bytes. The pieces are held in shared chunks (`PieceList`): copying a story, as every undo
// snapshot does, copies one pointer per chunk; an edit unshares only the chunk and the pieces it
// touches. A paragraph never spans pieces, so `para_text` is a view.
//
// Contracts. Only the edits below change text, runs and paragraph formats, and each keeps the
// invariants `check` tests, so code holding a Story may rely on them. Offsets are clamped to the
// text and snapped back to a character's first byte; no edit fails. Text given as `std::string_view`
// is outside text: ill-formed UTF-8 and the story's private-use characters become U+FFFD. Text
// meant to carry marks and breaks is passed as `MarkedText`.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <iterator>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/boxed.h"
#include "base/json_fwd.h"
#include "base/shared.h"
#include "doc/attr_enums.h"
#include "doc/char_attrs.h"
#include "doc/ids.h"
#include "doc/para_attrs.h"
#include "doc/story_marks.h"
#include "geom/cow_vector.h"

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
  [[nodiscard]] bool is_default() const { return !on && size == 12.0; }
  /// None for a size that is not finite, else the size within 0.1 to 1296 points.
  [[nodiscard]] static std::optional<double> clamp_size(double size);
  /// The hang composition uses: none when off, else the clamped size (12 for a non-finite one).
  [[nodiscard]] std::optional<double> hang_size() const;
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

// The records bound to marks by position (doc/mark_records.h, doc/anchored.h). A story holds each
// kind as a list of shared records, so copies of a story share them until one changes.
struct Footnote;
struct TextAnchor;
struct CrossRef;
struct IndexRef;
struct EditorialNote;
struct AnchoredObject;
template <class R>
using RecordList = std::vector<base::Shared<R>>;

struct Table;
/// A story's tables by story-local key, each held by the paragraph whose format names the key.
using StoryTables = std::map<std::uint64_t, base::Shared<Table>>;

/// Where a table's mark lies after an edit (a byte offset) and the key of the table it keeps.
struct TableKeep {
  std::size_t offset = 0;
  std::uint64_t key = 0;
  friend bool operator==(const TableKeep&, const TableKeep&) = default;
};

struct CellAddr;

/// Text whose marks, breaks and variables are meant as such: slices, mark operations, import
/// filters. Ill-formed UTF-8 still becomes U+FFFD.
struct MarkedText {
  std::string_view bytes;
};

/// Whole paragraphs of a story: their bytes (every piece but the last ends with a line feed), the
/// formats of the paragraphs that start in it (the last piece also owns the final paragraph) and
/// runs covering exactly its bytes. Only an empty story has an empty piece.
struct StoryPiece {
  std::string text;
  std::vector<ParaFormat> paras;
  std::vector<CharRun> runs;
  std::size_t line_feeds = 0;
  std::array<std::size_t, k_mark_kinds> marks{};
  friend bool operator==(const StoryPiece&, const StoryPiece&) = default;
};

/// Where a piece starts: its first byte and the index of its first paragraph.
struct PieceStart {
  std::size_t byte = 0;
  std::size_t para = 0;
  friend bool operator==(const PieceStart&, const PieceStart&) = default;
};

/// A story's pieces in order, held in shared chunks of a few pieces each, with every chunk's start
/// and each piece's start within its chunk. Copying the list copies one handle and one start per
/// chunk; an edit unshares the chunk it changes and renumbers that chunk and the chunk starts, so
/// its cost follows the edit rather than the story. Read like a vector; changed only through
/// `replace`, `edit` and `edit_all`, which keep the counts true.
class PieceList {
 public:
  using Handle = base::Shared<StoryPiece>;
  /// A list is built in chunks this full; an edit's chunk grown past twice this is cut into
  /// chunks this full, one shrunk below half of it joins a neighbour.
  static constexpr std::size_t k_chunk = 16;
  struct Chunk {
    std::vector<Handle> pieces;
    std::vector<PieceStart> starts;  // within the chunk
    PieceStart size;
    std::array<std::size_t, k_mark_kinds> marks{};
    std::size_t keyed = 0;  // paragraphs naming a table
  };
  struct Where {
    std::size_t piece = 0;
    PieceStart start;
  };

  class const_iterator {
   public:
    using iterator_concept = std::forward_iterator_tag;
    using iterator_category = std::forward_iterator_tag;
    using value_type = Handle;
    using difference_type = std::ptrdiff_t;
    using pointer = const Handle*;
    using reference = const Handle&;
    const_iterator() = default;
    reference operator*() const { return list_->slots_[chunk_].chunk->pieces[at_]; }
    pointer operator->() const { return &**this; }
    const_iterator& operator++() {
      if (++at_ == list_->slots_[chunk_].chunk->pieces.size()) {
        ++chunk_;
        at_ = 0;
      }
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator was = *this;
      ++*this;
      return was;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.chunk_ == b.chunk_ && a.at_ == b.at_;
    }

   private:
    friend class PieceList;
    const_iterator(const PieceList* list, std::size_t chunk) : list_(list), chunk_(chunk) {}
    const PieceList* list_ = nullptr;
    std::size_t chunk_ = 0;
    std::size_t at_ = 0;
  };
  using iterator = const_iterator;
  using value_type = Handle;

  PieceList() = default;
  explicit PieceList(std::vector<Handle> pieces);

  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  [[nodiscard]] const Handle& operator[](std::size_t i) const;
  [[nodiscard]] const Handle& front() const { return slots_.front().chunk->pieces.front(); }
  [[nodiscard]] const Handle& back() const { return slots_.back().chunk->pieces.back(); }
  [[nodiscard]] const_iterator begin() const noexcept { return {this, 0}; }
  [[nodiscard]] const_iterator end() const noexcept { return {this, slots_.size()}; }
  [[nodiscard]] std::vector<Handle> to_vector() const;

  /// Bytes and paragraphs of all pieces.
  [[nodiscard]] PieceStart total() const noexcept { return total_; }
  [[nodiscard]] PieceStart start(std::size_t i) const;
  /// The last piece starting at or before the byte (or paragraph) with its start.
  [[nodiscard]] Where at_byte(std::size_t byte) const { return at(&PieceStart::byte, byte); }
  [[nodiscard]] Where at_para(std::size_t para) const { return at(&PieceStart::para, para); }
  /// The kind's marks in the pieces before piece `i`, and in all.
  [[nodiscard]] std::size_t marks_before(MarkKind kind, std::size_t i) const;
  [[nodiscard]] std::size_t mark_count(MarkKind kind) const;
  /// Whether some paragraph names a table.
  [[nodiscard]] bool any_key() const;

  /// Pieces [first, last) become `with`.
  void replace(std::size_t first, std::size_t last, std::vector<Handle> with);
  void push_back(Handle piece) { replace(size_, size_, {std::move(piece)}); }
  /// Calls `f` with piece `i`'s handle, its chunk unshared first, so `make_mut` copies the piece
  /// only where another list still holds it.
  template <class F>
  void edit(std::size_t i, F&& f) {
    const std::size_t c = chunk_of_piece(i);
    Slot& s = slots_[c];
    f(s.chunk.make_mut().pieces[i - s.first]);
    refresh(c);
  }
  /// Calls `f` with every piece's handle; a chunk is unshared only when `f` changes one of its
  /// handles.
  template <class F>
  void edit_all(F&& f) {
    for (std::size_t c = 0; c < slots_.size(); ++c) {
      base::Shared<Chunk>& chunk = slots_[c].chunk;
      if (chunk.is_unique()) {
        for (Handle& h : chunk.make_mut().pieces) f(h);
        recount_chunk(c);
        continue;
      }
      // Through a copy of the handle, so that a piece the shared chunk holds is copied before
      // it changes.
      bool changed = false;
      for (std::size_t j = 0; j < chunk->pieces.size(); ++j) {
        Handle h = chunk->pieces[j];
        f(h);
        if (!h.same_object(chunk->pieces[j])) {
          chunk.make_mut().pieces[j] = std::move(h);
          changed = true;
        }
      }
      if (changed) recount_chunk(c);
    }
    renumber(0);
  }

  [[nodiscard]] std::size_t chunk_count() const noexcept { return slots_.size(); }
  [[nodiscard]] const base::Shared<Chunk>& chunk(std::size_t c) const { return slots_[c].chunk; }
  /// The first disagreement between the counts kept and the pieces, or nothing.
  [[nodiscard]] std::optional<std::string> check() const;

 private:
  // A chunk with its first piece's index and start in the list, in one record so that a copy of
  // the list is one allocation.
  struct Slot {
    base::Shared<Chunk> chunk;
    std::size_t first = 0;
    PieceStart start;
  };
  [[nodiscard]] Where at(std::size_t PieceStart::*field, std::size_t value) const;
  [[nodiscard]] std::size_t chunk_of_piece(std::size_t i) const;
  /// Recounts chunk `c` from its pieces, then the chunk starts after it.
  void refresh(std::size_t c);
  void renumber(std::size_t from);
  void recount_chunk(std::size_t c);
  /// Chunks [from, to) become chunks of at most `most` pieces cut evenly from `pieces`.
  void rechunk(std::size_t from, std::size_t to, std::vector<Handle> pieces, std::size_t most);

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
  PieceStart total_;
};

struct ByteRange {
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

/// One change of `Story::replace_all`: the bytes [start, end) become `text`, outside text.
struct TextChange {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string text;
};

struct ParaSpan {
  std::size_t index = 0;
  std::size_t start = 0;
  std::size_t end = 0;  // the line feed's offset, or the text length
  friend bool operator==(const ParaSpan&, const ParaSpan&) = default;
};

/// The default character format, one for the process.
[[nodiscard]] const CharFormat& no_format();

/// `offset` clamped to the text, then moved back to the first byte of the character holding it.
[[nodiscard]] std::size_t floor_char_boundary(std::string_view text, std::size_t offset);

/// Brings runs into normal form: equal neighbours merged (the earlier format stays), empty runs
/// dropped, except one empty run when all are empty; none at all becomes one default empty run.
void normalize_runs(std::vector<CharRun>& runs);

[[nodiscard]] constexpr bool is_zero_i64(std::int64_t v) { return v == 0; }

/// How deep the texts nested in a story go: the most tables and the most notes (footnotes and
/// endnotes) met on one path down from it.
struct TextNesting {
  std::size_t tables = 0;
  std::size_t notes = 0;
  friend bool operator==(const TextNesting&, const TextNesting&) = default;
};

/// Everything a story holds beside its text, in one record so that its stored form and its
/// comparison take the fields over as a whole.
struct StoryFields {
  // Out of line: emitted once in the library rather than in every unit that makes, copies or
  // drops one, and so is the comparison.
  StoryFields() noexcept;
  ~StoryFields();
  StoryFields(const StoryFields&);
  StoryFields(StoryFields&&) noexcept;
  StoryFields& operator=(const StoryFields&);
  StoryFields& operator=(StoryFields&&) noexcept;
  StoryId id;
  /// The thread: the text frames the story flows through, in order. Shared between copies of the
  /// story until one changes it, so a keystroke's copy of the story does not copy the thread.
  geom::CowVector<ItemId> frames;
  TextDirection direction = TextDirection::left_to_right;
  /// Set in vertical lines; this, not the frame, decides vertical text.
  bool vertical = false;
  OpticalMargin optical_margin;
  /// Raised by every effective insertion and deletion.
  std::uint64_t rev = 0;
  StoryTables tables;
  /// Records bound to their marks by position (tables are bound through paragraph formats).
  RecordList<Footnote> notes;
  RecordList<Footnote> endnotes;
  RecordList<TextAnchor> anchors;
  RecordList<CrossRef> xrefs;
  RecordList<IndexRef> index_refs;
  RecordList<AnchoredObject> objects;
  RecordList<EditorialNote> editorial;
  std::optional<StoryLink> link;
  /// Boxed: a story placed from a linked file is rare, and every table cell has a story.
  base::Boxed<TextFileLink> file_link;
  // Defaulted in story_text.cpp, where the record types are complete: compared here, the records'
  // comparisons would be looked up while they are only declared.
  friend bool operator==(const StoryFields&, const StoryFields&);
};

class Story : public StoryFields {
 public:
  Story();
  ~Story();
  Story(const Story&);
  Story(Story&&) noexcept;
  Story& operator=(const Story&);
  Story& operator=(Story&&) noexcept;
  /// An empty story: one empty paragraph in the default paragraph format, one empty run in the
  /// default character format, no frames (`new` being taken by the language).
  [[nodiscard]] static Story empty(StoryId id);
  /// A story over stored parts, refused with the check's text when they disagree (paragraph count,
  /// run cover, empty runs, run boundaries inside characters) or the text is not UTF-8. Runs are
  /// brought into normal form.
  [[nodiscard]] static std::expected<Story, std::string> from_parts(StoryId id, std::string text,
                                                                    std::vector<ParaFormat> paras,
                                                                    std::vector<CharRun> runs);
  /// The text with every paragraph in `format` and every character in `chars`, as inserting it
  /// into an empty story leaves it (`rev` 1 when the text is not empty), built without the edit:
  /// a table's cells are made by the hundred thousand.
  [[nodiscard]] static Story with_text(StoryId id, std::string_view text, const ParaFormat& format,
                                       const CharFormat& chars = no_format());
  [[nodiscard]] static Story with_text(StoryId id, MarkedText text, const ParaFormat& format);

  // [SECTION] Reading
  [[nodiscard]] std::size_t len() const;
  [[nodiscard]] bool is_empty() const { return len() == 0; }
  /// The whole text, copied out of its pieces.
  [[nodiscard]] std::string text() const;
  /// The text between the two snapped offsets; empty unless the end lies after the start.
  [[nodiscard]] std::string slice(std::size_t start, std::size_t end) const;
  /// The runs in normal form.
  [[nodiscard]] std::vector<CharRun> runs() const;
  [[nodiscard]] std::vector<ParaFormat> para_formats() const;
  [[nodiscard]] std::size_t para_count() const { return para_count_; }
  /// Paragraph `index`'s format; a fault past the last paragraph.
  [[nodiscard]] const ParaFormat& para_format(std::size_t index) const;
  void set_para_format(std::size_t index, ParaFormat format);
  /// Runs `para` on every paragraph format and `run` on every run's format, then merges runs that
  /// became equal.
  void edit_formats(const std::function<void(ParaFormat&)>& para, const std::function<void(CharFormat&)>& run);
  /// Runs `step` on this story, then on the text of every cell of every table (in key order, cells
  /// in order) and of every footnote, each of those in turn the same way, raising each text's `rev`
  /// by one. Shared tables and footnotes are unshared first. Endnotes are not entered.
  void for_each_text_mut(const std::function<void(Story&)>& step);
  /// The same with `edit_formats(para, run)` as the step.
  void for_each_text_mut(const std::function<void(ParaFormat&)>& para, const std::function<void(CharFormat&)>& run);
  /// Paragraph `index`'s text without its line feed, contiguous.
  [[nodiscard]] std::string_view para_text(std::size_t index) const;
  [[nodiscard]] std::vector<ByteRange> para_ranges() const;
  /// The number of line feeds before the snapped offset.
  [[nodiscard]] std::size_t para_at(std::size_t offset) const;
  /// The paragraphs from the one holding the snapped start to the last that starts before `end`.
  [[nodiscard]] std::vector<ParaSpan> paras_touching(std::size_t start, std::size_t end) const;
  [[nodiscard]] const PieceList& pieces() const { return pieces_; }

  /// The format of the run holding the byte at the offset (the last run's past the end).
  [[nodiscard]] const CharFormat& format_after(std::size_t offset) const;
  [[nodiscard]] const CharFormat& char_format_of(std::size_t offset) const { return format_after(offset); }
  /// The format text typed at the offset takes: the preceding character's.
  [[nodiscard]] const CharFormat& char_format_at(std::size_t offset) const;
  /// As `char_format_at`, except that an empty paragraph after the first gives its line feed's.
  [[nodiscard]] const CharFormat& insert_format_at(std::size_t offset) const;

  [[nodiscard]] std::size_t floor_char_boundary(std::size_t offset) const;
  /// The number of the kind's marks before the snapped offset.
  [[nodiscard]] std::size_t marks_before(MarkKind kind, std::size_t offset) const;
  [[nodiscard]] std::size_t mark_count(MarkKind kind) const;
  /// Calls `f` with the list bound to the kind's marks, a `RecordList<R>` of the kind's record
  /// type, and returns what it returns (the same type for every kind); a fault for tables. Written
  /// once over every kind as `[&]<class R>(RecordList<R>& list) {...}`, with `MarkRecordTraits<R>`
  /// for ids and placeholders. Defined in doc/mark_records.h, which callers include.
  template <class F>
  decltype(auto) with_records(MarkKind kind, F&& f);
  template <class F>
  decltype(auto) with_records(MarkKind kind, F&& f) const;
  /// The number of records in the kind's list; a fault for tables.
  [[nodiscard]] std::size_t record_count(MarkKind kind) const;
  /// The id the next text anchor this story issues takes: (id << 24) + local number. 0 (no anchor)
  /// when none is left: story ids from 2^40 do not fit the high bits, and once local number
  /// 16,777,215 is issued the story issues no more, since reusing one would retarget references.
  [[nodiscard]] std::uint64_t next_anchor_id() const;
  /// `next_anchor_id` once `issued`, the id it last answered, is filed; 0 after 0.
  [[nodiscard]] std::uint64_t anchor_id_after(std::uint64_t issued) const;

  // [SECTION] Text anchors and reference marks (story_anchors.cpp)
  /// The start of the mark of the anchor with the id; none for id 0, an id not in `anchors`, or a
  /// record past the last anchor mark.
  [[nodiscard]] std::optional<std::size_t> anchor_pos(std::uint64_t anchor) const;
  /// Inserts an anchor mark at the snapped offset and names its record; refused, changing nothing,
  /// when the story has no anchor id left to issue.
  [[nodiscard]] std::expected<std::uint64_t, std::string> insert_anchor(std::size_t offset, std::string_view name);
  /// Inserts the mark at the snapped offset with the given record as its record.
  void insert_xref(std::size_t offset, base::Shared<CrossRef> record);
  void insert_index_ref(std::size_t offset, base::Shared<IndexRef> record);
  /// Inserts an anchored-object mark at the snapped offset with the object as its record.
  void insert_object(std::size_t offset, base::Shared<AnchoredObject> object);
  /// Inserts an editorial-note mark at the snapped offset; its record takes the author and text
  /// and keeps the new id it was given, which is returned.
  std::uint64_t insert_editorial(std::size_t offset, std::string_view author, std::string_view text);
  /// Brings the anchor, cross-reference, index-reference, editorial-note and anchored-object lists
  /// to their mark counts, dropping from or appending placeholders at the end only.
  void fix_marks();
  /// The first disagreement between those five lists and their marks.
  [[nodiscard]] std::optional<std::string> check_marks() const;
  /// Footnotes (story_notes.cpp): their count against their marks, unique ids, and each note's
  /// own text under the story check. Endnotes are checked the same way.
  [[nodiscard]] std::optional<std::string> check_notes() const;
  [[nodiscard]] std::optional<std::string> check_endnotes() const;

  // [SECTION] Tables held by paragraphs (story_tables.cpp)
  /// Inserts a paragraph holding the table's mark at the snapped offset, with line feeds so the
  /// mark starts and ends its paragraph; files the table under its id (replacing one there) and
  /// reconciles. Answers the mark's offset. Refused, changing nothing, when a document holding
  /// this story as one of its own would be refused for the table's nesting.
  std::expected<std::size_t, std::string> insert_table(std::size_t offset, Table table);
  /// The table the paragraph holds; none past the last paragraph or without a stored table.
  [[nodiscard]] const Table* para_table(std::size_t index) const;
  /// The key held by the paragraph containing the snapped offset.
  [[nodiscard]] std::optional<std::uint64_t> table_at(std::size_t offset) const;
  /// Whether the first paragraph holding the key still has a table mark.
  [[nodiscard]] bool table_anchor(std::uint64_t key) const;
  /// The table for change, unshared first; raises `rev` when it exists.
  [[nodiscard]] Table* table_mut(std::uint64_t key);
  /// The table reconciliation every text edit ends with. Marks are claimed by the keep pairs first
  /// (where an edit moved a table's mark), then by the paragraphs' keys in order; a paragraph
  /// holding a claimed mark among others is split before each of the others (plain insertions,
  /// each raising `rev`); every paragraph then holds the key of its claimed mark or none, and
  /// tables left unclaimed are dropped. Answers the offsets where line feeds went, ascending,
  /// measured before the insertions. Invalid keep pairs are ignored.
  std::vector<std::size_t> fix_tables_with(std::span<const TableKeep> keep);
  /// The text a cell address names in this story: a cell's story, or a footnote's.
  [[nodiscard]] const Story* nested_text(const CellAddr& addr) const;
  /// For change: through `table_mut` (raising `rev` when the table exists) and the cell or note.
  [[nodiscard]] Story* nested_text_mut(const CellAddr& addr);

  // [SECTION] Footnotes and endnotes (notes_edit.cpp)
  /// The start of the kind's mark number `n` (from 0); none when the text holds no more.
  [[nodiscard]] std::optional<std::size_t> mark_offset(MarkKind kind, std::size_t n) const;
  /// The number of footnote references before the snapped offset.
  [[nodiscard]] std::size_t notes_before(std::size_t offset) const;
  /// The start of the reference mark of the first footnote with the id; none for an id no footnote
  /// has or a record past the last mark.
  [[nodiscard]] std::optional<std::size_t> note_anchor(std::uint64_t id) const;
  /// Puts `count` empty footnotes into the list from the index on (at its end past it), each with
  /// an id above every id in the list.
  void notes_inserted(std::size_t index, std::size_t count);
  [[nodiscard]] const Story* note(std::uint64_t id) const;
  /// The footnote's text for change, its record unshared first, and `rev` raised; none, changing
  /// nothing, for an id no footnote has.
  [[nodiscard]] Story* note_mut(std::uint64_t id);
  /// Drops the footnotes past the last mark, or appends empty ones for the marks without.
  void fix_notes();
  /// Puts a footnote reference at the snapped offset in the format of the text before it and gives
  /// the new footnote `text`, every paragraph in `format`; its id. None only when the list still
  /// misses the new mark after repair.
  std::optional<std::uint64_t> insert_note(std::size_t offset, std::string_view text, const ParaFormat& format);
  /// The same for endnotes.
  [[nodiscard]] std::size_t endnotes_before(std::size_t offset) const;
  void endnotes_inserted(std::size_t index, std::size_t count);
  [[nodiscard]] Story* endnote_mut(std::uint64_t id);
  void fix_endnotes();
  std::optional<std::uint64_t> insert_endnote(std::size_t offset, std::string_view text, const ParaFormat& format);

  /// Merges adjacent runs of equal format and drops empty runs.
  void normalize();
  /// Nothing when every invariant holds, else the first failure's text.
  [[nodiscard]] std::optional<std::string> check() const;
  [[nodiscard]] TextNesting nesting() const;
  /// The reader's refusal of this story as a document's story: tables or notes nested deeper than
  /// `limits::k_max_table_depth` or `limits::k_max_note_depth`, with the reader's text.
  [[nodiscard]] std::optional<std::string> check_nesting() const;

  // [SECTION] Edits
  /// Inserts at the snapped offset in `format`, creating the records of the marks the text holds;
  /// each new paragraph takes the format of the paragraph it was split from.
  void insert_with_raw(std::size_t offset, std::string_view text, const CharFormat& format);
  void insert_with_raw(std::size_t offset, MarkedText text, const CharFormat& format);
  /// In the format of the character before the (unsnapped) offset.
  void insert_raw(std::size_t offset, std::string_view text);
  void insert_raw(std::size_t offset, MarkedText text);
  void insert_with(std::size_t offset, std::string_view text, const CharFormat& format);
  void insert_with(std::size_t offset, MarkedText text, const CharFormat& format);
  /// Typing: in `insert_format_at` the (unsnapped) offset.
  void insert(std::size_t offset, std::string_view text);
  void insert(std::size_t offset, MarkedText text);
  /// Deletes between the snapped offsets with the records of the marks there, joining the
  /// paragraphs the range spans into the first one's format.
  void delete_range(std::size_t start, std::size_t end);
  /// The new text takes the first replaced character's format, or the insertion format when the
  /// range is empty.
  void replace(std::size_t start, std::size_t end, std::string_view text);
  void replace(std::size_t start, std::size_t end, MarkedText text);
  /// The changes as `replace` makes them one by one from the last to the first. Offsets are
  /// snapped first (an end before its start is the start); each change must start at or after the
  /// end of the one before, a fault otherwise. Changes whose ranges and texts hold no line feed and
  /// no mark are made in one pass over the pieces they touch (story_replace.cpp).
  void replace_all(std::span<const TextChange> changes);
  /// A run boundary at the snapped offset when it lies strictly inside a run. `runs` still shows
  /// the normal form, where the two halves are one run until their formats differ.
  void split_at(std::size_t offset);
  /// A line feed after every break character no line feed follows, in the break's format.
  void end_paragraphs_at_breaks();
  /// Applies `change` to every run within the range, both ends floored to character boundaries
  /// and the runs split there first; merges equal neighbours and raises `rev`. Nothing for an
  /// empty range. Only the pieces the range touches are copied (story_format.cpp).
  void format_chars(std::size_t start, std::size_t end, const std::function<void(CharFormat&)>& change);
  /// Applies `change` to the formats of the paragraphs holding the range's ends and those between,
  /// and raises `rev`.
  void format_paras(std::size_t start, std::size_t end, const std::function<void(ParaFormat&)>& change);

  // [SECTION] Slices (story_slice.cpp): text moved with every record and table its marks hold,
  // each result passing `check` when the stories given do.
  /// A new story of id 0 holding the snapped range (an end before the start: empty at the start)
  /// with the formats of every paragraph it touches, the records of its marks and the tables whose
  /// marks it holds, all shared; the source's direction, a new story's other settings.
  [[nodiscard]] Story extract(std::size_t start, std::size_t end) const;
  /// Inserts `other` at the snapped offset, run by run in its own formats. The receiving paragraph
  /// keeps its format and table; later paragraphs take `other`'s formats. Notes, editorial notes
  /// and anchors arrive as copies under ids new here, tables as copies under new keys, the other
  /// records shared. One step of `rev`; answers the offset after the inserted text. Refused,
  /// changing nothing, when `other`'s tables and notes nest too deep for a document's story.
  std::expected<std::size_t, std::string> insert_story(std::size_t at, const Story& other);
  /// Joins `other` after a line feed in this story's last run format, every paragraph keeping its
  /// format. Tables move under fresh keys; notes and editorial notes are copied under fresh ids;
  /// anchors keep theirs unless this story holds them already. An empty story takes everything but
  /// its id, frames and link. Pieces are shared, not copied. One step of `rev`; an empty `other`
  /// changes nothing.
  void append_story(Story other);

  friend bool operator==(const Story&, const Story&);

 private:
  struct Loc;
  [[nodiscard]] Loc locate(std::size_t offset) const;
  [[nodiscard]] Loc locate_para(std::size_t index) const;
  [[nodiscard]] char byte_at(std::size_t offset) const;
  void insert_clean(std::size_t offset, std::string_view text, const CharFormat& format);
  void add_records(std::size_t offset, std::string_view text);
  void drop_records(std::size_t start, std::size_t end, std::string_view removed);
  template <class R>
  void insert_record(MarkKind kind, std::size_t offset, base::Shared<R> record);
  void commit(std::size_t first, std::size_t last, StoryPiece window);
  void recount();
  [[noreturn]] static void fault_no_record_list();
  /// The one dispatch behind both `with_records`; `Self` is `Story` or `const Story`.
  template <class Self, class F>
  static decltype(auto) records_of(Self& self, MarkKind kind, F&& f);
  /// Moves `other`'s tables here under fresh keys for appending its text; returns its pieces with
  /// their paragraphs' keys rewritten to match.
  [[nodiscard]] std::vector<base::Shared<StoryPiece>> adopt_tables(Story& other);

  PieceList pieces_;
  // The list's totals, taken by `recount` after every change of the pieces.
  std::size_t len_ = 0;
  std::size_t para_count_ = 1;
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
