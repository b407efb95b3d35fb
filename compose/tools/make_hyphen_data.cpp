// Build tool: makes the built-in US English hyphenation data from Debian's packages.
//
//   make_hyphen_data <word list> <pattern file> <output folder> [<name> <pattern file>]...
//
// Writes into the output folder:
// - hyphen_list.bin: the word list, lower-cased, apostrophes as U+0027, deduplicated and sorted by
//   bytes, each word with the points the pattern library gives it at minimums of one letter, in
//   the "VTHYPH1\n" format and raw DEFLATE;
// - hyphen_cased.bin: the words the list holds that its source writes only with capitals
//   ("Mississippi", "NASA"), as the source writes them (apostrophes as U+0027), one a line, sorted by
//   their lower-cased form and then by bytes, raw DEFLATE: a spelling check takes them in those
//   forms only, where it takes a lower-case entry in any case;
// - hyphen_patterns.txt: the pattern text cut to what the built-in pattern reader stores (letters
//   a to z, "." and the apostrophe, at most 9 of them per pattern);
// - hyphen_data.cpp: the source that embeds both, with their checksums, so that changed data is a
//   changed translation unit and no compiler cache hands back old bytes. Further named pattern
//   files (for other languages, mended at build time) are embedded beside them as they are.
// The pattern file's own LEFTHYPHENMIN and RIGHTHYPHENMIN would raise the library's minimums, so the
// library reads a copy without them.

#include <hyphen.h>
#include <unicode/uchar.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

[[noreturn]] void die(const std::string& message) {
  std::cerr << "make_hyphen_data: " << message << "\n";
  std::exit(1);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) die("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) die("cannot write " + path);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    at = end + 1;
  }
  return lines;
}

// UTF-8 in, code points out; the word list is valid UTF-8, anything else stops the build.
std::u32string decode(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) die("word list is not UTF-8");
    char32_t cp = n == 1 ? b : b & (0x7F >> n);
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

void encode(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The apostrophes as U+0027, the case kept.
std::string plain_apostrophes(std::string_view word) {
  std::string out;
  for (char32_t c : decode(word)) encode(c == 0x2019 || c == 0x02BC ? U'\'' : c, out);
  return out;
}

std::string normalize(std::string_view word) {
  std::string out;
  for (char32_t c : decode(word)) {
    if (c == 0x2019 || c == 0x02BC) c = U'\'';
    encode(static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))), out);
  }
  return out;
}

// Bit j: a break after the first j characters, as the pattern library finds them.
std::uint64_t library_points(HyphenDict* dict, const std::string& word) {
  std::vector<char> hyphens(word.size() + 5);
  char** rep = nullptr;
  int* pos = nullptr;
  int* cut = nullptr;
  hnj_hyphen_hyphenate3(dict, word.c_str(), static_cast<int>(word.size()), hyphens.data(), nullptr, &rep, &pos, &cut,
                        1, 1, 1, 1);
  std::free(rep);
  std::free(pos);
  std::free(cut);
  const std::size_t chars = decode(word).size();
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i + 1 < chars && i + 1 < 64; ++i)
    if (hyphens[i] & 1) bits |= std::uint64_t{1} << (i + 1);
  return bits;
}

std::string hyphenated(const std::string& word, std::uint64_t bits) {
  std::string out;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < word.size();) {
    std::size_t n = 1;
    while (i + n < word.size() && (static_cast<unsigned char>(word[i + n]) & 0xC0) == 0x80) ++n;
    out.append(word, i, n);
    i += n;
    ++chars;
    if (i < word.size() && chars < 64 && (bits >> chars) & 1) out += '-';
  }
  return out;
}

std::string deflate_raw(const std::string& in) {
  z_stream s{};
  if (deflateInit2(&s, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) die("deflateInit2 failed");
  std::string out(deflateBound(&s, in.size()), '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  s.avail_in = static_cast<uInt>(in.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  if (deflate(&s, Z_FINISH) != Z_STREAM_END) die("deflate failed");
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

bool is_keyword_line(std::string_view line) {
  for (std::string_view k : {"LEFTHYPHENMIN", "RIGHTHYPHENMIN", "COMPOUNDLEFTHYPHENMIN", "COMPOUNDRIGHTHYPHENMIN"})
    if (line.starts_with(k)) return true;
  return false;
}

// Kept when every non-digit is a to z, "." or the apostrophe, and there are 1 to 9 of them.
bool pattern_fits(std::string_view p) {
  std::size_t letters = 0;
  for (char c : p) {
    if (c >= '0' && c <= '9') continue;
    if (!((c >= 'a' && c <= 'z') || c == '.' || c == '\'')) return false;
    ++letters;
  }
  return letters >= 1 && letters <= 9;
}

std::string hex32(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08x", v);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc % 2 != 0)
    die("usage: make_hyphen_data <word list> <pattern file> <output folder> [<name> <pattern file>]...");
  const std::string words_path = argv[1];
  const std::string dic_path = argv[2];
  const std::string out_dir = argv[3];

  // The pattern file without its minimum lines, for the library and for the cut text.
  const std::vector<std::string> dic_lines = lines_of(read_file(dic_path));
  if (dic_lines.empty()) die(dic_path + " is empty");
  std::string copy;
  std::string cut = "% US English hyphenation patterns, cut to the letters a to z, \".\" and \"'\", at most 9 each\n";
  for (std::size_t i = 0; i < dic_lines.size(); ++i) {
    if (is_keyword_line(dic_lines[i])) continue;
    copy += dic_lines[i] + "\n";
    if (i == 0 || dic_lines[i].starts_with('%')) continue;
    std::istringstream words(dic_lines[i]);
    std::string p;
    while (words >> p)
      if (pattern_fits(p)) cut += p + "\n";
  }
  const std::string copy_path = out_dir + "/hyph_en_US_nomin.dic";
  write_file(copy_path, copy);
  HyphenDict* dict = hnj_hyphen_load(copy_path.c_str());
  if (dict == nullptr) die("the pattern library cannot load " + copy_path);

  std::vector<std::string> words;
  std::vector<std::string> written;
  for (const std::string& line : lines_of(read_file(words_path)))
    if (!line.empty()) {
      words.push_back(normalize(line));
      written.push_back(plain_apostrophes(line));
    }
  // A word written in lower case somewhere in the source is a lower-case entry, whatever else is.
  std::vector<std::string> lower_entries;
  for (std::size_t i = 0; i < words.size(); ++i)
    if (words[i] == written[i]) lower_entries.push_back(words[i]);
  std::sort(lower_entries.begin(), lower_entries.end());
  std::vector<std::pair<std::string, std::string>> cased;
  for (std::size_t i = 0; i < words.size(); ++i)
    if (words[i] != written[i] && !std::binary_search(lower_entries.begin(), lower_entries.end(), words[i]))
      cased.emplace_back(words[i], written[i]);
  std::sort(cased.begin(), cased.end());
  cased.erase(std::unique(cased.begin(), cased.end()), cased.end());
  std::string cased_text;
  for (const auto& [key, form] : cased) cased_text += form + "\n";
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());

  // Possessives: the library gives no points inside a word with an apostrophe, so "'s" takes the
  // points of its stem.
  std::string list = "VTHYPH1\n";
  std::string previous;
  for (const std::string& w : words) {
    std::uint64_t bits = 0;
    if (w.size() > 2 && w.ends_with("'s")) {
      const std::string stem = w.substr(0, w.size() - 2);
      bits = library_points(dict, stem);
    } else {
      bits = library_points(dict, w);
    }
    const std::string entry = hyphenated(w, bits);
    std::size_t shared = 0;
    while (shared < 255 && shared < entry.size() && shared < previous.size() && entry[shared] == previous[shared])
      ++shared;
    list += static_cast<char>(shared);
    list.append(entry, shared);
    list += '\n';
    previous = entry;
  }
  hnj_hyphen_free(dict);

  const std::string packed = deflate_raw(list);
  const std::string list_path = out_dir + "/hyphen_list.bin";
  const std::string patterns_path = out_dir + "/hyphen_patterns.txt";
  const std::string cased_path = out_dir + "/hyphen_cased.bin";
  const std::string cased_packed = deflate_raw(cased_text);
  write_file(list_path, packed);
  write_file(cased_path, cased_packed);
  write_file(patterns_path, cut);

  const auto crc = [](std::string_view s) {
    return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
  };
  struct Embedded {
    std::string name;
    std::string path;
    std::string bytes;
  };
  std::vector<Embedded> files{{"list", list_path, packed}, {"patterns", patterns_path, cut}, {"cased", cased_path, cased_packed}};
  for (int i = 4; i + 1 < argc; i += 2) files.push_back({argv[i], argv[i + 1], read_file(argv[i + 1])});
  std::string src = "// Generated by compose/tools/make_hyphen_data.cpp; do not edit.\n";
  src += "// " + std::to_string(words.size()) + " words\n";
  for (const Embedded& f : files) src += "// " + f.name + ": crc32 " + hex32(crc(f.bytes)) + "\n";
  src += "#include <cstddef>\n#include <span>\n#include <string_view>\n\n__asm__(\n";
  src += "    \".pushsection .rodata.vt_hyphen_data,\\\"a\\\",%progbits\\n\"\n";
  for (const Embedded& f : files) {
    src += "    \"vt_hyphen_" + f.name + ":\\n\"\n";
    src += "    \".incbin \\\"" + f.path + "\\\"\\n\"\n";
    src += "    \"vt_hyphen_" + f.name + "_end:\\n\"\n";
  }
  src += "    \".popsection\\n\");\n\n";
  for (const Embedded& f : files)
    src += "extern \"C\" const std::byte vt_hyphen_" + f.name + "[];\nextern \"C\" const std::byte vt_hyphen_" + f.name +
           "_end[];\n";
  src += "\nnamespace vt::compose::hyphen::detail {\n\n";
  src += "std::span<const std::byte> built_in(std::string_view name) noexcept {\n";
  for (const Embedded& f : files)
    src += "  if (name == \"" + f.name + "\") return {vt_hyphen_" + f.name + ", vt_hyphen_" + f.name + "_end};\n";
  src += "  return {};\n}\n\n}  // namespace vt::compose::hyphen::detail\n";
  write_file(out_dir + "/hyphen_data.cpp", src);
  std::cout << "make_hyphen_data: " << words.size() << " words, " << list.size() << " bytes, " << packed.size()
            << " packed\n";
  return 0;
}
