/*
 * Turns the property elements and the styles part of a Word file into the importer's own attribute
 * sets and named styles. para_attrs and run_attrs leave unset what the file does not state, so
 * that it can still come from a base style. read_styles uses both for each style it lists, and
 * fills the maps in Ctx that lead from a style id to its shown name and its list. From there on
 * styles go by shown name, which is what used_styles follows to narrow the table to the styles in
 * use.
 */
#include "textimport/ooxml/styles.h"

#include <array>
#include <charconv>
#include <cmath>
#include <map>

#include <fmt/format.h>

#include "doc/tab_stops.h"

namespace vt::textimport::ooxml {

namespace {

/// A decimal number as written in the file: an optional sign, digits, fraction and exponent.
std::optional<double> number(std::string_view s) {
  // std::from_chars takes a minus but no plus, so one plus is dropped here. Without the check for
  // a second sign, "+-5" would read as -5.
  if (s.starts_with('+')) {
    s.remove_prefix(1);
    if (s.starts_with('-') || s.starts_with('+')) return std::nullopt;
  }
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be used up, so "12pt" gives none and not 12. A lone "+" is empty by now
  // and gives none too.
  if (s.empty() || ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<double> twips_of(std::optional<std::string_view> v) {
  return v ? twips(*v) : std::nullopt;
}

/// The first of two attributes that is present.
std::optional<std::string_view> either(El el, std::string_view first, std::string_view second) {
  // Presence decides, not content: a first attribute that is there but unreadable still hides the
  // second.
  if (auto a = el.attr(first)) return a;
  return el.attr(second);
}

// The strict reading, used for a style's default flag: all but these three count as off, whereas
// El::on takes an unknown word as on.
bool on_value(std::string_view v) {
  return v == "1" || v == "true" || v == "on";
}

}  // namespace

void Ctx::warn(std::string text) {
  // The list ends at 101 entries, 100 texts and the closing one. From then on nothing is added to
  // seen_warnings either, so neither grows further with the file.
  if (warnings.size() > k_max_warnings) return;
  // The set takes a copy, so the text can still be moved into the list below. Repeats are dropped
  // before the count is tested, so with 100 texts held a known one does not bring on the closing
  // line.
  if (!seen_warnings.insert(text).second) return;
  if (warnings.size() == k_max_warnings)
    warnings.push_back(fmt::format(
        "The Word file has more than {} kinds of problem: the rest are not listed.", k_max_warnings));
  else
    warnings.push_back(std::move(text));
}

std::optional<double> twips(std::string_view text) {
  const auto v = number(text);
  if (!v) return std::nullopt;
  // Twenty twips make a point: "240" is passed on as 12 and "-360" as -18.
  return doc::imported_measure(*v / 20.0);
}

doc::ParaAttrs para_attrs(std::optional<El> ppr) {
  doc::ParaAttrs a;
  if (!ppr) return a;
  if (const auto spacing = ppr->child("spacing")) {
    // An unreadable length leaves its attribute unset, not 0, and the ones after it are still
    // read.
    if (const auto v = twips_of(spacing->attr("before"))) a.set_space_before(*v);
    if (const auto v = twips_of(spacing->attr("after"))) a.set_space_after(*v);
  }
  if (const auto ind = ppr->child("ind")) {
    if (const auto v = twips_of(either(*ind, "left", "start"))) a.set_left_indent(*v);
    if (const auto v = twips_of(either(*ind, "right", "end"))) a.set_right_indent(*v);
    // Both attributes set the first line indent. firstLine wins by being present, even when
    // unreadable, and hanging is then ignored. A hanging indent is a negative first line: "360"
    // gives -18 points.
    if (const auto first = ind->attr("firstLine")) {
      if (const auto v = twips(*first)) a.set_first_line_indent(*v);
    } else if (const auto v = twips_of(ind->attr("hanging"))) {
      a.set_first_line_indent(-*v);
    }
  }
  if (const auto jc = ppr->val("jc")) {
    // "left", "start" and every value not tested below end up here, so a jc element sets the
    // alignment whatever it says.
    doc::Align align = doc::Align::left;
    if (*jc == "center")
      align = doc::Align::center;
    else if (*jc == "right" || *jc == "end")
      align = doc::Align::right;
    else if (*jc == "both" || *jc == "distribute")
      align = doc::Align::left_justified;
    a.set_align(align);
  }
  return a;
}

doc::CharAttrs run_attrs(std::optional<El> rpr) {
  doc::CharAttrs a;
  if (!rpr) return a;
  const std::optional<bool> bold = rpr->on("b");
  const std::optional<bool> italic = rpr->on("i");
  // One font style name covers both switches, so once either is stated the other counts as off:
  // bold alone gives "Bold", and bold switched off with no word on italic gives "Regular". With
  // neither stated the font style stays unset.
  if (bold || italic) {
    const bool b = bold.value_or(false);
    const bool i = italic.value_or(false);
    a.set_font_style(b && i ? "Bold Italic" : b ? "Bold" : i ? "Italic" : "Regular");
  }
  if (const auto u = rpr->on("u")) a.set_underline(*u);
  if (const auto s = rpr->on("strike")) a.set_strikethrough(*s);
  // Sizes are written in half points: "24" gives 12 and "21" gives 10.5. A size that
  // imported_type_size turns down is left unset.
  if (const auto sz = rpr->val("sz"))
    if (const auto v = number(*sz); v && doc::imported_type_size(*v * 0.5)) a.set_size(*v * 0.5);
  if (const auto fonts = rpr->child("rFonts"))
    if (const auto family = either(*fonts, "ascii", "hAnsi")) a.set_font_family(std::string(*family));
  if (rpr->on("caps").value_or(false)) a.set_capitalization(doc::Capitalization::all_caps);
  if (const auto va = rpr->val("vertAlign")) {
    a.set_position(*va == "superscript" ? doc::Position::superscript
                   : *va == "subscript" ? doc::Position::subscript
                                        : doc::Position::normal);
  }
  return a;
}

std::map<std::string, StyleList, std::less<>> style_lists(El styles) {
  std::map<std::string, El, std::less<>> by_id;
  styles.els([&](El el) {
    if (el.name() != "style") return;
    // Of styles with the same id the last one counts. The map is completed before the walk below
    // because a base may stand later in the part than the style that names it.
    if (const auto id = el.attr("styleId")) by_id.insert_or_assign(std::string(*id), el);
  });
  std::map<std::string, StyleList, std::less<>> out;
  for (const auto& [id, first] : by_id) {
    std::optional<std::string_view> num;
    std::optional<std::string_view> level;
    El at = first;
    // Number and level are looked for separately, each taken from the nearest style that states
    // it. If a style gives only numId 5 and its base gives numId 7 and ilvl 1, the result is 5
    // with level 1.
    for (std::size_t walked = 1;; ++walked) {
      if (const auto ppr = at.child("pPr"))
        if (const auto numpr = ppr->child("numPr")) {
          if (!num) num = numpr->val("numId");
          if (!level) level = numpr->val("ilvl");
        }
      // The count includes the style itself, so at most 32 styles are looked at. This also ends a
      // chain that loops back on itself.
      if ((num && level) || walked >= k_max_list_chain) break;
      const auto based = at.val("basedOn");
      if (!based) break;
      const auto next = by_id.find(*based);
      if (next == by_id.end()) break;
      at = next->second;
    }
    // A level without a number points to no list, so such a style gets no entry.
    if (num)
      out.insert_or_assign(
          id, StyleList{std::string(*num), level ? std::optional(std::string(*level)) : std::nullopt});
  }
  return out;
}

namespace {

std::string display_name(std::string_view name) {
  // The built-in names a file stores in lower case, as the word processor shows them.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> k_shown = {{
      {"caption", "Caption"},
      {"footnote text", "Footnote Text"},
      {"footnote reference", "Footnote Reference"},
      {"endnote text", "Endnote Text"},
      {"endnote reference", "Endnote Reference"},
      {"annotation text", "Comment Text"},
      {"annotation reference", "Comment Reference"},
      {"annotation subject", "Comment Subject"},
      {"header", "Header"},
      {"footer", "Footer"},
      {"page number", "Page Number"},
      {"line number", "Line Number"},
      {"table of figures", "Table of Figures"},
      {"table of authorities", "Table of Authorities"},
      {"toa heading", "TOA Heading"},
      {"index heading", "Index Heading"},
      {"envelope address", "Envelope Address"},
      {"envelope return", "Envelope Return"},
      {"macro", "Macro Text"},
      {"normal", "Normal"},
  }};
  for (const auto& [stored, shown] : k_shown)
    if (name == stored) return std::string(shown);
  // "heading 1" to "heading 9", and the same for the contents and index levels.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> k_levels = {
      {{"heading ", "Heading "}, {"toc ", "TOC "}, {"index ", "Index "}}};
  // Exactly one digit from 1 to 9 may follow the prefix. "heading 1" has 8 + 1 characters and
  // becomes "Heading 1"; "heading 10" is one too long and stays as stored.
  for (const auto& [stored, shown] : k_levels)
    if (name.size() == stored.size() + 1 && name.starts_with(stored) && name.back() >= '1' && name.back() <= '9')
      return std::string(shown) + name.back();
  return std::string(name);
}

}  // namespace

// The order of the steps matters: the names of all styles must be known before step 5 resolves
// basedOn ids, which may point forward, and the document defaults must be read before they are
// merged into styles without a base.
StyleTable read_styles(Ctx& ctx, El styles) {
  // 1.
  std::map<std::string, std::string, std::less<>> names;
  styles.els([&](El el) {
    if (el.name() != "style") return;
    const auto id = el.attr("styleId");
    const auto name = el.val("name");
    if (id && name) names.insert_or_assign(std::string(*id), display_name(*name));
  });
  // 2.
  doc::ParaAttrs default_para;
  doc::CharAttrs default_chars;
  if (const auto defaults = styles.child("docDefaults")) {
    if (const auto p = defaults->child("pPrDefault")) default_para = para_attrs(p->child("pPr"));
    if (const auto r = defaults->child("rPrDefault")) default_chars = run_attrs(r->child("rPr"));
  }
  // 3.
  ctx.lists_by_style = style_lists(styles);
  // 4.
  const auto is_paragraph = [](El el) {
    const auto type = el.attr("type");
    return !type || *type == "paragraph";
  };
  std::optional<El> chosen;
  // The first flagged paragraph style wins. With none flagged, the first with the id "Normal" is
  // taken, and if that is missing or has no name, ctx.default_style keeps the value it had.
  styles.els([&](El el) {
    if (!chosen && el.name() == "style" && is_paragraph(el) && on_value(el.attr("default").value_or("")))
      chosen = el;
  });
  if (!chosen)
    styles.els([&](El el) {
      if (!chosen && el.name() == "style" && is_paragraph(el) &&
          el.attr("styleId") == std::optional<std::string_view>("Normal"))
        chosen = el;
    });
  if (chosen)
    if (const auto id = chosen->attr("styleId"))
      if (const auto named = names.find(*id); named != names.end()) ctx.default_style = named->second;
  // 5.
  StyleTable table;
  styles.els([&](El el) {
    if (el.name() != "style") return;
    const auto id = el.attr("styleId");
    const auto name = el.val("name");
    if (!id || !name) return;
    const std::string_view type = el.attr("type").value_or("paragraph");
    if (type != "paragraph" && type != "character") return;
    ImportedStyle s;
    s.name = type == "character" && *name == "Default Paragraph Font" ? "[None]" : display_name(*name);
    // A base id that leads to no named style leaves based_on unset, so the style is then treated
    // as one without a base.
    if (const auto based = el.val("basedOn"))
      if (const auto named = names.find(*based); named != names.end()) s.based_on = named->second;
    s.para = para_attrs(el.child("pPr"));
    s.chars = run_attrs(el.child("rPr"));
    if (type == "paragraph") {
      ctx.para_style_names.insert_or_assign(std::string(*id), s.name);
      // The document defaults go in at the root of a chain, beneath the style's own settings.
      // Merged into a based style as well, they would hide what its base sets.
      if (!s.based_on) {
        doc::ParaAttrs p = default_para;
        p.merge(s.para);
        s.para = std::move(p);
        doc::CharAttrs c = default_chars;
        c.merge(s.chars);
        s.chars = std::move(c);
      }
      table.para.push_back(std::move(s));
    } else {
      ctx.char_style_names.insert_or_assign(std::string(*id), s.name);
      // The id is recorded above, so a lookup by id still yields "[None]", but no style of that
      // name is listed.
      if (s.name != "[None]") table.chars.push_back(std::move(s));
    }
  });
  return table;
}

std::vector<ImportedStyle> used_styles(const std::vector<ImportedStyle>& listed,
                                       const std::set<std::string, std::less<>>& used) {
  // The based-on names reached from the used ones, each name followed once, so that a long or
  // looping chain costs by the styles listed.
  std::multimap<std::string_view, std::string_view> bases;
  // Two listed styles can bear the same shown name, hence a multimap: the bases of both are
  // followed.
  for (const ImportedStyle& s : listed)
    if (s.based_on) bases.emplace(s.name, *s.based_on);
  std::set<std::string, std::less<>> kept = used;
  // These views point at strings inside the set's nodes, which stay put when more names are
  // inserted below.
  std::vector<std::string_view> todo(kept.begin(), kept.end());
  while (!todo.empty()) {
    const std::string_view name = todo.back();
    todo.pop_back();
    const auto [from, to] = bases.equal_range(name);
    for (auto it = from; it != to; ++it)
      if (kept.insert(std::string(it->second)).second) todo.push_back(it->second);
  }
  std::vector<ImportedStyle> out;
  // Going through the listed styles keeps their order, and used names that no listed style bears
  // drop out.
  for (const ImportedStyle& s : listed)
    if (kept.contains(s.name)) out.push_back(s);
  return out;
}

}  // namespace vt::textimport::ooxml
