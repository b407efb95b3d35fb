// The reflowable export of a generated book: 300 pages of 50 paragraphs (15,000 in all) with 100
// pictures, and its doubling, whole and split into the body, the chapters and the archive's
// DEFLATE; pandoc's markdown-to-EPUB 3 conversion of the same text and pictures beside it for
// scale; and the HTML page's peak memory over 200 MB of pictures, reported as a multiple of them.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "base/shared.h"
#include "doc/document.h"
#include "doc/graphic.h"
#include "doc/item.h"
#include "doc/new_document.h"
#include "doc/story.h"
#include "doc/styles.h"
#include "epub/body.h"
#include "epub/chapters.h"
#include "epub/package.h"
#include "geom/shapes.h"
#include "images/codec.h"

namespace {

namespace fs = std::filesystem;
using namespace vt;

constexpr std::size_t k_paragraphs_a_page = 50;

// The text depends on the page and paragraph numbers alone, so no two paragraphs of a book are
// equal and each run measures the same input.
std::string paragraph(std::size_t page, std::size_t k) {
  return fmt::format("Page {} paragraph {}: the harbour lights came on one by one while the boats came in.", page, k);
}

// A 32 by 24 RGBA image encoded as PNG. n sets the red channel and the pixel's index the green,
// both modulo 256, so pictures 0 and 256 have the same pixels.
doc::Bytes picture(std::size_t n) {
  images::RgbaImage image{32, 24, {}};
  for (std::uint32_t i = 0; i < 32 * 24; ++i)
    image.pixels.insert(image.pixels.end(), {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(i), 90, 255});
  return *images::codec::encode_png(image);
}

/// A PNG picture placed at the foot of the page.
void place(doc::Document& d, std::size_t page, std::string name, doc::Bytes bytes, std::string alt) {
  doc::Asset a;
  a.id = doc::AssetId{d.alloc()};
  a.name = std::move(name);
  a.mime = "image/png";
  a.bytes = base::Shared<doc::Bytes>(std::move(bytes));
  // The asset goes in first, because the graphic below takes the id that add_asset returns.
  const doc::AssetId id = d.add_asset(std::move(a));
  // Its top edge at 620 lies below the text frame's at 36, so reading_order puts the page's story
  // before the picture.
  doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                   geom::shapes::rectangle({36, 620, 300, 760}));
  doc::Graphic g;
  g.asset = id;
  item.content.kind = g;
  item.extras.make_mut().alt_text = std::move(alt);
  (void)d.insert_item(doc::SpreadRef::doc_spread(page), std::move(item));
}

/// `pages` pages, each one frame of 50 paragraphs, a chapter heading every tenth page, and a
/// picture on every third page up to `pictures`.
doc::Document book(std::size_t pages, std::size_t pictures) {
  doc::NewDocument nd;
  nd.pages = pages;
  nd.facing_pages = false;
  doc::Document d = doc::make_document(nd);
  doc::ParagraphStyle chapter;
  chapter.name = "Chapter";
  chapter.based_on = "[Basic Paragraph]";
  d.styles_mut().paragraph.push_back(chapter);
  // k_split cuts by export tags, so this entry for the Chapter style is what divides the book;
  // with a heading every ten pages, 300 pages have 30 headings.
  d.styles_mut().export_tags["p:Chapter"] = {"h1", "", true};
  std::size_t placed = 0;
  for (std::size_t p = 0; p < pages; ++p) {
    std::string text;
    for (std::size_t k = 0; k < k_paragraphs_a_page; ++k) {
      if (k) text += '\n';
      text += k == 0 && p % 10 == 0 ? fmt::format("Chapter {}", p / 10 + 1) : paragraph(p, k);
    }
    const auto made = d.add_text_frame(doc::SpreadRef::doc_spread(p), {36, 36}, {576, 600}, d.default_layer(), text, {});
    if (p % 10 == 0) {
      // The story is copied, changed and stored back under its id. Paragraph 0 is the heading, the
      // first line written above.
      doc::Story s = *d.story(made->second);
      doc::ParaFormat f;
      f.style = "Chapter";
      s.set_para_format(0, f);
      d.stories.make_mut().insert_or_assign(made->second, base::Shared<doc::Story>(std::move(s)));
    }
    // With pages / 3 pictures, as book_of asks, a 300-page book places its 100 on pages 0, 3 and
    // so on up to 297.
    if (p % 3 == 0 && placed < pictures) {
      place(d, p, fmt::format("picture {}.png", placed), picture(placed), "A picture");
      ++placed;
    }
  }
  return d;
}

// Books are built once per size and kept for the life of the process. A std::map leaves its
// elements in place when others are added, so references already returned stay valid.
const doc::Document& book_of(std::size_t pages) {
  static std::map<std::size_t, doc::Document> books;
  auto found = books.find(pages);
  if (found == books.end()) found = books.emplace(pages, book(pages, pages / 3)).first;
  return found->second;
}

const doc::EpubSplit k_split{doc::EpubSplit::ExportTags{}};

// The modification time and the split are constants, so exports of one book do not differ by the
// clock.
epub::EpubOptions fixed_options() {
  epub::EpubOptions o;
  o.modified_at = 1767225600;
  o.split = k_split;
  return o;
}

void BM_EpubExport(benchmark::State& state) {
  // The book is fetched before the loop, so building it is not timed.
  const doc::Document& d = book_of(static_cast<std::size_t>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto out = epub::export_epub(d, fixed_options());
    bytes = out ? out->bytes.size() : 0;
    benchmark::DoNotOptimize(out);
  }
  state.counters["package_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EpubExport)->Arg(300)->Arg(600)->Arg(1200)->Unit(benchmark::kMillisecond);

void BM_EpubBody(benchmark::State& state) {
  const doc::Document& d = book_of(static_cast<std::size_t>(state.range(0)));
  // With no URL maker the markup holds plain paths, so no file's content enters the body.
  for (auto _ : state) benchmark::DoNotOptimize(epub::body_html(d, true, k_split, {}, {}));
}
BENCHMARK(BM_EpubBody)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond);

void BM_EpubChapters(benchmark::State& state) {
  const epub::Body body = epub::body_html(book_of(static_cast<std::size_t>(state.range(0))), true, k_split, {}, {});
  for (auto _ : state) {
    // The body is written once, outside the timing; the chapters are split anew in each pass
    // because linking overwrites them.
    std::vector<std::string> chapters = epub::split_chapters(body.body);
    epub::AnchorMap anchors;
    for (std::size_t k = 0; k < chapters.size(); ++k) anchors.emplace(fmt::format("c{}", k), epub::chapter_file(k));
    for (std::size_t k = 0; k < chapters.size(); ++k)
      chapters[k] = epub::link_across_chapters(chapters[k], epub::chapter_file(k), anchors);
    benchmark::DoNotOptimize(epub::nav_list(body.toc, anchors));
    benchmark::DoNotOptimize(chapters);
  }
  state.counters["chapters"] = static_cast<double>(epub::split_chapters(body.body).size());
}
BENCHMARK(BM_EpubChapters)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond);

void BM_EpubDeflate(benchmark::State& state) {
  const epub::Body body = epub::body_html(book_of(static_cast<std::size_t>(state.range(0))), true, k_split, {}, {});
  const std::vector<std::string> chapters = epub::split_chapters(body.body);
  // The entries view the bytes of chapters and body.assets without owning them, so both must
  // outlive the loop and stay unchanged.
  std::vector<epub::PackageEntry> entries;
  for (std::size_t k = 0; k < chapters.size(); ++k)
    entries.push_back({"OEBPS/" + epub::chapter_file(k),
                       {reinterpret_cast<const std::uint8_t*>(chapters[k].data()), chapters[k].size()}, false});
  for (const auto& [path, file] : body.assets) entries.push_back({"OEBPS/" + path, *file.bytes, true});
  for (auto _ : state) benchmark::DoNotOptimize(epub::write_package("<package/>", "<html/>", entries));
}
BENCHMARK(BM_EpubDeflate)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond);

/// pandoc turning the same 300 pages of text and 100 pictures, as markdown, into an EPUB 3.
void BM_PandocMarkdownToEpub3(benchmark::State& state) {
  // The shell returns 0 only if it finds pandoc; otherwise the benchmark is skipped with an error
  // before any file is written.
  if (std::system("command -v pandoc > /dev/null 2>&1") != 0) {
    state.SkipWithError("pandoc is not installed");
    return;
  }
  const fs::path work = fs::temp_directory_path() / ("vt-epub-bench-" + std::to_string(::getpid()));
  fs::create_directories(work);
  {
    // The block closes md before pandoc starts; without it the end of the text could still sit in
    // the stream's buffer.
    std::ofstream md(work / "book.md");
    std::size_t pictures = 0;
    for (std::size_t p = 0; p < 300; ++p) {
      for (std::size_t k = 0; k < k_paragraphs_a_page; ++k)
        md << (k == 0 && p % 10 == 0 ? fmt::format("# Chapter {}", p / 10 + 1) : paragraph(p, k)) << "\n\n";
      if (p % 3 == 0 && pictures < 100) {
        const doc::Bytes png = picture(pictures);
        std::ofstream(work / fmt::format("p{}.png", pictures), std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        // The number goes up only here, after the picture is written, so the link names the file
        // just made.
        md << fmt::format("![A picture](p{}.png)\n\n", pictures++);
      }
    }
  }
  // pandoc runs inside the folder because the markdown names its pictures by relative path.
  const std::string cmd = "cd '" + work.string() + "' && pandoc -f markdown -t epub3 --metadata title=Book -o out.epub book.md";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(cmd.c_str()));
  fs::remove_all(work);
}
BENCHMARK(BM_PandocMarkdownToEpub3)->Unit(benchmark::kMillisecond)->Iterations(3);

// The largest resident size the process has had so far, which never falls. Linux gives it in KiB,
// hence the factor 1024 below.
long peak_kib() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

/// One HTML page over 100 pictures of 2 MB each: the growth of the process's peak memory during
/// the export, as a multiple of the pictures' size (the document holding them counts too).
void BM_HtmlPeakMemory(benchmark::State& state) {
  constexpr std::size_t k_each = 2'000'000, k_count = 100;
  // Read before the document is built, so that the growth includes the document's own 200 MB of
  // pictures.
  const long before = peak_kib();
  doc::Document d = book(k_count, 0);
  for (std::size_t n = 0; n < k_count; ++n) {
    // Each file is filled with its own number, so the hundred differ in content; the signature
    // then replaces the first eight bytes.
    doc::Bytes bytes(k_each, static_cast<std::uint8_t>(n));
    const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::copy(std::begin(signature), std::end(signature), bytes.begin());
    place(d, n, fmt::format("big {}.png", n), std::move(bytes), "");
  }
  std::size_t size = 0;
  for (auto _ : state) {
    auto page = epub::export_html(d, {});
    size = page ? page->size() : 0;
    benchmark::DoNotOptimize(page);
  }
  const double images = static_cast<double>(k_each * k_count);
  state.counters["peak_over_images"] = static_cast<double>(peak_kib() - before) * 1024 / images;
  state.counters["page_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_HtmlPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
