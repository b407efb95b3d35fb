/*
 * Finds interface texts by their English wording in per-language catalogues and falls back to that
 * wording where no usable translation exists. `tr` and `tr_context` first report the key to an
 * optional watch, then ask the language's index, which is built on first use and kept for the rest
 * of the run. Count labels and the built-in style and workspace names pass through the same
 * lookup. A returned view points into the catalogue or at the caller's own argument, so that
 * argument must outlive the result. The rest lists the interface languages, orders them for the
 * picker and answers questions about their scripts.
 */
#include "app-ui/kit/i18n/i18n.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>
#include <unicode/ucasemap.h>

#include "app-ui/kit/i18n/tables.h"
#include "base/utf8.h"

namespace vt::app_ui::i18n {

namespace tables {

namespace {
// Holds views only, so a lookup can build its key from the caller's arguments without allocating.
struct ContextKey {
  std::string_view context;
  std::string_view english;
  friend bool operator==(const ContextKey&, const ContextKey&) = default;
};
struct ContextHash {
  std::size_t operator()(const ContextKey& k) const noexcept {
    const std::size_t a = std::hash<std::string_view>{}(k.context);
    // Mixing in shifted copies of `a` makes the order count; a plain xor would give 0 whenever
    // context and English text are equal.
    return a ^ (std::hash<std::string_view>{}(k.english) + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
  }
};
}  // namespace

// Keys, translations and plural rows stay in the catalogue, which therefore has to outlive the
// index.
struct Index::Maps {
  std::unordered_map<std::string_view, std::string_view> rows;
  std::unordered_map<ContextKey, std::string_view, ContextHash> context;
  std::unordered_map<std::string_view, const PluralRow*> plurals;
};

// A translation that is empty or only ASCII white space counts as missing, so the reader sees
// English instead of a blank label.
bool usable(std::string_view text) noexcept {
  return text.find_first_not_of(" \t\r\n\v\f") != std::string_view::npos;
}

Index::Index(const Catalogue& catalogue) : maps_(new Maps) {
  maps_->rows.reserve(catalogue.rows.size());
  // The first row of a key wins, as each key occurs once in a catalogue.
  for (const Row& r : catalogue.rows)
    if (usable(r.translation)) maps_->rows.emplace(r.english, r.translation);
  for (const ContextRow& r : catalogue.context)
    if (usable(r.translation)) maps_->context.emplace(ContextKey{r.context, r.english}, r.translation);
  // Plural rows go in unfiltered, because one form may be blank while others are filled;
  // `count_label` tests the form it picks.
  for (const PluralRow& r : catalogue.plurals) maps_->plurals.emplace(r.english, &r);
}

// `Maps` is complete only in this file, so the delete has to stand here.
Index::~Index() { delete maps_; }

// The pointer stays valid as long as the index, since the maps do not change after construction.
const std::string_view* Index::find(std::string_view english) const noexcept {
  const auto it = maps_->rows.find(english);
  return it == maps_->rows.end() ? nullptr : &it->second;
}

const std::string_view* Index::find(std::string_view context, std::string_view english) const noexcept {
  const auto it = maps_->context.find(ContextKey{context, english});
  return it == maps_->context.end() ? nullptr : &it->second;
}

const PluralRow* Index::plural(std::string_view english) const noexcept {
  const auto it = maps_->plurals.find(english);
  return it == maps_->plurals.end() ? nullptr : it->second;
}

// Null for a code without a catalogue. Threads asking for the same language at once wait for a
// single build; other languages are not held up.
const Index* index_of(std::string_view code) noexcept {
  struct Lazy {
    std::once_flag once;
    std::unique_ptr<Index> index;
  };
  static const std::span<const Catalogue> all = catalogues();
  // A `once_flag` can be neither moved nor copied, so the vector gets its full size here and must
  // not grow.
  static std::vector<Lazy> lazy(all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].code != code) continue;
    Lazy& l = lazy[i];
    std::call_once(l.once, [&] { l.index = std::make_unique<Index>(all[i]); });
    return l.index.get();
  }
  return nullptr;
}

}  // namespace tables

namespace {

// [SECTION] The key watch

class KeyWatch {
 public:
  explicit KeyWatch(std::FILE* out) : out_(out) {}
  void note(std::string_view context, std::string_view english) noexcept {
    try {
      // The finished line is both the output and the key for duplicates: ("menu", "Open") and ("",
      // "Open") are two entries. It is built before the lock is taken, which keeps other threads'
      // wait short.
      std::string line = "[";
      quote(context, line);
      line += ", ";
      quote(english, line);
      line += "]\n";
      const std::lock_guard<std::mutex> held(lock_);
      if (!seen_.insert(line).second) return;
      // Written at once, so a run that ends abruptly still leaves what it saw.
      std::fputs(line.c_str(), out_);
      std::fflush(out_);
    } catch (...) {
      // Out of memory: the watch misses a text, the interface goes on.
    }
  }

 private:
  static void quote(std::string_view text, std::string& out) {
    out += '"';
    for (const char c : base::utf8::sanitize(text)) {
      if (c == '"' || c == '\\') {
        out += '\\';
        out += c;
      } else if (static_cast<unsigned char>(c) < 0x20) {
        out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
      } else {
        out += c;
      }
    }
    out += '"';
  }

  std::FILE* out_;
  std::mutex lock_;
  std::unordered_set<std::string> seen_;
};

KeyWatch* open_watch(const char* path) {
  if (!path || !*path) return nullptr;
  // Appending lets several runs collect into one file; "e" keeps child processes from inheriting
  // the handle.
  std::FILE* out = std::fopen(path, "ae");
  // Kept for the whole run: texts are noted until the process ends.
  return out ? new KeyWatch(out) : nullptr;
}

std::atomic<KeyWatch*> g_watch{open_watch(std::getenv("VELLUMTROVE_KEY_WATCH"))};

void note(std::string_view context, std::string_view english) noexcept {
  // Runs on every lookup, so without a watch the cost is one atomic load. Acquire pairs with the
  // release in `watch_keys`: a thread that sees the new pointer sees a fully built watch.
  if (KeyWatch* watch = g_watch.load(std::memory_order_acquire)) [[unlikely]]
    watch->note(context, english);
}

std::string_view find(std::string_view code, std::string_view english) noexcept {
  if (code.empty()) return english;
  const tables::Index* index = tables::index_of(code);
  if (!index) return english;
  const std::string_view* found = index->find(english);
  return found ? *found : english;
}

}  // namespace

bool watch_keys(const std::filesystem::path& path) {
  // A watch replaced may still be in use on another thread: each is kept until the process ends.
  static std::mutex lock;
  static std::vector<std::unique_ptr<KeyWatch>> kept;
  // Opened before anything is switched, so a path that fails returns false and the current watch
  // goes on. An empty path turns watching off.
  KeyWatch* watch = path.empty() ? nullptr : open_watch(path.c_str());
  if (!path.empty() && !watch) return false;
  const std::lock_guard<std::mutex> held(lock);
  if (watch) kept.emplace_back(watch);
  g_watch.store(watch, std::memory_order_release);
  return true;
}

std::string_view tr(std::string_view code, std::string_view english) noexcept {
  // Noted before the lookup, so keys are recorded in English and for missing translations as well.
  note({}, english);
  return find(code, english);
}

std::string_view tr_context(std::string_view code, std::string_view english, std::string_view context) noexcept {
  // The context row is the text asked for; the plain row is only its fallback.
  note(context, english);
  if (const tables::Index* index = code.empty() ? nullptr : tables::index_of(code))
    if (const std::string_view* found = index->find(context, english)) return *found;
  // `find` rather than `tr`, which would note the plain key as a second entry.
  return find(code, english);
}

// These languages write "noun: 5", where the noun needs no form that agrees with the number.
bool category_first(std::string_view code) noexcept {
  return code == "uk" || code == "ru" || code == "pl" || code == "ka";
}

std::string count_label(std::string_view code, std::string_view noun, std::uint64_t count) {
  if (category_first(code)) return fmt::format("{}: {}", tr(code, noun), count);
  if (code == "cs") {
    if (const tables::Index* index = tables::index_of(code))
      if (const tables::PluralRow* row = index->plural(noun)) {
        // Exactly as the Czech table is written: one, two to four, and every other count (0 too).
        const std::size_t form = count == 1 ? 0 : (count >= 2 && count <= 4) ? 1 : 2;
        if (tables::usable(row->forms[form])) {
          // Noted under "count" only when a plural form is used. A blank form or missing row falls
          // through to the last line, where `tr` notes the noun as a plain key.
          note("count", noun);
          return fmt::format("{} {}", count, row->forms[form]);
        }
      }
  }
  return fmt::format("{} {}", count, tr(code, noun));
}

std::string_view style_name(std::string_view code, std::string_view name) noexcept {
  constexpr std::array<std::string_view, 3> k_built_in{TR_NOOP("[None]"), TR_NOOP("[Basic Paragraph]"),
                                                       TR_NOOP("[No Paragraph Style]")};
  // Any other name is returned untouched, even if the catalogue happens to have a row for the same
  // word.
  return std::ranges::find(k_built_in, name) != k_built_in.end() ? tr(code, name) : name;
}

std::string_view workspace_name(std::string_view code, std::string_view name) noexcept {
  constexpr std::array<std::string_view, 8> k_built_in{
      TR_NOOP("Book"),       TR_NOOP("Advanced"),           TR_NOOP("Essentials"),          TR_NOOP("Typography"),
      TR_NOOP("Essentials Classic"), TR_NOOP("Digital Publishing"), TR_NOOP("Interactive for PDF"),
      TR_NOOP("Printing and Proofing")};
  // Only the name is compared, so a workspace that shares a built-in name is shown translated too.
  return std::ranges::find(k_built_in, name) != k_built_in.end() ? tr(code, name) : name;
}

namespace {

// English has to stay first, because the picker's sort skips the first entry. The array size must
// match the rows: a larger one would add entries with empty names.
constexpr std::array<PickerLanguage, 14> k_languages{{
    {"", "English"},
    {"de", "Deutsch"},
    {"fr", "Français"},
    {"es", "Español"},
    {"ja", "日本語"},
    {"zh", "简体中文"},
    {"ar", "العربية"},
    {"pt-br", "Português (Brasil)"},
    {"it", "Italiano"},
    {"uk", "Українська"},
    {"ru", "Русский"},
    {"cs", "Čeština"},
    {"pl", "Polski"},
    {"ka", "ქართული"},
}};

// The Latin letters with diacritics that fold to their base letter.
char fold(char32_t c) noexcept {
  struct Fold {
    char32_t first, last;
    char base;
  };
  // Ranges include both ends and list lower-case letters only, so text has to be lower-cased
  // before it is folded.
  static constexpr Fold k_folds[] = {
      {0x00E0, 0x00E5, 'a'}, {0x0101, 0x0101, 'a'}, {0x0103, 0x0103, 'a'}, {0x0105, 0x0105, 'a'},
      {0x00E7, 0x00E7, 'c'}, {0x0107, 0x0107, 'c'}, {0x010D, 0x010D, 'c'}, {0x00E8, 0x00EB, 'e'},
      {0x0113, 0x0113, 'e'}, {0x0119, 0x0119, 'e'}, {0x011B, 0x011B, 'e'}, {0x1EBF, 0x1EBF, 'e'},
      {0x1EC7, 0x1EC7, 'e'}, {0x00EC, 0x00EF, 'i'}, {0x012B, 0x012B, 'i'}, {0x00F1, 0x00F1, 'n'},
      {0x0144, 0x0144, 'n'}, {0x0148, 0x0148, 'n'}, {0x00F2, 0x00F6, 'o'}, {0x00F8, 0x00F8, 'o'},
      {0x0151, 0x0151, 'o'}, {0x00F9, 0x00FC, 'u'}, {0x016B, 0x016B, 'u'}, {0x016F, 0x016F, 'u'},
      {0x0171, 0x0171, 'u'}, {0x00FD, 0x00FD, 'y'}, {0x00FF, 0x00FF, 'y'}, {0x015B, 0x015B, 's'},
      {0x0161, 0x0161, 's'}, {0x017A, 0x017A, 'z'}, {0x017C, 0x017C, 'z'}, {0x017E, 0x017E, 'z'},
  };
  for (const Fold& f : k_folds)
    if (c >= f.first && c <= f.last) return f.base;
  // Zero means "not in the table"; the caller then keeps the character itself.
  return 0;
}

std::string lower(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> map(ucasemap_open("", 0, &status), &ucasemap_close);
  if (U_FAILURE(status) || text.size() > static_cast<std::size_t>(INT32_MAX / 3)) return std::string(text);
  // Lower-casing can lengthen UTF-8: "Ⱥ" takes two bytes, "ⱥ" three. The surplus is cut off below.
  std::string out(text.size() * 3 + 4, '\0');
  const int32_t n = ucasemap_utf8ToLower(map.get(), out.data(), static_cast<int32_t>(out.size()), text.data(),
                                         static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) return std::string(text);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

}  // namespace

// In table order; `picker_languages` gives the sorted list.
std::span<const PickerLanguage> interface_languages() { return k_languages; }

std::span<const PickerLanguage> picker_languages() {
  static const std::vector<PickerLanguage> sorted = [] {
    std::vector<PickerLanguage> v(k_languages.begin(), k_languages.end());
    // Compares folded keys byte by byte: "Čeština" sorts as "cestina", before "Deutsch". Unfolded,
    // its first byte would put it after all names starting with a plain Latin letter.
    std::sort(v.begin() + 1, v.end(), [](const PickerLanguage& a, const PickerLanguage& b) {
      return name_sort_key(a.name) < name_sort_key(b.name);
    });
    return v;
  }();
  return sorted;
}

std::string name_sort_key(std::string_view text) {
  // The order matters: repaired text decodes cleanly, and lower case is what `fold` knows.
  // "Français" becomes "francais", while Cyrillic or Japanese characters keep their own bytes.
  const std::string lowered = lower(base::utf8::sanitize(text));
  std::string out;
  out.reserve(lowered.size());
  for (std::size_t i = 0; i < lowered.size();) {
    const base::utf8::Decoded d = base::utf8::decode(lowered, i);
    if (const char base = fold(d.code_point))
      out += base;
    else
      out.append(lowered, i, d.length);
    i += d.length;
  }
  return out;
}

// Reads the catalogue directly, without building an index, and joins the texts with no separator:
// good for seeing which characters occur, not for telling texts apart. An unknown code gives an
// empty string.
std::string catalogue_text(std::string_view code) {
  std::string out;
  for (const tables::Catalogue& c : tables::catalogues()) {
    if (c.code != code) continue;
    for (const tables::Row& r : c.rows) out += r.translation;
    for (const tables::ContextRow& r : c.context) out += r.translation;
    for (const tables::PluralRow& r : c.plurals)
      for (const std::string_view form : r.forms) out += form;
  }
  return out;
}

bool is_cjk(std::string_view code) noexcept {
  // "zh-tw" is judged by "zh"; without a hyphen `find` returns `npos` and the whole code is taken.
  const std::string_view lang = code.substr(0, code.find('-'));
  return lang == "ja" || lang == "zh" || lang == "ko";
}

// Arabic is the one right-to-left language in `k_languages`; the code has to match exactly.
bool is_rtl(std::string_view code) noexcept { return code == "ar"; }

bool cjk_features(std::optional<bool> setting, std::string_view language) noexcept {
  // An explicit setting wins both ways: false turns the features off even for Japanese.
  return setting ? *setting : is_cjk(language);
}

}  // namespace vt::app_ui::i18n
