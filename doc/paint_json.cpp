// Stored forms of fills, strokes, stroke types and stroke styles.

#include "base/json.h"
#include "doc/paint.h"
#include "doc/shared_json_internal.h"
#include "doc/stored_form_internal.h"

namespace vt::doc {

namespace json = base::json;

namespace {

using ST = StrokeType;

// Builds the schema on the first call and returns the same object afterwards; initialization of
// function-local statics runs once, even with several threads. The three record schemas are
// declared ahead of the variant because it is built from them. The tag sits under "kind" beside
// the alternative's own fields, so a dashed type is an object with "kind": "dashed" and "pattern",
// while a solid one holds only "kind".
const json::Variant<ST::Kind>& stroke_type_schema() {
  // Record names give the expectations "struct variant StrokeType::Dashed" and so on.
  static const auto dashed = json::Record<ST::Dashed>("variant StrokeType::Dashed")
                                 .field("pattern", &ST::Dashed::pattern, json::required);
  static const auto stripes = json::Record<ST::Stripes>("variant StrokeType::Stripes")
                                  .field("bands", &ST::Stripes::bands, json::required);
  static const auto style =
      json::Record<ST::Style>("variant StrokeType::Style").field("name", &ST::Style::name, json::required);
  // These strings are the stored tags: changing one makes data already written with it unreadable.
  // Each tag is tied to its alternative by type, so a new alternative needs its own entry here.
  static const auto s = json::Variant<ST::Kind>("StrokeType", json::Internal{"kind"})
                            .unit<ST::Solid>("solid")
                            .record<ST::Dashed>("dashed", dashed)
                            .unit<ST::Dotted>("dotted")
                            .unit<ST::ThickThin>("thickThin")
                            .unit<ST::ThinThick>("thinThick")
                            .unit<ST::ThinThin>("thinThin")
                            .unit<ST::ThickThick>("thickThick")
                            .unit<ST::ThinThickThin>("thinThickThin")
                            .unit<ST::ThickThinThick>("thickThinThick")
                            .unit<ST::Wavy>("wavy")
                            .unit<ST::Hashed>("hashed")
                            .record<ST::Stripes>("stripes", stripes)
                            .record<ST::Style>("style", style);
  return s;
}

// Both fields are required, so a definition lacking its name or its kind is refused on reading.
const json::Record<StrokeStyleDef>& stroke_style_schema() {
  static const auto s = json::Record<StrokeStyleDef>("StrokeStyleDef")
                            .field("name", &StrokeStyleDef::name, json::required)
                            .field("kind", &StrokeStyleDef::kind, json::required);
  return s;
}

// No field is marked required here. The two gradient fields carry a predicate that decides when
// their key is left out.
const json::Record<Fill>& fill_schema() {
  static const auto s = json::Record<Fill>("Fill")
                            .field("swatch", &Fill::swatch)
                            .field("tint", &Fill::tint)
                            .field("gradientAngle", &Fill::gradient_angle, stored::is_absent)
                            .field("gradientVector", &Fill::gradient_vector, stored::is_absent)
                            .field("overprint", &Fill::overprint);
  return s;
}

// The member `kind` is stored under "type", so key and member names differ here. "gapOverprint" is
// left out at its default value.
const json::Record<Stroke>& stroke_schema() {
  static const auto s = json::Record<Stroke>("Stroke")
                            .field("swatch", &Stroke::swatch)
                            .field("tint", &Stroke::tint)
                            .field("weight", &Stroke::weight)
                            .field("type", &Stroke::kind)
                            .field("align", &Stroke::align)
                            .field("cap", &Stroke::cap)
                            .field("join", &Stroke::join)
                            .field("miterLimit", &Stroke::miter_limit)
                            .field("start", &Stroke::start)
                            .field("end", &Stroke::end)
                            .field("gapSwatch", &Stroke::gap_swatch)
                            .field("gapTint", &Stroke::gap_tint)
                            .field("overprint", &Stroke::overprint)
                            .field("gapOverprint", &Stroke::gap_overprint, json::omit_default)
                            .field("gradientAngle", &Stroke::gradient_angle, stored::is_absent)
                            .field("gradientVector", &Stroke::gradient_vector, stored::is_absent);
  return s;
}

}  // namespace

// A band is stored by position, not by key: start 0.25 and width 0.5 give [0.25,0.5]. The order
// must match the one read_json takes apart.
void write_json(json::Out& o, const StripeBand& v) {
  o.begin_array();
  o.number(v.start);
  o.number(v.width);
  o.end_array();
}

json::Status read_json(const json::Value& v, StripeBand& out) {
  std::array<double, 2> pair{};
  // Reading goes through a local pair, so a failure returns the codec's error and leaves `out` as
  // it was.
  if (auto s = json::Codec<std::array<double, 2>>::read(v, pair); !s) return s;
  out = {pair[0], pair[1]};
  return {};
}

// The schema covers the inner variant, not StrokeType itself, so `v.kind` is passed and the
// wrapper adds no level to the stored form.
void write_json(json::Out& o, const StrokeType& v) { stroke_type_schema().write(o, v.kind); }
json::Status read_json(const json::Value& v, StrokeType& out) { return stroke_type_schema().read(v, out.kind); }
// Writing and reading share one schema in each of these pairs, so a field added there reaches both
// directions.
void write_json(json::Out& o, const StrokeStyleDef& v) { stroke_style_schema().write(o, v); }
json::Status read_json(const json::Value& v, StrokeStyleDef& out) { return stroke_style_schema().read(v, out); }
void write_json(json::Out& o, const Fill& v) { fill_schema().write(o, v); }
json::Status read_json(const json::Value& v, Fill& out) { return fill_schema().read(v, out); }
void write_json(json::Out& o, const Stroke& v) { stroke_schema().write(o, v); }
json::Status read_json(const json::Value& v, Stroke& out) { return stroke_schema().read(v, out); }

}  // namespace vt::doc
