/*
 * Exports the active document as IDML, first turning the PDF layer choices of its placed items
 * into rewritten PDF assets. `export_idml` asks whether there are such choices, has
 * `with_pdf_layer_variants` build a changed copy of the document, hands that copy or the untouched
 * original to the session's writer, and then saves the bytes or returns them as base64. The
 * question and the copy both rest on `layer_placements`, so they agree on which items count. The
 * session's own document is not changed.
 */
#include <map>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "base/base64.h"
#include "base/json.h"
#include "doc/item.h"
#include "engine/cmd/interchange/interchange.h"
#include "engine/cmd/readers.h"
#include "engine/io.h"
#include "engine/session.h"
#include "render/pdf_layers.h"
#include "render/pdf_raster.h"

namespace vt::engine::cmd::interchange {
namespace json = base::json;

namespace {

/// One placement's layer choices.
struct Choice {
  // The order of `hidden` counts in comparisons: {"Red", "Blue"} and {"Blue", "Red"} are different
  // choices and get separate rewrites.
  doc::AssetId asset;
  std::vector<std::string> hidden;
  bool override_flag = false;
  friend bool operator==(const Choice&, const Choice&) = default;
};

// Holds the item's id, not a pointer, because the item is later changed in a copy of the document.
struct Placement {
  doc::ItemId item;
  Choice choice;
};

/// Placed items with layer choices over a PDF asset of the document, in `placed_items` order.
std::vector<Placement> layer_placements(const doc::Document& document) {
  std::vector<Placement> out;
  for (const doc::Item* item : document.placed_items()) {
    if (!item->has_pdf_layer_override()) continue;
    const doc::Graphic* g = item->graphic();
    if (g == nullptr) continue;
    // An item whose asset is missing or whose bytes are not a PDF is passed over, its choices left
    // as they are. This also means the later `at` on the asset map finds its entry.
    const auto asset = document.assets->find(g->asset);
    if (asset == document.assets->end() || !render::is_pdf(*asset->second->bytes)) continue;
    out.push_back({item->id, {g->asset, item->extras->pdf_hidden_layers, item->extras->pdf_layer_override}});
  }
  return out;
}

std::string sharing_conflict(doc::ItemId id) {
  return fmt::format("PDF layer choices: placements sharing id {} have different sources or layer choices", id.value);
}

}  // namespace

// Uses the same filter as the rewrite, so it is true exactly when `with_pdf_layer_variants` has
// work to do.
bool has_applicable_pdf_layer_overrides(const doc::Document& document) { return !layer_placements(document).empty(); }

// Gives no document when there is nothing to rewrite, and the caller then uses the original;
// otherwise the changed copy, or an error text. A failure at any placement discards the whole
// copy.
std::expected<std::optional<doc::Document>, std::string> with_pdf_layer_variants(const doc::Document& document,
                                                                                 const HideLayers& hide) {
  const std::vector<Placement> placements = layer_placements(document);
  if (placements.empty()) return std::nullopt;
  doc::Document copy = document;
  std::map<doc::ItemId, Choice> variants;
  std::map<doc::ItemId, doc::AssetId> replacements;
  // Items placing one PDF with the same hidden layers share one rewrite.
  std::map<std::pair<doc::AssetId, std::vector<std::string>>, doc::AssetId> rewrites;
  for (const Placement& p : placements) {
    // Several placements may share one item id. Equal choices need one entry; different ones
    // cannot both be honoured, because the replacement is looked up by id.
    if (auto seen = variants.find(p.item); seen != variants.end()) {
      if (seen->second == p.choice) continue;
      return std::unexpected(sharing_conflict(p.item));
    }
    variants.emplace(p.item, p.choice);
    auto key = std::pair{p.choice.asset, p.choice.hidden};
    // With 100 placements spread over 10 different hidden lists of one PDF, the rewrite runs 10
    // times and the other 90 stop here. The override flag is not part of the key, since it does
    // not affect the bytes.
    if (auto done = rewrites.find(key); done != rewrites.end()) {
      replacements.emplace(p.item, done->second);
      continue;
    }
    const doc::Asset& source = *copy.assets->at(p.choice.asset);
    // `hide`, when set, takes the place of the real rewriting function.
    auto bytes = hide ? hide(*source.bytes, p.choice.hidden) : render::pdf_hide_layers(*source.bytes, p.choice.hidden);
    if (!bytes) return std::unexpected(fmt::format("{}: PDF layer choices could not be applied", source.name));
    doc::Asset variant = source;
    variant.bytes = base::Shared<doc::Bytes>(std::move(*bytes));
    const doc::AssetId id{copy.alloc()};
    variant.id = id;
    // As it is: looking for an equal file would hash and compare every variant's bytes whole.
    copy.assets.make_mut().emplace(id, base::Shared<doc::Asset>(std::move(variant)));
    rewrites.emplace(std::move(key), id);
    replacements.emplace(p.item, id);
  }
  // A set, so that items sharing an id count once when compared with `replacements` below.
  std::set<doc::ItemId> reached;
  std::optional<doc::ItemId> conflict;
  copy.update_items_where([&](const doc::Item& item) { return replacements.contains(item.id); },
                          [&](doc::Item& item) {
                            // The walk also meets items that `layer_placements` left out but that
                            // share an id with one it kept. Comparing each item with the recorded
                            // choice stops them from silently receiving the rewritten asset.
                            reached.insert(item.id);
                            const Choice& variant = variants.at(item.id);
                            auto* g = item.content.graphic_mut();
                            const Choice now{g ? g->asset : doc::AssetId{}, item.extras->pdf_hidden_layers,
                                             item.extras->pdf_layer_override};
                            if (now != variant) {
                              // The callback cannot return an error, so the id is carried out and
                              // the copy is dropped after the walk.
                              conflict = item.id;
                              return;
                            }
                            if (g) g->asset = replacements.at(item.id);
                            // The rewritten PDF already has the choice applied, so the item must
                            // no longer ask for it.
                            item.extras.make_mut().pdf_layer_override = false;
                            item.extras.make_mut().pdf_hidden_layers.clear();
                          });
  if (conflict) return std::unexpected(sharing_conflict(*conflict));
  if (reached.size() != replacements.size())
    return std::unexpected(fmt::format("PDF layer choices could not be applied to every placement (reached {} of {})",
                                       reached.size(), replacements.size()));
  return copy;
}

CmdResult export_idml(Session& session, const json::Value& params) {
  // 1.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const base::Shared<doc::Document> document = (*state)->doc;
  // 2. Only false turns embedding off.
  const json::Value* embed_value = member(params, "embedImages");
  // A missing value, null, 0 or the string "false" all keep embedding on.
  const bool embed = !(embed_value && embed_value->is_boolean() && !embed_value->get<bool>());
  // 3.–5.
  const bool layer_choices = has_applicable_pdf_layer_overrides(*document);
  // The rewritten PDFs exist only as bytes in the copy, and a link would lead to the file with its
  // layers unchanged. For the same reason the writer is told that images may link only when there
  // are no layer choices.
  if (!embed && layer_choices)
    return std::unexpected(EngineError::message("PDF layer choices require embedded images in IDML export"));
  auto variants = with_pdf_layer_variants(*document);
  if (!variants) return std::unexpected(EngineError::message(variants.error()));
  // 6.
  auto bytes = session.seams().export_idml_with(*variants ? **variants : *document, IdmlExportOptions{.embed_images = embed, .images_may_link = embed && !layer_choices});
  if (!bytes) return std::unexpected(EngineError::message(bytes.error()));
  // 7. What the writer left out is said rather than lost unsaid.
  json::Value warnings = json::Value::array();
  for (std::string& text : session.seams().idml_left_out(*document)) warnings.push_back(std::move(text));
  auto path = path_param(params, "file.exportIdml");
  if (!path) return std::unexpected(std::move(path.error()));
  // With a path the reply carries the size, the warnings and the path; without one it carries the
  // bytes themselves as base64.
  if (*path) {
    if (auto written = io::write_file(**path, *bytes); !written) return std::unexpected(EngineError::message(written.error()));
    json::Value out{{"bytes", bytes->size()}, {"warnings", std::move(warnings)}};
    put_path(out, "path", **path);
    return out;
  }
  return json::Value{{"base64", base::base64::encode(*bytes)}, {"bytes", bytes->size()}, {"warnings", std::move(warnings)}};
}

}  // namespace vt::engine::cmd::interchange
