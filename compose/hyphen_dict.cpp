// The built-in word list: "VTHYPH1\n", then one entry a line, each a byte counting what it shares
// with the previous entry's hyphenated form followed by the rest of it, all raw DEFLATE.

#include <unicode/uchar.h>
#include <zlib.h>

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/log.h"
#include "base/utf8.h"
#include "compose/hyphen.h"
#include "compose/hyphen_internal.h"

namespace vt::compose::hyphen::dict {

namespace {

constexpr std::string_view k_magic = "VTHYPH1\n";
constexpr std::size_t k_max_unpacked = 0xFFFFFFFFu;

// FNV-1a; the filter's four bit positions come from its two halves.
std::uint64_t word_hash(std::string_view w) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (char c : w) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
  return h;
}

// Double hashing: probe k tests bit a + k × b. The step b is forced odd, so the four probes land
// on four different bits. The mask replaces a remainder, and so `bits` must be a power of two.
template <class F>
void filter_bits(std::uint64_t h, std::size_t bits, F&& f) {
  const std::uint64_t a = h;
  const std::uint64_t b = (h >> 32) | 1;
  for (std::uint64_t k = 0; k < 4; ++k) f(static_cast<std::size_t>((a + k * b) & (bits - 1)));
}

// Gives 0 to 65535, a missing byte counting as 0: "ab" is 0x6162 and "a" is 0x6100. The value
// never falls along a list in unsigned byte order, which is what the index in `from_bytes` builds
// on.
std::size_t two_bytes(std::string_view w) {
  const auto byte = [&](std::size_t i) { return i < w.size() ? static_cast<unsigned char>(w[i]) : 0u; };
  return (byte(0) << 8) | byte(1);
}

std::expected<std::string, std::string> inflate_raw(std::span<const std::byte> in) {
  // zlib counts input in 32 bits; more than that could not unpack to an indexable list anyway.
  if (in.size() > k_max_unpacked) return std::unexpected(std::string("hyphenation dictionary: too large"));
  z_stream s{};
  // Negative window bits select raw DEFLATE, with neither a zlib header nor a checksum; 15 allows
  // the full 32 KiB window.
  if (inflateInit2(&s, -15) != Z_OK) return std::unexpected("hyphenation dictionary: inflate failed: cannot start");
  std::string out;
  std::string chunk(1 << 16, '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(in.data()));
  s.avail_in = static_cast<uInt>(in.size());
  int rc = Z_OK;
  // Growth is bounded by what DEFLATE can expand the input to (about 1,032 to 1).
  while (rc != Z_STREAM_END) {
    s.next_out = reinterpret_cast<Bytef*>(chunk.data());
    s.avail_out = static_cast<uInt>(chunk.size());
    rc = inflate(&s, Z_NO_FLUSH);
    // Z_BUF_ERROR means that no progress was possible. It comes up for empty input, or when the
    // input ran out just as the previous chunk was filled.
    if (rc != Z_OK && rc != Z_STREAM_END) {
      const std::string why = s.msg != nullptr             ? s.msg
                              : rc == Z_BUF_ERROR          ? "unexpected end of data"
                                                           : zError(rc);
      inflateEnd(&s);
      return std::unexpected(fmt::format("hyphenation dictionary: inflate failed: {}", why));
    }
    out.append(chunk.data(), chunk.size() - s.avail_out);
    // The word offsets are 32-bit: a longer list could not be indexed.
    if (out.size() > k_max_unpacked) {
      inflateEnd(&s);
      return std::unexpected(std::string("hyphenation dictionary: too large"));
    }
    // Space left in the chunk with no input remaining means the stream stopped short of its end.
    // With a full chunk, output may still be pending, so the loop goes round again.
    if (rc != Z_STREAM_END && s.avail_in == 0 && s.avail_out != 0) {
      inflateEnd(&s);
      return std::unexpected(std::string("hyphenation dictionary: inflate failed: unexpected end of data"));
    }
  }
  inflateEnd(&s);
  return out;
}

}  // namespace

// "aa-ron's" gives "aaron's" and the value 4: the hyphen comes after two characters and sets bit
// 2.
std::pair<std::string, std::uint64_t> parse_hyphenated(std::string_view entry) {
  std::string plain;
  plain.reserve(entry.size());
  std::uint64_t bits = 0;
  std::size_t chars = 0;
  for (std::size_t at = 0; at < entry.size(); ++at) {
    const auto b = static_cast<unsigned char>(entry[at]);
    if (b == '-') {
      // A shift by 64 or more would be undefined, so a later hyphen leaves no bit.
      if (chars > 0 && chars < 64) bits |= std::uint64_t{1} << chars;
      continue;
    }
    // UTF-8 continuation bytes (10xxxxxx) are not counted, so bit positions are in characters
    // while the plain word is in bytes.
    if ((b & 0xC0) != 0x80) ++chars;
    plain += static_cast<char>(b);
  }
  return {std::move(plain), bits};
}

std::expected<Dictionary, std::string> Dictionary::from_bytes(std::span<const std::byte> compressed) {
  // 1. Inflate; 2. the header.
  auto data = inflate_raw(compressed);
  if (!data) return std::unexpected(std::move(data.error()));
  const std::string_view all = *data;
  if (!all.starts_with(k_magic)) return std::unexpected(std::string("hyphenation dictionary: bad header"));
  Dictionary d;
  d.text.reserve(all.size());
  // 3. The entries, each built on the previous one's hyphenated form.
  std::string entry;
  for (std::size_t at = k_magic.size(); at < all.size();) {
    const auto shared = static_cast<unsigned char>(all[at]);
    // The search starts after the count byte, because a count of 10 has the same value as the
    // newline that ends an entry.
    const std::size_t end = all.find('\n', at + 1);
    if (end == std::string_view::npos) return std::unexpected(std::string("hyphenation dictionary: truncated"));
    // The first entry must share 0 bytes, as there is nothing before it.
    if (shared > entry.size()) return std::unexpected(std::string("hyphenation dictionary: bad prefix"));
    entry.resize(shared);
    entry.append(all.substr(at + 1, end - at - 1));
    // The shared count is in bytes and may cut a character in two, so only the joined entry is
    // checked.
    if (!base::utf8::is_valid(entry)) return std::unexpected(std::string("hyphenation dictionary: bad utf-8"));
    // 4. The plain word and its points.
    auto [plain, bits] = parse_hyphenated(entry);
    d.text += plain;
    // `offsets` starts with a 0 and so stays one longer than `points`: word i runs from offsets[i]
    // to offsets[i + 1], the last one included.
    d.offsets.push_back(static_cast<std::uint32_t>(d.text.size()));
    d.points.push_back(bits);
    at = end + 1;
  }
  d.text.shrink_to_fit();
  // At least 16 bits a word, rounded up to a power of two for the mask in `filter_bits`: 100,000
  // words ask for 1,600,000 bits and get 2,097,152. The minimum of 64 gives an empty list one zero
  // block, which rejects every word.
  const std::size_t bits = std::bit_ceil(std::max<std::size_t>(d.size() * 16, 64));
  d.filter.assign(bits / 64, 0);
  for (std::size_t w = 0; w < d.size(); ++w)
    filter_bits(word_hash(d.word(w)), bits, [&](std::size_t b) { d.filter[b / 64] |= std::uint64_t{1} << (b % 64); });
  d.index.assign(65537, 0);
  // i only moves forward, so the index takes a single pass over the sorted words. No word reaches
  // 65536, so the last entry is `size()`, and k + 1 is a valid entry for every two-byte value k.
  std::size_t i = 0;
  for (std::size_t k = 0; k <= 65536; ++k) {
    while (i < d.size() && two_bytes(d.word(i)) < k) ++i;
    d.index[k] = static_cast<std::uint32_t>(i);
  }
  return d;
}

const Dictionary& Dictionary::en_us() {
  static const Dictionary list = detail::decode_or_empty(detail::built_in("list"));
  return list;
}

std::span<const std::string> capitalised_forms(std::string_view lowered) {
  // Keyed as the list is, so that a key found in one is looked up alike in the other.
  struct Forms {
    std::vector<std::string> keys;
    std::vector<std::string> forms;
  };
  static const Forms all = [] {
    Forms out;
    auto text = inflate_raw(detail::built_in("cased"));
    // After a failure both vectors are empty, and every later call returns an empty span; the
    // error is logged just once.
    if (!text) {
      base::log(base::LogLevel::error, "vellumtrove_compose::hyphen", text.error());
      return out;
    }
    for (std::size_t at = 0; at < text->size();) {
      std::size_t end = text->find('\n', at);
      // The last line may lack its newline.
      if (end == std::string::npos) end = text->size();
      std::string form = text->substr(at, end - at);
      at = end + 1;
      if (form.empty() || !base::utf8::is_valid(form)) continue;
      std::u32string key = detail::decode(form);
      // Lower-casing goes code point by code point, independent of locale: "NASA" gets the key
      // "nasa".
      for (char32_t& c : key) c = static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
      out.keys.push_back(detail::to_utf8(key));
      out.forms.push_back(std::move(form));
    }
    return out;
  }();
  // The bisection needs the keys in ascending byte order. They are kept in the order of the data
  // and not sorted here. Several forms of one word have equal keys side by side.
  const auto [lo, hi] = std::equal_range(all.keys.begin(), all.keys.end(), lowered,
                                         [](std::string_view a, std::string_view b) { return a < b; });
  // Keys and forms share their indices: with lo at 5 and hi at 7, forms 5 and 6 are returned. The
  // span points into the static table and stays valid after the call.
  return std::span<const std::string>(all.forms).subspan(static_cast<std::size_t>(lo - all.keys.begin()),
                                                         static_cast<std::size_t>(hi - lo));
}

std::string_view Dictionary::word(std::size_t index) const {
  return std::string_view(text).substr(offsets[index], offsets[index + 1] - offsets[index]);
}

std::optional<std::uint64_t> Dictionary::get(std::string_view w) const {
  if (!filter.empty()) {
    bool maybe = true;
    // One clear bit proves the word is not listed; four set bits prove nothing, and the bisection
    // decides. The bit count must equal the one used to build the filter, or the probes would look
    // in other places.
    filter_bits(word_hash(w), filter.size() * 64,
                [&](std::size_t b) { maybe = maybe && ((filter[b / 64] >> (b % 64)) & 1); });
    if (!maybe) return std::nullopt;
  }
  std::size_t lo = 0;
  std::size_t hi = size();
  if (index.size() == 65537) {
    // Only words with the same first two bytes remain: for "abbey", those from index[0x6162] up
    // to, but not including, index[0x6163].
    lo = index[two_bytes(w)];
    hi = index[two_bytes(w) + 1];
  }
  const auto* base = reinterpret_cast<const unsigned char*>(text.data());
  const auto* key = reinterpret_cast<const unsigned char*>(w.data());
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    // Byte order, as unsigned bytes; a prefix sorts first.
    const unsigned char* e = base + offsets[mid];
    const std::size_t n = offsets[mid + 1] - offsets[mid];
    const std::size_t common = std::min(n, w.size());
    std::size_t k = 0;
    while (k < common && e[k] == key[k]) ++k;
    // When the common part is equal, length decides: the entry "car" against the key "cart" gives
    // -1, and the search goes on to the right.
    const int c = k < common ? (e[k] < key[k] ? -1 : 1) : n < w.size() ? -1 : n > w.size() ? 1 : 0;
    if (c > 0) hi = mid;
    else if (c < 0) lo = mid + 1;
    else return points[mid];
  }
  return std::nullopt;
}

}  // namespace vt::compose::hyphen::dict

namespace vt::compose::hyphen::detail {

dict::Dictionary decode_or_empty(std::span<const std::byte> compressed) {
  auto d = dict::Dictionary::from_bytes(compressed);
  if (d) return std::move(*d);
  base::log(base::LogLevel::error, "vellumtrove_compose::hyphen", d.error());
  // A default Dictionary has one offset, no points and neither filter nor index, so `get` searches
  // an empty range and finds nothing.
  return dict::Dictionary{};
}

}  // namespace vt::compose::hyphen::detail
