/*
 * Maps a Rule to and from its stored JSON object through one field table, which both the writer
 * and the reader use, so the two cannot drift apart.
 */
#include "doc/rules_lists.h"

#include "base/json.h"

namespace vt::doc {

namespace json = base::json;

namespace {

const json::Record<Rule>& rule_schema() {
  // Built on the first call and then shared; initialisation of a local static is thread-safe.
  static const auto schema = [] {
    json::Record<Rule> r("Rule");
    // A third argument is the test for leaving a field out; fields without one are written even at
    // their defaults.
    r.field("on", &Rule::on)
        .field("weight", &Rule::weight)
        .field("color", &Rule::color)
        .field("tint", &Rule::tint)
        .field("columnWidth", &Rule::column_width)
        .field("offset", &Rule::offset)
        .field("leftIndent", &Rule::left_indent)
        .field("rightIndent", &Rule::right_indent)
        .field("type", &Rule::type,
               [](const StrokeType& t) { return std::holds_alternative<StrokeType::Solid>(t.kind); })
        .field("gapColor", &Rule::gap_color, [](const std::string& c) { return c == "[None]"; })
        .field("gapTint", &Rule::gap_tint, [](float t) { return t == 1.0f; })
        .field("keepInFrame", &Rule::keep_in_frame, [](bool k) { return !k; });
    return r;
  }();
  return schema;
}

}  // namespace

void write_json(json::Out& o, const Rule& r) { rule_schema().write(o, r); }
json::Status read_json(const json::Value& v, Rule& out) { return rule_schema().read(v, out); }

}  // namespace vt::doc
