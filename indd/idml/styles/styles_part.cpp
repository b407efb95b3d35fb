#include "indd/idml/styles/styles_part.h"

#include <algorithm>
#include <unordered_set>

#include <fmt/format.h>

#include "base/name_escape.h"
#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/designmap.h"
#include "indd/idml/format.h"
#include "indd/idml/state.h"
#include "indd/idml/attrs/kind.h"
#include "indd/idml/attrs/mapping.h"
#include "indd/idml/styles/object_style.h"
#include "indd/idml/styles/table_style.h"
#include "indd/idml/styles/text_style.h"
#include "indd/idml/write.h"
#include "indd/model/style.h"
#include "indd/reader.h"

namespace vt::indd::idml::styles {

namespace {

using model::style::StyleGroup;

constexpr kind::EnumEntry k_false_for_zero[] = {{0, "false"}};

/// The first group in uid order of root kind `kind`.
const StyleGroup* root_group(const model::document::Document& d, std::uint32_t kind) {
  for (const auto& [uid, g] : d.style_groups)
    if (g.root == kind) return &g;
  return nullptr;
}

void open_root(vt::idml::xml::Xml& x, std::string_view element, const StyleGroup* root) {
  x.start(element).attr("Self", root ? format::uref(root->uid) : std::string(element));
}

/// Writes a group tree depth first without recursion. Each group is opened once and each style
/// handed to `write_style` at most once; a member met again (a group inside itself, a group or style
/// under two parents) is left out, as is a group nested deeper than the reader keeps, each counted
/// in one warning. The styles of a group left out get no path and come with the uid-order pass.
template <class StyleOf, class WriteStyle>
void group_children(const Writer& w, vt::idml::xml::Xml& x, const StyleGroup& root, std::string_view group_element,
                    std::string_view root_element, const StyleOf& style_of, WriteStyle write_style) {
  std::unordered_set<std::uint32_t> seen{root.uid};
  struct Frame {
    const StyleGroup* group;
    std::size_t next;
  };
  std::vector<Frame> stack{{&root, 0}};
  std::size_t repeats = 0, too_deep = 0;
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.group->children.size()) {
      stack.pop_back();
      if (!stack.empty()) x.end();
      continue;
    }
    const std::uint32_t uid = top.group->children[top.next++];
    if (const auto g = w.document.style_groups.find(uid); g != w.document.style_groups.end()) {
      if (stack.size() > model::style::k_max_group_depth) {
        ++too_deep;
        continue;
      }
      if (!seen.insert(uid).second) {
        ++repeats;
        continue;
      }
      const std::string path = group_name(w, g->second);
      x.start(group_element)
          .attr("Self", fmt::format("{}/$ID/{}", group_element, base::escape_name(path)))
          .attr("Name", "$ID/" + path);
      stack.push_back({&g->second, 0});
    } else if (const auto* style = style_of(uid)) {
      if (!seen.insert(uid).second) {
        ++repeats;
        continue;
      }
      write_style(*style);
    }
  }
  if (repeats)
    warn(w, fmt::format("{}: {} repeated group or style entries left out, each written once", root_element, repeats));
  if (too_deep)
    warn(w, fmt::format("{}: {} groups nested more than {} deep left out", root_element, too_deep,
                        model::style::k_max_group_depth));
}

struct TextPass {
  std::string_view root_element, style_element, group_element;
  std::uint32_t root_kind;
  bool paragraph;
  std::vector<std::string_view> generated;
};

/// Character or paragraph styles: the root group's tree, then in uid order the styles it does not hold.
void text_pass(const Writer& w, vt::idml::xml::Xml& x, const TextPass& pass) {
  const auto& d = w.document;
  const StyleGroup* root = root_group(d, pass.root_kind);
  open_root(x, pass.root_element, root);
  std::unordered_set<std::uint32_t> written;
  if (root) {
    // A style of the other kind in this tree is left to its own pass, whose uid order writes it,
    // so that it never gets two elements.
    const auto style_of = [&](std::uint32_t uid) -> const model::style::Style* {
      const auto it = d.styles.find(uid);
      return it == d.styles.end() || it->second.paragraph != pass.paragraph ? nullptr : &it->second;
    };
    group_children(w, x, *root, pass.group_element, pass.root_element, style_of, [&](const model::style::Style& s) {
      style_element(w, x, s, pass.style_element);
      written.insert(s.uid);
    });
  }
  std::unordered_set<std::string> refs;
  for (const std::uint32_t uid : written) refs.insert(w.style_ref(uid, pass.paragraph));
  for (const auto& [uid, s] : d.styles) {
    if (s.paragraph != pass.paragraph || written.contains(uid)) continue;
    if (!refs.insert(w.style_ref(uid, pass.paragraph)).second) continue;
    style_element(w, x, s, pass.style_element);
  }
  // Runs, cell styles and chains name these whether or not the file stored them: a style missing
  // from the file is generated, so that every reference names an element.
  for (const std::string_view name : pass.generated) {
    const std::string ref = fmt::format("{}/{}", pass.style_element, base::escape_name(format::style_name(name, true)));
    if (refs.contains(ref)) continue;
    const model::style::Style generated{.uid = 0, .name = std::string(name), .builtin = true, .paragraph = pass.paragraph};
    style_element(w, x, generated, pass.style_element);
  }
  x.end();
}

void toc_styles(const Writer& w, vt::idml::xml::Xml& x) {
  const auto& d = w.document;
  for (const model::style::TocStyle& t : d.toc_styles) {
    // 1.
    x.start("TOCStyle")
        .attr("Self", toc_style_ref(t))
        .attr("TitleStyle", w.style_ref(t.title_style ? std::optional(t.title_style) : std::nullopt, true))
        .attr("Title", t.title)
        .attr("Name", t.builtin ? "$ID/" + t.name : t.name)
        .attr("IncludeBookDocuments", t.include_book_documents ? "true" : "false")
        .attr("CreateBookmarks", t.create_bookmarks ? "true" : "false");
    // 2.
    const auto& o = t.options;
    if (o.size() > 0 && o[0] <= 1) x.attr("SetStoryDirection", o[0] == 0 ? "Horizontal" : "Vertical");
    if (o.size() > 1 && (o[1] == 0 || o[1] == 2))
      x.attr("NumberedParagraphs", o[1] == 0 ? "IncludeFullParagraph" : "ExcludeNumbers");
    if (o.size() > 2 && d.major >= 9) x.attr("MakeAnchor", o[2] ? "true" : "false");
    if (o.size() > 3 && d.major >= 13) x.attr("RemoveForcedLineBreak", o[3] ? "true" : "false");
    // 3.
    const auto missing = [&x](const values::Attrs& attrs) {
      std::vector<std::pair<std::string_view, std::string_view>> views(attrs.begin(), attrs.end());
      x.attrs_missing(views);
    };
    missing(*w.observed("TOCStyle"));
    missing(values::when_written("TOCStyle", d.major));
    // 4.–5.
    for (std::size_t i = 0; i < t.entries.size(); ++i) {
      const model::style::TocEntry& e = t.entries[i];
      std::string name = e.name;
      for (std::size_t at = name.find("\uE00B"); at != std::string::npos; at = name.find("\uE00B", at + 1))
        name.replace(at, 3, ":");
      x.start("TOCStyleEntry")
          .attr("Self", fmt::format("u{:x}TOCStyleEntry{:x}", t.uid, i))
          .attr("Name", e.builtin ? "$ID/" + name : name)
          .attr("Level", fmt::format("{}", e.level));
      static constexpr std::string_view k_positions[] = {"AfterEntry", "BeforeEntry", "None"};
      if (e.page_number_position < std::size(k_positions)) x.attr("PageNumberPosition", k_positions[e.page_number_position]);
      x.attr("Separator", toc_separator(e.separator));
      missing(*w.observed("TOCStyleEntry"));
      std::vector<std::pair<std::string_view, std::pair<std::string, std::string>>> props;
      if (auto p = toc_entry(w, e.format_style, true, "$ID/kSameStyleWithBracket")) props.emplace_back("FormatStyle", *p);
      if (auto p = toc_entry(w, e.page_number_style, false, "$ID/[Same Style]")) props.emplace_back("PageNumberStyle", *p);
      if (auto p = toc_entry(w, e.separator_style, false, "$ID/[Same Style]")) props.emplace_back("SeparatorStyle", *p);
      if (!props.empty()) {
        x.start("Properties");
        for (const auto& [prop, value] : props) x.start(prop).attr("type", value.first).text(value.second).end();
        x.end();
      }
      x.end();
    }
    x.end();
  }
}

struct TablePass {
  std::string_view root_element;
  std::uint32_t root_kind;
  std::string_view root_name;
  bool cell;
};

/// The cell attributes the model's own "[No table style]" gives the generated root past version 10.
mapping::Pairs root_cell_attrs(const Writer& w, const model::attrs::Attrs& attrs) {
  if (w.document.major <= 10) return {};
  static const kind::Row k_rows[] = {
      {"TextTopInset", 0xB62C, kind::Kind::of(kind::Case::number)},
      {"TextLeftInset", 0xB62B, kind::Kind::of(kind::Case::number)},
      {"TextBottomInset", 0xB62E, kind::Kind::of(kind::Case::number)},
      {"TextRightInset", 0xB62D, kind::Kind::of(kind::Case::number)},
      {"ClipContentToTextCell", 0xB6DE, kind::Kind::of(kind::Case::boolean)},
      {"GraphicLeftInset", 0x10470, kind::Kind::of(kind::Case::number)},
      {"GraphicTopInset", 0x10471, kind::Kind::of(kind::Case::number)},
      {"GraphicRightInset", 0x10472, kind::Kind::of(kind::Case::number)},
      {"GraphicBottomInset", 0x10473, kind::Kind::of(kind::Case::number)},
      {"ClipContentToGraphicCell", 0x10478, kind::Kind::enumeration(k_false_for_zero)},
  };
  return kind::attr_values(w, attrs, k_rows);
}

/// The cell or table root: the generated built-in root style, then the root group's tree, then in
/// uid order the styles it does not hold. Every style is written once per reference text, and no
/// style of the model takes the generated root's reference.
void table_pass(const Writer& w, vt::idml::xml::Xml& x, const TablePass& pass) {
  const TableStyleSet set = table_style_set(w, pass.cell);
  const StyleGroup* root = root_group(w.document, pass.root_kind);
  open_root(x, pass.root_element, root);
  // 2.–4.
  const auto is_root = [&](const model::table::TableStyle& s) {
    const auto v = set.values.find(s.uid);
    return s.builtin && s.name == pass.root_name && !(v != set.values.end() && v->second.based_on);
  };
  const model::table::TableStyle* model_root = nullptr;
  for (const auto& [uid, s] : set.styles)
    if (is_root(s)) {
      model_root = &s;
      break;
    }
  const std::string root_ref = fmt::format("{}/$ID/{}", set.element, pass.root_name);
  x.start(set.element).attr("Self", root_ref).attr("Name", fmt::format("$ID/{}", pass.root_name));
  const model::attrs::Attrs no_attrs;
  const model::attrs::Attrs* model_attrs = nullptr;
  if (!pass.cell && model_root != nullptr) {
    const auto v = set.values.find(model_root->uid);
    model_attrs = v != set.values.end() ? &v->second.attrs : &no_attrs;
  }
  const mapping::Pairs table = model_attrs ? mapping::table_attrs(w, *model_attrs, true) : mapping::Pairs{};
  const mapping::Pairs cells = model_attrs ? root_cell_attrs(w, *model_attrs) : mapping::Pairs{};
  const auto own = [&](std::string_view n) {
    const auto named = [n](const mapping::Pairs& p) { return std::ranges::find(p, n, &mapping::Pairs::value_type::first) != p.end(); };
    return named(table) || named(cells);
  };
  const RootValues defaults = root_values(w, set.element, {}, {});
  // The model's values win over the defaults; a name the table rows and the cell rows share (the
  // graphic insets) is written once.
  for (const auto& [n, v] : defaults.attributes)
    if (!own(n)) x.attr(n, v);
  for (const auto& [n, v] : table)
    if (!x.has_attr(n)) x.attr(n, v);
  if (model_attrs) caption_position(w, x, *model_attrs);
  for (const auto& [n, v] : cells)
    if (!x.has_attr(n)) x.attr(n, v);
  if (!defaults.properties.empty()) {
    x.start("Properties");
    for (const values::Node& p : defaults.properties) p.write(x);
    x.end();
  }
  for (const values::Node& c : defaults.children) c.write(x);
  x.end();
  // 5.–7.
  std::unordered_set<std::string> refs{root_ref};
  const auto write = [&](const model::table::TableStyle& s) {
    if (refs.insert(table_style_ref(w, set.element, s)).second) table_style_element(w, x, set, s);
  };
  if (root) {
    const auto style_of = [&](std::uint32_t uid) -> const model::table::TableStyle* {
      const auto it = set.styles.find(uid);
      return it == set.styles.end() ? nullptr : &it->second;
    };
    group_children(w, x, *root, fmt::format("{}Group", set.element), pass.root_element, style_of, write);
  }
  for (const auto& [uid, s] : set.styles) write(s);
  x.end();
}

}  // namespace

GroupPaths group_paths(const model::document::Document& d) {
  GroupPaths out;
  struct Entry {
    std::uint32_t uid;
    std::vector<std::string> prefix;
  };
  for (const auto& [root_uid, root] : d.style_groups) {
    if (!root.root) continue;
    // Depth first in list order: members pushed in reverse. A uid already recorded, from this
    // root or an earlier one, keeps that record and is not walked again; a group deeper than the
    // reader keeps is not recorded, as the tree writer leaves it out.
    std::vector<Entry> stack;
    const auto push_members = [&](const StyleGroup& g, const std::vector<std::string>& prefix) {
      for (auto it = g.children.rbegin(); it != g.children.rend(); ++it) stack.push_back({*it, prefix});
    };
    if (out.contains(root_uid)) continue;
    out.emplace(root_uid, std::vector<std::string>{});
    push_members(root, {});
    while (!stack.empty()) {
      Entry e = std::move(stack.back());
      stack.pop_back();
      if (out.contains(e.uid)) continue;
      const auto g = d.style_groups.find(e.uid);
      if (g == d.style_groups.end()) {
        out.emplace(e.uid, std::move(e.prefix));
        continue;
      }
      if (e.prefix.size() >= model::style::k_max_group_depth) continue;
      e.prefix.push_back(g->second.name);
      push_members(g->second, e.prefix);
      out.emplace(e.uid, std::move(e.prefix));
    }
  }
  return out;
}

std::string group_name(const Writer& w, const StyleGroup& group) {
  if (const auto it = w.group_paths.find(group.uid); it != w.group_paths.end() && !it->second.empty()) {
    std::vector<std::string_view> segments(it->second.begin(), it->second.end());
    return format::style_path(segments);
  }
  return format::style_path(group.name);
}

std::string table_style_ref(const Writer& w, std::string_view element, const model::table::TableStyle& s) {
  return fmt::format("{}/{}", element, base::escape_name(w.grouped_name(s.uid, s.name, s.builtin)));
}

RootValues root_values(const Writer& w, std::string_view element, std::span<const std::string> own_attrs,
                       std::span<const std::string> own_props) {
  const values::Node node = values::root_style(element, w.document.major);
  const auto own = [](std::span<const std::string> names, std::string_view name) {
    return std::ranges::find(names, name) != names.end();
  };
  RootValues out;
  for (const auto& a : node.attributes)
    if (!own(own_attrs, a.first)) out.attributes.push_back(a);
  for (const values::Node& c : node.children) {
    if (c.name != "Properties") {
      out.children.push_back(c);
      continue;
    }
    for (const values::Node& p : c.children)
      if (!own(own_props, p.name)) out.properties.push_back(p);
  }
  return out;
}

std::string styles(const Writer& w) {
  vt::idml::xml::Xml x;
  w.package_root(x, "Styles");
  text_pass(w, x, {"RootCharacterStyleGroup", "CharacterStyle", "CharacterStyleGroup", model::style::k_root_character, false,
                  {"[No character style]"}});
  text_pass(w, x, {"RootParagraphStyleGroup", "ParagraphStyle", "ParagraphStyleGroup", model::style::k_root_paragraph, true,
                  {"[No paragraph style]", "NormalParagraphStyle"}});
  toc_styles(w, x);
  table_pass(w, x, {"RootCellStyleGroup", model::style::k_root_cell, "[None]", true});
  table_pass(w, x, {"RootTableStyleGroup", model::style::k_root_table, "[No table style]", false});
  // Object styles in uid order, their groups only in their names; a second style of one name is
  // left out, so that every reference names one element.
  open_root(x, "RootObjectStyleGroup", root_group(w.document, model::style::k_root_object));
  std::unordered_set<std::string> object_refs;
  for (const auto& [uid, s] : w.document.object_styles)
    if (object_refs.insert(object_style_self(w, s)).second) object_style_element(w, x, s);
  x.end();
  for (const values::Node& preset : values::list("TrapPreset", w.document.major)) preset.write(x);
  return x.finish();
}

}  // namespace vt::indd::idml::styles
