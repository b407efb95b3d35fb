/*
 * Runs the main PDF export from document to finished bytes, and holds the Drawing methods that
 * pass drawing calls on to the Exporter or the text module. export_inner works out the sheets and
 * writer settings, creates the writer, output and Exporter in that order, and draws each sheet's
 * spread, marks and links. The file is then finished, and form fields and the PDF/X steps are
 * applied to its bytes. The Exporter carries the shared state: inks, version, composed stories and
 * the warnings that end up in the report.
 */
#include "pdf/export/exporter.h"

#include <cmath>

#include <fmt/format.h>

#include "doc/document.h"
#include "doc/item.h"
#include "pdf/export/layers.h"
#include "pdf/export/links.h"
#include "pdf/export/metadata.h"
#include "pdf/forms.h"
#include "pdf/pdfx1a.h"
#include "pdf/pdfx4.h"
#include "pdf/write/write.h"
#include "pdf/text.h"
#include "prepress/inks.h"

namespace vt::pdf {

// [SECTION] The pipeline's drawing modules: paint and text, and those not built yet, which draw nothing.

std::optional<surface::Color> Drawing::swatch_color(Exporter& ex, std::string_view swatch, float tint) const {
  return ex.swatch_color(swatch, tint);
}
std::optional<surface::Paint> Drawing::fill_paint_in(Exporter& ex, const doc::Fill& fill, const geom::Rect& box,
                                                     const geom::Affine& transform) const {
  return ex.fill_paint_in(fill, box, transform);
}
void Drawing::fill_item_path(Exporter& ex, surface::Surface& surface, const doc::Item& item,
                             const surface::Paint& paint, const geom::BezPath& path) const {
  ex.fill_item_path(surface, item, paint, path);
}
void Drawing::stroke(Exporter& ex, surface::Surface& surface, const doc::Item& item, const geom::BezPath& path) const {
  // The same path goes in for both path arguments.
  ex.stroke(surface, item, path, path);
}
void Drawing::graphic(Exporter& ex, surface::Surface& s, const doc::Item&, const doc::Graphic& graphic,
                      const std::vector<std::string>* hidden_layers) const {
  ex.graphic(s, graphic, hidden_layers);
}
void Drawing::draw_coverage(Exporter& ex, surface::Surface& s, const ShadowMask& mask,
                            const surface::Color& color) const {
  ex.draw_coverage(s, mask, color);
}
void Drawing::draw_inks(Exporter& ex, surface::Surface& s, const InkRaster& raster) const {
  ex.draw_inks(s, raster);
}
bool Drawing::frame_text(Exporter& ex, surface::Surface& s, const compose::ComposedStory& story,
                         const compose::FrameText& frame, std::string_view story_text, const geom::Affine& transform,
                         ShownOn shown) const {
  return text::frame_text(ex, s, story, frame, story_text, transform, shown, false);
}
void Drawing::path_text(Exporter& ex, surface::Surface& s, const doc::Item& item, const compose::ComposedStory& story,
                        const compose::FrameText& frame, const geom::BezPath& path) const {
  text::path_text(ex, s, item, story, frame, path);
}
void Drawing::marks(Exporter& ex, surface::Surface& s, const pipeline::Sheet& sheet, std::string_view title,
                    std::optional<std::int64_t> time) const {
  ex.marks(s, sheet, title, time);
}

// Gives an error for any input. export_inner hands this method to the PDF/X-1a step as a callback,
// so that step receives the error if it calls for flattening.
std::expected<prepress::flatten::Flattened, prepress::flatten::FlattenDocumentError> Drawing::flatten_document(
    std::span<const std::uint8_t>, const prepress::flatten::FlattenDocumentOptions&) const {
  return std::unexpected(prepress::flatten::FlattenDocumentError("the flattener is not part of this program"));
}

const Drawing& drawing() {
  // One instance, built on first use and kept until the program ends, so an Exporter may go on
  // using the reference.
  static const Drawing modules;
  return modules;
}

// Construction leaves the export's own state to the caller: ink set, version and, for PDF/A, the
// pdfa flag before drawing starts, then sheet_bleed before each spread.
Exporter::Exporter(const doc::Document& doc, compose::cache::Cache& cache, const PdfOptions& options,
                   surface::Output& output, const Drawing& drawing)
    : doc(doc), cache(cache), options(options), output(output), modules(drawing) {}

compose::SharedComposition Exporter::composition(doc::StoryId story, ShownOn shown) {
  // The key pairs the story with where it is shown, since the composition is asked for with both.
  // A repeat request finds its entry and does not go to the cache again.
  auto [it, added] = stories.try_emplace(StoryKey{story, shown});
  if (added) it->second = cache.get(doc, story, shown);
  return it->second;
}

namespace pipeline {

void add_form_fields(std::vector<std::uint8_t>& pdf, Warnings& warnings, const doc::Document& doc,
                     std::span<const Sheet> sheets, bool media, Standard standard) {
  const auto fields = forms::collect(doc, sheets);
  const auto placed = media ? forms::collect_media(doc, sheets) : std::vector<forms::Media>{};
  // Leaving here first means the standards below warn about left-out fields just when the document
  // has some.
  if (fields.empty() && placed.empty()) return;
  switch (standard.kind()) {
    case Standard::pdf_x4: warnings.append("PDF/X-4: form fields and media were left out"); return;
    case Standard::pdf_x1a: warnings.append("PDF/X-1a: form fields and media were left out"); return;
    case Standard::pdf_a2b: warnings.append("PDF/A-2b: form fields and media were left out"); return;
    case Standard::none: break;
  }
  // The buffer is handed over and comes back grown; a failed update leaves it as it was.
  if (auto out = forms::add_fields(std::move(pdf), fields, placed)) {
    pdf = std::move(*out);
  } else {
    warnings.append("form fields and media couldn't be added to this PDF");
  }
}

}  // namespace pipeline

namespace {

std::expected<ExportReport, PdfError> export_inner(const doc::Document& doc, compose::cache::Cache& cache,
                                                   const PdfOptions& options, const Drawing& modules) {
  // 1.
  auto sheets = pipeline::sheets(doc, options);
  if (!sheets) return std::unexpected(sheets.error());
  // 2.
  auto configuration = write::configuration(options.standard.version_code(), options.standard.validator_code());
  if (!configuration) return std::unexpected(PdfError(configuration.error()));
  // 3.
  write::Settings settings;
  std::optional<std::string> print_warning;
  const bool rgb_blend = doc.settings.blend_space == doc::BlendSpace::rgb;
  // Print settings are loaded for PDF/X in any blend space and for plain PDF unless the document
  // blends in RGB; PDF/A never takes them.
  if (options.standard.kind() != Standard::pdf_a2b && !(rgb_blend && !options.standard.is_pdfx())) {
    auto print = pdfx::print_settings(options.standard.is_pdfx());
    if (!print) return std::unexpected(print.error());
    settings = std::move(print->settings);
    print_warning = std::move(print->warning);
  }
  // These fields follow the move above, which replaces the whole struct.
  settings.configuration = *configuration;
  settings.compress = options.compress_streams;
  if (options.standard.kind() == Standard::pdf_x4) settings.pdfx_version = "PDF/X-4";
  // 4.
  const std::string title = options.title ? *options.title : doc.title;
  // 5.
  const std::optional<std::int64_t> time = metadata::export_time(options.created);
  // 6.
  write::Metadata info = metadata::file_info_metadata(doc, options.title, options.author);
  if (time) info.created = info.modified = metadata::date_time(*time);
  auto writer = write::Writer::create(std::move(settings), std::move(info));
  // 7.
  surface::Output output(writer);
  Exporter ex(doc, cache, options, output, modules);
  if (print_warning) ex.warnings.append(std::move(*print_warning));
  // Set, like the inks, before anything is drawn: colour conversion reads this flag to turn CMYK
  // into RGB.
  ex.pdfa = options.standard.kind() == Standard::pdf_a2b;
  ex.inks = prepress::inks::ink_set(doc);
  // Under PDF/X-4's CMYK output intent, device RGB is sRGB: every page and form says so.
  if (options.standard.kind() == Standard::pdf_x4) output.set_default_rgb(writer.srgb_space());
  ex.version = configuration->version;
  // 8.
  if (ex.pdfa) ex.warnings.append("PDF/A: CMYK colours were converted to RGB (no CMYK output intent profile is available yet)");
  // 9.
  if (auto outline = links::outline(doc, *sheets)) writer.set_outline(std::move(*outline));
  // Built once over all the sheets, then asked for each sheet's links by index in the loop.
  links::Annotator annotator(doc, cache, *sheets);
  // 10.
  for (std::size_t i = 0; i < sheets->size(); ++i) {
    const auto& sheet = (*sheets)[i];
    write::PageBoxes boxes;
    // A media box with no width, or a NaN one, still gives a page 1 point wide.
    boxes.width = std::fmax(sheet.media.width(), 1);
    boxes.height = std::fmax(sheet.media.height(), 1);
    // Moves the media box's corner to 0, 0. With media x0 at -20 the shift is 20, so a bleed edge
    // at -9 lies at 11 on the page.
    const geom::Vec2 corner{-sheet.media.x0, -sheet.media.y0};
    auto relative = [&](const geom::Rect& r) {
      return geom::Rect{r.x0 + corner.x, r.y0 + corner.y, r.x1 + corner.x, r.y1 + corner.y};
    };
    boxes.trim = relative(sheet.trim);
    boxes.bleed = relative(sheet.bleed);
    auto index = writer.add_page(boxes);
    if (!index) return std::unexpected(PdfError(index.error()));
    auto surface = surface::Surface::page(output, writer.page(*index), boxes.height);
    surface.push_transform(geom::Affine::translate(corner));
    // Kept in spread coordinates, unlike boxes.bleed, because the translation is already pushed
    // when the clip and the walk use it.
    ex.sheet_bleed = sheet.bleed;
    surface.push_clip(geom::rect_path(sheet.bleed), surface::FillRule::non_zero);
    ex.spread(surface, sheet.spread);
    // Drops the bleed clip but keeps the translation, so marks can be drawn outside the bleed at
    // spread coordinates.
    surface.pop();
    // Marks are not part of the document's content, so a tagged file encloses them as an artifact.
    if (options.tagged) surface.begin_marked(surface::Tag::artifact);
    modules.marks(ex, surface, sheet, title, time);
    if (options.tagged) surface.end_marked();
    surface.pop();
    std::move(surface).finish();
    // A link the writer refuses (a script address) is left out, and said so.
    for (auto& link : annotator.sheet(i))
      if (auto added = writer.add_link(*index, std::move(link)); !added)
        ex.warn(fmt::format("{} was left out", added.error().text()));
  }
  // 11.
  if (options.tagged) structure::write(output, ex.tag_tree());
  // 12.–15.
  auto bytes = ex.finish_file(std::move(writer));
  if (!bytes) return std::unexpected(bytes.error());
  // Works on finished bytes, so it comes after finish_file and before the PDF/X steps. A failure
  // here costs the fields and adds a warning, but the export goes on.
  pipeline::add_form_fields(*bytes, ex.warnings, doc, *sheets, options.media, options.standard);
  if (options.standard.kind() == Standard::pdf_x1a) {
    const auto graphics = pipeline::page_graphics(doc, *sheets);
    const auto frames = pipeline::page_text_frames(doc, *sheets);
    // Takes the finished file and gives back a new one that replaces it; unlike a form field
    // failure, an error here ends the export.
    auto flattened = pdfx1a::flatten_x1a(
        *bytes, graphics, ex.warnings, options.flatten_ppi,
        [&](std::span<const std::uint8_t> pdf, const prepress::flatten::FlattenDocumentOptions& o) {
          return modules.flatten_document(pdf, o);
        },
        frames);
    if (!flattened) return std::unexpected(flattened.error());
    *bytes = std::move(*flattened);
  }
  if (options.standard.kind() == Standard::pdf_x4) pdfx::complete(*bytes, time, ex.warnings);
  // 16.
  ExportReport report;
  report.pdf = std::move(*bytes);
  // Taken last, because the form field, PDF/X-1a and PDF/X-4 steps above are all handed the same
  // warnings.
  report.warnings = std::move(ex.warnings).finish();
  report.page_count = std::uint32_t(sheets->size());
  return report;
}

}  // namespace

std::expected<ExportReport, PdfError> export_pdf_with_report(const doc::Document& doc, compose::cache::Cache& cache,
                                                             const PdfOptions& options, const Drawing& modules) {
  return write::guard([&]() { return export_inner(doc, cache, options, modules); });
}

std::expected<ExportReport, PdfError> export_pdf_with_report(const doc::Document& doc, compose::cache::Cache& cache,
                                                             const PdfOptions& options) {
  // Supplies the shared default modules; the overload above does the work.
  return export_pdf_with_report(doc, cache, options, drawing());
}

std::expected<std::vector<std::uint8_t>, PdfError> export_pdf(const doc::Document& doc, compose::cache::Cache& cache,
                                                              const PdfOptions& options) {
  // Gives the bytes alone: warnings and the page count are dropped, so a caller that must show
  // what was left out needs the report version.
  auto report = export_pdf_with_report(doc, cache, options);
  if (!report) return std::unexpected(report.error());
  return std::move(report->pdf);
}

}  // namespace vt::pdf
