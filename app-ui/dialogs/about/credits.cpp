// The credits view's orderings and number forms.

#include "app-ui/dialogs/about/credits.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/translatable.h"
namespace vt::app_ui::credits {
namespace {

// The two English texts of one sort key; credits_ui.cpp translates them when it draws.
struct KeyLabels {
  std::string_view long_label, short_label;
};
// Rows are found by the numeric value of SortKey, so their order must follow the enum: key 5,
// line_delta, reads the sixth row. A row too few would still compile and leave the last key with
// empty labels.
constexpr std::array<KeyLabels, k_sort_keys> k_key_labels = {{
    {TR_NOOP("Name (A–Z)"), TR_NOOP("Name")},
    {TR_NOOP("Merged PRs"), TR_NOOP("PRs")},
    {TR_NOOP("Commits"), TR_NOOP("Commits")},
    {TR_NOOP("Lines added"), TR_NOOP("+LOC")},
    {TR_NOOP("Lines deleted"), TR_NOOP("−LOC")},
    {TR_NOOP("Line delta"), TR_NOOP("ΔLOC")},
    {TR_NOOP("Binary assets added"), TR_NOOP("+Bin")},
    {TR_NOOP("Binary assets removed"), TR_NOOP("−Bin")},
    {TR_NOOP("First commit"), TR_NOOP("First")},
    {TR_NOOP("Last commit"), TR_NOOP("Last")},
}};

/// The shown name as the name key compares it: leading "@" removed, ASCII letters lower-cased.
std::string name_key(const Contributor& c, NameMode mode) {
  // Starting from the shown name puts contributors without a chosen name among the others by
  // handle: "@bob" compares as "bob" and lands between "Alice" and "Carl". Bytes outside ASCII
  // keep their case and compare by value.
  std::string n = name(c, mode);
  n.erase(0, n.find_first_not_of('@') == std::string::npos ? n.size() : n.find_first_not_of('@'));
  return base::ascii_lowered(n);
}

std::strong_ordering stamps(std::string_view a, std::string_view b) {
  // An empty stamp ranks after every dated one, where plain text comparison would put it first.
  // Two empty stamps fall through and compare equal.
  if (a.empty() != b.empty()) return a.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  // ISO 8601 stamps of one form and one time zone sort by time when compared as text.
  return a <=> b;
}

}  // namespace

std::string_view label(NameMode mode) noexcept {
  switch (mode) {
    case NameMode::username:
      return TR_NOOP("Username");
    case NameMode::display_name:
      return TR_NOOP("Display name");
    case NameMode::real_name:
      return TR_NOOP("Real name");
  }
  return TR_NOOP("Username");
}

std::string name(const Contributor& c, NameMode mode) {
  // The last branch is a temporary, so the whole conditional yields a temporary copy; binding it
  // to a const reference keeps it alive until the return.
  const std::optional<std::string>& chosen = mode == NameMode::display_name ? c.display_name
                                             : mode == NameMode::real_name  ? c.full_name
                                                                            : std::optional<std::string>{};
  return chosen ? *chosen : "@" + c.handle;
}

// The key indexes the array without a range check, so it must be one of the k_sort_keys
// enumerators.
std::string_view long_label(SortKey key) noexcept {
  return k_key_labels[static_cast<std::size_t>(key)].long_label;
}
std::string_view short_label(SortKey key) noexcept {
  return k_key_labels[static_cast<std::size_t>(key)].short_label;
}
bool default_ascending(SortKey key) noexcept {
  return key == SortKey::name || key == SortKey::first_commit || key == SortKey::last_commit;
}

std::string group(std::uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where a multiple of three digits remains: for 1234567 that is before i = 1
    // (six left) and i = 4 (three left). The test on i keeps 123 from becoming ",123".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string signed_text(__int128 d) {
  // The magnitude of the most negative value does not fit a signed number.
  const unsigned __int128 magnitude =
      d < 0 ? static_cast<unsigned __int128>(-(d + 1)) + 1 : static_cast<unsigned __int128>(d);
  // A difference of two 64-bit counts always fits, so lines_delta() does not reach this limit; it
  // serves wider arguments, because group() takes 64 bits.
  const std::uint64_t shown = magnitude > std::numeric_limits<std::uint64_t>::max()
                                  ? std::numeric_limits<std::uint64_t>::max()
                                  : static_cast<std::uint64_t>(magnitude);
  // Zero takes the plus sign and prints as "+0".
  return (d < 0 ? "\u2212" : "+") + group(shown);
}

std::string day(std::string_view stamp) {
  if (stamp.empty()) return "—";
  // The size test comes first so that byte 10 is read only if it exists. A byte of the form
  // 10xxxxxx continues a UTF-8 character, and cutting before it would split that character.
  // "2031-04-05T06:07:08Z" has "T" there and gives "2031-04-05".
  if (stamp.size() >= 10 && (stamp.size() == 10 || (static_cast<unsigned char>(stamp[10]) & 0xC0) != 0x80)) {
    return std::string(stamp.substr(0, 10));
  }
  return std::string(stamp);
}

std::string Contributor::summary() const {
  return fmt::format(
      "@{}: {} PRs, {} commits, +{} / \u2212{} lines (\u0394 {}), +{} / \u2212{} binary assets, {} \u2013 {}",
      handle, merged_prs, commits, group(lines_added), group(lines_deleted), signed_text(lines_delta()),
      binary_added, binary_removed, day(first), day(last));
}

// Equal means equal under this one key, not the same contributor; sorted() settles such ties
// itself.
std::strong_ordering compare(const Contributor& a, const Contributor& b, NameMode mode, SortKey key) {
  switch (key) {
    case SortKey::name:
      return name_key(a, mode) <=> name_key(b, mode);
    case SortKey::merged_prs:
      return a.merged_prs <=> b.merged_prs;
    case SortKey::commits:
      return a.commits <=> b.commits;
    case SortKey::lines_added:
      return a.lines_added <=> b.lines_added;
    case SortKey::lines_deleted:
      return a.lines_deleted <=> b.lines_deleted;
    case SortKey::line_delta:
      return a.lines_delta() <=> b.lines_delta();
    case SortKey::binary_added:
      return a.binary_added <=> b.binary_added;
    case SortKey::binary_removed:
      return a.binary_removed <=> b.binary_removed;
    case SortKey::first_commit:
      return stamps(a.first, b.first);
    case SortKey::last_commit:
      return stamps(a.last, b.last);
  }
  return std::strong_ordering::equal;
}

std::vector<const Contributor*> sorted(std::span<const Contributor> entries, NameMode mode, SortKey key,
                                       bool ascending) {
  // The result points into `entries`, whose storage must outlive it.
  std::vector<const Contributor*> out;
  out.reserve(entries.size());
  for (const Contributor& c : entries) out.push_back(&c);
  std::stable_sort(out.begin(), out.end(), [&](const Contributor* a, const Contributor* b) {
    // Descending swaps the arguments instead of negating the result, so equal entries stay equal
    // and the comparator remains the strict ordering std::stable_sort requires. The swap also
    // moves empty stamps to the front.
    const std::strong_ordering by_key = ascending ? compare(*a, *b, mode, key) : compare(*b, *a, mode, key);
    if (by_key != 0) return by_key < 0;
    const std::strong_ordering by_name = compare(*a, *b, mode, SortKey::name);
    if (by_name != 0) return by_name < 0;
    return a->handle < b->handle;
  });
  return out;
}

std::uint64_t share_percent(const Model& model, std::span<const Model> models, std::uint64_t total_commits) {
  // Starting at 1 avoids a division by zero when there are no commits at all.
  std::uint64_t denominator = 1;
  for (const Model& m : models) denominator = std::max(denominator, m.commits);
  denominator = std::max(denominator, total_commits);
  // Halves round away from zero: 1 commit of 200 is 0.5 and shows as 1, while 1 of 350 shows as 0.
  return static_cast<std::uint64_t>(
      std::llround(static_cast<double>(model.commits) * 100.0 / static_cast<double>(denominator)));
}

}  // namespace vt::app_ui::credits
