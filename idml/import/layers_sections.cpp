/*
 * Turns single `Layer` and `Section` elements into document values and supplies what they leave
 * out. The element readers keep no state, so the caller passes in what depends on position: the
 * number of layers already read and the map from page ids to indices. That map must be filled
 * first, because a section whose page is not in it is dropped. The gathered sections then go
 * through complete_sections as one list.
 */
#include "idml/import/layers_sections.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "idml/import/select.h"
#include "idml/names/enums.h"
#include "idml/values/format.h"

namespace vt::idml::import {

namespace {

std::uint8_t component(double v) {
  // The negated test also sends NaN to 0, which could not be cast. −3 gives 0, 254.9 gives 254 and
  // 300 gives 255.
  if (!(v > 0.0)) return 0;
  return static_cast<std::uint8_t>(std::min(std::trunc(v), 255.0));
}

std::array<std::uint8_t, 3> color_of(const xml::El& e, std::size_t already) {
  const std::array<std::uint8_t, 3> by_position = values::k_layer_colors[already % values::k_layer_colors.size()].rgb;
  const xml::El* property = e.prop_el("LayerColor");
  if (!property) return by_position;
  if (property->get("type") == "list") {
    std::vector<double> numbers;
    for (const xml::El& item : property->find_all("ListItem"))
      if (const auto v = xml::read_number(xml::trim(item.text_content()))) numbers.push_back(*v);
    // Items that do not read as numbers were skipped above, so a list with one bad entry also ends
    // here.
    if (numbers.size() != 3) return values::k_layer_colors[0].rgb;
    return {component(numbers[0]), component(numbers[1]), component(numbers[2])};
  }
  return values::layer_color_in(xml::trim(property->text_content())).value_or(by_position);
}

}  // namespace

doc::Layer layer_of(const xml::El& e, doc::LayerId id, std::size_t already) {
  doc::Layer layer;
  layer.id = id;
  layer.color = color_of(e, already);
  layer.name = std::string(e.get("Name").value_or("Layer"));
  layer.visible = e.get("Visible") != "false";
  layer.locked = e.get("Locked") == "true";
  layer.printable = e.get("Printable") != "false";
  layer.show_guides = e.get("ShowGuides") != "false";
  layer.suppress_wrap_when_hidden = e.get("IgnoreWrap") == "true";
  return layer;
}

doc::Layer default_layer(doc::LayerId id) {
  doc::Layer layer;
  layer.id = id;
  layer.name = "Layer 1";
  layer.color = values::k_layer_colors[0].rgb;
  return layer;
}

std::optional<doc::Section> section_of(const xml::El& e, const std::unordered_map<std::string, std::size_t>& pages) {
  // 1.
  const auto start = e.get("PageStart");
  if (!start) return std::nullopt;
  const auto page = pages.find(std::string(*start));
  if (page == pages.end()) return std::nullopt;
  doc::Section s;
  s.start = page->second;
  // 2.
  const bool continues = e.get("ContinueNumbering") != "false";
  // A section on page 0 has nothing before it to continue, so it gets a number even when it asks
  // to continue. The clamp comes before the cast: 0 becomes 1, and 2.7 is cut to 2.
  if (!continues || s.start == 0) {
    const double number = e.num("PageNumberStart").value_or(1.0);
    s.start_number = static_cast<std::uint32_t>(
        std::trunc(std::clamp(number, 1.0, double(std::numeric_limits<std::uint32_t>::max()))));
  }
  // 3.
  if (const auto style = e.prop("PageNumberStyle")) s.style = names::number_style_in(xml::trim(*style));
  s.prefix = std::string(e.get("SectionPrefix").value_or(""));
  s.marker = std::string(e.get("Marker").value_or(""));
  s.include_prefix = e.get("IncludeSectionPrefix") == "true";
  return s;
}

void complete_sections(std::vector<doc::Section>& sections) {
  // Sorting comes first because the test for a section at page 0 looks only at the front.
  std::ranges::stable_sort(sections, {}, &doc::Section::start);
  collapse_sections(sections);
  if (!sections.empty() && sections.front().start == 0) return;
  doc::Section first;
  first.start_number = 1;
  sections.insert(sections.begin(), std::move(first));
}

}  // namespace vt::idml::import
