// The five languages the system's hyphenation-pattern library serves. Each dictionary is loaded once,
// on first use (German takes seconds); Norwegian and Portuguese come from copies mended at build
// time (the packaged files are not closed under substrings, which the library needs), embedded in
// the program, and the others from the system's files.

#include <hyphen.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/log.h"
#include "compose/hyphen_internal.h"

namespace vt::compose::hyphen::detail {

namespace {

// Longer words get no points; the library's work per word stays bounded.
constexpr std::size_t k_max_word_bytes = 250;

struct Loaded {
  std::once_flag once;
  HyphenDict* dict = nullptr;
  std::mutex use;
};

std::array<Loaded, 6>& loaded() {
  static std::array<Loaded, 6> all;
  return all;
}

const char* embedded_name(Lang lang) {
  switch (lang.id) {
    case Lang::norwegian: return "norwegian";
    case Lang::portuguese: return "portuguese";
    default: return nullptr;
  }
}

HyphenDict* load(Lang lang) {
  if (const char* name = embedded_name(lang)) {
    const auto bytes = built_in(name);
    if (bytes.empty()) return nullptr;
    FILE* f = ::fmemopen(const_cast<std::byte*>(bytes.data()), bytes.size(), "r");
    if (f == nullptr) return nullptr;
    HyphenDict* d = hnj_hyphen_load_file(f);
    std::fclose(f);
    return d;
  }
  const std::string path = library_file(lang);
  return path.empty() ? nullptr : hnj_hyphen_load(path.c_str());
}

// The word in the dictionary's charset: one byte a character for the 8-bit files.
bool encode_for(const HyphenDict& d, std::u32string_view word, std::string& out) {
  if (d.utf8) {
    out = to_utf8(word);
    return true;
  }
  const bool greek = std::strcmp(d.cset, "ISO8859-7") == 0;
  if (!greek && std::strcmp(d.cset, "ISO8859-1") != 0) return false;
  out.clear();
  for (char32_t c : word) {
    if (c < 0xA0 || (!greek && c <= 0xFF)) {
      out += static_cast<char>(c);
    } else if (greek && c >= 0x384 && c <= 0x3CE && c != 0x387 && c != 0x38B && c != 0x38D && c != 0x3A2) {
      out += static_cast<char>(c - 0x384 + 0xB4);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string library_file(Lang lang) {
  switch (lang.id) {
    case Lang::german: return "/usr/share/hyphen/hyph_de_DE.dic";
    case Lang::greek: return "/usr/share/hyphen/hyph_el_GR.dic";
    case Lang::spanish: return "/usr/share/hyphen/hyph_es_ES.dic";
    default: return {};
  }
}

std::vector<std::size_t> library_points(Lang lang, std::u32string_view word) {
  if (lang.id == Lang::english) return {};
  Loaded& slot = loaded()[lang.id];
  std::call_once(slot.once, [&] {
    slot.dict = load(lang);
    if (slot.dict == nullptr)
      base::log(base::LogLevel::error, "vellumtrove_compose::hyphen",
                "hyphenation patterns for language " + std::to_string(int{lang.id}) + " cannot be loaded");
  });
  if (slot.dict == nullptr) return {};
  std::string bytes;
  if (!encode_for(*slot.dict, word, bytes) || bytes.size() > k_max_word_bytes) return {};
  // The library's vector has one entry a character (UTF-8 files) or a byte (8-bit files, one byte a
  // character); it wants room for the word and 5 more.
  std::vector<char> hyphens(bytes.size() + 5, 0);
  char** rep = nullptr;
  int* pos = nullptr;
  int* cut = nullptr;
  {
    std::lock_guard lock(slot.use);
    hnj_hyphen_hyphenate3(slot.dict, bytes.c_str(), static_cast<int>(bytes.size()), hyphens.data(), nullptr, &rep, &pos,
                          &cut, 1, 1, 1, 1);
  }
  if (rep != nullptr) {
    for (std::size_t i = 0; i < bytes.size(); ++i) std::free(rep[i]);
    std::free(rep);
  }
  std::free(pos);
  std::free(cut);
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i + 1 < word.size(); ++i)
    if (hyphens[i] & 1) ends.push_back(i + 1);
  return ends;
}

}  // namespace vt::compose::hyphen::detail
