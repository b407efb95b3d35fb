// Page items: shapes and groups with their outline, transform, flags, object style, paint,
// corners and transparency.
#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "base/log.h"
#include "base/name_escape.h"
#include "idml/corners.h"
#include "idml/import/frame_options.h"
#include "idml/import/importer.h"
#include "idml/import/paths.h"
#include "idml/names/enums.h"
#include "idml/values/format.h"
#include "idml/values/parse.h"

namespace vt::idml::import {

namespace {

// A text frame shares the rectangle's shape, so item() tests the element's name again later to
// tell the two apart. An element that gives nothing here is not a page item, and item() leaves
// before it takes an id for it.
std::optional<doc::Shape> shape_of(std::string_view local) {
  if (local == "Rectangle" || local == "TextFrame") return doc::Shape::rectangle;
  if (local == "Oval") return doc::Shape::oval;
  if (local == "Polygon") return doc::Shape::polygon;
  if (local == "GraphicLine") return doc::Shape::graphic_line;
  if (local == "Group") return doc::Shape::group;
  return std::nullopt;
}

bool is_graphic(std::string_view local) {
  return local == "Image" || local == "PDF" || local == "EPS" || local == "WMF" || local == "PICT" || local == "SVG" ||
         local == "ImportedPage";
}

// These are the six names that shape_of accepts, and the two lists have to agree. A group hands
// every child to item(), while another shape filters its children through this test first, so a
// name known only to shape_of would be imported inside groups but skipped inside shapes.
bool is_nested_item(std::string_view local) {
  return local == "Rectangle" || local == "TextFrame" || local == "Group" || local == "Polygon" ||
         local == "GraphicLine" || local == "Oval";
}

// Absent and unreadable texts both give nothing rather than a number, which leaves the choice of
// default to the caller: a fill keeps the tint it was built with, a graphic takes 1.
std::optional<float> tint_of(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  const auto v = xml::read_number(xml::trim(*text));
  if (!v) return std::nullopt;
  return values::tint(*v);
}

std::string label_of(const xml::El& e) { return std::string(e.get("Self").value_or("an item")); }

/// Why a transform of six numbers cannot be used as written, if it cannot: a number too large to
/// compute with (one beyond the floating-point range, or products of two that are), or a transform
/// that flattens the item. Other texts give the identity unreported, as an absent value does.
std::optional<std::string_view> unusable_transform(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  std::vector<double> v;
  for (const std::string_view word : values::words(*text))
    if (const auto number = xml::read_number(word)) v.push_back(*number);
  // NaN has to be ruled out before the determinant is computed. It would make the determinant
  // non-finite and be reported as out of range, though such a text counts as one that gives the
  // identity unreported.
  if (v.size() != 6 || std::ranges::any_of(v, [](double x) { return std::isnan(x); })) return std::nullopt;
  // Only the first four numbers enter the determinant, so an infinite offset is caught by the
  // separate test over all six. "1 2 2 4 0 0" gives 1·4 − 2·2 = 0 and is singular; 1e200 on both
  // diagonal places is finite as written, but its product overflows.
  const double det = v[0] * v[3] - v[1] * v[2];
  if (!std::isfinite(det) || std::ranges::any_of(v, [](double x) { return std::isinf(x); }))
    return "a number of its transform is out of range";
  if (det == 0.0) return "its transform is singular";
  return std::nullopt;
}

/// The gradient line from `GradientFillStart`-like attributes: (x, y) to (x + L cos a, y − L sin a).
std::optional<doc::GradientVector> gradient_line(const xml::El& e, std::string_view start, std::string_view length,
                                                 double angle) {
  const auto p = e.prop(start);
  if (!p) return std::nullopt;
  const std::vector<double> xy = values::nums(*p);
  const auto l = e.num(length);
  // The negated comparison also rejects a NaN length. With start (10, 20), length 100 and angle 90
  // the line ends at about (10, −80): y is subtracted, so a positive angle leads towards smaller
  // y.
  if (xy.size() != 2 || !l || !(*l > 0.0)) return std::nullopt;
  const double a = angle * std::numbers::pi / 180.0;
  return doc::GradientVector{xy[0], xy[1], xy[0] + *l * std::cos(a), xy[1] - *l * std::sin(a)};
}

}  // namespace

doc::TextFrameOptions Importer::text_frame_options_of(const xml::El& e) {
  const auto preference = with_style(e, "TextFramePreference");
  Prefs prefs;
  // Prefs holds a pointer into `preference`, so that local must stay alive for as long as prefs is
  // read, which includes the column rule colour below.
  if (preference) prefs.elements.push_back(&*preference);
  doc::TextFrameOptions options = text_frame_options(prefs);
  if (const auto color = prefs.prop("ColumnRuleStrokeColor")) options.column_rule_color = swatch_ref(*color);
  // The grid is set only when the switch reads exactly "true", on the element or through its
  // style. Otherwise the values beside it are ignored, even if they are present.
  if (const auto grid = with_style(e, "BaselineFrameGridOption"); grid && grid->get("UseCustomBaselineFrameGrid") == "true") {
    options.baseline_grid = doc::FrameBaselineGrid{
        .start = grid->num("StartingOffsetForBaselineFrameGrid").value_or(0.0),
        .increment = grid->num("BaselineFrameGridIncrement").value_or(12.0),
        .relative_to = frame_grid_relative(grid->get("BaselineFrameGridRelativeOption").value_or("TopOfPage")),
    };
  }
  return options;
}

// Builds one item and, through recursion, the items inside it. The steps depend on their order:
// the id is registered before any child is read, the outline is set before the corners are named
// from it, and the content comes last because its branches return early. The result is empty only
// for an element that is not a page item.
std::optional<doc::Item> Importer::item(const xml::El& e, const geom::Affine& parent) {
  // 1.
  const std::string_view local = e.local();
  const auto shape = shape_of(local);
  if (!shape) return std::nullopt;
  // 2.
  const doc::ItemId id{next_id()};
  // When two elements carry the same `Self`, the later one takes over the entry. Step 8 looks in
  // this same map, so an overridden item is found only if it was imported before the item that
  // overrides it.
  if (const auto self = e.get("Self")) item_refs.insert_or_assign(std::string(*self), id);
  // 3.
  doc::LayerId layer = layers.empty() ? doc::LayerId{} : layers.front().id;
  if (!layer_refs.empty())
    if (const auto named = e.get("ItemLayer"))
      if (const auto found = layer_refs.find(std::string(*named)); found != layer_refs.end()) layer = found->second;
  // 4.
  const xml::El* geometry = e.prop_el("PathGeometry");
  doc::Item it = doc::Item::make(id, layer, *shape, geometry ? path_of(*geometry) : geom::PathData{});
  // 5. A transform that flattens the item, or that cannot be multiplied out, cannot be drawn or
  // inverted: the identity stands in.
  geom::Affine own = values::parse_affine(e.get("ItemTransform"));
  if (const auto unusable = unusable_transform(e.get("ItemTransform"))) {
    warn("item transform", fmt::format("{}: {}; the identity is used", label_of(e), *unusable));
    own = geom::Affine::identity();
  }
  // Both recursive calls below pass the identity as parent, so a nested item's transform stays
  // relative to the item that contains it. Passing `it.xf` down would count the outer transform in
  // the child too.
  it.xf = parent * own;
  // 6.
  if (const auto name = e.get("Name"); name && *name != "$ID/") it.name = std::string(*name);
  // 7.
  it.locked = e.get("Locked") == "true";
  // Visibility is tested against "false" and the other two flags against "true", so an item
  // without these attributes is unlocked, visible and printing.
  it.hidden = e.get("Visible") == "false";
  it.nonprinting = e.get("Nonprinting") == "true";
  // 8.
  if (const auto overridden = e.get("OverriddenPageItem"))
    if (const auto found = item_refs.find(std::string(*overridden)); found != item_refs.end() && is_parent_item(found->second))
      it.extras.make_mut().overrides = found->second;
  // 9.
  if (const auto style = e.get("AppliedObjectStyle")) {
    if (const auto found = object_style_refs.find(std::string(*style)); found != object_style_refs.end())
      it.object_style = found->second;
    else {
      // The style is not among those imported, so its name is resolved against the built-in ones.
      // The prefix goes first and the escapes are undone afterwards, since the lookup takes the
      // bare name.
      std::string_view bare = *style;
      if (bare.starts_with("ObjectStyle/")) bare.remove_prefix(std::string_view("ObjectStyle/").size());
      it.object_style = values::style_name_in(values::k_object_builtins, base::unescape_name(bare));
    }
  }
  if (*shape != doc::Shape::group) {
    // 10.
    doc::Fill fill;
    if (const auto v = attr_or_style(e, "FillColor")) fill.swatch = swatch_ref(*v);
    if (const auto t = tint_of(attr_or_style(e, "FillTint"))) fill.tint = *t;
    fill.overprint = attr_or_style(e, "OverprintFill") == "true";
    const double fill_angle = e.num("GradientFillAngle").value_or(0.0);
    // An angle of 0 leaves gradient_angle unset, yet the line below is still computed from it:
    // start (10, 20) with length 50 ends at (60, 20).
    if (fill_angle != 0.0) fill.gradient_angle = fill_angle;
    fill.gradient_vector = gradient_line(e, "GradientFillStart", "GradientFillLength", fill_angle);
    it.fill = std::move(fill);
    doc::Stroke stroke = stroke_from(e, true);
    // A stroke of zero, negative or NaN weight becomes a [None] stroke of weight 1, so a weight
    // that is not positive never reaches the item. The swatch has to change along with the weight,
    // or an invisible stroke would turn into a visible one.
    if (!(stroke.weight > 0.0)) {
      stroke.swatch = std::string(color::k_none_swatch);
      stroke.weight = 1.0;
    }
    const double stroke_angle = e.num("GradientStrokeAngle").value_or(0.0);
    if (stroke_angle != 0.0) stroke.gradient_angle = stroke_angle;
    stroke.gradient_vector = gradient_line(e, "GradientStrokeStart", "GradientStrokeLength", stroke_angle);
    it.stroke = std::move(stroke);
    // 11.
    std::vector<const xml::El*> sources{&e};
    for (const xml::El* style : object_style_chain(e)) sources.push_back(style);
    const auto first_of = [&](const std::string& specific, std::string_view general) -> std::optional<std::string_view> {
      for (const xml::El* source : sources) {
        if (const auto v = source->get(specific)) return v;
        if (const auto v = source->get(general)) return v;
      }
      return std::nullopt;
    };
    geom::CornerOptions corners;
    bool any = false;
    const auto names = corner_names(it.path);
    for (std::size_t i = 0; i < 4; ++i) {
      const std::string prefix(names[i]);
      if (const auto option = first_of(prefix + "CornerOption", "CornerOption")) {
        corners.corners[i].shape = names::corner_in(*option);
        // A radius alone does not count: corners are stored only if at least one of the four has a
        // shape other than none.
        any = any || corners.corners[i].shape != geom::CornerShape::none;
      }
      const auto radius = first_of(prefix + "CornerRadius", "CornerRadius");
      const auto r = radius ? xml::read_number(xml::trim(*radius)) : std::nullopt;
      // A missing, unreadable or infinite radius falls back to 12. The size is filled in for
      // unshaped corners too.
      corners.corners[i].size = r && std::isfinite(*r) ? *r : 12.0;
    }
    if (any) it.corners = corners;
  }
  // 12.
  if (const auto transparency = with_style(e, "TransparencySetting")) {
    if (const xml::El* blending = transparency->find("BlendingSetting")) {
      if (const auto opacity = blending->num("Opacity")) {
        if (*opacity < 0.0 || *opacity > 100.0)
          warn("item opacity", fmt::format("{}: its opacity {} is outside 0 … 100; {} is used", label_of(e),
                                           values::num(*opacity), values::num(std::clamp(*opacity, 0.0, 100.0))));
        // An opacity of 150 is reported and stored as 1.0, one of −5 as 0.0, and 40 becomes 0.4
        // without a report.
        it.opacity = static_cast<float>(std::clamp(*opacity / 100.0, 0.0, 1.0));
      }
      if (const auto mode = blending->get("BlendMode")) it.blend = names::blend_in(*mode);
    }
    it.effects = effects_in(*transparency, doc::Effects{});
  }
  // 13.
  if (const auto wrap = with_style(e, "TextWrapPreference")) {
    doc::TextWrap w = text_wrap(*wrap);
    if (const xml::El* boundary = wrap->prop_el("PathGeometry")) {
      // A boundary that cannot be read costs only the custom path; the remaining wrap settings are
      // still stored below.
      if (auto path = wrap_path_of(*boundary)) w.path = std::move(*path);
      else {
        const std::string text =
            fmt::format("IDML: custom text wrap boundary of {} dropped: {}", label_of(e), path.error());
        base::log(base::LogLevel::warn, "vellumtrove_idml::import::item", text);
        // The person opening the file learns of it too, not only the log.
        warn("text wrap boundary", fmt::format("{}: its custom text wrap boundary is dropped: {}", label_of(e), path.error()));
      }
    }
    it.wrap = std::move(w);
  }
  // 14.1.
  if (local == "TextFrame") {
    doc::TextFrame frame = text_frame_of(e, id);
    // The options are assigned after text_frame_of has built the frame and replace whatever it
    // left there.
    frame.options = text_frame_options_of(e);
    it.content.kind = doc::Block<doc::TextFrame>(std::move(frame));
    return it;
  }
  // 14.2.
  if (*shape == doc::Shape::group) {
    doc::Content::Group group;
    // Children that are not page items give nothing and are skipped, so no filter is needed here.
    // Members keep the order of the elements.
    for (const xml::El& child : e.elements())
      if (auto member = item(child, geom::Affine::identity())) group.items.push_back(base::Shared<doc::Item>(std::move(*member)));
    it.content.kind = doc::Block<doc::Content::Group>(std::move(group));
    it.fill = doc::Fill::none();
    it.stroke = doc::Stroke::none();
    return it;
  }
  // 14.3.
  if (const xml::El* text_path = e.find("TextPath")) {
    const std::string story(text_path->get("ParentStory").value_or("n"));
    if (const auto found = story_refs.find(story); found != story_refs.end()) {
      doc::TextFrameOptions options;
      doc::PathType on;
      on.start = std::max(0.0, text_path->num("StartBracket").value_or(0.0));
      // An end is kept only when it lies more than 0.01 before the end of the path. On a path of
      // length 200, 150 is kept, while 199.995 or a negative value leaves the end unset.
      if (const auto end = text_path->num("EndBracket"); end && *end >= 0.0 && *end < it.path.to_bezpath().arclen(1e-3) - 0.01)
        on.end = *end;
      on.flip = text_path->get("FlipPathEffect") == "Flipped";
      on.align = names::path_align_in(text_path->get("TextAlignment").value_or(""));
      options.path = on;
      it.content.kind = doc::Block<doc::TextFrame>(doc::TextFrame{found->second, std::move(options)});
      frame_threads.push_back({id, story, "n", "n"});
    }
  }
  // 14.4.
  for (const xml::El& child : e.elements())
    if (is_graphic(child.local())) {
      doc::Graphic g = graphic(child);
      const std::string swatch = child.get("FillColor") ? swatch_ref(*child.get("FillColor")) : std::string("[None]");
      const float tint = tint_of(child.get("FillTint")).value_or(1.0f);
      // [None] and full-strength [Black] leave the graphic's fill as it was built; [Black] at a
      // tint of 0.5 is recorded.
      if (swatch != "[None]" && !(swatch == "[Black]" && tint == 1.0f)) {
        g.fill = doc::Fill::of_swatch(swatch);
        g.fill.tint = tint;
      }
      if (const auto fitting = with_style(e, "FrameFittingOption")) {
        const auto side = [&](std::string_view name) { return fitting->num(name).value_or(0.0); };
        g.crop = {side("TopCrop"), side("LeftCrop"), side("BottomCrop"), side("RightCrop")};
        g.fit_align = names::anchor_in(fitting->get("FittingAlignment").value_or("CenterAnchor"));
        if (fitting->get("AutoFit") == "true") {
          const doc::Fitting fit = names::fitting_in(fitting->get("FittingOnEmptyFrame").value_or(""));
          // With automatic fitting on, a fitting of none is replaced by proportional filling, so
          // auto_fit never holds none from here.
          g.auto_fit = fit == doc::Fitting::none ? doc::Fitting::fill_proportionally : fit;
        }
      }
      it.content.kind = doc::Block<doc::Graphic>(std::move(g));
      // The first graphic decides the content: later children are not read, neither further
      // graphics nor nested items.
      return it;
    }
  // 14.5.
  doc::Content::Group nested;
  for (const xml::El& child : e.elements())
    if (is_nested_item(child.local()))
      if (auto member = item(child, geom::Affine::identity())) nested.items.push_back(base::Shared<doc::Item>(std::move(*member)));
  // Content becomes a group only if a child was really imported; otherwise it stays as the steps
  // above left it.
  if (!nested.items.empty()) it.content.kind = doc::Block<doc::Content::Group>(std::move(nested));
  return it;
}

}  // namespace vt::idml::import
