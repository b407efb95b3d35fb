/*
 * Builds typed property elements in two forms: `values::Node` trees that callers can still change,
 * and elements streamed straight to an `Xml` writer. `prop_node` and `properties_with` visit the
 * same four value shapes and must stay in step, or a property would look different depending on
 * its route. The colour functions return nodes, which can go in through `set_property` or as the
 * extra nodes of `properties_with`. Nothing is kept between calls.
 */
#include "indd/idml/properties.h"

#include <cmath>

#include "idml/xml/write.h"
#include "indd/model/prefs.h"
#include "indd/model/spread.h"

namespace vt::indd::idml::format {

namespace {

values::Node named(std::string_view name, std::string_view type, std::optional<std::string> text = std::nullopt) {
  values::Node n;
  n.name.assign(name);
  if (!type.empty()) n.attributes.emplace_back("type", std::string(type));
  n.text = std::move(text);
  return n;
}

// Merges the lambdas of a `std::visit` call into one visitor. Having no catch-all, a new
// alternative in `PropValue` stops both visits from compiling until it is handled.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};

}  // namespace

// Only the text alternative sets the node's own text. Records and lists become "ListItem"
// children, and pairs are appended after the "type" attribute.
values::Node prop_node(const attrs::Property& property) {
  values::Node n = named(property.name, property.type);
  std::visit(Overload{
                 [&](const std::string& text) { n.text = text; },
                 [&](const attrs::Records& records) {
                   for (const auto& record : records) {
                     values::Node item = named("ListItem", "record");
                     for (const attrs::Field& f : record) item.children.push_back(named(f.name, f.type, f.value));
                     n.children.push_back(std::move(item));
                   }
                 },
                 [&](const attrs::Lists& lists) {
                   for (const auto& list : lists) {
                     values::Node item = named("ListItem", "list");
                     for (const attrs::Item& i : list) item.children.push_back(named("ListItem", i.type, i.value));
                     n.children.push_back(std::move(item));
                   }
                 },
                 [&](const attrs::Pairs& pairs) { n.attributes.insert(n.attributes.end(), pairs.begin(), pairs.end()); },
             },
             property.value);
  return n;
}

values::Node set_property(values::Node node, values::Node property) {
  values::Node* props = node.child("Properties");
  if (props == nullptr) {
    // Inserting can move the existing children in memory, so the pointer is taken from the vector
    // again afterwards.
    node.children.insert(node.children.begin(), named("Properties", ""));
    props = &node.children.front();
  }
  // Replacing in place keeps the property's position among its siblings; a new name goes to the
  // end.
  if (values::Node* same = props->child(property.name))
    *same = std::move(property);
  else
    props->children.push_back(std::move(property));
  return node;
}

std::optional<values::Node> ui_color_property(std::string_view name, Rgb rgb) {
  if (const auto colour = xml_tag_color(rgb)) return named(name, "enumeration", std::string(*colour));
  values::Node n = named(name, "list");
  for (const double c : {rgb.red, rgb.green, rgb.blue}) {
    const double steps = std::round(c * 255);
    // For example, 0.2 gives step 51 and passes, while 0.5 gives 127.5, rounds to 128 and misses
    // by about 0.002. The negated comparison also turns away NaN, which a plain "greater than"
    // test would let through.
    if (!(std::fabs(steps / 255 - c) <= 0.000001)) return std::nullopt;
    n.children.push_back(named("ListItem", "double", num(steps)));
  }
  return n;
}

std::optional<values::Node> page_color(const model::spread::PageColor& color) {
  using Kind = model::spread::PageColor::Kind;
  switch (color.kind) {
    case Kind::use_master: return named("PageColor", "enumeration", "UseMasterColor");
    case Kind::nothing: return named("PageColor", "enumeration", "Nothing");
    case Kind::rgb: return ui_color_property("PageColor", {color.rgb[0], color.rgb[1], color.rgb[2]});
    case Kind::unreadable: return std::nullopt;
  }
  // Reached only when the kind holds a value outside the enumerators; it then counts as no colour.
  return std::nullopt;
}

std::optional<values::Node> frame_grid_color(const model::prefs::DocUiColor& color) {
  if (const auto* rgb = std::get_if<model::prefs::DocUiRgb>(&color))
    return ui_color_property("BaselineFrameGridColor", {rgb->color[0], rgb->color[1], rgb->color[2]});
  return named("BaselineFrameGridColor", "enumeration",
               std::holds_alternative<model::prefs::DocUiFlagTrue>(color) ? "Charcoal" : "LightBlue");
}

void properties_with(vt::idml::xml::Xml& x, std::span<const attrs::Property> properties,
                     std::span<const values::Node> extra) {
  if (properties.empty() && extra.empty()) return;
  x.start("Properties");
  for (const attrs::Property& p : properties) {
    x.start(p.name);
    if (!p.type.empty()) x.attr("type", p.type);
    std::visit(Overload{
                   [&](const std::string& text) { x.text(text); },
                   [&](const attrs::Records& records) {
                     for (const auto& record : records) {
                       x.start("ListItem").attr("type", "record");
                       for (const attrs::Field& f : record) x.start(f.name).attr("type", f.type).text(f.value).end();
                       x.end();
                     }
                   },
                   [&](const attrs::Lists& lists) {
                     for (const auto& list : lists) {
                       x.start("ListItem").attr("type", "list");
                       for (const attrs::Item& i : list) x.start("ListItem").attr("type", i.type).text(i.value).end();
                       x.end();
                     }
                   },
                   [&](const attrs::Pairs& pairs) {
                     // Pairs become attributes of the property element itself, so they must be
                     // written while its start tag is still open, before any text or child.
                     for (const auto& [name, value] : pairs) x.attr(name, value);
                   },
               },
               p.value);
    x.end();
  }
  for (const values::Node& n : extra) n.write(x);
  x.end();
}

}  // namespace vt::indd::idml::format
