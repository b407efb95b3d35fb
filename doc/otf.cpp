/*
 * Reads and edits a list of font feature entries under one rule: a default feature is on until a
 * minus entry names it, and other features are on only when their bare tag is present. `is_on`
 * reads by that rule and `set` writes by it. Figure styles and stylistic sets live in the same
 * list, and their setters remove the matching old entries before appending new ones.
 */
#include "doc/otf.h"

#include <algorithm>
#include <charconv>

#include "base/ascii.h"

namespace vt::doc::otf {
namespace {

bool is_default_feature(std::string_view tag) noexcept {
  return std::ranges::find(k_default_features, tag) != k_default_features.end();
}

// The length test comes first and rules out an empty entry, so `front` is valid.
bool is_negation_of(std::string_view entry, std::string_view tag) noexcept {
  return entry.size() == tag.size() + 1 && entry.front() == '-' && entry.substr(1) == tag;
}

bool holds(std::span<const std::string> features, std::string_view tag) noexcept {
  return std::ranges::find(features, tag) != features.end();
}

using base::ascii_digit;

const FigureStyle* figure_style_named(std::string_view name) noexcept {
  for (const auto& s : k_figure_styles)
    if (s.name == name) return &s;
  return nullptr;
}

}  // namespace

// For a default feature the bare tag counts for nothing: a list with both liga and -liga has it
// off. For other features the minus form is ignored.
bool is_on(std::span<const std::string> features, std::string_view tag) noexcept {
  if (is_default_feature(tag))
    return std::ranges::none_of(features, [&](const std::string& e) { return is_negation_of(e, tag); });
  return holds(features, tag);
}

// Switching liga off leaves -liga and switching it on leaves no entry at all. `tag` must not point
// into `features`, because the erasure moves and destroys those strings.
void set(std::vector<std::string>& features, std::string_view tag, bool on) {
  std::erase_if(features, [&](const std::string& e) { return e == tag || is_negation_of(e, tag); });
  if (is_default_feature(tag)) {
    // Appended, not joined with `+`: GCC 12 warns of a bogus overflow in the joining form.
    if (!on) features.emplace_back("-").append(tag);
  } else if (on) {
    features.emplace_back(tag);
  }
}

std::string_view figures(std::span<const std::string> features) noexcept {
  // The row without tags is skipped because `all_of` over nothing is true and would match any
  // list. It is the fallback instead, so tnum alone gives the default style.
  for (const auto& s : k_figure_styles)
    if (!s.features.empty() && std::ranges::all_of(s.features, [&](std::string_view t) { return holds(features, t); }))
      return s.name;
  return k_figure_styles.back().name;
}

bool set_figures(std::vector<std::string>& features, std::string_view name) {
  // The name is looked up before anything is erased, so that an unknown name cannot cost the list
  // its figure tags.
  const FigureStyle* style = figure_style_named(name);
  if (!style) return false;
  std::erase_if(features, [](const std::string& e) { return e == "tnum" || e == "pnum" || e == "lnum" || e == "onum"; });
  for (const auto tag : style->features) features.emplace_back(tag);
  return true;
}

std::uint32_t stylistic_sets(std::span<const std::string> features) noexcept {
  std::uint32_t sets = 0;
  for (const std::string_view e : features) {
    if (!e.starts_with("ss") || e.size() == 2) continue;
    std::string_view digits = e.substr(2);
    // `from_chars` takes no plus sign, so it is removed here. The size test above guarantees a
    // first character.
    if (digits.front() == '+') digits.remove_prefix(1);
    // from_chars alone would accept a number followed by anything.
    if (digits.empty() || !std::ranges::all_of(digits, ascii_digit)) continue;
    std::uint32_t n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // A number too large for 32 bits ends here and the entry is passed over.
    if (ec != std::errc{} || end != digits.data() + digits.size()) continue;
    // The range test also keeps the shift within the mask: set 3 becomes bit 2, set 20 bit 19.
    if (n >= 1 && n <= k_stylistic_set_count) sets |= std::uint32_t{1} << (n - 1);
  }
  return sets;
}

void set_stylistic_sets(std::vector<std::string>& features, std::uint32_t sets) {
  std::erase_if(features, [](const std::string& e) {
    return e.size() == 4 && e.starts_with("ss") && (ascii_digit(e[2]) || e[2] == '+') && ascii_digit(e[3]);
  });
  for (unsigned n = 1; n <= k_stylistic_set_count; ++n) {
    if (!(sets >> (n - 1) & 1u)) continue;
    std::string tag = "ss00";
    // Two digits are enough for the highest set number: 7 gives ss07, 20 gives ss20.
    tag[2] = static_cast<char>('0' + n / 10);
    tag[3] = static_cast<char>('0' + n % 10);
    features.push_back(std::move(tag));
  }
}

}  // namespace vt::doc::otf
