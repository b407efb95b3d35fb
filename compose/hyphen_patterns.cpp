/*
 * Scores the gaps between a word's letters with Liang patterns. `parse` hands each pattern to
 * `insert`, which turns letters into small codes, puts the gap values in the pool, and enters the
 * pattern and its proper prefixes in a hash table and in bit maps for short keys. `values` and
 * `points` both run `match`, which tries the patterns at each position of the word, framed by
 * boundary codes, and keeps the highest value for each gap. Keys must be packed alike when storing
 * and matching, since a lookup compares nothing else.
 */
#include <algorithm>
#include <array>
#include <bit>

#include "compose/hyphen.h"
#include "compose/hyphen_internal.h"

namespace vt::compose::hyphen::patterns {

namespace {

using detail::decode;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

// Codes 2 and 3 give 2 × 64 + 3 = 131, plus the count 2 at bit 58. Nine codes fill 54 bits, so
// they never reach the count, and keys of different lengths cannot be equal.
std::uint64_t pack(std::span<const std::uint8_t> codes) noexcept {
  std::uint64_t key = 0;
  for (std::uint8_t c : codes) key = (key << 6) | (c & 0x3F);
  return key | (static_cast<std::uint64_t>(codes.size()) << 58);
}

Patterns::Patterns() { ascii_codes_['.'] = 1; }

const Patterns& Patterns::en_us() {
  static const Patterns set = [] {
    const auto bytes = detail::built_in("patterns");
    return parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }();
  return set;
}

Patterns Patterns::parse(std::string_view text) {
  Patterns p;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    while (!line.empty() && is_space(line.front())) line.remove_prefix(1);
    while (!line.empty() && is_space(line.back())) line.remove_suffix(1);
    if (line.empty() || line.front() == '%' || line.front() == '#') continue;
    while (!line.empty()) {
      std::size_t n = 0;
      while (n < line.size() && !is_space(line[n])) ++n;
      // The result is dropped: a refused pattern is skipped and the rest of the text is still
      // read.
      if (n > 0) p.insert(line.substr(0, n));
      line.remove_prefix(n);
      while (!line.empty() && is_space(line.front())) line.remove_prefix(1);
    }
  }
  return p;
}

// 0 stands for a character that occurs in no stored pattern.
std::uint8_t Patterns::code_of(char32_t ch) const {
  if (ch < 128) return ascii_codes_[ch];
  for (const auto& [c, code] : other_codes_)
    if (c == ch) return code;
  return 0;
}

bool Patterns::insert(std::string_view pattern) {
  // `values` stays one longer than `codes`, its last element being the gap after the latest
  // letter. "1b2c" ends with the values 1, 2, 0; of two digits in a row the second wins.
  std::vector<std::uint8_t> values{0};
  std::vector<std::uint8_t> codes;
  // New characters get codes only when the pattern is stored, so a refused pattern takes no room.
  std::vector<char32_t> fresh;
  for (char32_t ch : decode(pattern)) {
    if (ch >= '0' && ch <= '9') {
      values.back() = static_cast<std::uint8_t>(ch - '0');
      continue;
    }
    std::uint8_t code = code_of(ch);
    if (code == 0) {
      const auto seen = std::ranges::find(fresh, ch);
      const std::size_t at = static_cast<std::size_t>(seen - fresh.begin());
      if (seen == fresh.end()) fresh.push_back(ch);
      // A new character's provisional code is the next free one plus its place in `fresh`, so a
      // repeated character gets the same code again. The loop below hands out the codes in that
      // same order, and they must agree with those already in `codes`.
      if (next_code_ + at > k_last_code) return false;
      code = static_cast<std::uint8_t>(next_code_ + at);
    }
    codes.push_back(code);
    values.push_back(0);
  }
  if (codes.empty() || codes.size() > k_max_letters) return false;
  for (char32_t ch : fresh) {
    if (ch < 128) ascii_codes_[ch] = next_code_;
    else other_codes_.emplace_back(ch, next_code_);
    ++next_code_;
  }
  max_len_ = std::max(max_len_, codes.size());

  // Every proper prefix gets a key too, so that matching stops at the first key no pattern starts
  // with.
  for (std::size_t l = 1; l < codes.size(); ++l) (void)slot(pack(std::span(codes).first(l)));
  for (std::size_t l = 1; l <= std::min<std::size_t>(codes.size(), 2); ++l) {
    const std::size_t row = l == 1 ? 0 : codes[0];
    const std::uint64_t bit = std::uint64_t{1} << codes[l - 1];
    begins_[l - 1][row] |= bit;
    if (l == codes.size()) whole_[l - 1][row] |= bit;
  }
  if (codes.size() >= 3) begins3_[codes[0] * 64 + codes[1]] |= std::uint64_t{1} << codes[2];
  // The reference is taken only after `slot` has returned, because `slot` may replace the whole
  // table; nothing may add a key while it is in use.
  std::uint32_t& at = slots_[slot(pack(codes))].at;
  // A key that so far was only a prefix becomes a pattern and is counted. For a repeated pattern
  // just the offset moves, and its old values stay in the pool unused.
  if (at == k_prefix_only) ++count_;
  at = static_cast<std::uint32_t>(pool_.size());
  pool_.push_back(static_cast<std::uint8_t>(values.size()));
  pool_.insert(pool_.end(), values.begin(), values.end());
  return true;
}

std::size_t Patterns::slot(std::uint64_t key) {
  // Growing comes before the position is computed, since it changes both mask and shift. At least
  // half the slots stay free, so every probe run ends.
  if ((used_ + 1) * 2 > slots_.size()) grow();
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = static_cast<std::size_t>(fx_hash(key) >> shift_);
  while (slots_[i].key != 0 && slots_[i].key != key) i = (i + 1) & mask;
  if (slots_[i].key == 0) {
    slots_[i] = {key, k_prefix_only};
    ++used_;
  }
  return i;
}

void Patterns::grow() {
  const std::size_t cap = slots_.empty() ? 64 : slots_.size() * 2;
  std::vector<Slot> old(cap);
  old.swap(slots_);
  // The top bits of the hash pick the slot: 64 slots give a shift of 58, which leaves 6 bits.
  shift_ = 64 - std::countr_zero(cap);
  for (const Slot& s : old) {
    if (s.key == 0) continue;
    std::size_t i = static_cast<std::size_t>(fx_hash(s.key) >> shift_);
    while (slots_[i].key != 0) i = (i + 1) & (cap - 1);
    slots_[i] = s;
  }
}

std::optional<std::uint32_t> Patterns::find(std::uint64_t key) const {
  // Before the first insertion there are no slots, and `shift_` is still 64, too wide for a 64-bit
  // shift.
  if (slots_.empty()) return std::nullopt;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = static_cast<std::size_t>(fx_hash(key) >> shift_);; i = (i + 1) & mask) {
    if (slots_[i].key == key) return slots_[i].at;
    if (slots_[i].key == 0) return std::nullopt;
  }
}

bool Patterns::match(std::u32string_view word, std::uint8_t* codes, std::uint8_t* vals) const {
  const std::size_t n = word.size();
  codes[0] = codes[n + 1] = 1;
  for (std::size_t i = 0; i < n; ++i) {
    codes[i + 1] = code_of(word[i]);
    if (codes[i + 1] == 0) return false;
  }
  // vals[j] is the gap before codes[j], so the n + 2 codes, boundaries included, have n + 3 gaps.
  std::fill(vals, vals + n + 3, 0);
  for (std::size_t j = 0; j < n + 2; ++j) {
    std::uint64_t acc = 0;
    const std::size_t longest = std::min(max_len_, n + 2 - j);
    for (std::size_t l = 1; l <= longest; ++l) {
      // Extends the key by one code just as `pack` does; the count is added only for the lookup.
      acc = (acc << 6) | codes[j + l - 1];
      // Keys of one and two letters are answered by the bit maps without a probe.
      if (l <= 2) {
        const std::uint64_t row = l == 1 ? 0 : acc >> 6;
        const std::uint64_t bit = std::uint64_t{1} << (acc & 63);
        if (!(begins_[l - 1][row] & bit)) break;
        // Longer patterns begin with this key but it is none itself, so the walk goes on without a
        // lookup.
        if (!(whole_[l - 1][row] & bit)) continue;
      } else if (l == 3 && !((begins3_[(acc >> 6) & 4095] >> (acc & 63)) & 1)) {
        break;
      }
      const auto at = find(acc | (static_cast<std::uint64_t>(l) << 58));
      // Every prefix of a pattern has a key, so a missing key rules out all longer ones from this
      // start.
      if (!at) break;
      if (*at == k_prefix_only) continue;
      const std::uint8_t* hit = &pool_[*at];
      for (std::size_t k = 0; k < hit[0]; ++k) vals[j + k] = std::max(vals[j + k], hit[1 + k]);
    }
  }
  return true;
}

namespace {

// Room on the stack for the words of running text; longer ones use the heap.
constexpr std::size_t k_stack_word = 64;

struct Scratch {
  explicit Scratch(std::size_t n) {
    // A word of 61 letters needs 64 values and just fits the stack; one of 62 gets 130 heap bytes,
    // 65 for each half. The stack array starts uninitialised: `match` writes both parts before
    // reading them.
    if (n + 3 > k_stack_word) heap.resize(2 * (n + 3));
  }
  std::uint8_t* codes() { return heap.empty() ? stack.data() : heap.data(); }
  std::uint8_t* vals() { return heap.empty() ? stack.data() + k_stack_word : heap.data() + heap.size() / 2; }
  std::array<std::uint8_t, 2 * k_stack_word> stack;
  std::vector<std::uint8_t> heap;
};

}  // namespace

std::optional<std::vector<std::uint8_t>> Patterns::values(std::u32string_view word) const {
  Scratch s(word.size());
  if (!match(word, s.codes(), s.vals())) return std::nullopt;
  // Drops the gaps outside the two boundary codes, which leaves n + 1 values.
  return std::vector<std::uint8_t>(s.vals() + 1, s.vals() + word.size() + 2);
}

std::optional<std::vector<std::size_t>> Patterns::points(std::u32string_view word) const {
  Scratch s(word.size());
  if (!match(word, s.codes(), s.vals())) return std::nullopt;
  std::vector<std::size_t> out;
  // vals[i + 1] is the gap after character i.
  for (std::size_t i = 1; i < word.size(); ++i)
    if (s.vals()[i + 1] & 1) out.push_back(i);
  return out;
}

}  // namespace vt::compose::hyphen::patterns
