/*
 * Maps named cross-reference formats to and from JSON through one field table, and supplies the
 * built-in list as a fresh copy or as one shared value.
 */
#include "doc/xref_format.h"

#include "base/json.h"

namespace vt::doc {

namespace json = base::json;

namespace {
// Built on the first call and then reused; writing and reading both go through it, so a key
// renamed here changes both directions at once.
const json::Record<XrefFormat>& format_schema() {
  static const auto s = json::Record<XrefFormat>("XrefFormat")
                            .field("name", &XrefFormat::name, json::required)
                            .field("definition", &XrefFormat::definition, json::required);
  return s;
}
}  // namespace

void write_json(json::Out& o, const XrefFormat& v) { format_schema().write(o, v); }
json::Status read_json(const json::Value& v, XrefFormat& out) { return format_schema().read(v, out); }

namespace xref {

XrefFormatList default_formats() {
  // Quotes around a tag are part of the definition and get shown; those inside a tag vanish with
  // it, since `expand` replaces tags before converting quotes. With `delim=":"` and
  // `includeDelim="false"`, "Note: see below" gives "Note".
  return {
      {"Full Paragraph & Page Number", R"("<fullPara />" on page <pageNum />)"},
      {"Full Paragraph", R"("<fullPara />")"},
      {"Paragraph Text & Page Number", R"("<paraText />" on page <pageNum />)"},
      {"Paragraph Text", R"("<paraText />")"},
      {"Paragraph Number & Page Number", R"(<paraNum /> on page <pageNum />)"},
      {"Paragraph Number", R"(<paraNum />)"},
      {"Text Anchor Name & Page Number", R"("<txtAnchrName />" on page <pageNum />)"},
      {"Text Anchor Name", R"("<txtAnchrName />")"},
      {"Page Number", R"(page <pageNum />)"},
      {"Partial Paragraph & Page Number", R"("<partialPara delim=":" includeDelim="false" />" on page <pageNum />)"},
      {"Partial Paragraph", R"("<partialPara delim=":" includeDelim="false" />")"},
  };
}

const base::Shared<XrefFormatList>& shared_default_formats() {
  // Initialised once, on the first call; later calls return the same object.
  static const base::Shared<XrefFormatList> s(default_formats());
  return s;
}

}  // namespace xref

}  // namespace vt::doc
