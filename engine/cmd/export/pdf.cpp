/*
 * Turns a document into PDF bytes, then adds to them by incremental updates. Control runs from
 * export_pdf through pdf_export and print_pdf to prepare, which swaps what the writer cannot draw
 * for pictures or masks on a copy. The report comes back along the same path: print_pdf adds blend
 * spaces and warnings, pdf_export adds view options, durations and transitions. Each update reads
 * the bytes the one before it left, and a failed one costs a warning, not the export. Per-page
 * lists hold one entry per sheet, in sheet order.
 */
#include "engine/cmd/export/pdf.h"

#include <memory>
#include <utility>

#include <fmt/format.h>

#include "base/base64.h"
#include "base/json.h"
#include "compose/cache.h"
#include "compose/entry.h"
#include "doc/document.h"
#include "doc/page.h"
#include "engine/cmd/export/flatten.h"
#include "engine/cmd/export/formats.h"
#include "engine/cmd/readers.h"
#include "engine/compose_seams.h"
#include "engine/session.h"
#include "pdf/export/exporter.h"
#include "pdf/export/pipeline.h"
#include "pdf/transitions.h"
#include "prepress/flatten/document.h"
#include "render/pdf_raster.h"

namespace vt::engine::cmd::export_::pdf {
namespace json = base::json;

namespace {

/// Each sheet's spread holds a top-level item that involves transparency.
std::vector<bool> transparent_sheets(const doc::Document& doc, const vt::pdf::PdfOptions& options) {
  std::vector<bool> out;
  for (std::size_t spread : vt::pdf::pipeline::sheet_spreads(doc, options)) {
    bool any = false;
    // An index past the last spread is not skipped: it still pushes false below, so entry n of the
    // result keeps describing sheet n.
    if (spread < doc.spreads->size()) {
      for (const auto& item : (*doc.spreads)[spread]->items) {
        if (flatten::transparent(*item)) {
          any = true;
          break;
        }
      }
    }
    out.push_back(any);
  }
  return out;
}

// Lenient by design of the parameters: an absent key, the number 1 and the text "true" all read as
// false.
bool is_true(const json::Value& params, std::string_view key) {
  const json::Value* v = member(params, key);
  return v && v->is_boolean() && v->get<bool>();
}

/// The page mode and page layout entries; an unknown "pageLayout" text is refused.
std::expected<std::string, EngineError> view_entries(const json::Value& params) {
  std::string out;
  // Full screen wins when both flags are set, as a catalog has a single page mode. With
  // "fullScreen" true and "pageLayout" "twoUp" the result is
  // "/PageMode/FullScreen/PageLayout/TwoPageLeft"; with none of the three parameters it stays
  // empty, which pdf_export takes as nothing to add.
  if (is_true(params, "fullScreen")) out += "/PageMode/FullScreen";
  else if (is_true(params, "bookmarksPanel")) out += "/PageMode/UseOutlines";
  if (const auto layout = str_param(params, "pageLayout")) {
    static constexpr std::pair<std::string_view, std::string_view> k_layouts[] = {
        {"single", "/PageLayout/SinglePage"},      {"continuous", "/PageLayout/OneColumn"},
        {"twoUp", "/PageLayout/TwoPageLeft"},      {"twoUpCover", "/PageLayout/TwoPageRight"},
        {"twoUpContinuous", "/PageLayout/TwoColumnRight"}};
    const auto* found = std::ranges::find(k_layouts, *layout, &std::pair<std::string_view, std::string_view>::first);
    if (found == std::end(k_layouts)) return std::unexpected(bad(k_command, fmt::format("unknown pageLayout `{}`", *layout)));
    out += found->second;
  }
  return out;
}

/// The open action's destination for "view"; none without one, an unknown text refused.
std::expected<std::optional<std::string_view>, EngineError> view_destination(const json::Value& params) {
  const auto view = str_param(params, "view");
  if (!view) return std::nullopt;
  // The texts are the tail of a destination array and start with a slash, so they can follow the
  // page reference directly. They view string literals, so the result may outlive this call.
  if (*view == "fitPage") return std::string_view("/Fit");
  if (*view == "fitWidth") return std::string_view("/FitH null");
  if (*view == "actual") return std::string_view("/XYZ null null 1");
  return std::unexpected(bad(k_command, fmt::format("unknown view `{}` (fitPage, fitWidth, actual)", *view)));
}

/// Replaces the bytes with an update's result, or adds `warning` when it could not be made.
void apply(vt::pdf::ExportReport& report, std::optional<std::vector<std::uint8_t>> updated, std::string_view warning) {
  // The update's result is a vector of its own, complete before this call, so the bytes it was
  // read from can be replaced here. Without a result the report keeps its earlier bytes, and later
  // updates go on from those.
  if (updated) report.pdf = std::move(*updated);
  else report.warnings.emplace_back(warning);
}

}  // namespace

const Updates& updates() {
  namespace tr = vt::pdf::transitions;
  // Built on the first call and kept for the life of the program, so the reference stays valid for
  // callers that take it as their default argument.
  static const Updates k_updates{
      .catalog_entries = [](std::span<const std::uint8_t> pdf,
                            std::string_view entries) { return tr::add_catalog_entries(pdf, entries); },
      .page_entries = [](std::span<const std::uint8_t> pdf, std::span<const std::optional<std::string>> entries) {
        return tr::add_page_entries(pdf, entries);
      },
      .transitions = [](std::span<const std::uint8_t> pdf,
                        std::span<const std::optional<doc::PageTransition>> transitions) {
        return tr::add_transitions(pdf, transitions);
      },
      .blend_space = [](std::span<const std::uint8_t> pdf, const std::vector<bool>& pages, bool cmyk) {
        // The writer's form takes a span of flags, which a vector of bools cannot give.
        const std::unique_ptr<bool[]> flags(new bool[pages.size()]);
        // The buffer lives until the lambda returns, which covers the whole call that reads the
        // span.
        std::ranges::copy(pages, flags.get());
        return tr::add_blend_space(pdf, std::span<const bool>(flags.get(), pages.size()), cmyk);
      },
  };
  return k_updates;
}

std::expected<Prepared, EngineError> prepare(const doc::Document& doc, compose::cache::Cache& cache,
                                             const vt::pdf::PdfOptions& options, std::optional<double> flatten_ppi) {
  // 1.
  Prepared out;
  // Each pass below reads out.doc and replaces it only when it hands back a changed document, so
  // the passes build on each other while the caller's document stays as it was.
  out.doc = doc;
  out.options = options;
  const vt::pdf::Standard standard = options.standard;
  // 2.
  vt::pdf::ShadowMasks masks;
  if (standard == vt::pdf::Standard::pdf_x1a) {
    // A resolution is settled even when none was asked for: no value gives 300, a value of 150
    // stays 150. The masks are made at that same resolution, and out.flattening stays false, so
    // print_pdf reports no flattened regions for this standard.
    out.options.flatten_ppi = static_cast<float>(flatten_ppi.value_or(300));
    masks = flatten::shadow_masks(doc, cache, out.options.flatten_ppi);
  } else if (flatten_ppi) {
    auto pass = flatten::flatten(doc, cache, *flatten_ppi);
    if (pass.doc) out.doc = std::move(*pass.doc);
    out.flattened = pass.count;
    // The passes share one set of item ids, so an item that several of them refuse is counted once
    // in the warning.
    out.too_large.insert(pass.too_large.begin(), pass.too_large.end());
    out.flattening = true;
  }
  if (standard == vt::pdf::Standard::pdf_a2b) {
    // Runs on the copy that may already be flattened. This is the only pass here whose failure
    // ends the preparation; the others leave an item alone and record it as too large.
    auto pass = flatten::rasterize_layered(out.doc);
    if (!pass) return std::unexpected(EngineError::message(pass.error()));
    if (pass->doc) out.doc = std::move(*pass->doc);
    out.layered = pass->count;
  }
  // 3. Print keeps its plates: an sRGB picture would turn every ink of an item with effects into
  // process colour. A drop shadow alone becomes a mask under the vector item, other effects a
  // picture in the item's own inks.
  vt::pdf::InkRasters inked;
  // Asked of the document and options as given, not of the copies. PDF/X-1a already has its masks
  // at the chosen resolution, so only the other standards make them here.
  if (vt::pdf::pipeline::print_color(doc, options)) {
    if (standard != vt::pdf::Standard::pdf_x1a)
      masks = flatten::shadow_masks(out.doc, cache, flatten::k_effects_ppi);
    auto pass = flatten::ink_rasters(out.doc, cache, masks);
    inked = std::move(pass.rasters);
    // Counted before the rasters are moved into the options; the pictures of the next pass are
    // added on top. Two ink rasters and three pictures make out.effects 5.
    out.effects += inked.size();
    out.too_large.insert(pass.too_large.begin(), pass.too_large.end());
  }
  // Takes both the masks and the ink rasters, so it must come after they are filled and before
  // they are moved into the options below. Outside print colour and PDF/X-1a both are empty.
  auto effects = flatten::rasterize_effects(out.doc, cache, masks, inked);
  if (effects.doc) out.doc = std::move(*effects.doc);
  out.effects += effects.count;
  out.too_large.insert(effects.too_large.begin(), effects.too_large.end());
  // 4.
  out.options.shadow_masks = std::make_shared<const vt::pdf::ShadowMasks>(std::move(masks));
  out.options.ink_rasters = std::make_shared<const vt::pdf::InkRasters>(std::move(inked));
  // 5.
  out.doc = with_pdf_boxes(out.doc);
  return out;
}

namespace {

/// The pipeline's drawing with the transparency flattener, which stands above the PDF library.
struct FlatteningDrawing final : vt::pdf::Drawing {
  [[nodiscard]] std::expected<prepress::flatten::Flattened, prepress::flatten::FlattenDocumentError> flatten_document(
      std::span<const std::uint8_t> pdf, const prepress::flatten::FlattenDocumentOptions& options) const override {
    return prepress::flatten::flatten_document(pdf, options);
  }
};

}  // namespace

std::expected<vt::pdf::ExportReport, EngineError> print_pdf(const doc::Document& doc, compose::cache::Cache& cache,
                                                            const vt::pdf::PdfOptions& options,
                                                            std::optional<double> flatten_ppi, const Updates& with) {
  // 1. to 5.
  auto prepared = prepare(doc, cache, options, flatten_ppi);
  if (!prepared) return std::unexpected(std::move(prepared.error()));
  const Prepared& p = *prepared;
  // 6.
  static const FlatteningDrawing modules;
  // From here on the prepared copy and its options are used together: the options carry the masks
  // and ink rasters made for that copy.
  auto report = vt::pdf::export_pdf_with_report(p.doc, cache, p.options, modules);
  if (!report) return std::unexpected(EngineError::message(report.error().text()));
  // 7a.
  constexpr std::string_view k_layer_overrides =
      "Placed graphic layer visibility overrides are preserved but are not applied to rendering or PDF output";
  // The exporter may already have given this warning, so the list is searched first and the text
  // appears once.
  if (doc.has_graphic_layer_visibility_overrides() &&
      std::ranges::find(report->warnings, k_layer_overrides) == report->warnings.end())
    report->warnings.emplace_back(k_layer_overrides);
  // 7b. PDF/A-2b's output intent is sRGB, so its pages blend in RGB whatever the document asks.
  if (!vt::pdf::pipeline::print_color(doc, p.options)) {
    // Judged on the prepared copy, as that is what was written: an item the passes turned into a
    // plain picture is seen as the picture.
    const std::vector<bool> pages = transparent_sheets(p.doc, p.options);
    // Without a transparent sheet the file gets no blend space update at all.
    if (std::ranges::find(pages, true) != pages.end()) {
      const bool cmyk =
          doc.settings.blend_space == doc::BlendSpace::cmyk && p.options.standard != vt::pdf::Standard::pdf_a2b;
      apply(*report, with.blend_space(report->pdf, pages, cmyk), "the transparency blend space couldn't be set");
    }
  }
  // 7c.
  if (p.effects > 0)
    report->warnings.push_back(
        fmt::format("{} object(s) with soft effects (shadows, glows, feathers, bevels) exported as images", p.effects));
  // 7d.
  if (p.layered > 0)
    report->warnings.push_back(fmt::format("{} placed PDF(s) with hidden layers exported as images", p.layered));
  // 7e.
  if (p.flattening && p.flattened > 0)
    report->warnings.push_back(fmt::format("transparency flattened: {} region(s) rasterised", p.flattened));
  // What could not be rasterised stays as it was, and is said.
  if (!p.too_large.empty())
    report->warnings.push_back(
        fmt::format("{} item(s) too large to flatten were left as they are", p.too_large.size()));
  // 8.
  return std::move(*report);
}

doc::Document with_pdf_boxes(const doc::Document& doc) {
  // The ids are gathered first and the assets changed afterwards, so the map is not altered while
  // it is being walked, and a document with nothing to measure is returned without touching its
  // assets.
  std::vector<doc::AssetId> pending;
  for (const auto& [id, asset] : doc.assets->entries()) {
    if (asset->content_box_pending()) pending.push_back(id);
  }
  if (pending.empty()) return doc;
  doc::Document out = doc;
  doc::AssetMap& assets = out.assets.make_mut();
  for (doc::AssetId id : pending) {
    // The asset is copied, given its box and put back under the same id as a new shared value;
    // other holders of the old one see no change. If the box cannot be read, the asset stays
    // unmeasured and no error is raised.
    doc::Asset asset = *assets.at(id);
    if (const auto box = render::pdf_crop_box_shared(asset.bytes, asset.page, asset.pdf_crop)) {
      asset.pdf_box = box->rect;
      assets.insert_or_assign(id, base::Shared<doc::Asset>(std::move(asset)));
    }
  }
  return out;
}

std::expected<vt::pdf::ExportReport, EngineError> pdf_export(Session& session, const json::Value& params,
                                                             const Updates& with) {
  // 1.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  // Holds a share of the document, so it stays alive through the export and all the updates that
  // follow.
  const base::Shared<doc::Document> doc = (*state)->doc;
  // 2.
  const std::size_t count = doc->page_count();
  // The page count is capped before narrowing; a plain cast of 4294967296 would wrap to 0 and make
  // every page number look out of range.
  auto opts = options(params, count > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(count));
  if (!opts) return std::unexpected(std::move(opts.error()));
  auto ppi = flatten_ppi(k_command, params);
  if (!ppi) return std::unexpected(std::move(ppi.error()));
  if (auto fits = marks_fit(*doc, *opts); !fits) return std::unexpected(std::move(fits.error()));
  // 3.
  std::unique_ptr<compose::cache::Cache> own;
  // Declared outside the call because cache_of may place a cache in it, which has to last until
  // print_pdf returns.
  auto report = print_pdf(*doc, formats::cache_of(session, own), *opts, *ppi, with);
  if (!report) return std::unexpected(std::move(report.error()));
  // 4.
  const std::vector<std::size_t> spreads = vt::pdf::pipeline::sheet_spreads(*doc, *opts);
  // 5.
  auto entries = view_entries(params);
  // The view parameters are read only now, so an unknown text is refused after the export has run;
  // nothing has been written to a path yet.
  if (!entries) return std::unexpected(std::move(entries.error()));
  // 6.
  auto destination = view_destination(params);
  if (!destination) return std::unexpected(std::move(destination.error()));
  if (*destination) {
    // With page object 12 and "view" "actual" this appends "/OpenAction[12 0 R/XYZ null null 1]",
    // which opens the first page at full size. When no page reference is found the action is left
    // out without a warning.
    if (const auto first = first_page_ref(report->pdf)) *entries += fmt::format("/OpenAction[{} 0 R{}]", *first, **destination);
  }
  // 7.
  if (!entries->empty()) apply(*report, with.catalog_entries(report->pdf, *entries), "the PDF view options couldn't be set");
  // 8.
  if (const json::Value* seconds = member(params, "advanceSeconds"); seconds && seconds->is_number()) {
    const double s = seconds->get<double>();
    // Zero or a negative number means no timed advance, and the file is left as it is.
    if (s > 0) {
      const std::size_t sheets = vt::pdf::pipeline::sheet_spreads(*doc, *opts).size();
      // Every sheet gets the same entry: 2.5 seconds over 4 sheets gives four times "/Dur 2.50".
      const std::vector<std::optional<std::string>> durations(sheets, fmt::format("/Dur {:.2f}", s));
      apply(*report, with.page_entries(report->pdf, durations), "page timings couldn't be set");
    }
  }
  // 9. A spread keeps its transition on its first page.
  std::vector<std::optional<doc::PageTransition>> transitions;
  bool any = false;
  for (std::size_t spread : spreads) {
    std::optional<doc::PageTransition> t;
    // A spread that is out of range or has no pages yields an empty entry rather than none, which
    // keeps the list in step with the sheets.
    if (spread < doc->spreads->size() && !(*doc->spreads)[spread]->pages.empty())
      t = (*doc->spreads)[spread]->pages.front().transition;
    any = any || t.has_value();
    transitions.push_back(t);
  }
  // Skipped when no sheet has a transition, which saves an update that would add nothing.
  if (any) apply(*report, with.transitions(report->pdf, transitions), "page transitions couldn't be added to this PDF");
  // 10.
  return std::move(*report);
}

CmdResult export_pdf(Session& session, const json::Value& params) {
  // 1.
  auto report = pdf_export(session, params);
  // Delivery comes after this check, so a refused or failed export never reaches the path.
  if (!report) return std::unexpected(std::move(report.error()));
  // 2. and 3.
  return formats::deliver(params, report->pdf, formats::report_result(*report, "pages"));
}

}  // namespace vt::engine::cmd::export_::pdf
