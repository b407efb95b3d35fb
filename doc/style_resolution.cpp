// Lookups, based-on chains and resolution of the style sheets, with the per-object cache that keeps
// composition from walking a style's chain once per paragraph.

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "doc/item.h"
#include "doc/story.h"
#include "doc/style_chain_internal.h"
#include "doc/styles.h"

namespace vt::doc {

namespace detail {

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

template <class V>
using CacheMap = std::unordered_map<std::string, std::shared_ptr<const V>, TextHash, std::equal_to<>>;

/// Results by style name, all worked out from one revision of the list they read.
template <class V>
struct Results {
  CacheMap<V> by_name;
  std::uint64_t revision = 0;
};

struct StyleCache {
  std::shared_mutex mutex;
  Results<std::pair<ParaProps, CharProps>> para_styles;
  Results<CharAttrs> char_styles;

  /// The entry under `name` for the list at `revision`, worked out by `make` on a miss. Entries of
  /// another revision are dropped, never returned. `make` runs outside the lock, so two threads
  /// missing together may both work it out; the first stored wins.
  template <class V, class Make>
  std::shared_ptr<const V> get(Results<V>& results, std::uint64_t revision, std::string_view name, Make make) {
    {
      std::shared_lock lock(mutex);
      if (results.revision == revision)
        if (auto it = results.by_name.find(name); it != results.by_name.end()) return it->second;
    }
    auto made = std::make_shared<const V>(make());
    std::unique_lock lock(mutex);
    // Names come from the document, but a reader may ask for any number of names that no style
    // has; each caches the defaults. Starting over keeps memory bounded.
    if (results.revision != revision || results.by_name.size() >= k_max_entries) {
      results.by_name.clear();
      results.revision = revision;
    }
    return results.by_name.try_emplace(std::string(name), std::move(made)).first->second;
  }

  static constexpr std::size_t k_max_entries = 4096;
};

}  // namespace detail

StyleCacheSlot::StyleCacheSlot() : cache_(std::make_unique<detail::StyleCache>()) {}
// A copy is made to be changed, so it does not take over results of the lists it was copied from.
StyleCacheSlot::StyleCacheSlot(const StyleCacheSlot&) : StyleCacheSlot() {}
StyleCacheSlot& StyleCacheSlot::operator=(const StyleCacheSlot&) {
  clear();
  return *this;
}
StyleCacheSlot::~StyleCacheSlot() = default;

void StyleCacheSlot::clear() {
  std::unique_lock lock(cache_->mutex);
  cache_->para_styles.by_name.clear();
  cache_->char_styles.by_name.clear();
}

namespace {

using detail::chain_in;
using detail::first_named;

template <class S>
bool cycles_in(const StyleList<S>& list, std::string_view name, std::string_view based_on) {
  if (name == based_on) return true;
  const auto chain = chain_in(list, based_on);
  return std::any_of(chain.begin(), chain.end(), [&](const S* s) { return s->name == name; });
}

// Built once: the defaults hold texts and lists that are worth not rebuilding per paragraph.
const ParaProps& default_para_props() {
  static const ParaProps p{};
  return p;
}

const CharProps& default_char_props() {
  static const CharProps c{};
  return c;
}

constexpr std::string_view k_composite_font_prefix = "CompositeFont/";

}  // namespace

namespace {
template <class S>
const S* first_in(const StyleList<S>& list, std::string_view name) {
  const auto at = list.find(name);
  return at ? &list[*at] : nullptr;
}
// The first style of the name, unshared from any copy of the list for change; nullptr when none.
template <class S>
S* first_named_mut(StyleList<S>& list, std::string_view name) {
  const auto at = list.find(name);
  return at ? &list[*at] : nullptr;
}
}  // namespace

const ParagraphStyle* Styles::para(std::string_view name) const { return first_in(paragraph, name); }

ParagraphStyle* Styles::para_mut(std::string_view name) { return first_named_mut(paragraph, name); }

const CharacterStyle* Styles::char_style(std::string_view name) const { return first_in(character, name); }

CharacterStyle* Styles::char_style_mut(std::string_view name) { return first_named_mut(character, name); }

const ObjectStyle* Styles::object_style(std::string_view name) const { return first_named(object, name); }

const Effects* Styles::object_effects(std::string_view name) const {
  const ObjectStyle* s = object_style(name);
  return s && s->effects ? &*s->effects : nullptr;
}

const CellStyle* Styles::cell_style(std::string_view name) const { return first_named(cell, name); }

const TableStyle* Styles::table_style(std::string_view name) const { return first_named(table, name); }

const ExportTag* Styles::export_tag(std::string_view name, bool character_style) const {
  std::string key = character_style ? "c:" : "p:";
  key += name;
  const auto it = export_tags.find(key);
  return it == export_tags.end() ? nullptr : &it->second;
}

const CompositeFont* Styles::composite_font(std::string_view name) const {
  if (name.starts_with(k_composite_font_prefix)) name.remove_prefix(k_composite_font_prefix.size());
  return first_named(composite_fonts, name);
}

std::vector<const ParagraphStyle*> Styles::para_chain(std::string_view name) const {
  return chain_in(paragraph, name);
}

std::vector<const CharacterStyle*> Styles::char_chain(std::string_view name) const {
  return chain_in(character, name);
}

bool Styles::para_based_on_cycles(std::string_view name, std::string_view based_on) const {
  return cycles_in(paragraph, name, based_on);
}

bool Styles::char_based_on_cycles(std::string_view name, std::string_view based_on) const {
  return cycles_in(character, name, based_on);
}

std::pair<ParaProps, CharProps> Styles::resolve_para_style(std::string_view name) const {
  auto& cache = cache_.get();
  return *cache.get(cache.para_styles, paragraph.revision(), name, [&] {
    std::pair<ParaProps, CharProps> r{default_para_props(), default_char_props()};
    for (const ParagraphStyle* s : para_chain(name)) {
      r.first.apply(s->para);
      r.second.apply(s->chars);
    }
    return r;
  });
}

std::pair<ParaProps, CharProps> Styles::resolve_para(const ParaFormat& format) const {
  auto r = resolve_para_style(format.style);
  r.first.apply(format.para);
  r.second.apply(format.chars);
  return r;
}

namespace {

std::shared_ptr<const CharAttrs> merged_char_attrs(const Styles& styles, detail::StyleCache& cache,
                                                   std::string_view name) {
  return cache.get(cache.char_styles, styles.character.revision(), name, [&] {
    CharAttrs merged;
    for (const CharacterStyle* s : styles.char_chain(name)) merged.merge(s->chars);
    return merged;
  });
}

}  // namespace

CharAttrs Styles::char_style_attrs(std::string_view name) const { return *merged_char_attrs(*this, cache_.get(), name); }

CharProps Styles::resolve_char(const CharProps& base, const CharFormat& format) const {
  // Applying the chain's merged overrides equals applying each style in turn: both replace
  // attribute by attribute, the nearer style last.
  const auto merged = merged_char_attrs(*this, cache_.get(), format.style);
  CharProps r = base;
  r.apply(*merged);
  r.apply(format.over);
  return r;
}

void ObjectStyle::apply_to(Item& item) const {
  if (fill) item.fill = *fill;
  if (stroke) item.stroke = *stroke;
  if (effects) item.effects = *effects;
  if (text_frame)
    if (TextFrame* frame = item.text_frame_mut()) frame->options = *text_frame;
}

}  // namespace vt::doc
