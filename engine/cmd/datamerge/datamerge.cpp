/*
 * Builds the command table of the data merge family and connects its one seam. Each row ties a
 * command id to a label, a text describing its parameters and result, and the function that
 * carries it out; no command runs from here. The two functions share no state and can be called in
 * either order.
 */
#include "engine/cmd/datamerge/datamerge.h"

#include <optional>
#include <string>

#include "base/json.h"
#include "engine/cmd/datamerge/merge.h"
#include "engine/cmd/datamerge/options.h"
#include "engine/cmd/datamerge/placeholders.h"
#include "engine/cmd/datamerge/sources.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/session.h"

namespace vt::engine::cmd::datamerge {
namespace json = base::json;

// The table is built anew on each call and belongs to the caller. The last two arguments differ
// between rows: "data.fields" and "data.preview" pass false twice, "data.preview.stop" passes true
// and false, so a new row cannot simply copy its neighbour.
std::vector<CommandSpec> specs() {
  // The raw strings end at the sequence of closing parenthesis, tilde and quote, so plain quotes
  // and parentheses may stand inside them.
  return {
      row(std::nullopt, "data.source.select", "Select Data Source…", {}, R"~({path | bytes|base64, name, delimiter?: comma|tab|semicolon, sheet?} → {fields, records, warnings})~", has_doc, source_select, true, true),
      row(std::nullopt, "data.source.update", "Update Data Source", {}, R"~({} → re-read the linked file)~", has_doc, source_update, true, true),
      row(std::nullopt, "data.source.remove", "Remove Data Source", {}, R"~({} → drop the source; placeholders stay)~", has_doc, source_remove, true, true),
      row(std::nullopt, "data.fields", "Data Fields", {}, R"~({csv? | rows? | path? | bytes? | base64?, name?, delimiter?, sheet?} → [{name, kind, uses}]; no params reads the linked source and does not attach one)~", has_doc, fields_cmd, false, false),
      row(std::nullopt, "data.placeholder.add", "Insert Field", {}, R"~({field, role?: text|image|qr|hyperlink, story?, at?, end?, item?} → {id})~", has_doc, placeholder_add, true, true),
      row(std::nullopt, "data.placeholder.remove", "Remove Field", {}, R"~({id})~", has_doc, placeholder_remove, true, true),
      row(std::nullopt, "data.options", "Data Merge Options", {}, R"~({records?, one?, range?, perPage?, arrange?, insets?, columnSpacing?, rowSpacing?, fitting?, center?, linkImages?, limit?})~", has_doc, options_cmd, true, true),
      row(std::nullopt, "data.preview", "Preview Record", {}, R"~({record?: n} → fill the template with that record (session only))~", has_doc, preview_cmd, false, false),
      row(std::nullopt, "data.preview.stop", "Stop Preview", {}, R"~({} → restore the unfilled template)~", has_doc, preview_stop, true, false),
      row(std::nullopt, "data.merge", "Create Merged Document…", {}, R"~({csv? | rows? | path? | bytes? | base64?, name?, delimiter?, sheet?, records?, one?, range?, perPage?, arrange?, insets?, columnSpacing?, rowSpacing?, fitting?, center?, linkImages?, limit?, spread?: removed (passing it is an error)} → {records, pages, missingImages, oversetStories, warnings})~", has_doc, merge_cmd, true, true),
  };
}

// Assigns this one member and leaves the other seams as they were.
void fill_seams(Seams& seams) { seams.sync_placeholders = sync_placeholders; }

}  // namespace vt::engine::cmd::datamerge
