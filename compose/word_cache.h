#pragma once
// The word cache of run shaping: text with spaces and no right-to-left letters is shaped word by
// word, each distinct word once per shaping context, and the words' glyphs are shared, unless the
// context's lookups involve the space (a word's shaping would then depend on its neighbours). A context
// is everything the shaping of a word alone depends on besides its text: the face (ids are never
// reused), the feature list, the orientation, the all-capitals flag and the language; its key
// writes each of them in fixed-width or length-prefixed form, so two different contexts never
// share a key and a word is never read back from another context.
//
// Process-wide and usable from any thread: the context list and each context's word map have
// their own read-write locks, and maps are held by reference count, so clearing the list never
// frees a map a thread is still filling. Both are bounded and cleared wholesale.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "compose/shaping.h"
#include "fonts/face.h"

namespace vt::compose::shape {

/// The list is cleared when a new context is needed while more than this many are listed.
inline constexpr std::size_t k_max_word_contexts = 64;
/// A map is cleared before an insertion that would take it past this many words.
inline constexpr std::size_t k_max_words = 50'000;

/// The key of a shaping context.
[[nodiscard]] std::string word_context_key(Features features, std::uint32_t face_id, bool upright, bool all_caps,
                                           std::optional<std::string_view> language);

/// Whether the text goes through the word cache: at least 2 bytes, a U+0020, and no character of
/// bidirectional class R or AL.
[[nodiscard]] bool uses_word_cache(std::string_view text);

/// Where the shaping of a context may reach from a space into the next word: the scripts (OpenType
/// tags) under which a lookup the context may apply (the engine's default features less those
/// switched off for the whole text, plus those switched on) involves the space glyph, as pair
/// kerning from a space to the next word's first letter does. `all` when that holds for the
/// scripts the engine falls back on (default, Latin), or for lookup tables not read here (AAT, a
/// legacy kerning table in use).
struct SpaceReach {
  bool all = false;
  std::vector<hb_tag_t> scripts;
  /// Whether text holding these characters cannot be shaped word by word.
  [[nodiscard]] bool in(std::string_view text) const;
};
[[nodiscard]] SpaceReach space_reach(const fonts::FontFace& face, Features features, bool upright);

/// Whether `shape_cached` shapes the slice word by word: `uses_word_cache` says so and the
/// context's shaping does not reach across its spaces (`space_reach`, found once per context).
[[nodiscard]] bool splits_into_words(const fonts::FontFace& face, std::string_view slice, Features features,
                                     bool upright, bool all_caps, std::optional<std::string_view> language);

/// The slice [start, end) of `text` shaped horizontally (or top to bottom when `upright`), the rest
/// of `text` being its context; clusters count from `start`. Through the word cache when
/// `splits_into_words` says so (each word then shaped alone, without context), else directly.
[[nodiscard]] std::vector<ShapedGlyph> shape_cached(const fonts::FontFace& face, std::string_view text,
                                                    std::size_t start, std::size_t end, Features features,
                                                    bool upright, bool all_caps,
                                                    std::optional<std::string_view> language);

/// `shape_cached` of the whole of `text`, which has nothing around it. Text the word cache does
/// not split into words is looked up and kept whole, as a word is: such texts (substituted digits,
/// page numbers) repeat from paragraph to paragraph.
[[nodiscard]] std::vector<ShapedGlyph> shape_whole_cached(const fonts::FontFace& face, std::string_view text,
                                                          Features features, bool upright, bool all_caps,
                                                          std::optional<std::string_view> language);

/// Part of `shape_cached`'s result: glyphs whose clusters count from `offset` in the slice.
struct GlyphPiece {
  std::span<const ShapedGlyph> glyphs;
  std::size_t offset = 0;
};

namespace detail {
struct PieceSink {
  void* use;
  void (*call)(void* use, std::span<const GlyphPiece> pieces);
};
void shape_cached_pieces(const fonts::FontFace& face, std::string_view text, std::size_t start, std::size_t end,
                         Features features, bool upright, bool all_caps, std::optional<std::string_view> language,
                         PieceSink sink);
}  // namespace detail

/// `shape_cached`'s result as its pieces in text order (the pieces' glyphs, rebased and joined, are
/// that result), handed to `use` while the cache holds them, so that cached words are read where
/// they lie. `use` must not shape.
template <class Use>
void shape_cached_pieces(const fonts::FontFace& face, std::string_view text, std::size_t start, std::size_t end,
                         Features features, bool upright, bool all_caps, std::optional<std::string_view> language,
                         Use&& use) {
  detail::shape_cached_pieces(face, text, start, end, features, upright, all_caps, language,
                              {&use, [](void* u, std::span<const GlyphPiece> pieces) {
                                 (*static_cast<std::remove_reference_t<Use>*>(u))(pieces);
                               }});
}

/// Runs shaped whole (those `splits_into_words` does not split), shaped ahead on other threads and
/// looked up while a composition prepares its paragraphs. An entry's key holds every input of its
/// shaping: the context key, the context shaping reads (`read_context`) and the text, each
/// length-prefixed, so an entry is what shaping its key afresh gives. A table kept with a
/// composition is read and filled by every composition started inside it, on any thread: each call
/// holds the table's lock, and entries are never removed while a composition may hold one.
class RunTable {
 public:
  RunTable() = default;
  RunTable(const RunTable&) = delete;
  RunTable& operator=(const RunTable&) = delete;
  [[nodiscard]] static std::string key(std::string_view context_key, const ShapeContext& read, std::string_view text);
  /// The glyphs kept under the key, counted as served; null when there are none.
  [[nodiscard]] const std::vector<ShapedGlyph>* find(const std::string& key);
  void put(std::string key, std::vector<ShapedGlyph> glyphs);
  /// Takes over the other table's entries (those it holds already are kept).
  void merge(RunTable&& other);
  void clear() noexcept;
  [[nodiscard]] std::size_t size() const;
  /// Key and glyph bytes of the entries held.
  [[nodiscard]] std::size_t bytes() const;
  /// Lookups answered from the table since it was made.
  [[nodiscard]] std::uint64_t served() const;
  /// Lookups the table could not answer since it was made.
  [[nodiscard]] std::uint64_t missed() const;

 private:
  mutable std::mutex lock_;
  std::unordered_map<std::string, std::vector<ShapedGlyph>> runs_;
  std::size_t bytes_ = 0;
  std::uint64_t served_ = 0;
  std::uint64_t missed_ = 0;
};

/// While alive, runs this thread shapes whole are looked up in `serve` first (when given) and what is
/// shaped is put into `fill` (when given). Scopes nest: the innermost one acts.
class RunScope {
 public:
  RunScope(RunTable* fill, RunTable* serve) noexcept;
  ~RunScope();
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;

 private:
  RunTable* fill_;
  RunTable* serve_;
  const RunScope* outer_;
  friend struct RunScopeAccess;
};

/// Whether a `RunScope` acts on this thread: one that fills a table or serves from one not empty.
/// Runs shaped whole must then go through `shape_cached_pieces`.
[[nodiscard]] bool runs_kept() noexcept;

namespace word_cache {

struct Stats {
  std::uint64_t hits = 0;
  std::uint64_t misses = 0;
  std::size_t contexts = 0;
  std::size_t words = 0;
  /// Key and glyph bytes held by the maps still listed.
  std::size_t bytes = 0;
};

/// Counts since the last `clear` (hits and misses are words looked up).
[[nodiscard]] Stats stats();
/// Drops every context; maps in use stay alive with their users.
void clear();
/// The number of words in the context's map; none when the context is not listed.
[[nodiscard]] std::optional<std::size_t> words_in(const std::string& key);

}  // namespace word_cache

}  // namespace vt::compose::shape
