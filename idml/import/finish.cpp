// Turning the importer into the document once every pass has run.
#include <set>

#include "idml/import/importer.h"
#include "idml/values/parse.h"

namespace vt::idml::import {

namespace {

constexpr std::string_view k_suffix = ".indd";

std::string title_of(const xml::El& root) {
  std::string_view name = root.get("Name").value_or("");
  while (name.ends_with(k_suffix)) name.remove_suffix(k_suffix.size());
  return name.empty() ? std::string("Untitled") : std::string(name);
}

/// Whether the based-on chain from `name` passes a drop-cap character style on: the first style
/// with a drop-cap style of its own decides; one with nested styles of its own and none stops it.
bool passes_drop_cap(const doc::Styles& styles, std::optional<std::string_view> name) {
  std::set<std::string_view> seen;
  while (name) {
    const doc::ParagraphStyle* style = styles.para(*name);
    if (!style || !seen.insert(style->name).second) return false;
    if (const std::string* drop = style->para.drop_cap_style()) return !drop->empty() && *drop != "[None]";
    if (style->para.nested_styles()) return false;
    if (!style->based_on) return false;
    name = *style->based_on;
  }
  return false;
}

bool clears_inherited(const doc::ParaAttrs& own) { return own.nested_styles() && !own.drop_cap_style(); }

// A style that sets nested styles of its own would otherwise show its base's drop cap through
// them, which the package never asked for.
void clear_inherited_drop_cap_styles(doc::Styles& styles) {
  std::vector<std::string> names;
  for (const doc::ParagraphStyle& style : std::as_const(styles.paragraph))
    if (clears_inherited(style.para) && style.based_on && passes_drop_cap(styles, *style.based_on))
      names.push_back(style.name);
  for (const std::string& name : names)
    if (doc::ParagraphStyle* style = styles.para_mut(name)) style->para.set_drop_cap_style("[None]");
}

void clear_story_drop_cap_styles(doc::Story& story, const doc::Styles& styles) {
  story.for_each_text_mut(
      [&](doc::ParaFormat& format) {
        if (clears_inherited(format.para) && passes_drop_cap(styles, format.style))
          format.para.set_drop_cap_style("[None]");
      },
      [](doc::CharFormat&) {});
}

}  // namespace

std::expected<doc::Document, IdmlError> Importer::finish(const xml::El& root) && {
  // 1.
  doc::Document d;
  d.title = title_of(root);
  // 2.
  if (spreads.empty()) return std::unexpected(IdmlError::invalid_document("document has no spreads"));
  // 3.
  settings.lists = std::move(numbered_lists);
  // 4.–5.
  clear_inherited_drop_cap_styles(styles);
  for (auto& [id, story] : stories) clear_story_drop_cap_styles(story, styles);
  // 6.
  d.settings = std::move(settings);
  doc::SpreadList spread_list, parent_list;
  for (doc::Spread& s : spreads) spread_list.emplace_back(std::move(s));
  for (doc::Spread& s : parents) parent_list.emplace_back(std::move(s));
  d.spreads = std::move(spread_list);
  d.parents = std::move(parent_list);
  d.layers = std::move(layers);
  doc::StoryMap story_map;
  for (auto& [id, story] : stories) story_map.insert_or_assign(id, base::Shared<doc::Story>(std::move(story)));
  d.stories = std::move(story_map);
  d.styles = std::move(styles);
  d.swatches = doc::SwatchList(std::move(swatches));
  d.color_groups = std::move(color_groups);
  d.stroke_styles = std::move(stroke_styles);
  d.inks = std::move(inks);
  d.conditions = std::move(conditions);
  d.sections = std::move(sections);
  d.assets = std::move(assets);
  d.toc = std::move(toc);
  if (text_variables) d.text_variables = std::move(*text_variables);
  d.footnote_options = std::move(footnote_options);
  d.xref_formats = std::move(xref_formats);
  d.created = created ? *created : clock();
  d.modified = modified.value_or(0);
  d.next_id = id_counter;
  // 7.
  if (const auto zero = root.get("ZeroPoint")) {
    if (const auto point = values::nums(*zero); point.size() == 2)
      if (const auto clamped = d.clamp_zero_point({point[0], point[1]})) d.settings.zero_point = {clamped->x, clamped->y};
  }
  return d;
}

}  // namespace vt::idml::import
