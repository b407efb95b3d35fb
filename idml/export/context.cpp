/*
 * Builds the lookup tables of an export once, in the `Ex` constructor, and formats the ids,
 * colours and numbers that part writers put into attributes. The constructor turns swatch and
 * stroke style names into ids and story frame lists into neighbours; `sw` and `stroke_ref` then
 * just look names up. `fresh` and `skip` move one shared counter, so the order of calls decides
 * which id an object gets. The free functions keep no state: equal input gives equal text, which
 * is how a reference and the element it names come to match.
 */
#include "idml/export/context.h"

#include <limits>
#include <unordered_set>

#include <fmt/format.h>

#include "base/name_escape.h"
#include "color/swatch.h"
#include "idml/values/format.h"

namespace vt::idml::exporter {

namespace {

// Ceiling of the id counter. The constructor's start value and `skip` both stop here, so the
// addition cannot wrap round to zero.
constexpr std::uint64_t k_max = std::numeric_limits<std::uint64_t>::max();

// None, paper and registration would also fall through to "Color", but the constructor asks
// `fixed_self` first, so they do not get this far.
std::string_view swatch_prefix(const color::SwatchValue& value) {
  if (std::holds_alternative<color::SwatchTint>(value)) return "Tint";
  if (std::holds_alternative<color::SwatchGradient>(value)) return "Gradient";
  return "Color";
}

// Nothing, the paper and the registration colour exist once in a package, whatever a swatch
// holding them is called.
std::optional<std::string_view> fixed_self(const color::SwatchValue& value) {
  if (std::holds_alternative<color::SwatchNone>(value)) return "Swatch/None";
  if (std::holds_alternative<color::SwatchPaper>(value)) return "Color/Paper";
  if (std::holds_alternative<color::SwatchRegistration>(value)) return "Color/Registration";
  return std::nullopt;
}

// Other kinds get no row in `stroke_styles`, so `stroke_ref` misses them there and writes a
// built-in kind instead.
bool written_stroke_style(const doc::StrokeType& type) {
  return std::holds_alternative<doc::StrokeType::Dashed>(type.kind) ||
         std::holds_alternative<doc::StrokeType::Dotted>(type.kind) ||
         std::holds_alternative<doc::StrokeType::Stripes>(type.kind);
}

}  // namespace

Ex::Ex(const doc::Document& doc, const ExportOptions& opts)
    : document(doc), options(opts), counter_(doc.next_id > k_max - 256 ? k_max : doc.next_id + 256) {
  // 1. The special swatches are matched by name whatever their value.
  swatches = {{"[None]", "Swatch/None"}, {"[Paper]", "Color/Paper"}, {"[Black]", "Color/Black"},
              {"[Registration]", "Color/Registration"}};
  // Holds ids, while `swatches` is keyed by name. It starts with the fixed ids so that an ordinary
  // colour whose base comes out as "Color/Black" is numbered "Color/Black 2" and does not collide
  // with the fixed swatch.
  std::unordered_set<std::string> used{"Swatch/None", "Color/Paper", "Color/Black", "Color/Registration"};
  for (const color::Swatch& s : *doc.swatches) {
    if (swatches.contains(s.name)) continue;
    // Several names may share one of these fixed ids, so they are neither checked against `used`
    // nor numbered. `root_color_group` drops the repeats that follow from this.
    if (const std::optional<std::string_view> fixed = fixed_self(s.value)) {
      swatches.emplace(s.name, *fixed);
      continue;
    }
    const std::string base = fmt::format("{}/{}", swatch_prefix(s.value), base::escape_name(s.name));
    std::string id = base;
    for (std::uint64_t n = 2; used.contains(id); ++n) id = fmt::format("{} {}", base, n);
    used.insert(id);
    swatches.emplace(s.name, std::move(id));
  }
  std::unordered_set<std::string> stroke_ids;
  for (const doc::StrokeStyleDef& style : doc.stroke_styles) {
    // A style of an unwritten kind does not claim its name: a later dashed, dotted or striped
    // style of the same name still gets the row.
    if (stroke_styles.contains(style.name) || !written_stroke_style(style.kind)) continue;
    const std::string base = "CustomStrokeStyle/" + base::escape_name(style.name);
    std::string id = base;
    for (std::uint64_t n = 2; stroke_ids.contains(id); ++n) id = fmt::format("{} {}", base, n);
    stroke_ids.insert(id);
    stroke_styles.emplace(style.name, std::move(id));
  }
  // 2. A frame listed in two stories keeps the later story's neighbours.
  for (const auto& [story_id, story] : *doc.stories) {
    const auto& frames = story->frames;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      // For frames A, B, C the entry of B is A and C; A has no previous and C no next. A frame
      // alone in its story still gets an entry, with both sides empty.
      Thread t;
      if (i > 0) t.previous = frames[i - 1];
      if (i + 1 < frames.size()) t.next = frames[i + 1];
      threads.insert_or_assign(frames[i], t);
    }
  }
}

std::string Ex::fresh() {
  // Raised before it is written: with `next_id` 10 the counter starts at 266, and the first id is
  // 267, "u10b".
  skip();
  return uid(counter_);
}

void Ex::skip() noexcept {
  if (counter_ < k_max) ++counter_;
}

std::string Ex::sw(std::string_view name) const {
  const auto found = swatches.find(std::string(name));
  return found == swatches.end() ? std::string(k_no_swatch) : found->second;
}

std::string Ex::stroke_ref(const doc::StrokeType& type) const {
  if (const auto* style = std::get_if<doc::StrokeType::Style>(&type.kind)) {
    if (const auto found = stroke_styles.find(style->name); found != stroke_styles.end()) return found->second;
    // Resolved as drawing resolves it: a missing style, or one naming another, draws solid.
    return values::stroke_type_out(document.stroke_kind(type));
  }
  return values::stroke_type_out(type);
}

std::string uid(std::uint64_t id) { return fmt::format("u{:x}", id); }

std::string pct(double fraction) { return values::num(fraction * 100.0); }

std::string_view bool_s(bool flag) { return flag ? "true" : "false"; }

std::string affine_s(double a, double b, double c, double d, double e, double f) {
  return fmt::format("{} {} {} {} {} {}", values::num(a), values::num(b), values::num(c), values::num(d),
                     values::num(e), values::num(f));
}

std::pair<std::string_view, std::string> color_value(const color::Color& color) {
  // Widened to double before the scaling, so the product is not rounded to float precision.
  auto n = [](float component, double scale) { return values::num(static_cast<double>(component) * scale); };
  if (const auto* rgb = std::get_if<color::Color::Rgb>(&color.value))
    return {"RGB", fmt::format("{} {} {}", n(rgb->r, 255), n(rgb->g, 255), n(rgb->b, 255))};
  if (const auto* cmyk = std::get_if<color::Color::Cmyk>(&color.value))
    return {"CMYK", fmt::format("{} {} {} {}", n(cmyk->c, 100), n(cmyk->m, 100), n(cmyk->y, 100), n(cmyk->k, 100))};
  // Grey is the remaining case; `std::get` throws if the variant holds anything else. A `k` of
  // 0.25 gives "0 0 0 25".
  const auto& gray = std::get<color::Color::Gray>(color.value);
  return {"CMYK", fmt::format("0 0 0 {}", n(gray.k, 100))};
}

std::string topic_self(const TopicPath& path) {
  std::string out = "ix";
  // Levels "A" and "B" give "ixTopicnATopicnB", so a nested topic's id begins with its parent's.
  // An empty path gives "ix", the id of the index itself.
  for (const std::string& level : path) out += "Topicn" + base::escape_name(level);
  return out;
}

std::string condition_self(std::string_view name) {
  std::string out = "Condition/";
  // Spaces are replaced after the escaping, so the added percent sign does not itself go through
  // `escape_name`.
  for (const char c : base::escape_name(name)) {
    if (c == ' ') out += "%20";
    else out += c;
  }
  return out;
}

std::string anchor_self(std::uint64_t anchor) { return fmt::format("HyperlinkTextDestination/a{}", anchor); }

std::string xref_format_self(std::size_t index) { return fmt::format("CrossReferenceFormat/f{}", index); }

std::vector<std::string> first_named_selfs(std::string_view prefix, const std::vector<std::string_view>& names) {
  std::vector<std::string> out(names.size());
  std::unordered_set<std::string> used;
  std::vector<std::size_t> repeats;
  // First objects first, so a later name spelled like a numbered repeat still gets its own id.
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string self = std::string(prefix) + base::escape_name(names[i]);
    if (used.insert(self).second) out[i] = std::move(self);
    else repeats.push_back(i);
  }
  // For "A", "A", "A 2" the first pass settles positions 0 and 2; the repeat at 1 then finds "A 2"
  // taken and becomes "A 3".
  for (const std::size_t i : repeats) {
    const std::string base = std::string(prefix) + base::escape_name(names[i]);
    std::string self = base;
    for (std::uint64_t n = 2; used.contains(self); ++n) self = fmt::format("{} {}", base, n);
    used.insert(self);
    out[i] = std::move(self);
  }
  return out;
}

xml::El with_props(xml::El element, std::vector<xml::El> props) {
  if (props.empty()) return element;
  xml::El properties = xml::El::make("Properties");
  for (xml::El& prop : props) properties.push(std::move(prop));
  // Goes to the front even when the element already has children, so callers may add those before
  // or after this call.
  element.children.insert(element.children.begin(), xml::Node{std::move(properties)});
  return element;
}

xml::El pkg_root(std::string_view name) {
  return xml::El::make(fmt::format("idPkg:{}", name))
      .attr("xmlns:idPkg", k_packaging_namespace)
      .attr("DOMVersion", k_dom_version);
}

xml::El p(std::string_view name, std::string_view type, std::string value) {
  return xml::El::make(name).attr("type", type).text(std::move(value));
}

}  // namespace vt::idml::exporter
