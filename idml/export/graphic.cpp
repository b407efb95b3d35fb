/*
 * Writes the graphic resource: colours, inks, tints, gradients, colour groups and stroke styles.
 * GraphicWriter first collects elements into separate lists, because work on one kind can add to
 * another: a spot swatch adds an ink, and a gradient stop can add a colour. It then pushes the
 * lists to the root in a fixed order, followed by groups and strokes. Element ids come from the
 * tables in Ex, from names or from its counter, and sets of names and ids already taken keep
 * repeated names from repeating an element.
 */
#include "idml/export/graphic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/name_escape.h"
#include "color/swatch.h"
#include "idml/values/format.h"
#include "idml/xml/write.h"

namespace vt::idml::exporter {

namespace {

// The values are kept as text and reach the attributes unchanged, with no number formatting in
// between.
struct ProcessInk {
  std::string_view name, angle, density;
};
constexpr std::array<ProcessInk, 4> k_process_inks = {{{"Process Cyan", "75", "0.61"},
                                                       {"Process Magenta", "15", "0.76"},
                                                       {"Process Yellow", "0", "0.16"},
                                                       {"Process Black", "45", "1.7"}}};

// Written in this order after the document's own styles, with "$ID/" in front of each name.
constexpr std::array<std::string_view, 18> k_builtin_strokes = {
    "Triple_Stroke", "ThickThinThick", "ThinThickThin",   "ThickThick",      "ThickThin",         "ThinThick",
    "ThinThin",      "Japanese Dots",  "White Diamond",   "Left Slant Hash", "Right Slant Hash",  "Straight Hash",
    "Wavy",          "Canned Dotted",  "Canned Dashed 3x2", "Canned Dashed 4x4", "Dashed",         "Solid"};

/// `base`, or `base` and " 2", " 3", … when an earlier element of the part took it.
std::string unique(std::set<std::string>& used, std::string base) {
  std::string id = base;
  // The id handed out is recorded as well, so the order of calls decides who gets the plain name.
  // With "Ink/A" and "Ink/A 2" taken, a further "Ink/A" becomes "Ink/A 3".
  for (std::uint64_t n = 2; used.contains(id); ++n) id = fmt::format("{} {}", base, n);
  used.insert(id);
  return id;
}

// The caller must pass an id that is already unique. Frequency, PrintInk and InkType are the same
// for every ink.
xml::El ink_el(std::string_view self, std::string_view name, std::string_view angle, bool to_process,
               std::string_view density, std::size_t trap_order) {
  return xml::El::make("Ink")
      .attr("Self", self)
      .attr("Name", name)
      .attr("Angle", angle)
      .attr("ConvertToProcess", bool_s(to_process))
      .attr("Frequency", "70")
      .attr("NeutralDensity", density)
      .attr("PrintInk", "true")
      .attr("TrapOrder", std::to_string(trap_order))
      .attr("InkType", "Normal");
}

// Falls back to CMYK with no ink when there is no paper swatch, when the swatch of that name holds
// another kind of value, and when the paper is exactly RGB 1, 1, 1. Another paper colour keeps its
// own model and components.
color::Color paper_color(const doc::Document& d) {
  const auto paper = std::ranges::find(*d.swatches, color::k_paper_swatch, &color::Swatch::name);
  if (paper == d.swatches->end()) return color::Color::cmyk(0, 0, 0, 0);
  const auto* value = std::get_if<color::SwatchPaper>(&paper->value);
  if (!value) return color::Color::cmyk(0, 0, 0, 0);
  const auto* rgb = std::get_if<color::Color::Rgb>(&value->color.value);
  if (rgb && rgb->r == 1.0f && rgb->g == 1.0f && rgb->b == 1.0f) return color::Color::cmyk(0, 0, 0, 0);
  return value->color;
}

// Gives an element to dashed, dotted and striped styles and nothing to other kinds, which the
// caller then passes over. Dotted styles share one fixed DotArray.
std::optional<xml::El> stroke_style_el(const doc::StrokeStyleDef& style, std::string_view self) {
  xml::El el;
  if (const auto* dashed = std::get_if<doc::StrokeType::Dashed>(&style.kind.kind)) {
    std::string dashes;
    for (const double length : dashed->pattern) {
      if (!dashes.empty()) dashes += ' ';
      dashes += values::num(length);
    }
    el = xml::El::make("DashedStrokeStyle").attr("DashArray", dashes);
  } else if (std::holds_alternative<doc::StrokeType::Dotted>(style.kind.kind)) {
    el = xml::El::make("DottedStrokeStyle").attr("DotArray", "0 200");
  } else if (const auto* stripes = std::get_if<doc::StrokeType::Stripes>(&style.kind.kind)) {
    std::string bands;
    for (const doc::StripeBand& band : stripes->bands) {
      if (!bands.empty()) bands += ' ';
      // The array holds the start and end of each band, not its width: a band starting at 0.5 with
      // width 0.25 is written as the percentages of 0.5 and 0.75.
      bands += pct(band.start) + ' ' + pct(band.start + band.width);
    }
    el = xml::El::make("StripedStrokeStyle").attr("StripeArray", bands);
  } else {
    return std::nullopt;
  }
  el.set("Self", self);
  el.set("Name", style.name);
  return el;
}

// Serves for one write. It keeps references to the context and the document and pointers to the
// document's swatches, so these must stay in place while it lives; it also draws ids from the
// context's counter.
class GraphicWriter {
 public:
  explicit GraphicWriter(Ex& ex) : ex_(ex), d_(ex.document) {
    for (const auto& [name, self] : ex.swatches) swatch_ids_.insert(self);
    // emplace keeps the first swatch of a repeated name, the same one that swatches() writes.
    for (const color::Swatch& s : *d_.swatches) by_name_.emplace(s.name, &s);
    to_process_.insert(d_.inks.to_process.begin(), d_.inks.to_process.end());
    for (const auto& [ink, alias] : d_.inks.aliases) aliases_.emplace(ink, alias);
  }

  // Callable only on an rvalue, because it moves the collected elements out and leaves the writer
  // spent.
  std::string write() && {
    // These three calls must keep their order. The process inks take their ids and the first trap
    // positions before spot inks join them, and the swatches fill known_ before gradient stops
    // search it. Stops may still append to colors_, so the root is filled only afterwards.
    fixed_colors();
    swatches();
    gradients();
    xml::El root = pkg_root("Graphic");
    for (std::vector<xml::El>* group : {&colors_, &inks_, &tints_}) push_all(root, *group);
    root.push(xml::El::make("Swatch")
                  .attr("Self", k_no_swatch)
                  .attr("Name", "None")
                  .attr("ColorEditable", "false")
                  .attr("ColorRemovable", "false")
                  .attr("Visible", "true")
                  .attr("SwatchCreatorID", "7937"));
    push_all(root, gradients_);
    color_groups(root);
    stroke_styles(root);
    return xml::document(root);
  }

 private:
  static void push_all(xml::El& root, std::vector<xml::El>& els) {
    for (xml::El& el : els) root.push(std::move(el));
  }

  void fixed_colors() {
    // The three fixed colours are not entered in known_, so an unnamed gradient stop of the same
    // value does not refer to them.
    colors_.push_back(color_el("Color/Black", "Process", color::Color::cmyk(0, 0, 0, 1), "Specialblack", "Black",
                               {false, false, true}));
    colors_.push_back(
        color_el("Color/Paper", "Process", paper_color(d_), "Specialpaper", "Paper", {true, false, true}));
    colors_.push_back(color_el("Color/Registration", "Registration", color::Color::cmyk(1, 1, 1, 1),
                               "Specialregistration", "Registration", {false, false, true}));
    std::size_t order = 0;
    for (const ProcessInk& ink : k_process_inks) {
      const std::string self = unique(used_, fmt::format("Ink/$ID/{}", ink.name));
      // Trap orders start at 1, so the process inks take 1 to 4. swatches() continues from the
      // size of inks_, which gives the first spot ink 5.
      inks_.push_back(ink_el(self, fmt::format("$ID/{}", ink.name), ink.angle, false, ink.density, ++order));
    }
  }

  // The first swatch of a name is the one every reference names; a later one would repeat its id.
  bool first_of_name(const color::Swatch& s) { return written_.insert(s.name).second; }

  void swatches() {
    const doc::InkManager& inks = d_.inks;
    for (const color::Swatch& s : *d_.swatches) {
      // The special test comes first, so a special swatch does not use up its name. A gradient
      // that gets this far does take its name, though its element is left to gradients(); a later
      // colour or tint of that name is then skipped.
      if (s.is_special() || !first_of_name(s)) continue;
      const std::string self = ex_.sw(s.name);
      if (const auto* c = std::get_if<color::SwatchColor>(&s.value)) {
        const bool spot = c->color_type == color::ColorType::spot;
        colors_.push_back(color_el(self, spot ? "Spot" : "Process", c->color, "Normal", s.name, {}));
        // Process and spot colours are both remembered, so an unnamed gradient stop of equal value
        // points at the swatch and no second colour is made.
        remember(c->color, self);
        if (!spot) continue;
        // Conversion applies when the whole document asks for it or when this ink is listed by
        // name.
        const bool to_process = inks.all_to_process || to_process_.contains(s.name);
        xml::El ink = ink_el(unique(used_, "Ink/" + base::escape_name(s.name)), s.name, "45", to_process, "0.5",
                             inks_.size() + 1);
        if (const auto alias = aliases_.find(s.name); alias != aliases_.end())
          ink.attrs.insert(ink.attrs.begin(), {xml::Name("AliasInkName"), alias->second});
        inks_.push_back(std::move(ink));
      } else if (const auto* t = std::get_if<color::SwatchTint>(&s.value)) {
        // Tints are not entered in known_, so a gradient stop reaches one only by its swatch name.
        tints_.push_back(xml::El::make("Tint")
                             .attr("Self", self)
                             .attr("TintValue", pct(t->tint))
                             .attr("BaseColor", ex_.sw(t->base))
                             .attr("Name", s.name)
                             .attr("ColorOverride", "Normal")
                             .attr("AlternateSpace", "NoAlternateColor")
                             .attr("AlternateColorValue", "")
                             .attr("ColorEditable", "true")
                             .attr("ColorRemovable", "true")
                             .attr("Visible", "true")
                             .attr("SwatchCreatorID", "7937"));
      }
    }
  }

  // Finds the id for a stop in three steps: the named swatch, if it exists and is paper,
  // registration, a colour or a tint; else a colour already written with the same value; else a
  // new colour. A stop naming a missing swatch or another gradient therefore falls back on its own
  // colour value.
  std::string stop_color(const color::GradientStop& stop) {
    if (stop.swatch) {
      const auto named = by_name_.find(*stop.swatch);
      if (named != by_name_.end()) {
        const color::SwatchValue& v = named->second->value;
        if (std::holds_alternative<color::SwatchPaper>(v) || std::holds_alternative<color::SwatchRegistration>(v) ||
            std::holds_alternative<color::SwatchColor>(v) || std::holds_alternative<color::SwatchTint>(v))
          return ex_.sw(*stop.swatch);
      }
    }
    if (const std::optional<ColorKey> key = key_of(stop.color))
      if (const auto same = known_.find(*key); same != known_.end()) return same->second;
    std::string self = "Color/" + ex_.fresh();
    // A colour swatch may be named like a counter id.
    while (swatch_ids_.contains(self)) self = "Color/" + ex_.fresh();
    // The new colour is written with Visible false and no name of its own. Remembering it lets
    // later stops of the same value share it.
    colors_.push_back(color_el(self, "Process", stop.color, "Normal", "$ID/", {true, true, false}));
    remember(stop.color, self);
    return self;
  }

  // Colours are identical when their models and components are equal; a NaN component equals
  // nothing, so such a colour is never looked up.
  using ColorKey = std::pair<std::size_t, std::array<float, 4>>;
  // The model's index is part of the key because the components alone are ambiguous: RGB black and
  // CMYK without ink are both four zeros. Models with fewer than four components leave the spare
  // places at 0. The last branch takes Gray without a test, so a further colour model needs its
  // own branch, or std::get throws.
  static std::optional<ColorKey> key_of(const color::Color& c) {
    ColorKey key{c.value.index(), {}};
    if (const auto* rgb = std::get_if<color::Color::Rgb>(&c.value)) key.second = {rgb->r, rgb->g, rgb->b, 0};
    else if (const auto* cmyk = std::get_if<color::Color::Cmyk>(&c.value)) key.second = {cmyk->c, cmyk->m, cmyk->y, cmyk->k};
    else key.second = {std::get<color::Color::Gray>(c.value).k, 0, 0, 0};
    // The key is used in an ordered map, and NaN would break the ordering the map relies on.
    // Without a key the colour is not remembered either, so each such stop gets a colour of its
    // own.
    if (std::ranges::any_of(key.second, [](float v) { return std::isnan(v); })) return std::nullopt;
    return key;
  }
  // The first colour of a value keeps it.
  void remember(const color::Color& c, const std::string& self) {
    if (const std::optional<ColorKey> key = key_of(c)) known_.emplace(*key, self);
  }

  void gradients() {
    std::set<std::string> done;
    for (const color::Swatch& s : *d_.swatches) {
      const auto* g = std::get_if<color::SwatchGradient>(&s.value);
      // Only gradients enter this set, so a swatch of another kind with the same name does not
      // block one here.
      if (!g || !done.insert(s.name).second) continue;
      // "[Black]" holding a gradient is still the fixed black.
      const std::string self = ex_.sw(s.name);
      if (!self.starts_with("Gradient/")) continue;
      xml::El el = xml::El::make("Gradient")
                       .attr("Self", self)
                       .attr("Type", g->gradient.kind == color::GradientKind::radial ? "Radial" : "Linear")
                       .attr("Name", s.name)
                       .attr("ColorEditable", "true")
                       .attr("ColorRemovable", "true")
                       .attr("Visible", "true")
                       .attr("SwatchCreatorID", "7937");
      const auto& stops = g->gradient.stops;
      for (std::size_t i = 0; i < stops.size(); ++i) {
        const std::string color = stop_color(stops[i]);
        // Drawn from the counter: a name-derived id could meet another gradient's.
        xml::El stop = xml::El::make("GradientStop")
                           .attr("Self", ex_.fresh())
                           .attr("StopColor", color)
                           .attr("Location", pct(stops[i].offset));
        // The model keeps a midpoint on the stop before the interval, while the element carries it
        // on the stop after. With 0.3 on the first of two stops, the second element gets the
        // percentage of 0.3, the first gets none, and the last stop's own midpoint is not written.
        if (i > 0) stop.set("Midpoint", pct(stops[i - 1].midpoint));
        el.push(std::move(stop));
      }
      gradients_.push_back(std::move(el));
    }
  }

  void color_groups(xml::El& root) {
    // The root group's id is reserved from the start, so a document group cannot take it. The set
    // is local because these ids do not compete with those of inks.
    std::set<std::string> groups{"ColorGroup/[Root Color Group]"};
    for (const doc::ColorGroup& group : d_.color_groups) {
      xml::El el = xml::El::make("ColorGroup")
                       .attr("Self", unique(groups, "ColorGroup/" + base::escape_name(group.name)))
                       .attr("Name", group.name)
                       .attr("IsRootColorGroup", "false");
      for (const std::string& member : group.swatches) {
        const auto self = ex_.swatches.find(member);
        // A member without an id in the swatch table is dropped, since the reference would point
        // at nothing. The group itself is written even when no member remains.
        if (self == ex_.swatches.end()) continue;
        el.push(xml::El::make("ColorGroupSwatch").attr("Self", ex_.fresh()).attr("SwatchItemRef", self->second));
      }
      root.push(std::move(el));
    }
  }

  void stroke_styles(xml::El& root) {
    for (const doc::StrokeStyleDef& style : d_.stroke_styles) {
      const auto self = ex_.stroke_styles.find(style.name);
      // A style needs an id in the context's table, and the first definition of a name is the one
      // that counts.
      if (self == ex_.stroke_styles.end() || !strokes_written_.insert(style.name).second) continue;
      if (std::optional<xml::El> el = stroke_style_el(style, self->second)) root.push(std::move(*el));
    }
    for (const std::string_view name : k_builtin_strokes)
      root.push(xml::El::make("StrokeStyle")
                    .attr("Self", fmt::format("StrokeStyle/$ID/{}", name))
                    .attr("Name", fmt::format("$ID/{}", name)));
  }

  Ex& ex_;
  const doc::Document& d_;
  std::vector<xml::El> colors_, inks_, tints_, gradients_;
  /// `Self` of the colour swatches and the stop colours made so far, by value.
  std::map<ColorKey, std::string> known_;
  // First swatch of each name, pointing into the document's list; stop_color uses it to learn what
  // kind of swatch a stop names.
  std::unordered_map<std::string, const color::Swatch*> by_name_;
  std::unordered_set<std::string> to_process_;
  std::unordered_map<std::string, std::string> aliases_;
  // used_ holds ink ids, written_ swatch names, strokes_written_ stroke style names, and
  // swatch_ids_ the ids of the context's swatches, which new stop colours must avoid.
  std::set<std::string> used_, written_, strokes_written_, swatch_ids_;
};

}  // namespace

// color_value supplies the space and the components together, so the two attributes agree. The id
// is written as given; keeping it unique is up to the caller.
xml::El color_el(std::string_view self, std::string_view model, const color::Color& color,
                 std::string_view override_name, std::string_view name, ColorFlags flags) {
  const auto [space, value] = color_value(color);
  return xml::El::make("Color")
      .attr("Self", self)
      .attr("Model", model)
      .attr("Space", space)
      .attr("ColorValue", value)
      .attr("ColorOverride", override_name)
      .attr("AlternateSpace", "NoAlternateColor")
      .attr("AlternateColorValue", "")
      .attr("Name", name)
      .attr("ColorEditable", bool_s(flags.editable))
      .attr("ColorRemovable", bool_s(flags.removable))
      .attr("Visible", bool_s(flags.visible))
      .attr("SwatchCreatorID", "7937");
}

std::string graphic_part(Ex& ex) { return GraphicWriter(ex).write(); }

}  // namespace vt::idml::exporter
