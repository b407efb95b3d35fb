/*
 * Builds the ObjectExportOption node as an ordered list of attributes plus a Properties child,
 * with the document's version deciding which attributes appear. The model supplies the text
 * sources, custom texts, tag type and metadata paths, while a table and literals supply the rest.
 * Stored codes pass through small lookup tables, and a code without an entry drops its attribute
 * instead of failing. No state is kept between calls: the finished node goes back to the caller,
 * and an empty result means that the version has no such element.
 */
#include "indd/idml/items/export_options.h"

#include <charconv>
#include <cmath>
#include <tuple>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace vt::indd::idml::exports {

namespace {

using ExportCode = std::pair<std::int32_t, std::string_view>;
// Separate from the table for the actual text because the listed codes differ: 8 has a name only
// here, 6 only there.
constexpr ExportCode k_alt[] = {{0, "SourceCustom"}, {5, "SourceXMLStructure"}, {8, "SourceDecorativeImage"}};
constexpr ExportCode k_actual[] = {{0, "SourceCustom"}, {5, "SourceXMLStructure"}, {6, "SourceXMPAltText"}};
constexpr ExportCode k_tag[] = {{0, "TagFromStructure"}, {1, "TagArtifact"}};

// The codes have gaps (0, 5, 8), so the table is searched and not indexed.
template <std::size_t N>
std::optional<std::string_view> export_code(const ExportCode (&table)[N], std::int32_t code) {
  for (const auto& [c, text] : table)
    if (c == code) return text;
  return std::nullopt;
}

constexpr std::pair<std::string_view, std::string_view> k_fixed[] = {
    {"ImageConversionType", "JPEG"},       {"ImageExportResolution", "Ppi300"},      {"GIFOptionsPalette", "AdaptivePalette"},
    {"GIFOptionsInterlaced", "true"},      {"JPEGOptionsQuality", "High"},           {"JPEGOptionsFormat", "BaselineEncoding"},
    {"ImageAlignment", "AlignLeft"},       {"ImageSpaceBefore", "0"},                {"ImageSpaceAfter", "0"},
    {"UseImagePageBreak", "false"},        {"ImagePageBreak", "PageBreakBefore"},    {"CustomImageAlignment", "false"},
    {"SpaceUnit", "CssPixel"},             {"CustomLayout", "false"},                {"CustomLayoutType", "AlignmentAndSpacing"}};

}  // namespace

// Works on the printed digits because formatting to eight places would round: 0.999999999 has to
// give "0.99999999", not "1.00000000".
std::string eight_decimals(double v) {
  std::string text;
  if (std::isfinite(v)) {
    // The shortest form that reads back, never with an exponent; 1e308 takes 309 digits.
    std::array<char, 400> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v, std::chars_format::fixed);
    text.assign(buffer.data(), ec == std::errc{} ? end : buffer.data());
  } else {
    text = std::isnan(v) ? "NaN" : v > 0 ? "inf" : "-inf";
  }
  const std::size_t dot = text.find('.');
  std::string fraction;
  if (dot != std::string::npos) {
    fraction = text.substr(dot + 1);
    text.resize(dot);
  }
  // One resize both pads and cuts: "5" becomes "50000000", and a ninth digit is dropped. A whole
  // number has no dot, so its empty fraction becomes eight zeros.
  fraction.resize(8, '0');
  return text + "." + fraction;
}

std::optional<values::Node> object_export_option(std::uint32_t major, std::uint32_t minor,
                                                 const std::optional<model::item::ExportOptions>& options,
                                                 std::uint32_t size_mode, std::uint32_t size_code, const AltText& alt,
                                                 Owner owner) {
  if (major < 8 || (owner == Owner::object_style && major == 8)) return std::nullopt;
  model::item::ExportOptions o;
  // Given options are taken whole. The fallback codes come out as SourceXMLStructure for both
  // texts and TagFromStructure for the tag.
  if (options) o = *options;
  else o.alt_source = 5, o.actual_source = 5, o.apply_tag = 0;
  // The minor version counts only when the majors are equal: 20.9 is not at least 21.1, but 22.0
  // is.
  const auto at_least = [&](std::uint32_t ma, std::uint32_t mi) { return major > ma || (major == ma && minor >= mi); };
  const bool up_to_10_0 = !at_least(10, 1);

  values::Node node;
  node.name = "ObjectExportOption";
  auto& a = node.attributes;
  const auto add = [&](std::string_view name, std::string value) { a.emplace_back(std::string(name), std::move(value)); };
  // 1.–3.
  if (const auto t = export_code(k_alt, o.alt_source)) add("AltTextSourceType", std::string(*t));
  if (const auto t = export_code(k_actual, o.actual_source)) add("ActualTextSourceType", std::string(*t));
  add("CustomAltText", o.custom_alt.idml());
  add("CustomActualText", o.custom_actual.idml());
  if (const auto t = export_code(k_tag, o.apply_tag)) add("ApplyTagType", std::string(*t));
  // 4.–5.
  if (up_to_10_0) add("CustomImageConversion", "false");
  for (const auto& [name, value] : k_fixed) add(name, std::string(value));
  // 6.–8.
  if (major == 10 && minor == 0) {
    add("EpubType", "$ID/");
    add("UseExistingImage", "false");
    add("CustomHeightType", "DefaultHeight");
    add("CustomHeight", "$ID/");
    add("CustomWidthType", "DefaultWidth");
    add("CustomWidth", "$ID/");
  } else if (at_least(10, 1)) {
    add("EpubType", "$ID/");
    // Stays in force unless the mode is 1 and the code is 2, 3 or 4, so mode 0 with code 3 still
    // gives DefaultSize.
    std::string_view size = "DefaultSize";
    if (size_mode == 1 && size_code == 2) size = "FixedSize";
    else if (size_mode == 1 && size_code == 3) size = "RelativeToTextFlow";
    else if (size_mode == 1 && size_code == 4) size = "RelativeToTextSize";
    add("SizeType", std::string(size));
    add("CustomSize", "$ID/");
    add("PreserveAppearanceFromLayout", "PreserveAppearanceDefault");
    if (major >= 21) add("EpubAriaRole", "$ID/");
    if (at_least(21, 1)) {
      add("EpubAriaLabel", "$ID/");
      add("EpubAriaLabelSourceType", "AutomaticARIALabel");
    }
    if (at_least(21, 4)) {
      if (owner == Owner::item) {
        add("AIGeneratedAltText", alt.ai_generated ? "true" : "false");
        add("AltTextGenerationError", alt.generation_error ? "true" : "false");
      }
      // From 21.4 the attribute is written for every owner, but it stays empty unless the owner is
      // an item with a record. A crop of 0, 0, 1, 0.5 gives
      // "0.00000000,0.00000000,1.00000000,0.50000000".
      std::string crop;
      if (owner == Owner::item && alt.present)
        crop = fmt::format("{},{},{},{}", eight_decimals(alt.crop[0]), eight_decimals(alt.crop[1]),
                           eight_decimals(alt.crop[2]), eight_decimals(alt.crop[3]));
      add("AltTextCropSyncRect", std::move(crop));
    }
  }
  // 9.
  const bool eight_to_9_1 = major == 8 || (major == 9 && minor <= 1);
  // Together the two conditions leave versions 9.2 to 10.0.
  if (up_to_10_0 && !eight_to_9_1) add("UseOriginalImage", "false");

  values::Node properties;
  properties.name = "Properties";
  // Both property elements are written even without options. The tuples hold pointers into the
  // local `o`, which outlives the loop.
  for (const auto& [name, prefix, path] : {std::tuple{"AltMetadataProperty", &o.alt_prefix, &o.alt_path},
                                           std::tuple{"ActualMetadataProperty", &o.actual_prefix, &o.actual_path}}) {
    values::Node p;
    p.name = name;
    p.attributes = {{"NamespacePrefix", prefix->idml()}, {"PropertyPath", path->idml()}};
    properties.children.push_back(std::move(p));
  }
  node.children.push_back(std::move(properties));
  return node;
}

}  // namespace vt::indd::idml::exports
