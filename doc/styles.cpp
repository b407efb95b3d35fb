#include "doc/styles.h"

#include "base/json.h"

namespace vt::doc {

namespace json = base::json;

namespace {
const json::Record<Styles>& styles_schema() {
  static const auto s = json::Record<Styles>("Styles")
                            .field("compositeFonts", &Styles::composite_fonts, json::omit_default)
                            .field("mojikumiTables", &Styles::mojikumi_tables, json::omit_default)
                            .field("defaultParagraph", &Styles::default_paragraph, json::required)
                            .field("defaultCharacter", &Styles::default_character, json::required)
                            .field("defaultTextFrame", &Styles::default_text_frame, json::required)
                            .field("defaultGraphicFrame", &Styles::default_graphic_frame, json::required);
  return s;
}
}  // namespace

void write_json(json::Out& o, const Styles& v) { styles_schema().write(o, v); }
json::Status read_json(const json::Value& v, Styles& out) { return styles_schema().read(v, out); }

}  // namespace vt::doc
