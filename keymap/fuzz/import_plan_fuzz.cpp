// Foreign shortcut texts and import plans over arbitrary bytes. The first byte picks the options,
// the platform and how often the entries repeat (1 to 64 times, so the 20,000-entry and
// 200-suggestion caps are met); each further line is an entry: area, tab, path parts separated by
// ":", tab, shortcuts separated by "|", each "context=text" or a text alone, and a trailing "*"
// on the area for a tool, "#" for a panel-menu entry. Whatever the bytes: a shortcut that reads has
// a canonical text that reads back to it; the plan keeps every cap; applying it ends within one
// attempt per planned command and one more, and leaves the keymap within its limits.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/fault.h"
#include "keymap/import/plan.h"
#include "keymap/import/tests/catalogue.h"
#include "keymap/limits.h"
#include "keymap/text.h"

namespace {

using namespace vt::keymap;
using namespace vt::keymap::import;

std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> out;
  for (std::size_t start = 0;;) {
    const std::size_t at = text.find(sep, start);
    out.push_back(text.substr(start, at == text.npos ? text.npos : at - start));
    if (at == text.npos) return out;
    start = at + 1;
  }
}

const Keymap& base(Platform platform) {
  static const std::vector<Chord> reserved = {*Chord::parse("Cmd+Tab"), *Chord::parse("Cmd+Q")};
  static const Keymap maps[3] = {
      Keymap(testing::names_catalogue(), Scopes{}.with_context("Text"), Platform::Mac).with_reserved(reserved),
      Keymap(testing::names_catalogue(), Scopes{}.with_context("Text"), Platform::Windows).with_reserved(reserved),
      Keymap(testing::names_catalogue(), Scopes{}.with_context("Text"), Platform::Linux).with_reserved(reserved)};
  return maps[static_cast<int>(platform)];
}

void check_key(const ForeignKey& k, Flavor flavor) {
  if (!k.chord) {
    VT_CHECK(!k.chord.error().message().empty(), "every refusal has a text");
    return;
  }
  VT_CHECK(k.text.size() <= k_shortcut_text_bytes, "only texts within 64 bytes read");
  VT_CHECK(k.notes.size() <= 1, "at most one note");
  // Canonical texts name Control as Ctrl, which only a Mac set keeps apart from Cmd.
  const auto again = read_foreign(k.chord->canonical(), Flavor::Mac);
  VT_CHECK(again && again->chord == *k.chord && again->notes.empty(), "a canonical text reads back");
  (void)flavor;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t pick = data[0];
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::vector<std::string_view> lines = split(input, '\n');
  // Flavour over every shortcut text, as the interface does.
  std::vector<std::string_view> texts;
  for (const std::string_view line : lines) {
    const auto fields = split(line, '\t');
    if (fields.size() < 3) continue;
    for (const std::string_view k : split(fields[2], '|')) texts.push_back(k.substr(k.find('=') == k.npos ? 0 : k.find('=') + 1));
  }
  const Flavor flavor = detect_flavor(texts);
  std::vector<ForeignEntry> entries;
  std::size_t keys_read = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto fields = split(lines[i], '\t');
    std::string_view area = fields[0];
    bool tool = false, panel = false;
    while (!area.empty() && (area.back() == '*' || area.back() == '#')) {
      (area.back() == '*' ? tool : panel) = true;
      area.remove_suffix(1);
    }
    std::vector<std::string_view> parts;
    if (fields.size() > 1 && !fields[1].empty()) parts = split(fields[1], ':');
    ForeignEntry e = ForeignEntry::make(area.empty() ? std::nullopt : std::optional(area), parts);
    e.line = i + 1;
    e.tool = tool;
    e.panel_menu = panel;
    if (fields.size() > 2 && !fields[2].empty())
      for (const std::string_view k : split(fields[2], '|')) {
        const std::size_t eq = k.find('=');
        e.keys.push_back(eq == k.npos ? ForeignKey::read(std::nullopt, k, flavor)
                                      : ForeignKey::read(k.substr(0, eq), k.substr(eq + 1), flavor));
        check_key(e.keys.back(), flavor);
        ++keys_read;
      }
    entries.push_back(std::move(e));
  }
  const std::size_t repeat = std::size_t{1} << std::min((pick >> 5) * 1, 6);
  const std::size_t distinct = entries.size();
  for (std::size_t r = 1; r < repeat; ++r)
    for (std::size_t i = 0; i < distinct; ++i) entries.push_back(entries[i]);
  ForeignSet set(std::move(entries));
  if (pick & 8) set.name = std::string(input.substr(0, std::min<std::size_t>(input.size(), 2000)));
  set.truncated = pick & 16 ? SIZE_MAX - 1 : 0;

  ImportOptions options = ImportOptions::application();
  options.suggest = (pick & 1) != 0;
  options.keep_unbound = (pick & 2) != 0;
  options.from_defaults = (pick & 4) != 0;
  options.contexts.emplace_back("Story", ContextRule::in(*Scope::make("Story")));
  options.contexts.emplace_back("Skip", ContextRule::ignore());
  const Platform platform = static_cast<Platform>((pick >> 3) % 3);
  Keymap km = base(platform);
  const ImportPlan p = plan(set, km, options);
  const ImportReport& r = p.report;
  // The caps.
  VT_CHECK(r.truncated >= set.truncated, "the reader's count is kept");
  VT_CHECK(p.planned.size() <= std::min(set.entries.size(), k_max_entries), "one planned command per entry at most");
  std::size_t bindings = 0;
  for (const Planned& pl : p.planned) {
    VT_CHECK(pl.bindings.size() <= k_max_bindings, "16 bindings a command");
    for (std::size_t i = 0; i < pl.bindings.size(); ++i) {
      VT_CHECK(!pl.bindings[i].binding.trigger.twice(), "a single press");
      for (std::size_t j = 0; j < i; ++j) VT_CHECK(!(pl.bindings[i].binding == pl.bindings[j].binding), "no two equal");
    }
    bindings += pl.bindings.size();
    VT_CHECK(vt::keymap::text::char_count(pl.item.str()) <= (k_max_path_parts + 1) * (k_max_text_chars + 3), "a capped item");
  }
  VT_CHECK(r.suggestions.size() <= k_max_suggestions, "200 suggestions");
  for (const Suggestion& s : r.suggestions) VT_CHECK(!s.candidates.empty() && s.candidates.size() <= 5, "1 to 5 candidates");
  const std::size_t planned_entries = std::min(set.entries.size(), k_max_entries);
  VT_CHECK(r.unmatched.size() + r.matched_without_change.size() + r.unmatched_without_shortcut <= 2 * planned_entries,
           "report entries by entries");
  VT_CHECK(r.unreadable.size() <= planned_entries && r.approximated.size() <= planned_entries, "one each an entry");
  if (r.set) VT_CHECK(vt::keymap::text::char_count(*r.set) <= k_max_text_chars, "a capped name");
  VT_CHECK(r.changed.empty() && r.cleared.empty() && r.skipped.empty() && r.imported == 0, "planning changes nothing");
  // Applying.
  const ImportReport applied = p.apply(km);
  VT_CHECK(p.last_attempts() >= 1 && p.last_attempts() <= p.planned.size() + 1, "attempts bounded");
  VT_CHECK(applied.imported == applied.changed.size() && applied.changed.size() <= p.planned.size(), "changed by planned");
  VT_CHECK(applied.skipped.size() <= bindings, "each planned binding skipped once at most");
  VT_CHECK(km.overrides().size() <= k_max_commands, "the keymap within its limits");
  for (std::size_t i = 0; i < km.size(); ++i) VT_CHECK(km.current(i).size() <= k_max_bindings, "16 bindings");
  (void)keys_read;
  return 0;
}
