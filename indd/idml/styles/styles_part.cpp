#include "indd/idml/styles/styles_part.h"

#include <algorithm>
#include <unordered_set>

#include <fmt/format.h>

#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/designmap.h"
#include "indd/idml/format.h"
#include "indd/idml/state.h"
#include "indd/idml/styles/object_style.h"
#include "indd/idml/styles/text_style.h"
#include "indd/idml/write.h"
#include "indd/model/style.h"
#include "indd/reader.h"

namespace vt::indd::idml::styles {

namespace {

using model::style::StyleGroup;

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
          .attr("Self", fmt::format("{}/$ID/{}", group_element, format::self_name(path)))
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
    const std::string ref = fmt::format("{}/{}", pass.style_element, format::self_name(format::style_name(name, true)));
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

/// The cell or table root: its generated built-in root style. The reader fills no cell or table
/// styles yet, so nothing of the model follows it.
void table_pass(const Writer& w, vt::idml::xml::Xml& x, std::string_view root_element, std::string_view element,
                std::uint32_t root_kind, std::string_view root_name) {
  open_root(x, root_element, root_group(w.document, root_kind));
  const RootValues defaults = root_values(w, element, {}, {});
  x.start(element).attr("Self", fmt::format("{}/$ID/{}", element, root_name)).attr("Name", fmt::format("$ID/{}", root_name));
  for (const auto& [n, v] : defaults.attributes) x.attr(n, v);
  if (!defaults.properties.empty()) {
    x.start("Properties");
    for (const values::Node& p : defaults.properties) p.write(x);
    x.end();
  }
  for (const values::Node& c : defaults.children) c.write(x);
  x.end();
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
  return fmt::format("{}/{}", element, format::self_name(w.grouped_name(s.uid, s.name, s.builtin)));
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
  table_pass(w, x, "RootCellStyleGroup", "CellStyle", model::style::k_root_cell, "[None]");
  table_pass(w, x, "RootTableStyleGroup", "TableStyle", model::style::k_root_table, "[No table style]");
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
