/*
 * Stores and loads a layer as a JSON object through one field table that both directions use, so a
 * key added there is written and read alike.
 */
#include "doc/layer.h"

#include "base/json.h"

namespace vt::doc {

namespace json = base::json;

namespace {
// Built once, on the first call, even if several threads arrive together. The five keys not marked
// required have defaults in `Layer`.
const json::Record<Layer>& layer_schema() {
  static const auto s = json::Record<Layer>("Layer")
                            .field("id", &Layer::id, json::required)
                            .field("name", &Layer::name, json::required)
                            .field("color", &Layer::color, json::required)
                            .field("visible", &Layer::visible)
                            .field("locked", &Layer::locked)
                            .field("printable", &Layer::printable)
                            .field("showGuides", &Layer::show_guides)
                            .field("suppressWrapWhenHidden", &Layer::suppress_wrap_when_hidden);
  return s;
}
}  // namespace

void write_json(json::Out& o, const Layer& v) { layer_schema().write(o, v); }
json::Status read_json(const json::Value& v, Layer& out) { return layer_schema().read(v, out); }

}  // namespace vt::doc
