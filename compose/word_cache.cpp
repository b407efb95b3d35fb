#include "compose/word_cache.h"

#include <hb-ot.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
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
  /// Where the context's shaping reaches from a space into the next word: such text is shaped whole.
  SpaceReach reach;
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

// Features the engine leaves off unless asked for; every other feature a face lists may apply.
constexpr std::array k_off_by_default{
    HB_TAG('a', 'a', 'l', 't'), HB_TAG('a', 'f', 'r', 'c'), HB_TAG('c', '2', 'p', 'c'), HB_TAG('c', '2', 's', 'c'),
    HB_TAG('c', 'a', 's', 'e'), HB_TAG('c', 'p', 'c', 't'), HB_TAG('c', 'p', 's', 'p'), HB_TAG('c', 's', 'w', 'h'),
    HB_TAG('d', 'l', 'i', 'g'), HB_TAG('d', 't', 'l', 's'), HB_TAG('e', 'x', 'p', 't'), HB_TAG('f', 'a', 'l', 't'),
    HB_TAG('f', 'l', 'a', 'c'), HB_TAG('f', 'w', 'i', 'd'), HB_TAG('h', 'a', 'l', 't'), HB_TAG('h', 'i', 's', 't'),
    HB_TAG('h', 'k', 'n', 'a'), HB_TAG('h', 'l', 'i', 'g'), HB_TAG('h', 'n', 'g', 'l'), HB_TAG('h', 'o', 'j', 'o'),
    HB_TAG('h', 'w', 'i', 'd'), HB_TAG('i', 't', 'a', 'l'), HB_TAG('j', 'a', 'l', 't'), HB_TAG('j', 'p', '0', '4'),
    HB_TAG('j', 'p', '7', '8'), HB_TAG('j', 'p', '8', '3'), HB_TAG('j', 'p', '9', '0'), HB_TAG('l', 'f', 'b', 'd'),
    HB_TAG('l', 'n', 'u', 'm'), HB_TAG('m', 'g', 'r', 'k'), HB_TAG('n', 'a', 'l', 't'), HB_TAG('n', 'l', 'c', 'k'),
    HB_TAG('o', 'n', 'u', 'm'), HB_TAG('o', 'p', 'b', 'd'), HB_TAG('o', 'r', 'd', 'n'), HB_TAG('o', 'r', 'n', 'm'),
    HB_TAG('p', 'a', 'l', 't'), HB_TAG('p', 'c', 'a', 'p'), HB_TAG('p', 'k', 'n', 'a'), HB_TAG('p', 'n', 'u', 'm'),
    HB_TAG('p', 'w', 'i', 'd'), HB_TAG('q', 'w', 'i', 'd'), HB_TAG('r', 't', 'b', 'd'), HB_TAG('r', 'u', 'b', 'y'),
    HB_TAG('s', 'a', 'l', 't'), HB_TAG('s', 'i', 'n', 'f'), HB_TAG('s', 'i', 'z', 'e'), HB_TAG('s', 'm', 'c', 'p'),
    HB_TAG('s', 'm', 'p', 'l'), HB_TAG('s', 's', 't', 'y'), HB_TAG('s', 'u', 'b', 's'), HB_TAG('s', 'u', 'p', 's'),
    HB_TAG('s', 'w', 's', 'h'), HB_TAG('t', 'i', 't', 'l'), HB_TAG('t', 'n', 'u', 'm'), HB_TAG('t', 'r', 'a', 'd'),
    HB_TAG('t', 'w', 'i', 'd'), HB_TAG('u', 'n', 'i', 'c'), HB_TAG('v', 'h', 'a', 'l'), HB_TAG('v', 'k', 'n', 'a'),
    HB_TAG('v', 'p', 'a', 'l'), HB_TAG('z', 'e', 'r', 'o'),
    // The engine applies these by itself only to digits around a fraction slash, never to a space.
    HB_TAG('f', 'r', 'a', 'c'), HB_TAG('n', 'u', 'm', 'r'), HB_TAG('d', 'n', 'o', 'm'),
};
// On in vertical text only.
constexpr std::array k_vertical_only{HB_TAG('v', 'e', 'r', 't'), HB_TAG('v', 'r', 't', '2'), HB_TAG('v', 'k', 'r', 'n')};

bool off_by_default(hb_tag_t tag, bool upright) {
  // Character variants and stylistic sets are numbered.
  const char a = char(tag >> 24), b = char(tag >> 16);
  if ((a == 'c' && b == 'v') || (a == 's' && b == 's')) return true;
  if (std::find(k_off_by_default.begin(), k_off_by_default.end(), tag) != k_off_by_default.end()) return true;
  return !upright && std::find(k_vertical_only.begin(), k_vertical_only.end(), tag) != k_vertical_only.end();
}

// Whether the feature may apply anywhere: on by default unless switched off for the whole text,
// or switched on for any part of it.
bool may_apply(hb_tag_t tag, Features features, bool upright) {
  bool on = !off_by_default(tag, upright);
  bool somewhere = false;
  for (const hb_feature_t& f : features) {
    if (f.tag != tag) continue;
    if (f.start == HB_FEATURE_GLOBAL_START && f.end == HB_FEATURE_GLOBAL_END) {
      on = f.value != 0;
    } else {
      somewhere = somewhere || f.value != 0;
    }
  }
  return on || somewhere;
}

bool has_table(hb_face_t* face, hb_tag_t tag) {
  hb_blob_t* blob = hb_face_reference_table(face, tag);
  const bool present = hb_blob_get_length(blob) > 0;
  hb_blob_destroy(blob);
  return present;
}

}  // namespace

SpaceReach space_reach(const fonts::FontFace& face, Features features, bool upright) {
  SpaceReach out;
  hb_font_t* font = face.shaper();
  if (font == nullptr) return out;  // characters mapped one by one
  hb_face_t* hb = hb_font_get_face(font);
  // Tables whose lookups are not read here: their shaping is taken to involve the space.
  if (has_table(hb, HB_TAG('m', 'o', 'r', 'x')) || has_table(hb, HB_TAG('m', 'o', 'r', 't')) ||
      has_table(hb, HB_TAG('k', 'e', 'r', 'x')) ||
      (!hb_ot_layout_has_positioning(hb) && has_table(hb, HB_TAG('k', 'e', 'r', 'n')) &&
       may_apply(HB_TAG('k', 'e', 'r', 'n'), features, upright))) {
    out.all = true;
    return out;
  }
  hb_codepoint_t space = 0;  // an unmapped space is shaped as glyph 0
  (void)hb_font_get_nominal_glyph(font, U' ', &space);
  hb_set_t* lookups = hb_set_create();
  std::array<hb_set_t*, 4> glyphs{hb_set_create(), hb_set_create(), hb_set_create(), hb_set_create()};
  for (const hb_tag_t table : {HB_OT_TAG_GSUB, HB_OT_TAG_GPOS}) {
    std::vector<hb_tag_t> tags;
    std::array<hb_tag_t, 64> page{};
    for (unsigned start = 0;; start += unsigned(page.size())) {
      unsigned n = unsigned(page.size());
      (void)hb_ot_layout_table_get_feature_tags(hb, table, start, &n, page.data());
      for (unsigned i = 0; i < n; ++i)
        if (may_apply(page[i], features, upright) && std::find(tags.begin(), tags.end(), page[i]) == tags.end())
          tags.push_back(page[i]);
      if (n < page.size()) break;
    }
    if (tags.empty()) continue;
    tags.push_back(HB_TAG_NONE);
    // Whether each lookup involves the space, found once however many scripts list it.
    std::vector<std::int8_t> involves(hb_ot_layout_table_get_lookup_count(hb, table), -1);
    std::vector<hb_tag_t> scripts;
    for (unsigned start = 0;; start += unsigned(page.size())) {
      unsigned n = unsigned(page.size());
      (void)hb_ot_layout_table_get_script_tags(hb, table, start, &n, page.data());
      scripts.insert(scripts.end(), page.begin(), page.begin() + n);
      if (n < page.size()) break;
    }
    for (const hb_tag_t script : scripts) {
      const std::array<hb_tag_t, 2> one{script, HB_TAG_NONE};
      hb_set_clear(lookups);
      hb_ot_layout_collect_lookups(hb, table, one.data(), nullptr, tags.data(), lookups);
      bool found = false;
      for (hb_codepoint_t lookup = HB_SET_VALUE_INVALID; !found && hb_set_next(lookups, &lookup);) {
        if (lookup < involves.size() && involves[lookup] >= 0) {
          found = involves[lookup] != 0;
          continue;
        }
        for (hb_set_t* s : glyphs) hb_set_clear(s);
        hb_ot_layout_lookup_collect_glyphs(hb, table, lookup, glyphs[0], glyphs[1], glyphs[2], glyphs[3]);
        found = std::any_of(glyphs.begin(), glyphs.end(), [&](hb_set_t* s) { return hb_set_has(s, space) != 0; });
        if (lookup < involves.size()) involves[lookup] = found ? 1 : 0;
      }
      if (found && std::find(out.scripts.begin(), out.scripts.end(), script) == out.scripts.end())
        out.scripts.push_back(script);
    }
  }
  for (hb_set_t* s : glyphs) hb_set_destroy(s);
  hb_set_destroy(lookups);
  // The engine falls back on these for text of a script the face does not list, and common
  // characters (digits, punctuation, spaces) go with them.
  for (const hb_tag_t fallback : {HB_TAG('D', 'F', 'L', 'T'), HB_TAG('d', 'f', 'l', 't'), HB_TAG('l', 'a', 't', 'n')})
    out.all = out.all || std::find(out.scripts.begin(), out.scripts.end(), fallback) != out.scripts.end();
  return out;
}

bool SpaceReach::in(std::string_view text) const {
  if (all) return true;
  if (scripts.empty()) return false;
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  // ASCII is Latin or common, whose scripts `all` covers.
  for (std::size_t pos = 0; pos < text.size();) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const utf8::Decoded d = utf8::decode(text, pos);
    pos += d.length;
    const hb_script_t script = hb_unicode_script(unicode, d.code_point);
    if (script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN) continue;
    std::array<hb_tag_t, HB_OT_MAX_TAGS_PER_SCRIPT> tags{};
    unsigned n = unsigned(tags.size());
    hb_ot_tags_from_script_and_language(script, HB_LANGUAGE_INVALID, &n, tags.data(), nullptr, nullptr);
    for (unsigned i = 0; i < n; ++i)
      if (std::find(scripts.begin(), scripts.end(), tags[i]) != scripts.end()) return true;
  }
  return false;
}

namespace {

// `make` builds the map of a context not yet listed.
template <class Make>
std::shared_ptr<WordMap> context(const std::string& key, Make&& make) {
  Cache& c = cache();
  {
    std::shared_lock read(c.lock);
    if (auto it = c.contexts.find(key); it != c.contexts.end()) return it->second;
  }
  // Built outside the lock: reading a face's lookups takes a while.
  std::shared_ptr<WordMap> fresh = make();
  std::unique_lock write(c.lock);
  if (auto it = c.contexts.find(key); it != c.contexts.end()) return it->second;
  if (c.contexts.size() > k_max_word_contexts) c.contexts.clear();
  return c.contexts.emplace(key, std::move(fresh)).first->second;
}

std::shared_ptr<WordMap> context(const fonts::FontFace& face, Features features, bool upright, bool all_caps,
                                 std::optional<std::string_view> language) {
  return context(word_context_key(features, face.id(), upright, all_caps, language), [&] {
    auto map = std::make_shared<WordMap>();
    map->reach = space_reach(face, features, upright);
    return map;
  });
}

std::vector<ShapedGlyph> shape_alone(const fonts::FontFace& face, std::string_view text, Features features,
                                     bool upright, bool all_caps, const ShapeContext& ctx) {
  return upright ? shape_vertical(face, text, features, all_caps, ctx)
                 : shape_with_context(face, text, features, all_caps, ctx);
}

thread_local const RunScope* t_run_scope = nullptr;

}  // namespace

struct RunScopeAccess {
  static RunTable* fill(const RunScope& s) noexcept { return s.fill_; }
  static RunTable* serve(const RunScope& s) noexcept { return s.serve_; }
};

namespace {

// A run shaped whole, through the innermost run scope. `ctx` is what shaping reads of the context,
// so the key holds the whole input. `held` receives a served entry's glyphs, else `made` does.
std::span<const ShapedGlyph> shape_run(const fonts::FontFace& face, std::string_view text, Features features,
                                       bool upright, bool all_caps, const ShapeContext& ctx,
                                       std::vector<ShapedGlyph>& made) {
  const RunScope* scope = t_run_scope;
  RunTable* fill = scope ? RunScopeAccess::fill(*scope) : nullptr;
  RunTable* serve = scope ? RunScopeAccess::serve(*scope) : nullptr;
  // An empty table answers nothing: its key is not worth making.
  if (serve != nullptr && serve->size() == 0) serve = nullptr;
  if (fill == nullptr && serve == nullptr) {
    made = shape_alone(face, text, features, upright, all_caps, ctx);
    return made;
  }
  std::string key = RunTable::key(word_context_key(features, face.id(), upright, all_caps, ctx.language), ctx, text);
  if (serve != nullptr) {
    if (const std::vector<ShapedGlyph>* hit = serve->find(key)) return *hit;
  }
  made = shape_alone(face, text, features, upright, all_caps, ctx);
  if (fill != nullptr) fill->put(std::move(key), made);
  return made;
}

}  // namespace

std::string RunTable::key(std::string_view context_key, const ShapeContext& read, std::string_view text) {
  std::string out;
  out.reserve(context_key.size() + read.pre.size() + text.size() + read.post.size() + 12);
  // Every part but the last after its length, so that no two inputs write one key.
  for (const std::string_view part : {context_key, read.pre, text}) {
    put_u32(out, static_cast<std::uint32_t>(part.size()));
    out.append(part);
  }
  out.append(read.post);
  return out;
}

const std::vector<ShapedGlyph>* RunTable::find(const std::string& key) {
  const std::lock_guard held(lock_);
  const auto it = runs_.find(key);
  if (it == runs_.end()) {
    ++missed_;
    return nullptr;
  }
  ++served_;
  // Entries are nodes of their own, never erased while the table is shared: the pointer outlives
  // the lock.
  return &it->second;
}

namespace {
std::size_t run_bytes(const std::string& key, const std::vector<ShapedGlyph>& glyphs) noexcept {
  return key.size() + glyphs.size() * sizeof(ShapedGlyph);
}
}  // namespace

void RunTable::put(std::string key, std::vector<ShapedGlyph> glyphs) {
  const std::lock_guard held(lock_);
  const std::size_t n = run_bytes(key, glyphs);
  if (runs_.try_emplace(std::move(key), std::move(glyphs)).second) bytes_ += n;
}

void RunTable::merge(RunTable&& other) {
  const std::scoped_lock held(lock_, other.lock_);
  if (runs_.empty()) {
    runs_.swap(other.runs_);
    bytes_ = other.bytes_;
  } else {
    for (auto& [key, glyphs] : other.runs_) {
      const std::size_t n = run_bytes(key, glyphs);
      if (runs_.try_emplace(key, std::move(glyphs)).second) bytes_ += n;
    }
  }
  other.runs_.clear();
  other.bytes_ = 0;
}

void RunTable::clear() noexcept {
  const std::lock_guard held(lock_);
  runs_.clear();
  bytes_ = 0;
}

std::size_t RunTable::size() const {
  const std::lock_guard held(lock_);
  return runs_.size();
}

std::size_t RunTable::bytes() const {
  const std::lock_guard held(lock_);
  return bytes_;
}

std::uint64_t RunTable::served() const {
  const std::lock_guard held(lock_);
  return served_;
}

std::uint64_t RunTable::missed() const {
  const std::lock_guard held(lock_);
  return missed_;
}

RunScope::RunScope(RunTable* fill, RunTable* serve) noexcept : fill_(fill), serve_(serve), outer_(t_run_scope) {
  t_run_scope = this;
}

RunScope::~RunScope() { t_run_scope = outer_; }

bool runs_kept() noexcept {
  const RunScope* scope = t_run_scope;
  if (scope == nullptr) return false;
  const RunTable* serve = RunScopeAccess::serve(*scope);
  return RunScopeAccess::fill(*scope) != nullptr || (serve != nullptr && serve->size() > 0);
}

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
  std::shared_ptr<WordMap> map;
  if (uses_word_cache(slice)) map = context(face, features, upright, all_caps, language);
  if (!map || map->reach.in(slice)) {
    const ShapeContext ctx = read_context({text.substr(0, start), text.substr(end), language});
    std::vector<ShapedGlyph> made;
    const GlyphPiece whole{shape_run(face, slice, features, upright, all_caps, ctx, made), 0};
    sink.call(sink.use, {&whole, 1});
    return;
  }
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

bool splits_into_words(const fonts::FontFace& face, std::string_view slice, Features features, bool upright,
                       bool all_caps, std::optional<std::string_view> language) {
  return uses_word_cache(slice) && !context(face, features, upright, all_caps, language)->reach.in(slice);
}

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
  const std::shared_ptr<WordMap> map = context(face, features, upright, all_caps, language);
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
