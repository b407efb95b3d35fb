/*
 * Builds two kinds of PDF: a booklet that draws a document two pages to a sheet, and a merge that
 * places pages of finished PDFs in a new file. The booklet path lists the pages, pairs them, sizes
 * one sheet to fit the largest, then draws each half through the shared Exporter. The merge path
 * checks each input first, keeping its prepared bytes and page sizes, then reopens the inputs one
 * at a time to embed their pages. Both create a write::Writer, draw through surfaces on one
 * surface::Output, and hand errors back as PdfError in the result.
 */
#include "pdf/export/booklet.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "doc/document.h"
#include "pdf/export/exporter.h"
#include "pdf/export/layers.h"
#include "pdf/export/metadata.h"
#include "pdf/export/pipeline.h"
#include "pdf/export/surface.h"
#include "pdfread/read.h"
#include "pdf/write/write.h"
#include "pdf/write/write_images.h"
#include "pdf/pdfx4.h"
#include "prepress/inks.h"

namespace vt::pdf::booklet {

namespace {

write::SharedBytes held(const base::Shared<doc::Bytes>& bytes) { return bytes.weak().lock(); }

// Refuses zero, negative, infinite and NaN lengths, so a sheet box never reaches the writer with
// them.
bool valid_side(double side) { return std::isfinite(side) && side > 0; }

/// Where each document page lies, in reading order.
std::vector<doc::PageLoc> page_locations(const doc::Document& doc) {
  std::vector<doc::PageLoc> out;
  const auto& spreads = *doc.spreads;
  for (std::size_t s = 0; s < spreads.size(); ++s) {
    for (std::size_t p = 0; p < spreads[s]->pages.size(); ++p) out.push_back({s, p});
  }
  return out;
}

/// Draws the page's spread clipped to the page, its left edge moved to `left` on the sheet and
/// centred in `height`.
void draw_side(Exporter& ex, surface::Surface& surface, const doc::Document& doc, const doc::PageLoc& loc,
               double left, double height) {
  const doc::Page& page = (*doc.spreads)[loc.spread]->pages[loc.page];
  const geom::Rect rect{page.x, 0, page.x + page.width, page.height};
  // The page's own x within its spread is taken off first. A page at x 600 drawn with left 100 is
  // shifted by -500; one 600 high on a sheet 800 high moves by 100 to sit centred.
  surface.push_transform(geom::Affine::translate({left - page.x, (height - page.height) / 2}));
  // The walk culls against the sheet's bleed box and the gradient feather masks to it.
  ex.sheet_bleed = rect;
  // The clip is pushed after the transform, so the rectangle is given in spread coordinates. The
  // walk draws the whole spread, and without this clip the facing page would show in the other
  // half or the gap.
  surface.push_clip(geom::rect_path(rect), surface::FillRule::non_zero);
  ex.spread(surface, loc.spread);
  // Two pushes need two pops: first the clip, then the transform. The surface is then back as it
  // was for the other half of the sheet.
  surface.pop();
  surface.pop();
}

}  // namespace

std::vector<Pair> booklet_pairs(std::size_t pages, bool consecutive) {
  // An index past the last page stands for padding and becomes a blank half.
  const auto side = [&](std::size_t i) { return i < pages ? std::optional(i) : std::nullopt; };
  std::vector<Pair> out;
  if (consecutive) {
    // An odd count leaves the last right half blank: 5 pages give (0, 1), (2, 3), (4, blank).
    for (std::size_t i = 0; 2 * i < pages; ++i) out.push_back({side(2 * i), side(2 * i + 1)});
    return out;
  }
  // Rounds up to a multiple of 4, since a folded leaf carries four pages: 5 becomes 8, 8 stays 8,
  // and 0 stays 0 and gives no pairs.
  const std::size_t padded = (pages + 3) / 4 * 4;
  for (std::size_t i = 0; i < padded / 2; ++i) {
    const std::size_t outer = padded - 1 - i;
    // The sides alternate because front and back of a leaf are mirrored. For 8 pages the pairs are
    // (7, 0), (1, 6), (5, 2), (3, 4); with 5 pages, indexes 5 to 7 are blank, leaving (blank, 0),
    // (1, blank), (blank, 2), (3, 4).
    out.push_back(i % 2 == 0 ? Pair{side(outer), side(i)} : Pair{side(i), side(outer)});
  }
  return out;
}

std::expected<ExportReport, PdfError> export_booklet_inner(const doc::Document& doc, compose::cache::Cache& cache,
                                                           const BookletOptions& booklet) {
  // 1.
  const auto pages = page_locations(doc);
  if (pages.empty()) return std::unexpected(PdfError(PdfErrorKind::nothing_to_export, 0, {}));
  // 2.
  PdfOptions options;
  // Title is the one choice carried over; the other export options keep their defaults.
  options.title = booklet.title;
  // 3.
  auto configuration = write::configuration(write::kVersion17, write::kNoValidator);
  if (!configuration) return std::unexpected(PdfError(configuration.error()));
  write::Settings settings;
  std::optional<std::string> print_warning;
  // Print settings are loaded just for documents that need print colour. Their warning is held in
  // a local because the Exporter that collects warnings does not exist yet.
  if (pipeline::print_color(doc, options)) {
    auto print = pdfx::print_settings(false);
    if (!print) return std::unexpected(print.error());
    settings = std::move(print->settings);
    print_warning = std::move(print->warning);
  }
  // Set after the print settings are moved in, as that assignment replaces the whole struct and
  // would discard an earlier configuration.
  settings.configuration = *configuration;
  settings.compress = options.compress_streams;
  // 4.
  auto writer = write::Writer::create(std::move(settings), metadata::file_info_metadata(doc, options.title, {}));
  // 5.
  surface::Output output(writer);
  Exporter ex(doc, cache, options, output, drawing());
  if (print_warning) ex.warnings.append(std::move(*print_warning));
  // Must be set before drawing: Exporter::swatch_color reads the ink set to decide how a spot
  // colour is output.
  ex.inks = prepress::inks::ink_set(doc);
  ex.version = configuration->version;
  // 6.
  const auto pairs = booklet_pairs(pages.size(), booklet.consecutive);
  // 7.
  double w = 0, h = 0;
  for (const auto& loc : pages) {
    const doc::Page& page = (*doc.spreads)[loc.spread]->pages[loc.page];
    // Width and height are maximised separately, so the half sheet may match no single page: 300
    // by 500 and 400 by 300 give 400 by 500. A NaN side is passed over by fmax.
    w = std::fmax(w, page.width);
    h = std::fmax(h, page.height);
  }
  // An infinite gap passes through here; it makes the sheet width infinite and is refused by the
  // check on the boxes below.
  const double space = std::isnan(booklet.space_between) ? 0 : std::fmax(booklet.space_between, 0);
  write::PageBoxes boxes;
  boxes.width = 2 * w + space;
  boxes.height = h;
  if (!valid_side(boxes.width) || !valid_side(boxes.height))
    return std::unexpected(PdfError(PdfErrorKind::nothing_to_export, 0, {}));
  // 8.
  for (const auto& pair : pairs) {
    auto index = writer.add_page(boxes);
    if (!index) return std::unexpected(PdfError(index.error()));
    auto surface = surface::Surface::page(output, writer.page(*index), boxes.height);
    if (pair.left && *pair.left < pages.size()) {
      const doc::Page& page = (*doc.spreads)[pages[*pair.left].spread]->pages[pages[*pair.left].page];
      // Left pages are pushed against the gap. With w 400, a page 300 wide starts at 100 and ends
      // at 400; with a gap of 20 the right page starts at 420, whatever its width.
      draw_side(ex, surface, doc, pages[*pair.left], w - page.width, h);
    }
    if (pair.right && *pair.right < pages.size()) draw_side(ex, surface, doc, pages[*pair.right], w + space, h);
    std::move(surface).finish();
  }
  // 9.
  auto bytes = ex.finish_file(std::move(writer));
  if (!bytes) return std::unexpected(bytes.error());
  // 10.
  ExportReport report;
  report.pdf = std::move(*bytes);
  // Warnings are taken after finish_file, so those added up to that point are in the report.
  report.warnings = std::move(ex.warnings).finish();
  report.page_count = std::uint32_t(pairs.size());
  return report;
}

std::expected<ExportReport, PdfError> export_booklet(const doc::Document& doc, compose::cache::Cache& cache,
                                                     const BookletOptions& options) {
  return write::guard([&]() { return export_booklet_inner(doc, cache, options); });
}

namespace {

/// What a merged page adds to its input's bytes (its dictionary, content and form), and the file's
/// own (catalog, information, XMP, trailer): the output's expected size, not a bound.
constexpr std::size_t kPageBytes = 512, kFileBytes = std::size_t{64} << 10;

/// An input read, checked and prepared for embedding; it is opened again to be embedded, so that
/// only one input's graph is open at a time.
struct Checked {
  // The bytes as prepared for layers, not the caller's originals; the merge embeds from these.
  base::Shared<doc::Bytes> bytes;
  // One entry for each page to take, counted from the input's first page, with sides of at least 1
  // point.
  std::vector<std::pair<double, double>> sizes;
  // True when the prepared layers need registering and at least one page is taken from the input.
  bool layers = false;
};

std::expected<Checked, PdfError> check_input(const MergeInput& input, std::size_t position) {
  // The reader first, so that a damaged file is refused in the reader's words rather than the
  // layer step's.
  {
    // The opened reader is dropped at the end of this block; just its success or its error matters
    // here.
    auto read = read::open_with_options(held(input.pdf), std::nullopt, {});
    if (!read) {
      const auto& e = read.error();
      return std::unexpected(
          PdfError(PdfErrorKind::writer, 0, e.kind == read::OpenErrorKind::rejected ? e.reason : e.text()));
    }
  }
  auto prepared = optional_content::prepare(input.pdf, std::nullopt);
  if (!prepared) return std::unexpected(prepared.error());
  const auto bytes = held(prepared->bytes);
  auto embedded = write::EmbeddedPdf::open(bytes);
  if (!embedded) return std::unexpected(PdfError(embedded.error()));
  const std::size_t count = (*embedded)->page_count();
  // Asking for more pages than exist is an error, not a shortened result. Three sizes for a
  // two-page first input give "input 1: page 3 does not exist (2 pages)", as position counts from
  // 0.
  if (input.page_sizes.size() > count) {
    return std::unexpected(PdfError(PdfErrorKind::writer, 0,
                                    fmt::format("input {}: page {} does not exist ({} pages)", position + 1,
                                                count + 1, count)));
  }
  Checked out{prepared->bytes, {}, prepared->needs_registration && !input.page_sizes.empty()};
  for (const auto& [width, height] : input.page_sizes) {
    // fmax raises zero and negative sides to 1 and also turns NaN into 1, so what the next test
    // still refuses is an infinite side.
    const double pw = std::fmax(width, 1), ph = std::fmax(height, 1);
    if (!std::isfinite(pw) || !std::isfinite(ph))
      return std::unexpected(PdfError(PdfErrorKind::nothing_to_export, 0, {}));
    out.sizes.emplace_back(pw, ph);
  }
  return out;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, PdfError> merge_pdfs_inner(std::span<const MergeInput> inputs,
                                                                    const std::optional<std::string>& title) {
  // Every input is read and checked before a page is written.
  std::vector<Checked> checked;
  checked.reserve(inputs.size());
  std::size_t total = 0, input_bytes = 0;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    // One bad input fails the whole merge, even an input from which no pages are wanted.
    auto one = check_input(inputs[i], i);
    if (!one) return std::unexpected(one.error());
    total += one->sizes.size();
    // An input with no listed pages adds nothing to the output, so its size stays out of the
    // estimate.
    if (!one->sizes.empty()) input_bytes += held(one->bytes)->size();
    checked.push_back(std::move(*one));
  }
  if (total == 0) return std::unexpected(PdfError(PdfErrorKind::nothing_to_export, 0, {}));

  auto configuration = write::configuration(write::kVersion17, write::kNoValidator);
  if (!configuration) return std::unexpected(PdfError(configuration.error()));
  write::Settings settings;
  settings.configuration = *configuration;
  settings.compress = true;
  write::Metadata info;
  info.creator = info.producer = std::string(metadata::kCreator);
  info.title = title;
  auto writer = write::Writer::create(std::move(settings), std::move(info));
  // The inputs' content is copied as it is, so the file is about their size and a page dictionary
  // with its small content stream more a page.
  writer.expect_size(input_bytes + total * kPageBytes + kFileBytes);
  surface::Output output(writer);
  bool layers = false;
  for (const auto& input : checked) {
    if (input.sizes.empty()) continue;
    layers = layers || input.layers;
    auto pdf = write::EmbeddedPdf::open(held(input.bytes));
    if (!pdf) return std::unexpected(PdfError(pdf.error()));
    for (std::size_t i = 0; i < input.sizes.size(); ++i) {
      const auto [w, h] = input.sizes[i];
      auto index = writer.add_page({w, h, std::nullopt, std::nullopt});
      if (!index) return std::unexpected(PdfError(index.error()));
      // Two page numbers are in play: i counts within this input, while *index is the page just
      // added to the output.
      auto page = (*pdf)->page(writer, i);
      if (!page) return std::unexpected(PdfError(page.error()));
      auto surface = surface::Surface::page(output, writer.page(*index), h);
      const geom::Rect& s = page->shown;
      // The floor of 1e-9 keeps an empty shown box from dividing by zero. The axes scale
      // separately, so a requested size of another shape stretches the page.
      const double sx = w / std::fmax(s.width(), 1e-9), sy = h / std::fmax(s.height(), 1e-9);
      // Maps the shown box onto the whole page and turns it upside down, as the form's y grows
      // upwards and the surface's downwards: y0 lands at h and y1 at 0. For a box from 0 to 100 on
      // a page 300 high, sy is 3, so y 100 gives 300 - 300 = 0.
      surface.draw_xobject(page->form, {sx, 0, 0, -sy, -sx * s.x0, h + sy * s.y0});
      std::move(surface).finish();
    }
    // Its pages go to the file now, so that the writer's graph holds one input's at a time; the
    // input closes before the next one is opened.
    if (auto written = writer.write_out_pages(); !written) return std::unexpected(PdfError(written.error()));
    if (auto detached = (*pdf)->detach(writer); !detached) return std::unexpected(PdfError(detached.error()));
  }
  auto bytes = std::move(writer).finish();
  if (!bytes) return std::unexpected(PdfError(bytes.error()));
  // Registering layers works on the finished bytes, so it comes last and is skipped when no placed
  // input needs it.
  if (!layers) return std::move(*bytes);
  return optional_content::register_layers(*bytes);
}

std::expected<std::vector<std::uint8_t>, PdfError> merge_pdfs(std::span<const MergeInput> inputs,
                                                              const std::optional<std::string>& title) {
  return write::guard([&]() { return merge_pdfs_inner(inputs, title); });
}

}  // namespace vt::pdf::booklet
