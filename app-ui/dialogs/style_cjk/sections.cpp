/*
 * Holds the fixed table of CJK sections and merges it into a dialog's section list. The same table
 * answers is_section and supplies the ruby dialog's four rows, so its order decides what several
 * callers show.
 */
#include "app-ui/dialogs/style_cjk/sections.h"

#include <algorithm>
#include <array>

#include "base/translatable.h"

namespace vt::app_ui::dialogs::style_cjk {
namespace {

constexpr std::string_view k_export = "export";

// The last two columns are paragraph_only and after_export. Rows may not be moved freely:
// ruby_sections picks its four by position.
constexpr std::array<CjkSection, 12> k_table = {{
    {"cjk.autoTcy", TR_NOOP("Auto Tate-chu-yoko Settings"), true, false},
    {"cjk.tcy", TR_NOOP("Tate-chu-yoko Settings"), false, false},
    {"cjk.rubyPlacement", TR_NOOP("Ruby Placement and Spacing"), false, false},
    {"cjk.rubyFont", TR_NOOP("Ruby Font and Size"), false, false},
    {"cjk.rubyLonger", TR_NOOP("Adjustment When Ruby Is Longer Than Parent"), false, false},
    {"cjk.rubyColor", TR_NOOP("Ruby Color"), false, false},
    {"cjk.kenten", TR_NOOP("Kenten Settings"), false, false},
    {"cjk.kentenColor", TR_NOOP("Kenten Color"), false, false},
    {"cjk.shatai", TR_NOOP("Shatai"), false, false},
    {"cjk.composition", TR_NOOP("Japanese Composition Settings"), true, false},
    {"cjk.grid", TR_NOOP("Grid Settings"), true, false},
    {"cjk.warichu", TR_NOOP("Warichu Settings"), false, true},
}};

}  // namespace

std::span<const CjkSection> section_table() noexcept { return k_table; }

// For a base of A, export, B outside the paragraph dialog, the three paragraph-only rows drop out
// and the result is A, eight CJK rows, export, warichu, B.
std::vector<widgets::Section> sections(bool cjk_on, bool paragraph_dialog, std::span<const widgets::Section> base) {
  std::vector<widgets::Section> out(base.begin(), base.end());
  if (!cjk_on) return out;
  out.clear();
  const auto offered = [&](bool after_export) {
    for (const CjkSection& s : k_table)
      if (s.after_export == after_export && (paragraph_dialog || !s.paragraph_only))
        out.push_back({std::string(s.id), std::string(s.label)});
  };
  bool placed = false;
  for (const widgets::Section& s : base) {
    // Once the rows are placed, a further "export" entry is copied like the others, so the CJK
    // rows appear only once.
    if (placed || s.id != k_export) {
      out.push_back(s);
      continue;
    }
    offered(false);
    out.push_back(s);
    offered(true);
    placed = true;
  }
  if (!placed) {
    offered(false);
    offered(true);
  }
  return out;
}

bool is_section(std::string_view id) noexcept {
  return std::ranges::any_of(k_table, [&](const CjkSection& s) { return s.id == id; });
}

bool lists(std::span<const widgets::Section> list, std::string_view id) noexcept {
  return std::ranges::any_of(list, [&](const widgets::Section& s) { return s.id == id; });
}

std::span<const widgets::Section> ruby_sections() {
  // Static, since the returned span points into it.
  static const std::array<widgets::Section, 4> list = [] {
    // Rows 3 to 6 of the table.
    std::array<widgets::Section, 4> out;
    // Indices 2 to 5, from "cjk.rubyPlacement" to "cjk.rubyColor".
    for (std::size_t i = 0; i < out.size(); ++i)
      out[i] = {std::string(k_table[i + 2].id), std::string(k_table[i + 2].label)};
    return out;
  }();
  return list;
}

}  // namespace vt::app_ui::dialogs::style_cjk
