/*
 * Gives IndexSpec its stored JSON form: one schema pairs keys with members, and both the writer
 * and the reader go through it, so they agree on every key.
 */
#include "doc/index_options.h"

#include "base/json.h"

namespace vt::doc {

namespace json = base::json;

namespace {
const json::Record<IndexSpec>& spec_schema() {
  using I = IndexSpec;
  // Built on the first call and reused afterwards. A member added to IndexSpec is not stored until
  // it gets an entry here.
  static const auto s = json::Record<I>("IndexSpec")
                            .field("story", &I::story)
                            .field("title", &I::title)
                            .field("sectionHeadings", &I::section_headings)
                            .field("runIn", &I::run_in)
                            .field("followingTopic", &I::following_topic)
                            .field("betweenPages", &I::between_pages)
                            .field("pageRange", &I::page_range)
                            .field("betweenEntries", &I::between_entries)
                            .field("beforeCrossRef", &I::before_cross_ref);
  return s;
}
}  // namespace

void write_json(json::Out& o, const IndexSpec& v) { spec_schema().write(o, v); }
json::Status read_json(const json::Value& v, IndexSpec& out) { return spec_schema().read(v, out); }

}  // namespace vt::doc
