// Swatches a reference can name: a colour, gradient or smooth shade without a name is written only
// when a tint, a gradient stop or another part refers to it. The colour-group reference of each
// swatch is left out, since the designmap writes no colour groups yet.
#include "indd/idml/graphic.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "base/name_escape.h"
#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/attrs/kind.h"
#include "indd/idml/defaults.h"
#include "indd/idml/format.h"
#include "indd/idml/layers_sections.h"
#include "indd/idml/state.h"
#include "indd/idml/write.h"

namespace vt::indd::idml {

namespace {

using model::color::Color;
using vt::idml::xml::Xml;

// Written into the part for any document, in this order, with both Self and Name under "$ID/":
// "Wavy" gives "StrokeStyle/$ID/Wavy" and "$ID/Wavy".
constexpr std::array<std::string_view, 18> k_builtin_strokes = {
    "Triple_Stroke", "ThickThinThick",  "ThinThickThin",    "ThickThick",    "ThickThin",     "ThinThick",
    "ThinThin",      "Japanese Dots",   "White Diamond",    "Left Slant Hash", "Right Slant Hash", "Straight Hash",
    "Wavy",          "Canned Dotted",   "Canned Dashed 3x2", "Canned Dashed 4x4", "Dashed",     "Solid"};
// Indexed by a dashed style's end-cap code, so the order is fixed: code 1 gives "RoundEndCap". A
// code of 3 or more lies past the end and writes no EndCap.
constexpr std::array<std::string_view, 3> k_end_caps = {"ButtEndCap", "RoundEndCap", "ProjectingEndCap"};

std::string_view boolean(bool b) { return b ? "true" : "false"; }

void swatch_flags(Xml& x, const model::color::SwatchFlags& f) {
  x.attr("ColorEditable", boolean(f.editable)).attr("ColorRemovable", boolean(f.removable)).attr("Visible", boolean(f.visible));
}

// Writes both alternate attributes or neither. Tints call it too, with their base colour, so a
// tint repeats the alternate of the colour it thins.
void alternate(Xml& x, const Color& c) {
  if (const auto alt = c.idml_alternate()) x.attr("AlternateSpace", alt->first).attr("AlternateColorValue", format::nums(alt->second));
}

// Lists such as InkList are separated by blanks, so a blank inside an entry has to be masked or
// one name would read as two: "Dark Red" becomes "Dark%20Red". Other characters, a "%" included,
// pass unchanged.
std::string blanks_escaped(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    if (ch == ' ')
      out += "%20";
    else
      out += ch;
  }
  return out;
}

/// The shortest fixed-point text that reads back to the same number; "0" for what is not finite.
std::string fixed(double v) {
  // std::to_chars would spell these as "inf" or "nan", which are no numbers in the output.
  if (!std::isfinite(v)) return "0";
  // Fixed notation writes out all zeros of very large and very small values, over 300 characters
  // at the extremes of double; the buffer leaves room for that.
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return res.ec == std::errc{} ? std::string(buf, res.ptr) : std::string("0");
}

// Both the ink's own Self and the InkList entries of mixed inks come from here, so the references
// match their targets.
std::string ink_self(const model::color::Ink& ink) { return "Ink/" + base::escape_name(ink.name.idml()); }

// Objects by uid, as pointers into the document's own lists. The document must outlive the maps
// and its lists must not change meanwhile.
struct Lookups {
  std::unordered_map<std::uint32_t, const model::color::Ink*> inks;
  std::unordered_map<std::uint32_t, const Color*> colors;
  std::unordered_map<std::uint32_t, const model::color::MixedInk*> mixed;
};

// Writes one mixed ink or group. A member takes the ink and spot-colour lists of its group when
// that group is found, and its own lists otherwise; percentages, name, flags and creator always
// come from `m` itself.
void mixed_ink(const Writer& w, Xml& x, const model::color::MixedInk& m, const Lookups& look) {
  const model::color::MixedInk* lists = &m;
  if (m.member)
    if (const auto g = look.mixed.find(m.group); g != look.mixed.end()) lists = g->second;
  std::vector<const model::color::Ink*> inks;
  for (const std::uint32_t uid : lists->inks) {
    const auto it = look.inks.find(uid);
    // An ink or spot colour that cannot be resolved drops the whole mixed ink without a warning.
    // Both lists are resolved before the element is started, so leaving here cannot leave a
    // half-written element open.
    if (it == look.inks.end()) return;
    inks.push_back(it->second);
  }
  std::vector<const Color*> spots;
  for (const std::uint32_t uid : lists->spot_colors) {
    const auto it = look.colors.find(uid);
    if (it == look.colors.end()) return;
    spots.push_back(it->second);
  }
  const auto joined = [](const auto& list, auto text) {
    std::string out;
    for (const auto* p : list) {
      if (!out.empty()) out += ' ';
      out += blanks_escaped(text(*p));
    }
    return out;
  };
  x.start(m.is_group ? "MixedInkGroup" : "MixedInk").attr("Self", m.reference()).attr("Model", "Mixedinkmodel");
  if (!m.is_group) x.attr("Space", "MixedInk");
  x.attr("InkList", joined(inks, [](const model::color::Ink& i) { return ink_self(i); }));
  if (!m.is_group) {
    // Shares become percentages, 0.5 giving "50". `fixed` is used rather than `format::num`
    // because the latter switches to an exponent for very small values.
    std::string percentages;
    for (const double v : m.values) percentages += (percentages.empty() ? "" : " ") + fixed(v * 100);
    x.attr("InkPercentages", percentages);
    // Only a member looks for its group's reference. An ink outside a group, or one whose group
    // has no swatch reference, gets "n".
    const auto base = m.member ? w.document.swatch_refs.find(m.group) : w.document.swatch_refs.end();
    x.attr("BaseColor", base == w.document.swatch_refs.end() ? std::string("n") : base->second);
  }
  x.attr("InkNameList", joined(inks, [](const model::color::Ink& i) { return i.name.idml(); }));
  x.attr("MixedInkSpotColorNameList", joined(spots, [](const Color& c) { return c.idml_name(); }));
  x.attr("MixedInkSpotColorList", joined(spots, [](const Color& c) { return c.reference(); }));
  x.attr("Name", m.name);
  swatch_flags(x, m.flags);
  if (m.creator_id) x.attr("SwatchCreatorID", fmt::format("{}", *m.creator_id));
  x.end();
}

}  // namespace

// Builds the part in one pass over the document, in the numbered order. `used` is compared with
// complete Self texts such as "PastedSmoothShade/u1f", so callers must collect references in
// exactly that spelling.
std::string graphic(const Writer& w, const std::set<std::string>& used) {
  const model::document::Document& d = w.document;
  const auto major = w.dom_numbers().first;
  Xml x;
  w.package_root(x, "Graphic");

  // Colours a tint, gradient stop or mixed ink names are kept even without a name.
  std::unordered_set<std::uint32_t> referenced;
  // These are uids found inside the document, while `used` holds reference texts from other parts;
  // an unnamed colour survives through either. Stops count even when their gradient is itself left
  // out below.
  for (const auto& g : d.gradients)
    for (const auto& s : g.stops) referenced.insert(s.color);
  for (const auto& t : d.tints) referenced.insert(t.tint.base);
  for (const auto& m : d.mixed_inks) referenced.insert(m.spot_colors.begin(), m.spot_colors.end());
  Lookups look;
  // try_emplace keeps the first object of a uid, so a duplicate later in the list does not replace
  // it in the lookups.
  for (const Color& c : d.colors) look.colors.try_emplace(c.uid, &c);
  for (const auto& i : d.inks) look.inks.try_emplace(i.uid, &i);
  for (const auto& m : d.mixed_inks) look.mixed.try_emplace(m.uid, &m);

  // 1. Colours.
  for (const Color& c : d.colors) {
    const std::string self = c.reference();
    if (c.name.empty() && !referenced.contains(c.uid) && !used.contains(self)) continue;
    x.start("Color").attr("Self", self);
    const auto model = model::color::model_name(c.model);
    if (model) x.attr("Model", *model);
    x.attr("Space", model::color::space_name(c.space()))
        .attr("ColorValue", format::nums(c.idml_values()))
        .attr("ColorOverride", model::color::override_name(c.override_code));
    // The defaults row for this colour model supplies further attributes. Its "Model" entry is
    // skipped because that attribute has been written above.
    if (model)
      if (const auto row = values::keyed("Color", *model))
        for (const auto& [name, value] : row->attributes)
          if (name != "Model") x.attr(name, value);
    x.attr("Name", c.idml_name());
    swatch_flags(x, c.flags);
    alternate(x, c);
    if (c.creator_id) x.attr("SwatchCreatorID", fmt::format("{}", *c.creator_id));
    // Depends on the major version: 15 and below write no ConvertToHsb, 16 and up write "true" for
    // HSB colours and "false" for the others.
    if (major > 15) x.attr("ConvertToHsb", boolean(c.space() == model::color::Space::hsb));
    x.end();
  }
  // 2. Inks.
  for (const auto& ink : d.inks) {
    x.start("Ink").attr("Self", ink_self(ink)).attr("Name", ink.name.idml()).attr("Angle", format::num(ink.angle));
    if (ink.convert_to_process) x.attr("ConvertToProcess", boolean(*ink.convert_to_process));
    x.attr("Frequency", format::num(ink.frequency));
    if (ink.neutral_density) x.attr("NeutralDensity", format::num(*ink.neutral_density));
    x.attr("TrapOrder", fmt::format("{}", ink.trap_order));
    add_missing(x, *w.observed("Ink"));
    x.end();
  }
  // 3. Mixed-ink groups, then mixed inks, each by name.
  {
    // Pointers are sorted, so the document stays as it is. Groups come before mixed inks, and the
    // stable sort keeps document order between equal names.
    std::vector<const model::color::MixedInk*> sorted;
    for (const auto& m : d.mixed_inks) sorted.push_back(&m);
    std::ranges::stable_sort(sorted, [](const auto* a, const auto* b) {
      if (a->is_group != b->is_group) return a->is_group;
      return a->name < b->name;
    });
    for (const auto* m : sorted) mixed_ink(w, x, *m, look);
  }
  // 4. Pasted smooth shades: the constant one, and the axial ones something refers to, by uid.
  {
    // A common view of both shade kinds that owns nothing: contents, matrix and name point into
    // the document or into `b` below. A null `matrix` means there is none to write.
    struct Shade {
      std::uint32_t uid;
      std::string_view type;
      std::span<const std::uint8_t> contents;
      const std::array<double, 6>* matrix;
      const std::optional<model::settings::ShadeName>* name;
    };
    std::vector<Shade> shades;
    // Backs the constant shade's contents. It is declared outside the branch so that it lives
    // until the shades are written, and it must not grow once a span of it is taken, since
    // reallocation would leave that span dangling.
    std::vector<std::uint8_t> b;
    if (const auto& c = d.constant_shade) {
      // Appends the low `n` bytes of `v`, most significant first: push(0x01020304, 4) adds 01 02
      // 03 04.
      const auto push = [&](std::uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
      };
      // The contents are the four-byte code followed by eight bytes for each value, the bit
      // pattern of the double. Two values would make 4 + 2 * 8 = 20 bytes.
      push(c->code, 4);
      for (const double v : c->values) push(std::bit_cast<std::uint64_t>(v), 8);
      // Taken whether or not `used` names it, unlike the axial shades, and without a matrix.
      shades.push_back({c->uid, "ConstantShade", b, nullptr, &c->name});
    }
    for (const auto& a : d.axial_shades)
      if (used.contains("PastedSmoothShade/" + format::uref(a.uid))) shades.push_back({a.uid, "AxialShade", a.shading, &a.header, &a.name});
    std::ranges::stable_sort(shades, {}, &Shade::uid);
    for (const Shade& s : shades) {
      const auto row = values::keyed("PastedSmoothShade", s.type);
      if (!row) continue;
      x.start("PastedSmoothShade").attr("Self", "PastedSmoothShade/" + format::uref(s.uid)).attr("ContentsType", s.type);
      if (s.matrix) x.attr("ContentsMatrix", format::nums(*s.matrix));
      // The first half of a shade name selects its spelling: when set, the text goes through
      // `builtin_key`, otherwise it is written as it stands. A shade without a name gets no Name
      // here.
      if (*s.name) x.attr("Name", (*s.name)->first ? object::builtin_key((*s.name)->second) : (*s.name)->second);
      // Defaults only fill gaps. Without the check a row could repeat an attribute already written
      // from the document.
      for (const auto& [name, value] : row->attributes)
        if (!x.has_attr(name)) x.attr(name, value);
      x.start("Properties").start("Contents").cdata(format::base64_lines(s.contents)).end().end();
      x.end();
    }
  }
  // 5. Tints.
  for (const auto& t : d.tints) {
    // A tint is meaningless without the reference of its base, so it is dropped with a warning
    // before its element is started.
    const auto base = d.swatch_refs.find(t.tint.base);
    if (base == d.swatch_refs.end()) {
      warn(w, fmt::format("tint {} has no base colour; left out", t.name));
      continue;
    }
    x.start("Tint")
        .attr("Self", t.reference)
        .attr("TintValue", format::num(t.tint.value))
        .attr("BaseColor", base->second)
        .attr("Name", t.name)
        .attr("ColorOverride", model::color::override_name(t.tint.override_code));
    if (const auto c = look.colors.find(t.tint.base); c != look.colors.end()) alternate(x, *c->second);
    add_missing(x, *w.observed("Tint"));
    x.end();
  }
  // 6. The None swatch.
  x.start("Swatch").attr("Self", "Swatch/None").attr("Name", "None");
  x.attr("ColorEditable", "false").attr("ColorRemovable", "false").attr("Visible", "true");
  add_missing(x, *w.observed("Swatch"));
  x.end();
  // 7. Gradients.
  for (const auto& g : d.gradients) {
    const std::string self = g.reference();
    // An unnamed gradient is kept only through `used`; nothing inside this part refers to
    // gradients, so there is no second test as for colours.
    if (g.name.empty() && !used.contains(self)) continue;
    x.start("Gradient").attr("Self", self).attr("Type", g.type_name()).attr("Name", g.idml_name());
    swatch_flags(x, g.flags);
    add_missing(x, *w.observed("Gradient"));
    for (std::size_t i = 0; i < g.stops.size(); ++i) {
      const auto& s = g.stops[i];
      const auto colour = d.swatch_refs.find(s.color);
      // The Self carries the stop's index from 0: the second stop of gradient 0x1f is
      // "u1fGradientStop1". A colour without a reference falls back to black so the stop keeps its
      // place. Location is a percentage rounded to nine decimals, which removes binary noise: 0.07
      // * 100 is 7.000000000000001 and is written as "7".
      x.start("GradientStop")
          .attr("Self", fmt::format("{}GradientStop{}", format::uref(g.uid), i))
          .attr("StopColor", colour == d.swatch_refs.end() ? std::string("Color/Black") : colour->second)
          .attr("Location", format::num(std::round(s.location * 100 * 1e9) / 1e9));
      if (const auto mid = g.idml_midpoint(i)) x.attr("Midpoint", format::num(*mid));
      x.end();
    }
    x.end();
  }
  // 8.–9. Stroke styles.
  for (const std::string_view name : k_builtin_strokes)
    x.start("StrokeStyle").attr("Self", fmt::format("StrokeStyle/$ID/{}", name)).attr("Name", fmt::format("$ID/{}", name)).end();
  for (const auto& s : d.stroke_styles) {
    if (s.dashed) {
      x.start("DashedStrokeStyle").attr("Self", kind::custom_stroke_ref(s)).attr("DashArray", format::nums(s.values));
      // Only code 3 produces the attribute; other codes write nothing.
      if (s.corner_adjustment == 3) x.attr("StrokeCornerAdjustment", "DashesAndGaps");
      if (s.end_cap < k_end_caps.size()) x.attr("EndCap", k_end_caps[s.end_cap]);
    } else {
      // Scaled on a copy since the document is const. Stripe positions are written as percentages,
      // 0.25 as "25", while dash lengths above go out unscaled.
      std::vector<double> stripes = s.values;
      for (double& v : stripes) v *= 100;
      x.start("StripedStrokeStyle").attr("Self", kind::custom_stroke_ref(s)).attr("StripeArray", format::nums(stripes));
    }
    x.attr("Name", s.name).end();
  }
  x.end();
  return x.finish();
}

}  // namespace vt::indd::idml
