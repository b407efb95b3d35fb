/*
 * Finds the command for a foreign entry by equality of normalised names and menu paths. Building
 * the `Index` files the spellings of each command in tables; `find` normalises the entry by the
 * same rules, and `Names::steps` turns it into an ordered list of lookups, from the whole path
 * down to a bare name. The first lookup with exactly one command of the wanted kind wins. A second
 * set of tables, with "show" and "hide" removed, is tried when the first gives no match, and a
 * remembered choice goes before both.
 */
#include "keymap/import/names.h"

#include <algorithm>

#include "keymap/text.h"

namespace vt::keymap::import {
namespace {

// Keeps the one part "a b" and the two parts "a", "b" apart as keys, which joining with a blank
// would not.
constexpr char k_unit = '\x1F';

void replace_all(std::string& s, std::string_view from, std::string_view to) {
  // `from` must not be empty, or the loop below would stop advancing.
  if (s.find(from) == std::string::npos) return;
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (s.compare(i, from.size(), from) == 0) {
      out += to;
      i += from.size();
    } else {
      out += s[i++];
    }
  }
  s = std::move(out);
}

std::string key_of(std::string_view normalised, KeyFunction key) {
  return key == KeyFunction::Toggle ? toggle_name(normalised) : std::string(normalised);
}

std::string join(std::span<const std::string> parts, std::string_view sep) {
  std::string out;
  // The test for no parts keeps `size() - 1` from wrapping around.
  std::size_t size = parts.empty() ? 0 : sep.size() * (parts.size() - 1);
  for (const std::string& p : parts) size += p.size();
  out.reserve(size);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += sep;
    out += parts[i];
  }
  return out;
}

/// Appends the index unless it is the list's last already.
void file(TextIndex& index, std::string key, std::uint32_t i) {
  // Checking the last entry is enough because one command's names are all filed before the next
  // command's. The lists thus hold a command once, and `Index::find` can count entries as
  // commands.
  Indices& list = index[std::move(key)];
  if (list.empty() || list.back() != i) list.push_back(i);
}

// The pointer leads into the index, so it serves only while the index stays as it is.
const Indices* at(const TextIndex& index, std::string_view key) {
  const auto it = index.find(key);
  return it == index.end() ? nullptr : &it->second;
}

}  // namespace

std::string normalize_label(std::string_view text) {
  std::string s(text);
  replace_all(s, "\u2026", "");
  replace_all(s, "...", "");
  std::erase(s, '&');
  // A colon becomes a blank instead of vanishing, so "Align:Left" and "Align Left" agree. This
  // comes before blanks are collapsed, which makes "Zoom:  In" end as one blank between the words.
  std::ranges::replace(s, ':', ' ');
  std::string collapsed;
  collapsed.reserve(s.size());
  bool blank = false;
  for (std::size_t i = 0; i < s.size();) {
    if (const std::size_t w = text::white_space_at(s, i)) {
      blank = true;
      i += w;
      continue;
    }
    // A blank is written only when a character follows it and something stands before it, which
    // trims both ends.
    if (blank && !collapsed.empty()) collapsed += ' ';
    blank = false;
    collapsed += s[i++];
  }
  return text::lowered(collapsed);
}

// Expects normalised text. One prefix is removed, and only when something follows it: "show/hide
// rulers" and "hide rulers" give "rulers", but a bare "show " stays.
std::string toggle_name(std::string_view t) {
  constexpr std::string_view both = "show/hide ";
  if (t.size() > both.size() && t.starts_with(both)) return std::string(t.substr(both.size()));
  if (t.size() > 5 && (t.starts_with("show ") || t.starts_with("hide "))) return std::string(t.substr(5));
  return std::string(t);
}

// The length in front marks where `first` ends: "ab" with "c" gives "2:abc" and "a" with "bc"
// gives "1:abc", which would otherwise be the same key.
std::string under_key(std::string_view first, std::string_view name) {
  std::string k = std::to_string(first.size());
  k.reserve(k.size() + 1 + first.size() + name.size());
  k += ':';
  k += first;
  k += name;
  return k;
}

void Names::add(std::size_t index, const Bindable& entry, KeyFunction key) {
  const auto i = static_cast<std::uint32_t>(index);
  std::vector<std::string> own;
  // The label must come first, as `own.front()` stands for it in the suffixes below.
  own.push_back(key_of(normalize_label(entry.label), key));
  for (const std::string& alias : entry.aliases) own.push_back(key_of(normalize_label(alias), key));
  for (const std::string& name : own) file(names, name, i);
  auto paths = [&](auto&& f) {
    for (const MenuPath& p : entry.menus) f(p);
    for (const MenuPath& p : entry.places) f(p);
  };
  paths([&](const MenuPath& path) {
    if (path.empty()) return;
    std::vector<std::string> parts;
    parts.reserve(path.size());
    for (const std::string& p : path) parts.push_back(normalize_label(p));
    const std::size_t n = parts.size();
    // Only the last part names the command, so only it goes through `key_of`. A path of one part
    // is left as it is.
    if (n >= 2) parts.back() = key_of(parts.back(), key);
    // Take the path View, Zoom, Zoom In with the label Magnify. The path is filed whole here;
    // "magnify" and "zoom in" are filed under "view"; "zoom in" joins the plain names; and the
    // suffixes are both the full path and "zoom", "zoom in", each also with "magnify" at the end.
    file(full, join(parts, std::string_view(&k_unit, 1)), i);
    for (const std::string& name : own) file(under, under_key(parts.front(), name), i);
    if (n < 2) return;
    file(under, under_key(parts.front(), parts.back()), i);
    file(names, parts.back(), i);
    std::vector<std::string> labelled = parts;
    labelled.back() = own.front();
    // Stops while two parts remain, since a lone last part is already filed in `names`.
    for (std::size_t s = 0; s + 1 < n; ++s) {
      file(suffixes, join(std::span(parts).subspan(s), std::string_view(&k_unit, 1)), i);
      file(suffixes, join(std::span(labelled).subspan(s), std::string_view(&k_unit, 1)), i);
    }
  });
}

// `menu` is empty for entries outside panel menus. Either value of it admits the suffix step, but
// for several parts without an area only true admits the last part alone. A step may hold a null
// list, which the caller has to pass over.
std::vector<Step> Names::steps(std::optional<std::string_view> area, std::span<const std::string> parts,
                               std::optional<bool> menu) const {
  std::vector<Step> out;
  const std::size_t n = parts.size();
  if (n == 0) return out;
  const std::string_view unit(&k_unit, 1);
  // 1.
  std::string whole;
  if (area) whole = std::string(*area) + std::string(unit);
  whole += join(parts, unit);
  out.push_back({at(full, whole), false});
  // 2.
  if (area) {
    // Covers a label split over parts: area "view" with "zoom", "in" looks for "zoom in" before
    // the vaguer "in". With one part both lookups would be the same.
    if (n > 1) out.push_back({at(under, under_key(*area, join(parts, " "))), false});
    out.push_back({at(under, under_key(*area, parts.back())), false});
  }
  // 3.
  if (n > 1 && menu) out.push_back({at(suffixes, join(parts, unit)), true});
  // 4.
  if (n > 1) out.push_back({at(names, join(parts, " ")), false});
  // 5.
  if (n == 1 || area) out.push_back({at(names, parts.back()), false});
  else if (menu == true) out.push_back({at(names, parts.back()), true});
  return out;
}

Index::Index(std::span<const Bindable> catalogue) {
  kinds.reserve(catalogue.size());
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    const Bindable& e = catalogue[i];
    kinds.push_back(!e.kind.is_plain());
    by_key.emplace(e.command.key(), static_cast<std::uint32_t>(i));
    names.add(i, e, KeyFunction::Identity);
    // These words let `find` tell whether a panel entry's path begins with a known menu part.
    for (const auto* list : {&e.menus, &e.places})
      for (const MenuPath& p : *list)
        for (const std::string& part : p) words.insert(normalize_label(part));
    // The toggle tables hold the same positions as the plain ones, so `kinds` serves both.
    if (e.toggle) toggles.add(i, e, KeyFunction::Toggle);
  }
}

MatchOutcome Index::find(const ForeignEntry& entry, bool tool, const Remembered& remembered) const {
  // 1.
  if (!remembered.empty())
    if (const auto r = remembered.find(entry.remember_key()); r != remembered.end()) {
      const auto k = by_key.find(r->second.key());
      // A remembered command that has left the catalogue or is of the other kind is passed over,
      // and the search goes on as if nothing were remembered.
      if (k != by_key.end() && kinds[k->second] == tool) return outcome::Match{k->second, false};
    }
  // 2.
  std::vector<std::string> parts;
  parts.reserve(entry.path.size());
  for (const std::string& p : entry.path) parts.push_back(normalize_label(p));
  std::optional<std::string> area;
  if (entry.area) area = normalize_label(*entry.area);
  std::optional<bool> menu;
  if (entry.panel_menu) menu = !parts.empty() && words.contains(parts.front());
  // 3., 4. The toggle steps are made only when the plain ones found nothing.
  bool ambiguous = false;
  auto walk = [&](const std::vector<Step>& steps) -> std::optional<outcome::Match> {
    for (const Step& s : steps) {
      if (s.candidates == nullptr) continue;
      std::optional<std::uint32_t> only;
      std::size_t fitting = 0;
      for (const std::uint32_t c : *s.candidates) {
        // The kind is checked before counting, so a tool and a plain command of one name don't
        // make each other ambiguous.
        if (kinds[c] != tool) continue;
        // Two are enough to know the step is not unique.
        if (fitting++ > 0) break;
        only = c;
      }
      if (fitting == 1) return outcome::Match{*only, s.panel_menu};
      // Not final: a later step may still hold a single command, and the flag counts only when no
      // step of either pass does.
      if (fitting > 1) ambiguous = true;
    }
    return std::nullopt;
  };
  if (const auto m = walk(names.steps(area, parts, menu))) return *m;
  if (!parts.empty() && !toggles.names.empty()) {
    // The entry is folded in the same way as the tables, so "Hide Rulers" meets a toggle labelled
    // "Show Rulers" at "rulers".
    parts.back() = toggle_name(parts.back());
    if (const auto m = walk(toggles.steps(area, parts, menu))) return *m;
  }
  if (ambiguous) return outcome::Ambiguous{};
  return outcome::Missing{};
}

}  // namespace vt::keymap::import
