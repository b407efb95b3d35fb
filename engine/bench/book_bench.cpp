// The book family over large books:
// - List: "book.list" on 20 chapters of 30 MB each, cold (the book just opened, so every chapter is
//   read) and warm (nothing changed), beside 20 `stat` calls on the same files in the same run
//   (goal: warm under 1 ms and within 5 times the stat calls).
// - Export: "book.exportPdf" of 50 chapters of 20 pages, the merge step alone on the chapters'
//   PDFs beside `qpdf --empty --pages … -- out.pdf` on the same PDFs as files (goal: the merge
//   within 1.5 times qpdf), and the whole command.

#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/json.h"
#include "base/tests/tool_run.h"
#include "doc/document.h"
#include "doc/item.h"
#include "doc/tests/page_kit.h"
#include "engine/cmd/book/book_pdf.h"
#include "engine/cmd/file/bytes.h"
#include "engine/families.h"
#include "engine/session.h"

namespace vt::engine {
namespace {

namespace fs = std::filesystem;
using Json = base::json::Value;

// Measures listing, merging and exporting a book through real sessions and real files in temporary
// folders. Two stages do the set-up: each builds its chapters once, on first use, and keeps the
// book open in its session until the process exits. The list benchmarks share the first stage, and
// the merge and export ones the second. Each benchmark fetches its stage before its loop, so
// building it is not timed. State in a shared session carries over from one benchmark to the next,
// so each brings about the state it needs itself.
constexpr int k_list_chapters = 20;
// Must stay a multiple of 8, as the noise is written in whole 8-byte words: 31,457,280 bytes take
// 3,932,160 words, and the last one ends exactly at the buffer's end.
constexpr std::size_t k_chapter_bytes = std::size_t{30} << 20;
constexpr int k_export_chapters = 50;
constexpr std::size_t k_export_pages = 20;

// `mkdtemp` replaces the six X's in place, so the pattern has to be a writable string; the result
// is copied into the path before that string dies.
fs::path temp_folder(const char* name) {
  std::string pattern = fmt::format("/tmp/vt-{}-{}-XXXXXX", name, ::getpid());
  return fs::path(::mkdtemp(pattern.data()));
}

// The stream is a temporary that closes at the end of the statement, so the bytes have left its
// buffer before a command or qpdf opens the file.
void write(const fs::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reduces a command's result to whether it succeeded; its value and error text are dropped.
bool ran(Session& session, std::string_view id, const Json& params = Json::object()) {
  return session.execute(id, params).has_value();
}

/// 20 chapters of one page and 30 MB of embedded, incompressible bytes each, in an open book.
struct ListStage {
  // Declared before `book`, whose initialiser reads it: members are initialised in the order of
  // their declaration.
  fs::path dir = temp_folder("book-list-bench");
  fs::path book = dir / "Big.vtbook";
  std::vector<fs::path> chapters;
  Session session{command_registry(), program_seams()};

  ListStage() {
    doc::Document d = doc::page_kit::pages(1, doc::page_kit::k_single);
    doc::Bytes bytes(k_chapter_bytes);
    // A fixed seed gives the same noise, and so the same chapters, in every run.
    std::mt19937_64 random(20270103);
    for (std::size_t b = 0; b < bytes.size(); b += 8) {
      const std::uint64_t v = random();
      std::memcpy(bytes.data() + b, &v, 8);
    }
    doc::Asset a;
    a.id = doc::AssetId{d.alloc()};
    a.name = "noise.bin";
    a.mime = "image/png";
    a.bytes = base::Shared<doc::Bytes>(std::move(bytes));
    // Copied out because `a` is moved into the document on the next line, while the graphic below
    // still needs the id.
    const doc::AssetId asset = a.id;
    d.assets.make_mut().insert_or_assign(a.id, base::Shared<doc::Asset>(std::move(a)));
    // Placed, so that the file keeps it.
    doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle, {});
    doc::Graphic g;
    g.asset = asset;
    g.size = {100, 100};
    item.content.kind = g;
    d.spread_mut(0).items.emplace_back(std::move(item));
    // The item was appended straight to the spread's list, so an index built earlier would not
    // know it.
    d.forget_item_index();
    auto file = cmd::file::bytes::to_bytes(d);
    if (!file) return;
    (void)ran(session, "book.new", Json{{"path", book.native()}});
    // The document is serialised once and written 20 times, so the chapters differ only in name,
    // chapter-00 to chapter-19.
    for (int i = 0; i < k_list_chapters; ++i) {
      chapters.push_back(dir / fmt::format("chapter-{:02}.vellumtrove", i));
      write(chapters.back(), *file);
      (void)ran(session, "book.add", Json{{"path", chapters.back().native()}});
    }
  }
  ~ListStage() { fs::remove_all(dir); }
};

// Built on the first call, so a run filtered to other benchmarks never writes the 20 large files.
ListStage& list_stage() {
  static ListStage s;
  return s;
}

void BM_BookListCold(benchmark::State& state) {
  ListStage& s = list_stage();
  for (auto _ : state) {
    state.PauseTiming();
    // A book just opened knows no chapter yet.
    const bool opened = ran(s.session, "book.open", Json{{"path", s.book.native()}});
    state.ResumeTiming();
    if (!opened || !ran(s.session, "book.list")) {
      state.SkipWithError("the book did not list");
      break;
    }
  }
  std::uintmax_t bytes = 0;
  for (const fs::path& c : s.chapters) bytes += fs::file_size(c);
  // Counts in units of 2^20 bytes, from the sizes on disk.
  state.counters["MB"] = double(bytes) / double(1 << 20);
}
BENCHMARK(BM_BookListCold)->Unit(benchmark::kMillisecond)->Iterations(3);

// The listing before the loop makes sure the chapters have been read even when this benchmark runs
// alone; without it the first iteration would be a cold one.
void BM_BookListWarm(benchmark::State& state) {
  ListStage& s = list_stage();
  (void)ran(s.session, "book.list");
  for (auto _ : state)
    if (!ran(s.session, "book.list")) {
      state.SkipWithError("the book did not list");
      break;
    }
}
BENCHMARK(BM_BookListWarm)->Unit(benchmark::kMicrosecond);

// One iteration covers all 20 chapters, so its time compares directly with one warm listing.
void BM_StatTheChapters(benchmark::State& state) {
  ListStage& s = list_stage();
  for (auto _ : state)
    for (const fs::path& c : s.chapters) {
      // The word `struct` is needed because the function `stat` hides the type of the same name.
      struct stat st {};
      benchmark::DoNotOptimize(::stat(c.c_str(), &st));
    }
}
BENCHMARK(BM_StatTheChapters)->Unit(benchmark::kMicrosecond);

/// 50 chapters of 20 pages, a text frame a page, in an open book; their PDFs made once, and
/// written as files for qpdf.
struct ExportStage {
  fs::path dir = temp_folder("book-export-bench");
  Session session{command_registry(), program_seams()};
  std::vector<cmd::book::ChapterPdf> parts;
  std::vector<fs::path> pdfs;

  ExportStage() {
    // A session of its own makes the blank document, so that it is not left open in the one
    // holding the book.
    Session maker{command_registry(), program_seams()};
    if (!ran(maker, "file.new",
             Json{{"width", 300}, {"height", 400}, {"pages", k_export_pages}, {"facingPages", false}, {"units", "points"}}))
      return;
    // A copy, so the frames added below do not touch the maker's document.
    doc::Document d = *maker.active()->doc;
    for (std::size_t i = 0; i < d.spreads->size(); ++i) {
      doc::ParaFormat format;
      format.style = d.styles->default_paragraph;
      // Only the spread's first page gets a frame, which suits the single pages asked for above.
      // On a 300 by 400 page the 20-point inset leaves a frame of 260 by 360.
      const geom::Rect page = d.spreads->at(i)->pages.front().bounds();
      (void)d.add_text_frame(doc::SpreadRef::doc_spread(i), {page.x0 + 20, page.y0 + 20}, {page.x1 - 20, page.y1 - 20},
                             d.default_layer(),
                             fmt::format("Page {} of a chapter, with a paragraph of running text that wraps over "
                                         "several lines of the frame as a book's pages do.",
                                         i + 1),
                             format);
    }
    auto file = cmd::file::bytes::to_bytes(d);
    if (!file) return;
    (void)ran(session, "book.new", Json{{"path", (dir / "Long.vtbook").native()}});
    for (int i = 0; i < k_export_chapters; ++i) {
      const fs::path at = dir / fmt::format("chapter-{:02}.vellumtrove", i);
      write(at, *file);
      (void)ran(session, "book.add", Json{{"path", at.native()}});
      auto part = cmd::book::chapter_pdf(d);
      if (!part) return;
      pdfs.push_back(dir / fmt::format("chapter-{:02}.pdf", i));
      // Written before the next line moves the part away. Both lists grow in the same order, so
      // the two merges join the same PDFs in the same sequence.
      write(pdfs.back(), *part->pdf);
      parts.push_back(std::move(*part));
    }
  }
  ~ExportStage() { fs::remove_all(dir); }
};

ExportStage& export_stage() {
  static ExportStage s;
  return s;
}

// Works on PDFs already in memory and writes no file; the time includes freeing each merged
// result.
void BM_BookMerge(benchmark::State& state) {
  ExportStage& s = export_stage();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto merged = cmd::book::merge_chapters(s.parts);
    if (!merged) {
      state.SkipWithError("the merge failed");
      break;
    }
    bytes = merged->size();
  }
  state.counters["pages"] = double(k_export_chapters * k_export_pages);
  state.counters["MB"] = double(bytes) / double(1 << 20);
}
BENCHMARK(BM_BookMerge)->Unit(benchmark::kMillisecond)->Iterations(5);

// Unlike the merge above, each iteration also pays for starting a process, reading 50 files and
// writing the output.
void BM_QpdfMerge(benchmark::State& state) {
  ExportStage& s = export_stage();
  std::string command = "qpdf --empty --pages";
  for (const fs::path& p : s.pdfs) command += " '" + p.native() + "'";
  command += " -- '" + (s.dir / "qpdf.pdf").native() + "'";
  for (auto _ : state)
    if (test_tools::run_command(command).status != 0) {
      state.SkipWithError("qpdf failed");
      break;
    }
}
BENCHMARK(BM_QpdfMerge)->Unit(benchmark::kMillisecond)->Iterations(5);

// Both iterations write to the same path, so the second finds the first one's file there.
void BM_BookExportPdf(benchmark::State& state) {
  ExportStage& s = export_stage();
  const Json params{{"path", (s.dir / "book.pdf").native()}};
  for (auto _ : state)
    if (!ran(s.session, "book.exportPdf", params)) {
      state.SkipWithError("the export failed");
      break;
    }
}
BENCHMARK(BM_BookExportPdf)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace vt::engine
