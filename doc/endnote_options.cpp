/*
 * Maps endnote options to and from JSON through one record schema, so writing and reading share
 * the same keys.
 */
#include "doc/endnote_options.h"

#include "base/json.h"

namespace vt::doc {

namespace json = base::json;

namespace {
const json::Record<EndnoteOptions>& options_schema() {
  using E = EndnoteOptions;
  // Built on the first call and kept from then on, so the returned reference stays valid. The
  // strings are the stored keys: changing one, unlike renaming a member, changes the stored form.
  static const auto s = json::Record<E>("EndnoteOptions")
                            .field("style", &E::style)
                            .field("startAt", &E::start_at)
                            .field("prefix", &E::prefix)
                            .field("suffix", &E::suffix)
                            .field("heading", &E::heading)
                            .field("headingStyle", &E::heading_style)
                            .field("paraStyle", &E::para_style)
                            .field("separator", &E::separator);
  return s;
}
}  // namespace

void write_json(json::Out& o, const EndnoteOptions& v) { options_schema().write(o, v); }
json::Status read_json(const json::Value& v, EndnoteOptions& out) { return options_schema().read(v, out); }

}  // namespace vt::doc
