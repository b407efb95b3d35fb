/*
 * Turns what the model kept of a Word or spreadsheet import into IDML nodes and elements.
 * import_options picks the builder by the kind of options held, wraps the resulting items with
 * typed_list and hands the node back for the caller to write. style_mappings writes its elements
 * straight to the open XML instead. Codes without a name here cost the whole option list, or the
 * one mapping, and leave a warning on the writer.
 */
#include "indd/idml/story/linked.h"

#include <array>

#include <fmt/format.h>

#include "idml/xml/write.h"
#include "indd/idml/state.h"
#include "indd/idml/write.h"

namespace vt::indd::idml::story_link {

namespace {

using attrs::Item;

std::string flag_of(std::uint32_t v) { return v != 0 ? "true" : "false"; }

// Code 1 and codes above 2 have no name here; the empty result makes word_items refuse the whole
// record.
std::optional<std::string> clash_of(std::uint32_t code) {
  if (code == 0) return "ResolveClashUseExisting";
  if (code == 2) return "ResolveClashAutoRename";
  return std::nullopt;
}

}  // namespace

values::Node typed_list(std::string_view name, std::span<const Item> items) {
  values::Node node;
  node.name = std::string(name);
  node.attributes = {{"type", "list"}};
  for (const Item& i : items) {
    values::Node& c = node.children.emplace_back();
    c.name = "ListItem";
    c.attributes = {{"type", i.type}};
    c.text = i.value;
  }
  return node;
}

std::optional<std::vector<Item>> word_items(const model::story_link::WordOptions& options, std::uint32_t major) {
  const std::vector<std::uint32_t>& v = options.values;
  // This must come before any indexing: values up to v[17] are read below without a further check.
  if (v.size() < model::story_link::k_word_values) return std::nullopt;
  std::optional<std::string> page_break;
  // Value 0 gives PageBreak and 2 gives None; 1 or anything higher leaves page_break empty, which
  // ends in no list at all.
  if (v[5] == 0) page_break = "PageBreak";
  else if (v[5] == 2) page_break = "None";
  const std::optional<std::string> paragraph_clash = clash_of(v[11]), character_clash = clash_of(v[12]);
  if (!page_break || !paragraph_clash || !character_clash) return std::nullopt;
  // typed_list writes a type and a value per item but no name, so position alone tells the items
  // apart. Adding or dropping one shifts the meaning of all that follow.
  std::vector<Item> out = {
      {"boolean", flag_of(v[0])},
      {"boolean", flag_of(v[1])},
      {"enumeration", *page_break},
      {"boolean", "true"},
      {"enumeration", "UnformattedTable"},
      {"boolean", flag_of(v[8])},
      {"boolean", flag_of(v[9])},
      {"boolean", "false"},
      {"enumeration", *paragraph_clash},
      {"enumeration", *character_clash},
      {"boolean", flag_of(v[14])},
      {"boolean", flag_of(v[15])},
      {"boolean", flag_of(v[16])},
      {"boolean", flag_of(v[17])},
  };
  // The extra item belongs between the fourteen above and the five below: 19 items before major
  // 14, 20 from then on.
  if (major >= 14) out.push_back({"boolean", "false"});
  out.insert(out.end(), {{"boolean", "true"}, {"boolean", "true"}, {"long", fmt::format("{}", v[4])}, {"boolean", "false"},
                         {"boolean", "false"}});
  return out;
}

std::optional<std::vector<Item>> excel_items(const model::story_link::ExcelOptions& options) {
  std::string kind;
  if (options.table_kind == 0) kind = "ExcelFormattedTable";
  else if (options.table_kind == 1) kind = "ExcelUnformattedTable";
  else return std::nullopt;
  // Ten items in a fixed order. Only the table kind and the three texts come from the record, and
  // the texts go out as index 2, then 0, then 1.
  return std::vector<Item>{{"enumeration", "Spreadsheet"}, {"long", "3"},           {"boolean", "false"},
                           {"enumeration", kind},          {"boolean", "true"},     {"boolean", "true"},
                           {"string", options.texts[2]},   {"string", options.texts[0]}, {"string", options.texts[1]},
                           {"long", "1"}};
}

std::string group(std::string_view name, bool is_group) { return std::string(name) + (is_group ? ":*" : ""); }

std::optional<values::Node> import_options(const Writer& w, std::uint32_t story, const model::story_link::ImportOptions& options) {
  if (const auto* word = std::get_if<model::story_link::WordOptions>(&options)) {
    if (const auto items = word_items(*word, w.document.major)) return typed_list("WordRTFImportPreferences", *items);
    warn(w, fmt::format("story {}: Word import options with an unknown code left out", story));
    return std::nullopt;
  }
  // std::get throws for any other alternative, so a further kind of options needs its own branch
  // above this one.
  if (const auto items = excel_items(std::get<model::story_link::ExcelOptions>(options)))
    return typed_list("ExcelImportPreferences", *items);
  warn(w, fmt::format("story {}: Excel import options with an unknown code left out", story));
  return std::nullopt;
}

void style_mappings(const Writer& w, vt::idml::xml::Xml& x, std::string_view owner, const model::story_link::StyleMappings& mappings) {
  static constexpr std::array<std::string_view, 3> k_rules = {"StyleMappingRule", "GroupMappingRule", "StyleToGroupMappingRule"};
  // 1.
  for (const auto& [element, list] : {std::pair<std::string_view, const std::vector<model::story_link::StyleMapping>*>{
                                          "ParaStyleMapping", &mappings.paragraph},
                                      {"CharStyleMapping", &mappings.character}}) {
    // The index in Self is the position in the model's list, skipped mappings included: if the
    // second of three is left out, the others still end in 0 and 2.
    for (std::size_t i = 0; i < list->size(); ++i) {
      const model::story_link::StyleMapping& m = (*list)[i];
      // 2.
      if (m.rule >= k_rules.size()) {
        warn(w, fmt::format("{}: {} {} with rule {} left out", owner, element, i, m.rule));
        continue;
      }
      // 3.
      x.start(element).attr("Self", fmt::format("{}{}{}", owner, element, i));
      // Rule 0 maps style to style, 1 group to group, 2 style to group. Under rule 2, "A" and "B"
      // become "A" and "B:*"; under rule 1 both get the suffix.
      x.attr("SourceStyleName", group(m.source, m.rule == 1)).attr("DestinationStyleName", group(m.destination, m.rule >= 1));
      x.attr("MappingRuleType", k_rules[m.rule]).end();
    }
  }
  // 4.
  if (mappings.other != 0) warn(w, fmt::format("{}: {} table or cell style mappings left out", owner, mappings.other));
}

}  // namespace vt::indd::idml::story_link
