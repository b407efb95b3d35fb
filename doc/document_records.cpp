// Stored forms of the small document-wide records: conditions, XML tags, colour groups and defined
// lists.
#include <algorithm>

#include "base/json.h"
#include "doc/color_group.h"
#include "doc/condition.h"
#include "doc/document.h"
#include "doc/numbered_list.h"
#include "doc/xml_tag.h"

namespace vt::doc {

namespace json = base::json;

namespace {

// Each schema in this group is a function-local static: built on the first call and then reused,
// so the write and read functions below share one table per record.
const json::Record<Condition>& condition_schema() {
  static const auto s = json::Record<Condition>("Condition")
                            .field("name", &Condition::name, json::required)
                            .field("color", &Condition::color, json::required)
                            .field("visible", &Condition::visible, json::required);
  return s;
}

const json::Record<XmlTag>& xml_tag_schema() {
  static const auto s = json::Record<XmlTag>("XmlTag")
                            .field("name", &XmlTag::name, json::required)
                            .field("color", &XmlTag::color, json::required);
  return s;
}

const json::Record<ColorGroup>& color_group_schema() {
  static const auto s = json::Record<ColorGroup>("ColorGroup")
                            .field("name", &ColorGroup::name, json::required)
                            .field("swatches", &ColorGroup::swatches, json::required);
  return s;
}

// No field is required here, so an empty object reads as a list with default values; the other
// three records refuse an object that lacks one of their keys.
const json::Record<NumberedList>& numbered_list_schema() {
  static const auto s = json::Record<NumberedList>("NumberedList")
                            .field("name", &NumberedList::name)
                            .field("continueAcrossStories", &NumberedList::continue_across_stories);
  return s;
}

}  // namespace

// True when there is at least one name and each of them belongs to an invisible condition. With A
// hidden and B visible, {A} gives true, while {A, B} and the empty list give false. A name that
// matches no condition counts as not hidden.
bool Document::conditions_hide(std::span<const std::string> names) const {
  const auto hidden = [this](const std::string& name) {
    return std::ranges::any_of(conditions, [&name](const Condition& c) { return !c.visible && c.name == name; });
  };
  // all_of is true for an empty range, so without the first test an empty list of names would
  // count as hidden.
  return !names.empty() && std::ranges::all_of(names, hidden);
}

void write_json(json::Out& o, const Condition& v) { condition_schema().write(o, v); }
json::Status read_json(const json::Value& v, Condition& out) { return condition_schema().read(v, out); }
void write_json(json::Out& o, const XmlTag& v) { xml_tag_schema().write(o, v); }
json::Status read_json(const json::Value& v, XmlTag& out) { return xml_tag_schema().read(v, out); }
void write_json(json::Out& o, const ColorGroup& v) { color_group_schema().write(o, v); }
json::Status read_json(const json::Value& v, ColorGroup& out) { return color_group_schema().read(v, out); }
void write_json(json::Out& o, const NumberedList& v) { numbered_list_schema().write(o, v); }
json::Status read_json(const json::Value& v, NumberedList& out) { return numbered_list_schema().read(v, out); }

}  // namespace vt::doc
