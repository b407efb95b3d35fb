/*
 * Answers read-only queries by building JSON trees from the session and its documents;
 * `tool_select` alone changes state, the session's current tool. `specs` binds each command id to
 * its handler, and the runner reaches the handlers through that table. `inspect` gathers the whole
 * summary: it takes a shared hold on the active document, then walks spreads, parents, layers and
 * stories through the small `*_json` helpers, which also use one another. Handlers that need a
 * document return the session's error when it gives none. Positions such as page indexes are
 * counted from zero.
 */
#include "base/json.h"
#include "engine/cmd/document_query.h"

#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "base/enum_names.h"
#include "base/utf8.h"
#include "doc/first_pages.h"
#include "doc/item.h"
#include "doc/layer.h"
#include "doc/selection.h"
#include "engine/cmd/readers.h"
#include "engine/links.h"
#include "engine/session.h"
#include "engine/tool_catalog.h"

namespace vt::engine::cmd::inspect {
namespace {

using base::json::Value;

// Counted in scalar values, not bytes, so a preview of accented or CJK text can take more than 80
// bytes.
constexpr std::size_t k_preview_chars = 80;
// An id `tool_select` accepts without asking the catalogue.
constexpr std::string_view k_place_gun = "placeGun";

/// The record's stored form as a value tree.
template <class T>
Value tree_of(const T& record) {
  // Goes through the same `write_json` that serializes the record, so the fields shown here follow
  // the stored form without a second list to maintain.
  base::json::TreeOut out;
  write_json(out, record);
  return std::move(out.result());
}

Value rect_json(const geom::Rect& r) { return Value::array({r.x0, r.y0, r.x1, r.y1}); }

/// The first `count` scalar values of valid text.
std::string first_chars(std::string_view text, std::size_t count) {
  // `end` is a byte offset that moves one whole character per step, so the cut never splits a
  // sequence. For "aéb" and a count of 2 it goes 0, 1, 3 and the result is the three bytes of
  // "aé". Text shorter than `count` comes back whole.
  std::size_t end = 0;
  for (std::size_t i = 0; i < count && end < text.size(); ++i) end = base::utf8::next_boundary(text, end);
  return std::string(text.substr(0, end));
}

// A linear search over the parent spreads; null when none has the id. The pointer goes into the
// document's own storage, so it must not outlive `d`.
const doc::Spread* parent_by_id(const doc::Document& d, doc::SpreadId id) {
  for (const auto& spread : *d.parents)
    if (spread->id == id) return &*spread;
  return nullptr;
}

// Null in three cases: no id given, an id that no parent spread has, or a spread found without a
// parent record.
Value parent_label(const doc::Document& d, std::optional<doc::SpreadId> id) {
  const doc::Spread* parent = id ? parent_by_id(d, *id) : nullptr;
  if (!parent || !parent->parent) return nullptr;
  return parent->parent->label();
}

// `index` counts pages over the whole document, not within the spread, because `page_name` is
// asked with it. "bounds" is [left, top, right, bottom] with the top at 0: a page at x 600, 600
// wide and 800 high, gives [600, 0, 1200, 800].
Value page_json(const doc::Document& d, const doc::Page& page, std::size_t index) {
  // Custom column positions are checked against the width between the margins, so "customColumns"
  // is true only when stored positions are valid for the page as it now stands.
  const double inner_width = page.margin_rect().width();
  Value rects = Value::array();
  for (const geom::Rect& r : page.column_rects()) rects.push_back(rect_json(r));
  return Value{{"index", index},
               {"name", d.page_name(index)},
               {"bounds", Value::array({page.x, 0.0, page.x + page.width, page.height})},
               {"side", std::string(base::name_of(page.side))},
               {"parent", parent_label(d, page.parent)},
               {"margins", tree_of(page.margins)},
               {"columns", page.columns.count},
               {"gutter", page.columns.gutter},
               {"customColumns", page.columns.valid_positions(inner_width).has_value()},
               {"columnRects", std::move(rects)}};
}

// "length" is the byte size of the text while "preview" is cut by characters: an "é" adds two to
// the first and uses up one of the second's 80.
Value story_json(Session& session, const doc::Document& d, doc::StoryId id, const doc::Story& story) {
  Value frames = Value::array();
  for (doc::ItemId frame : story.frames) frames.push_back(frame.value);
  const std::string text = story.text();
  // Without a composer nobody knows whether the story fits: null, not a guess.
  const std::optional<StoryFit> fit = session.seams().cached_story(*session.cache, d, id);
  return Value{{"id", id.value},
               {"frames", std::move(frames)},
               {"length", text.size()},
               {"paragraphs", story.para_count()},
               {"overset", fit ? Value(fit->overset) : Value()},
               {"lines", fit ? Value(fit->lines) : Value()},
               {"preview", first_chars(text, k_preview_chars)}};
}

template <class List>
Value names(const List& list) {
  Value out = Value::array();
  for (const auto& entry : list) out.push_back(entry.name);
  return out;
}

CmdResult app_links(Session&, const Value&) { return engine::links::all(); }

CmdResult document_list(Session& session, const Value&) {
  Value out = Value::array();
  // A pointer, not an optional copy: GCC 12 warns of such an optional's payload as unset.
  const std::uint64_t* preview =
      session.new_document_preview ? &session.new_document_preview->preview_uid : nullptr;
  const DocState* active = std::as_const(session).active();
  for (std::size_t i = 0; i < session.document_count(); ++i) {
    const DocState& state = *session.documents()[i];
    // The active document is recognised by address, so two documents with the same title are still
    // told apart.
    Value entry{{"index", i}, {"title", state.title()}, {"dirty", state.is_dirty()}, {"active", &state == active}};
    // Written only for the previewed document; the others lack the key rather than carry false.
    if (preview != nullptr && *preview == state.uid) entry["preview"] = true;
    out.push_back(std::move(entry));
  }
  return out;
}

CmdResult tool_select(Session& session, const Value& params) {
  // A call without "tool" selects the selection tool instead of failing.
  const std::string id = str_param(params, "tool").value_or("selection");
  // Checked before the session is touched, so an unknown id leaves the current tool as it was.
  if (id != k_place_gun && !catalog::tool_info(id)) return std::unexpected(bad("tool.select", fmt::format("unknown tool `{}`", id)));
  session.set_tool(id);
  // Read back from the session, so the answer is the tool now in force rather than an echo of the
  // parameter.
  return Value{{"tool", std::string(session.tool_id())}};
}

// The catalogue's groups are flattened into one array in catalogue order; the answer doesn't show
// where a group ends.
CmdResult tool_list(Session&, const Value&) {
  base::json::TreeOut out;
  out.begin_array();
  for (const auto& group : catalog::groups())
    for (const ToolInfo& tool : group) write_json(out, tool);
  out.end_array();
  return std::move(out.result());
}

CmdResult document_history(Session& session, const Value&) {
  auto state = std::as_const(session).doc();
  if (!state) return std::unexpected(std::move(state.error()));
  // Labels keep the order in which the step list stores them, for undo and redo alike.
  const auto labels = [](const StepList& steps) {
    Value out = Value::array();
    for (std::size_t i = 0; i < steps.size(); ++i) out.push_back(steps[i].label);
    return out;
  };
  return Value{{"undo", labels((*state)->history.undo)}, {"redo", labels((*state)->history.redo)}};
}

}  // namespace

// The keys of the first block are present for every item. Those added below depend on the content
// kind or on a value differing from its default, so a reader must take a missing "opacity",
// "corners" or "wrap" as the default.
Value item_json(const doc::Item& item) {
  Value out{{"id", item.id.value},
            {"name", item.name},
            {"kind", std::string(item.default_label())},
            {"layer", item.layer.value},
            {"bounds", rect_json(item.bounds())},
            {"fill", item.fill->swatch},
            {"stroke", Value{{"swatch", item.stroke->swatch}, {"weight", item.stroke->weight}}},
            {"locked", item.locked},
            {"hidden", item.hidden}};
  if (item.opacity != 1.0f) out["opacity"] = item.opacity;
  // The record serializes as an object with its own "corners" key; taking the inner value avoids
  // "corners" nested in "corners".
  if (!item.corners->is_none()) out["corners"] = base::json::to_value(*item.corners)["corners"];
  if (!item.wrap->is_default()) out["wrap"] = base::json::to_value(*item.wrap);
  if (const auto* frame = item.content.text_frame()) {
    const doc::TextFrameOptions& o = frame->options;
    out["story"] = frame->story.value;
    out["columns"] = o.columns;
    out["columnRule"] = o.column_rule;
    // The rule's details appear only while the rule is on; "columnRule" itself is there for every
    // text frame.
    if (o.column_rule) {
      out["columnRuleWeight"] = o.column_rule_weight;
      out["columnRuleColor"] = o.column_rule_color;
      out["columnRuleTint"] = o.column_rule_tint;
      out["columnRuleOffset"] = o.column_rule_offset;
      out["columnRuleTopInset"] = o.column_rule_top_inset;
      out["columnRuleBottomInset"] = o.column_rule_bottom_inset;
    }
  } else if (const auto* graphic = item.content.graphic()) {
    out["asset"] = graphic->asset.value;
  } else if (const auto* group = item.content.group()) {
    Value children = Value::array();
    // Recurses, so a group within a group yields "children" within "children".
    for (const auto& child : group->items) children.push_back(item_json(*child));
    out["children"] = std::move(children);
  }
  return out;
}

CmdResult inspect(Session& session, const Value&) {
  auto found = std::as_const(session).doc();
  if (!found) return std::unexpected(std::move(found.error()));
  const DocState& state = **found;
  // Held by value: composing through the seam must not see the document change under it.
  const base::Shared<doc::Document> held = state.doc;
  const doc::Document& d = *held;

  Value spreads = Value::array();
  const auto firsts = doc::shared_first_pages(d);
  for (std::size_t s = 0; s < d.spreads->size(); ++s) {
    const doc::Spread& spread = *(*d.spreads)[s];
    // The document-wide index of the spread's first page. With spreads of 1, 2 and 2 pages the
    // firsts are 0, 1 and 3, so the second page of the last spread gets 3 + 1 = 4.
    const std::size_t first = static_cast<std::size_t>((*firsts)[s]);
    Value pages = Value::array();
    for (std::size_t p = 0; p < spread.pages.size(); ++p) pages.push_back(page_json(d, spread.pages[p], first + p));
    Value items = Value::array();
    for (const auto& item : spread.items) items.push_back(item_json(*item));
    spreads.push_back(Value{{"index", s}, {"pages", std::move(pages)}, {"items", std::move(items)}});
  }
  Value parents = Value::array();
  for (const auto& spread : *d.parents) {
    // Bound to one of two stored values, not copied: GCC 12 warns of the copy's payload as unset.
    static const std::optional<doc::SpreadId> no_base;
    const std::optional<doc::SpreadId>& based_on = spread->parent ? spread->parent->based_on : no_base;
    // "items" is a count here, whereas under "spreads" it is the array of the items themselves.
    parents.push_back(Value{{"id", spread->id.value},
                            {"label", spread->parent ? Value(spread->parent->label()) : Value()},
                            {"basedOn", parent_label(d, based_on)},
                            {"items", spread->items.size()}});
  }
  Value layers = Value::array();
  for (const doc::Layer& layer : d.layers) layers.push_back(tree_of(layer));
  Value stories = Value::array();
  for (const auto& [id, story] : *d.stories) stories.push_back(story_json(session, d, id, *story));

  // The path is null for a document that has none; otherwise it is sanitized, since a file name
  // need not be valid UTF-8 and JSON text must be.
  return Value{{"title", state.title()},
               {"path", state.path ? Value(base::utf8::sanitize(state.path->string())) : Value()},
               {"dirty", state.is_dirty()},
               {"pageCount", d.page_count()},
               {"settings", Value{{"pageWidth", d.settings.page_width},
                                  {"pageHeight", d.settings.page_height},
                                  {"facingPages", d.settings.facing_pages},
                                  {"intent", std::string(base::name_of(d.settings.intent))}}},
               {"spreads", std::move(spreads)},
               {"parents", std::move(parents)},
               {"layers", std::move(layers)},
               {"stories", std::move(stories)},
               {"paragraphStyles", names(d.styles->paragraph)},
               {"characterStyles", names(d.styles->character)},
               {"swatches", names(*d.swatches)},
               {"selection", tree_of(state.selection)},
               {"activeLayer", state.active_layer.value},
               {"tool", std::string(session.tool_id())},
               {"canUndo", !state.history.undo.empty()}};
}

// Commands that read the active document are offered under `has_doc`, yet their handlers still
// check for one, as `inspect` can also be called directly. `tool.select` is the one entry marked
// `acts`.
std::vector<CommandSpec> specs() {
  return {
      {.id = "document.inspect",
       .label = "Inspect Document",
       .params = "{} → pages, spreads, items, stories (with overset), styles, swatches, selection",
       .available = has_doc,
       .run = inspect},
      {.id = "app.links",
       .label = "Community & Project Links",
       .params = "{} → {discord, website, appPage, github, issues} (Gessovar Discord, website, Pellam Layout page and "
                 "repository)",
       .available = always,
       .run = app_links},
      {.id = "document.list", .label = "List Documents", .params = "{}", .available = always, .run = document_list},
      {.id = "tool.select",
       .label = "Select Tool",
       .params = "{tool: selection|directSelection|type|rectangleFrame|…}",
       .available = always,
       .run = tool_select,
       .acts = true},
      {.id = "tool.list", .label = "List Tools", .params = "{}", .available = always, .run = tool_list},
      {.id = "document.history", .label = "History", .params = "{}", .available = has_doc, .run = document_history},
  };
}

}  // namespace vt::engine::cmd::inspect
