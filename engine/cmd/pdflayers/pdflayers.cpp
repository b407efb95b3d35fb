/*
 * Reports and sets which layers of a placed PDF an item shows. Both commands find the PDF's bytes
 * through placed_pdf, which looks at the active document. The item's extras hold a list of hidden
 * names and an override flag; the reading command weighs them against the file's own layer states,
 * and the writing command replaces both. Every check on the parameters and the PDF content comes
 * before the edit begins, so a refused request changes no item.
 */
#include "engine/cmd/pdflayers/pdflayers.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/json.h"
#include "doc/document.h"
#include "doc/graphic.h"
#include "doc/item.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/session.h"
#include "render/pdf_layers.h"
#include "render/pdf_raster.h"

namespace vt::engine::cmd::pdflayers {
namespace {

using Json = base::json::Value;

constexpr std::string_view k_layers = "object.pdfLayers";
constexpr std::string_view k_options = "object.layerOptions";

CmdResult pdf_layers(Session& session, const Json& params) {
  // 1.
  std::optional<doc::ItemId> id;
  // A given id is taken as it is and may fail the PDF check below. Without one, the first placed
  // PDF in selection order is used.
  if (const std::optional<std::uint64_t> given = id_param(params, "id")) {
    id = doc::ItemId{*given};
  } else if (const DocState* state = session.active()) {
    for (const doc::ItemId selected : state->selection.items)
      if (placed_pdf(session, selected)) {
        id = selected;
        break;
      }
  }
  // Also the answer when items are selected but none of them is a placed PDF.
  if (!id) return std::unexpected(bad(k_layers, "no selection"));
  // 2.
  const std::optional<base::Shared<doc::Bytes>> bytes = placed_pdf(session, *id);
  if (!bytes) return std::unexpected(bad(k_layers, "not a placed PDF"));
  // 3.
  const doc::Item* item = session.active()->doc->item(*id);
  const bool own = item->has_pdf_layer_override();
  const std::vector<std::string>& hidden = item->extras->pdf_hidden_layers;
  // 4.
  Json out = Json::array();
  for (const render::PdfLayer& layer : render::pdf_layers(**bytes)) {
    // With an override the file's defaults don't count. If the file shows A and hides B, and the
    // item hides [A], then A is reported hidden and B visible.
    const bool visible = own ? std::ranges::find(hidden, layer.name) == hidden.end() : layer.visible;
    out.push_back(Json{{"name", layer.name}, {"visible", visible}, {"default", layer.visible}, {"overridden", own}});
  }
  return out;
}

CmdResult layer_options(Session& session, const Json& params) {
  // 1.
  auto named = targets(session, params);
  if (!named) return std::unexpected(std::move(named.error()));
  // Targets that aren't placed PDFs are dropped without an error. The shared bytes are held here
  // so the pointers in tried stay valid.
  std::vector<std::pair<doc::ItemId, base::Shared<doc::Bytes>>> pdfs;
  for (const doc::ItemId id : *named)
    if (auto bytes = placed_pdf(session, id)) pdfs.emplace_back(id, std::move(*bytes));
  // 2.
  std::vector<std::string> hidden;
  // A value that isn't an array, and entries that aren't strings, are ignored, so "hidden": "A"
  // counts as an empty list.
  if (const Json* h = member(params, "hidden"); h && h->is_array())
    for (const Json& name : *h)
      if (name.is_string()) hidden.push_back(name.get<std::string>());
  // 3., 4., 5.
  const Json* given = member(params, "useDefaults");
  if (given && !given->is_boolean()) return std::unexpected(bad(k_options, "useDefaults must be a boolean"));
  if (given && given->get<bool>() && !hidden.empty())
    return std::unexpected(bad(k_options, "useDefaults cannot be combined with hidden layers"));
  // Without useDefaults, an empty list means the file's defaults and ["A"] means an override.
  // useDefaults false with an empty list is an override that hides nothing, so layers the file
  // turns off are shown.
  const bool defaults = given ? given->get<bool>() : hidden.empty();
  // 6.
  if (pdfs.empty()) return std::unexpected(bad(k_options, "select a placed PDF"));
  // 7. Once per distinct content: many placements of one file parse it once.
  if (!defaults) {
    std::vector<const doc::Bytes*> tried;
    for (const auto& [id, bytes] : pdfs) {
      const doc::Bytes& content = *bytes;
      // The address is compared first, so placements sharing one buffer skip the byte comparison,
      // while equal bytes in separate buffers still count as one.
      if (std::ranges::any_of(tried, [&](const doc::Bytes* t) { return t == &content || *t == content; })) continue;
      tried.push_back(&content);
      // A trial run: only its success matters here, and the result is thrown away.
      if (!render::pdf_hide_layers(content, hidden))
        return std::unexpected(bad(k_options,
                                   "the selected PDF layers could not be changed (no readable optional-content "
                                   "layers, or an unsupported file); use the file defaults or replace the PDF"));
    }
  }
  // 8.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    for (const auto& [id, bytes] : pdfs)
      (void)d.update_item(id, [&](doc::Item& item) {
        doc::ItemExtras& extras = item.extras.make_mut();
        // Replaces the earlier list instead of adding to it. When defaults is true this list is
        // empty, since the checks above refuse names together with useDefaults.
        extras.pdf_hidden_layers = hidden;
        extras.pdf_layer_override = !defaults;
      });
    // 9.
    return Json{{"hidden", hidden}, {"useDefaults", defaults}};
  });
}

}  // namespace

std::optional<base::Shared<doc::Bytes>> placed_pdf(const Session& session, doc::ItemId id) {
  const DocState* state = session.active();
  if (state == nullptr) return std::nullopt;
  const doc::Item* item = state->doc->item(id);
  const doc::Graphic* graphic = item ? item->graphic() : nullptr;
  if (graphic == nullptr) return std::nullopt;
  const auto at = state->doc->assets->find(graphic->asset);
  // The content decides whether it is a PDF, not the asset's name or type. The end test must come
  // first, as the iterator is dereferenced after it.
  if (at == state->doc->assets->end() || !render::is_pdf(*at->second->bytes)) return std::nullopt;
  return at->second->bytes;
}

std::vector<CommandSpec> specs() {
  constexpr std::nullopt_t none = std::nullopt;
  return {
      row(none, k_layers, "Object Layers", {}, "{id?} \u2192 [{name, visible, default}] \u2014 the layers of the selected placed PDF",
          has_selection, pdf_layers, false, false),
      row(none, k_options, "Object Layer Options\u2026", {"Object"},
          "{ids?, hidden: [layer name], useDefaults?: bool} \u2014 hide layers; useDefaults:false makes [] explicitly "
          "all on; legacy [] restores file defaults",
          has_selection, layer_options, true, true),
  };
}

}  // namespace vt::engine::cmd::pdflayers
