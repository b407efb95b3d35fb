#include "engine/cmd/datamerge/datamerge.h"

#include <optional>
#include <string>

#include "base/json.h"
#include "engine/cmd/datamerge/placeholders.h"
#include "engine/cmd/datamerge/sources.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/session.h"

namespace vt::engine::cmd::datamerge {
namespace json = base::json;

namespace {

// The rows whose work has not landed stay declared under their own labels, and say so.
std::optional<std::string> options_not_built(const Session&) { return "not built yet: data merge options"; }
std::optional<std::string> preview_not_built(const Session&) { return "not built yet: data merge preview"; }
std::optional<std::string> merge_not_built(const Session&) { return "not built yet: merged documents"; }

CmdResult not_built(Session&, const json::Value&) {
  return std::unexpected(EngineError::message("not built yet: data merge"));
}

}  // namespace

std::vector<CommandSpec> specs() {
  return {
      row(std::nullopt, "data.source.select", "Select Data Source…", {}, R"~({path | bytes|base64, name, delimiter?: comma|tab|semicolon, sheet?} → {fields, records, warnings})~", has_doc, source_select, true, true),
      row(std::nullopt, "data.source.update", "Update Data Source", {}, R"~({} → re-read the linked file)~", has_doc, source_update, true, true),
      row(std::nullopt, "data.source.remove", "Remove Data Source", {}, R"~({} → drop the source; placeholders stay)~", has_doc, source_remove, true, true),
      row(std::nullopt, "data.fields", "Data Fields", {}, R"~({csv? | rows? | path? | bytes? | base64?, name?, delimiter?, sheet?} → [{name, kind, uses}]; no params reads the linked source and does not attach one)~", has_doc, fields_cmd, false, false),
      row(std::nullopt, "data.placeholder.add", "Insert Field", {}, R"~({field, role?: text|image|qr|hyperlink, story?, at?, end?, item?} → {id})~", has_doc, placeholder_add, true, true),
      row(std::nullopt, "data.placeholder.remove", "Remove Field", {}, R"~({id})~", has_doc, placeholder_remove, true, true),
      row(std::nullopt, "data.options", "Data Merge Options", {}, R"~({records?, one?, range?, perPage?, arrange?, insets?, columnSpacing?, rowSpacing?, fitting?, center?, linkImages?, limit?})~", options_not_built, not_built, true, true),
      row(std::nullopt, "data.preview", "Preview Record", {}, R"~({record?: n} → fill the template with that record (session only))~", preview_not_built, not_built, false, false),
      row(std::nullopt, "data.preview.stop", "Stop Preview", {}, R"~({} → restore the unfilled template)~", preview_not_built, not_built, true, false),
      row(std::nullopt, "data.merge", "Create Merged Document…", {}, R"~({csv? | rows? | path? | bytes? | base64?, name?, delimiter?, sheet?, records?, one?, range?, perPage?, arrange?, insets?, columnSpacing?, rowSpacing?, fitting?, center?, linkImages?, limit?, spread?: removed (passing it is an error)} → {records, pages, missingImages, oversetStories, warnings})~", merge_not_built, not_built, true, true),
  };
}

void fill_seams(Seams& seams) { seams.sync_placeholders = sync_placeholders; }

}  // namespace vt::engine::cmd::datamerge
