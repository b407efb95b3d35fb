#include "compose/word_cache.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <unordered_map>

#include "base/utf8.h"

namespace vt::compose::shape {
namespace {

namespace utf8 = base::utf8;

// A word's glyphs, shared. The count sits beside the pointer in the map's node, so that a hit
// reaches the glyphs in one step.
struct Words {
  std::shared_ptr<const ShapedGlyph[]> glyphs;
  std::size_t size = 0;

  explicit operator bool() const noexcept { return glyphs != nullptr; }
  [[nodiscard]] std::span<const ShapedGlyph> span() const noexcept { return {glyphs.get(), size}; }
};

Words words_of(const std::vector<ShapedGlyph>& glyphs) {
  auto held = std::make_shared<ShapedGlyph[]>(glyphs.size());
  std::copy(glyphs.begin(), glyphs.end(), held.get());
  return {std::move(held), glyphs.size()};
}

// Looks words up by view, so that a hit makes no key.
struct WordHash : std::hash<std::string_view> {
  using is_transparent = void;
};

struct WordMap {
  std::shared_mutex lock;
  std::unordered_map<std::string, Words, WordHash, std::equal_to<>> words;
};

struct Cache {
  std::shared_mutex lock;
  std::unordered_map<std::string, std::shared_ptr<WordMap>> contexts;
  std::atomic<std::uint64_t> hits{0};
  std::atomic<std::uint64_t> misses{0};
};

Cache& cache() {
  static Cache* c = new Cache;  // lives to the end of the process: threads may shape at exit
  return *c;
}

void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

std::shared_ptr<WordMap> context(const std::string& key) {
  Cache& c = cache();
  {
    std::shared_lock read(c.lock);
    if (auto it = c.contexts.find(key); it != c.contexts.end()) return it->second;
  }
  std::unique_lock write(c.lock);
  if (auto it = c.contexts.find(key); it != c.contexts.end()) return it->second;
  if (c.contexts.size() > k_max_word_contexts) c.contexts.clear();
  return c.contexts.emplace(key, std::make_shared<WordMap>()).first->second;
}

std::vector<ShapedGlyph> shape_alone(const fonts::FontFace& face, std::string_view text, Features features,
                                     bool upright, bool all_caps, const ShapeContext& ctx) {
  return upright ? shape_vertical(face, text, features, all_caps, ctx)
                 : shape_with_context(face, text, features, all_caps, ctx);
}

}  // namespace

std::string word_context_key(Features features, std::uint32_t face_id, bool upright, bool all_caps,
                             std::optional<std::string_view> language) {
  std::string key;
  key.reserve(16 * features.size() + 16);
  put_u32(key, face_id);
  key.push_back(static_cast<char>(upright | all_caps << 1));
  put_u32(key, static_cast<std::uint32_t>(features.size()));
  for (const hb_feature_t& f : features) {
    put_u32(key, f.tag);
    put_u32(key, f.value);
    put_u32(key, f.start);
    put_u32(key, f.end);
  }
  // The language last, after its presence and length, so nothing can follow it ambiguously.
  key.push_back(language ? '\1' : '\0');
  if (language) {
    put_u32(key, static_cast<std::uint32_t>(language->size()));
    key.append(*language);
  }
  return key;
}

bool uses_word_cache(std::string_view text) {
  if (text.size() < 2 || text.find(' ') == std::string_view::npos) return false;
  for (std::size_t pos = 0; pos < text.size();) {
    // No ASCII character is R or AL: eight bytes of ASCII are passed at once.
    if (std::uint64_t w; pos + 8 <= text.size() && (std::memcpy(&w, text.data() + pos, 8), (w & 0x8080808080808080u) == 0)) {
      pos += 8;
      continue;
    }
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const utf8::Decoded d = utf8::decode(text, pos);
    const UCharDirection dir = u_charDirection(static_cast<UChar32>(d.code_point));
    if (dir == U_RIGHT_TO_LEFT || dir == U_RIGHT_TO_LEFT_ARABIC) return false;
    pos += d.length;
  }
  return true;
}

namespace detail {

void shape_cached_pieces(const fonts::FontFace& face, std::string_view text, std::size_t start, std::size_t end,
                         Features features, bool upright, bool all_caps, std::optional<std::string_view> language,
                         PieceSink sink) {
  end = std::min(end, text.size());
  start = std::min(start, end);
  const std::string_view slice = text.substr(start, end - start);
  if (!uses_word_cache(slice)) {
    const ShapeContext ctx{text.substr(0, start), text.substr(end), language};
    const std::vector<ShapedGlyph> glyphs = shape_alone(face, slice, features, upright, all_caps, ctx);
    const GlyphPiece whole{glyphs, 0};
    sink.call(sink.use, {&whole, 1});
    return;
  }
  const std::shared_ptr<WordMap> map = context(word_context_key(features, face.id(), upright, all_caps, language));
  // Each word keeps its trailing space; a piece's offset is its word's.
  std::vector<std::string_view> words;
  std::vector<GlyphPiece> pieces;
  for (std::size_t pos = 0; pos < slice.size();) {
    const std::size_t space = slice.find(' ', pos);
    const std::size_t stop = space == std::string_view::npos ? slice.size() : space + 1;
    words.push_back(slice.substr(pos, stop - pos));
    pieces.push_back({{}, pos});
    pos = stop;
  }
  Cache& c = cache();
  std::vector<Words> found;
  std::size_t missing = 0;
  {
    std::shared_lock read(map->lock);
    std::vector<const Words*> held(words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (auto it = map->words.find(words[i]); it != map->words.end()) {
        held[i] = &it->second;
        pieces[i].glyphs = it->second.span();
      } else {
        ++missing;
      }
    }
    // Every word held: the glyphs are read under the read lock, which keeps the map from being
    // cleared meanwhile, so no reference is counted.
    if (missing == 0) {
      c.hits.fetch_add(words.size(), std::memory_order_relaxed);
      sink.call(sink.use, pieces);
      return;
    }
    found.resize(words.size());
    for (std::size_t i = 0; i < words.size(); ++i)
      if (held[i]) found[i] = *held[i];
  }
  c.hits.fetch_add(words.size() - missing, std::memory_order_relaxed);
  c.misses.fetch_add(missing, std::memory_order_relaxed);
  {
    const ShapeContext alone{{}, {}, language};
    // A word met twice in the text is shaped once.
    std::unordered_map<std::string_view, Words> fresh;
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (found[i]) continue;
      Words& glyphs = fresh[words[i]];
      if (!glyphs) {
        glyphs = words_of(shape_alone(face, words[i], features, upright, all_caps, alone));
      }
      found[i] = glyphs;
    }
    std::unique_lock write(map->lock);
    if (map->words.size() + fresh.size() > k_max_words) map->words.clear();
    // A paragraph with more new words than a map may hold caches only as many as fit.
    for (auto& [word, glyphs] : fresh) {
      if (map->words.size() >= k_max_words) break;
      map->words.try_emplace(std::string(word), std::move(glyphs));
    }
  }
  // The words' glyphs are held by `found` here, whatever became of the map.
  for (std::size_t i = 0; i < words.size(); ++i) pieces[i].glyphs = found[i].span();
  sink.call(sink.use, pieces);
}

}  // namespace detail

std::vector<ShapedGlyph> shape_cached(const fonts::FontFace& face, std::string_view text, std::size_t start,
                                      std::size_t end, Features features, bool upright, bool all_caps,
                                      std::optional<std::string_view> language) {
  std::vector<ShapedGlyph> out;
  shape_cached_pieces(face, text, start, end, features, upright, all_caps, language,
                      [&](std::span<const GlyphPiece> pieces) {
                        for (const GlyphPiece& p : pieces) append_rebased(out, p.glyphs, p.offset);
                      });
  return out;
}

std::vector<ShapedGlyph> shape_whole_cached(const fonts::FontFace& face, std::string_view text, Features features,
                                            bool upright, bool all_caps, std::optional<std::string_view> language) {
  if (uses_word_cache(text)) return shape_cached(face, text, 0, text.size(), features, upright, all_caps, language);
  const std::shared_ptr<WordMap> map = context(word_context_key(features, face.id(), upright, all_caps, language));
  Cache& c = cache();
  {
    std::shared_lock read(map->lock);
    if (auto it = map->words.find(text); it != map->words.end()) {
      c.hits.fetch_add(1, std::memory_order_relaxed);
      const std::span<const ShapedGlyph> held = it->second.span();
      return {held.begin(), held.end()};
    }
  }
  c.misses.fetch_add(1, std::memory_order_relaxed);
  std::vector<ShapedGlyph> glyphs = shape_alone(face, text, features, upright, all_caps, {{}, {}, language});
  std::unique_lock write(map->lock);
  if (map->words.size() + 1 > k_max_words) map->words.clear();
  map->words.try_emplace(std::string(text), words_of(glyphs));
  return glyphs;
}

namespace word_cache {

Stats stats() {
  Cache& c = cache();
  Stats s;
  s.hits = c.hits.load(std::memory_order_relaxed);
  s.misses = c.misses.load(std::memory_order_relaxed);
  std::shared_lock read(c.lock);
  s.contexts = c.contexts.size();
  for (const auto& [key, map] : c.contexts) {
    std::shared_lock words(map->lock);
    s.words += map->words.size();
    s.bytes += key.size();
    for (const auto& [word, glyphs] : map->words)
      s.bytes += word.size() + sizeof(Words) + glyphs.size * sizeof(ShapedGlyph);
  }
  return s;
}

void clear() {
  Cache& c = cache();
  std::unique_lock write(c.lock);
  c.contexts.clear();
  c.hits = 0;
  c.misses = 0;
}

std::optional<std::size_t> words_in(const std::string& key) {
  Cache& c = cache();
  std::shared_lock read(c.lock);
  const auto it = c.contexts.find(key);
  if (it == c.contexts.end()) return std::nullopt;
  std::shared_lock words(it->second->lock);
  return it->second->words.size();
}

}  // namespace word_cache
}  // namespace vt::compose::shape
