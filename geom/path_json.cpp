// Stored form of paths.
#include <array>
#include <cmath>
#include <optional>

#include "base/json.h"
#include "geom/cow_vector_json.h"
#include "geom/path.h"
#include "geom/stored_enum_internal.h"

namespace vt::geom {
namespace json = base::json;

namespace {

// Both overloads for AnchorKind use this table, so a text written from it is matched against the
// same text on reading. Changing a text changes the stored format.
constexpr std::array<base::EnumName<AnchorKind>, 2> k_anchor_kind_names{
    {{AnchorKind::corner, "Corner"}, {AnchorKind::smooth, "Smooth"}}};

constexpr std::string_view k_point_expected = R"(a point as [x, y] or {"x": x, "y": y})";

// Gives Point a JSON form private to this file: AnchorRepr uses it for the anchor's point and both
// handles.
struct WirePoint {
  Point p;
  friend bool operator==(const WirePoint&, const WirePoint&) = default;
};

// Writes the array form, never the object form. JSON has no NaN or infinity, so a non-finite
// coordinate becomes null and the array keeps its two elements.
void write_json(json::Out& out, const WirePoint& w) {
  out.begin_array();
  for (double c : {w.p.x, w.p.y}) {
    if (std::isfinite(c)) out.number(c);
    else out.null();
  }
  out.end_array();
}

json::Status read_coordinate(const json::Value& v, double& c) {
  if (!v.is_number()) return std::unexpected(json::invalid_type(v, "f64"));
  c = v.get<double>();
  return {};
}

// Takes either form: [3, 4] and {"x": 3, "y": 4} both give (3, 4). An array must have exactly two
// elements. On an error in y, w already holds the new x, so a caller must not use w after a
// failure.
json::Status read_json(const json::Value& v, WirePoint& w) {
  if (v.is_array()) {
    if (v.size() != 2) return std::unexpected(json::invalid_length(v.size(), k_point_expected));
    if (auto s = read_coordinate(v[0], w.p.x); !s) return s;
    return read_coordinate(v[1], w.p.y);
  }
  if (v.is_object()) {
    // A repeated "x" or "y" takes its last value, read strictly or not.
    json::allow_repeated_keys(v);
    // The first letter of the key picks the member to fill. x is looked up before y, so an object
    // with neither reports x as missing.
    for (const char* key : {"x", "y"}) {
      auto it = v.find(key);
      if (it == v.end()) return std::unexpected(json::missing_field(key));
      if (auto s = read_coordinate(*it, key[0] == 'x' ? w.p.x : w.p.y); !s) return s;
    }
    return {};
  }
  return std::unexpected(json::invalid_type(v, k_point_expected));
}

// The stored shape of an Anchor. The handles are optional so that a handle lying on its point can
// be absent. The default kind is the one the schema leaves out.
struct AnchorRepr {
  WirePoint p;
  std::optional<WirePoint> in, out;
  AnchorKind kind = AnchorKind::corner;
};

// Built on the first call and shared afterwards. The predicates tell when a field is left out: a
// corner at (1, 2) with both handles on it is stored as just {"p": [1, 2]}.
const json::Record<AnchorRepr>& anchor_schema() {
  static const auto schema = json::Record<AnchorRepr>("AnchorRepr")
                                 .field("p", &AnchorRepr::p, json::required)
                                 .field("in", &AnchorRepr::in, [](const std::optional<WirePoint>& h) { return !h; })
                                 .field("out", &AnchorRepr::out, [](const std::optional<WirePoint>& h) { return !h; })
                                 .field("kind", &AnchorRepr::kind, [](const AnchorKind& k) { return is_corner(k); });
  return schema;
}

const json::Record<SubPath>& subpath_schema() {
  static const auto schema = json::Record<SubPath>("SubPath")
                                 .field("anchors", &SubPath::anchors, json::required)
                                 .field("closed", &SubPath::closed);
  return schema;
}

const json::Record<PathData>& path_schema() {
  static const auto schema = json::Record<PathData>("PathData").field("subpaths", &PathData::subpaths, json::required);
  return schema;
}

}  // namespace

void write_json(json::Out& out, const AnchorKind& k) { detail::write_stored_enum<AnchorKind>(out, k, k_anchor_kind_names); }
json::Status read_json(const json::Value& v, AnchorKind& k) {
  return detail::read_stored_enum<AnchorKind>(v, k, k_anchor_kind_names);
}

void write_json(json::Out& out, const Anchor& a) {
  // A handle is left out only when it equals the point exactly.
  AnchorRepr r{{a.point}, std::nullopt, std::nullopt, a.kind};
  // Exact inequality rather than Point::coincides: a handle 1e-10 away from its point is still
  // stored, so reading does not move it.
  if (a.in_handle != a.point) r.in = WirePoint{a.in_handle};
  if (a.out_handle != a.point) r.out = WirePoint{a.out_handle};
  anchor_schema().write(out, r);
}

json::Status read_json(const json::Value& v, Anchor& a) {
  AnchorRepr r;
  if (auto s = anchor_schema().read(v, r); !s) return s;
  // An absent handle goes back onto the point: p [1, 2] with out [4, 2] and no in gives in_handle
  // (1, 2) and out_handle (4, 2). The anchor is assigned after the whole record has been read, so
  // a failed read leaves it unchanged.
  a = {r.p.p, r.in ? r.in->p : r.p.p, r.out ? r.out->p : r.p.p, r.kind};
  return {};
}

void write_json(json::Out& out, const SubPath& s) { subpath_schema().write(out, s); }
json::Status read_json(const json::Value& v, SubPath& s) { return subpath_schema().read(v, s); }
void write_json(json::Out& out, const PathData& p) { path_schema().write(out, p); }
json::Status read_json(const json::Value& v, PathData& p) { return path_schema().read(v, p); }

}  // namespace vt::geom
