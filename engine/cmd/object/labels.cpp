/*
 * Sets the names, labels, alternative text, print attributes, blending flags and export options of
 * the targeted items, and finds items by label. The setters read their parameters into optionals
 * or a string, then apply them to each target, most of them through the shared `set_flag` without
 * clearing the selection. `export_options` runs its own edit because it reports its count under
 * another key. `find_by_label` only reads the document.
 */
#include "base/json.h"

#include <optional>
#include <string>
#include <vector>

#include "doc/document.h"
#include "doc/item.h"
#include "engine/cmd/object/object.h"
#include "engine/cmd/object/wrap.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"

namespace vt::engine::cmd::object {
namespace json = base::json;
namespace {

// A missing key and a value that is not a boolean both give none, which callers take as "leave
// this property alone"; false is a real value to store.
std::optional<bool> flag(const json::Value& params, const char* key) {
  if (!params.is_object() || !params.contains(key) || !params[key].is_boolean()) return std::nullopt;
  return params[key].get<bool>();
}

/// A text field set from `key` through `set_flag`; a missing or non-text value clears it.
/// `field` gives the item's text for change.
template <class Field>
CmdResult set_text(Session& session, const json::Value& params, const char* key, Field field) {
  const std::string text = str_param(params, key).value_or(std::string());
  return set_flag(
      session, params, [&](doc::Item& item) { field(item) = text; }, false);
}

// Adds an item before its members, so a matching group and a matching member inside it are both
// listed, the group first.
void collect(const doc::Item& item, const std::string& label, std::vector<std::uint64_t>& out) {
  if (item.label == label) out.push_back(item.id.value);
  for (const auto& member : item.children()) collect(*member, label, out);
}

}  // namespace

CmdResult rename(Session& session, const json::Value& params) {
  // The return type has to be spelled out as a reference. Without it the lambda would return a
  // copy, and the assignment in `set_text` would be lost.
  return set_text(session, params, "name", [](doc::Item& i) -> doc::TextBlock& { return i.name; });
}

CmdResult label(Session& session, const json::Value& params) {
  return set_text(session, params, "label", [](doc::Item& i) -> doc::TextBlock& { return i.label; });
}

CmdResult alt_text(Session& session, const json::Value& params) {
  return set_text(session, params, "text",
                  [](doc::Item& i) -> std::string& { return i.extras.make_mut().alt_text; });
}

CmdResult attributes(Session& session, const json::Value& params) {
  // 1.
  const std::optional<bool> fill = flag(params, "overprintFill");
  const std::optional<bool> stroke = flag(params, "overprintStroke");
  const std::optional<bool> gap = flag(params, "overprintGap");
  const std::optional<bool> nonprinting = flag(params, "nonprinting");
  // 2., 3.
  return set_flag(
      session, params,
      [&](doc::Item& item) {
        if (fill) item.fill.make_mut().overprint = *fill;
        if (stroke) item.stroke.make_mut().overprint = *stroke;
        // The gap setting is stored on the stroke, beside the stroke's own overprint flag.
        if (gap) item.stroke.make_mut().gap_overprint = *gap;
        if (nonprinting) item.nonprinting = *nonprinting;
      },
      false);
}

CmdResult transparency_group(Session& session, const json::Value& params) {
  const std::optional<bool> isolate = flag(params, "isolate");
  const std::optional<bool> knockout = flag(params, "knockout");
  return set_flag(
      session, params,
      [&](doc::Item& item) {
        if (isolate) item.isolate = *isolate;
        if (knockout) item.knockout = *knockout;
      },
      false);
}

CmdResult export_options(Session& session, const json::Value& params) {
  // 1.
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  const std::optional<bool> artifact = flag(params, "artifact");
  const std::optional<bool> rasterize = flag(params, "rasterize");
  const std::optional<std::string> align = str_param(params, "align");
  const std::optional<bool> page_break = flag(params, "pageBreakBefore");
  const std::optional<std::string> alt = str_param(params, "altText");
  // 2.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    for (const doc::ItemId id : *ids)
      (void)d.update_item(id, [&](doc::Item& item) {
        if (alt) item.extras.make_mut().alt_text = *alt;
        // With only `altText` given, the update ends here and the item's export options are not
        // opened for writing.
        if (!artifact && !rasterize && !align && !page_break) return;
        doc::ExportOptions& o = item.extras.make_mut().export_options.make_mut();
        if (artifact) o.artifact = *artifact;
        if (rasterize) o.rasterize = *rasterize;
        if (align) o.align = *align;
        if (page_break) o.page_break_before = *page_break;
      });
    // 3.
    return json::Value{{"objects", ids->size()}};
  });
}

CmdResult find_by_label(Session& session, const json::Value& params) {
  // 1.
  const std::string text = str_param(params, "label").value_or(std::string());
  // 2.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Document& d = *(*state)->doc;
  // 3., 4.
  std::vector<std::uint64_t> found;
  // Pointers let one loop visit both lists without copying them. Matches on document spreads come
  // before those on parent spreads.
  for (const auto* list : {&*d.spreads, &*d.parents})
    for (const auto& spread : *list)
      for (const auto& item : spread->items) collect(*item, text, found);
  // 5.
  return json::Value{{"ids", found}};
}

}  // namespace vt::engine::cmd::object
