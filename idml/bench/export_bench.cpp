// The IDML export of new documents of 25 to 400 pages, one story threaded through a frame on every
// page, of one story of 5,000 to 40,000 paragraphs with its marks, notes and cross-references, and
// of 1,000 to 8,000 grouped paragraph styles with nested, line and GREP styles and drop caps, each
// applied to a paragraph, with a table of 50 × 10 per 100 paragraphs (the cost per doubling is the
// ratio of neighbouring rows), and the ZIP stage alone on the
// 200-page document's part texts at Deflate levels 1, 6 and 9 (time, and the package size as
// counter "package_KB"), beside Python's zipfile writing the same texts at the same level into
// memory in the same run (its own clock, read inside the interpreter, so that its start-up is not
// counted).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "doc/mark_records.h"
#include "doc/new_document.h"
#include "doc/table_grid.h"
#include "idml/bench/export_run.h"
#include "idml/export/entry.h"

namespace vt::idml::exporter {
namespace {

doc::Document document_of(std::uint64_t pages) {
  doc::NewDocument setup;
  setup.pages = pages;
  setup.primary_text_frame = true;
  doc::Document d = doc::make_document(setup);
  d.created = 1'700'000'000;
  return d;
}

const std::vector<Part>& parts_200() {
  static const std::vector<Part> parts = [] {
    const doc::Document d = document_of(200);
    const ExportOptions options;
    Ex ex(d, options);
    return build(ex);
  }();
  return parts;
}

void BM_Export(benchmark::State& state) {
  run_export(state, document_of(static_cast<std::uint64_t>(state.range(0))));
}
BENCHMARK(BM_Export)->Arg(25)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

/// One story of `paras` paragraphs in one frame; every 20 paragraphs hold five index references,
/// one footnote and two cross-references to an anchor of their own.
doc::Document story_document(std::size_t paras) {
  doc::Document d = document_of(1);
  auto& [id, shared] = *d.stories.make_mut().begin();
  const auto frames = shared->frames;
  const std::string idx(doc::mark_bytes(doc::MarkKind::index_ref)), note(doc::mark_bytes(doc::MarkKind::footnote)),
      xref(doc::mark_bytes(doc::MarkKind::xref)), anchor(doc::mark_bytes(doc::MarkKind::anchor));
  std::string text;
  for (std::size_t i = 0; i < paras; ++i) {
    text += "A paragraph of some words to write out";
    if (i % 4 == 0) text += idx;
    if (i % 20 == 0) text += note + anchor;
    if (i % 10 == 0) text += xref;
    text += i + 1 < paras ? "\n" : "";
  }
  doc::Story story = doc::Story::with_text(id, doc::MarkedText{text}, doc::ParaFormat{});
  story.frames = frames;
  for (std::size_t i = 0; i < paras; ++i) {
    if (i % 4 == 0) story.index_refs.emplace_back(doc::IndexRef{{"Topic", std::to_string(i % 97)}, {}, {}});
    if (i % 20 == 0) {
      story.notes.emplace_back(doc::Footnote{i / 20 + 1, doc::Story::with_text(doc::StoryId{0}, "A note.", doc::ParaFormat{})});
      story.anchors.emplace_back(doc::TextAnchor{i / 20 + 1, "a"});
    }
    if (i % 10 == 0) story.xrefs.emplace_back(doc::CrossRef{i / 20 + 1, "Full Paragraph"});
  }
  shared = base::Shared<doc::Story>(std::move(story));
  return d;
}

// Writing the story alone: the cost per doubling of paragraphs is the ratio of neighbouring rows.
void BM_StoryExport(benchmark::State& state) {
  run_build(state, story_document(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_StoryExport)->Arg(5000)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

/// `n` paragraph styles in groups of 50, each based on the one before it in its group, each with a
/// drop cap folded into its nested styles, and one paragraph of each, every other one turning the
/// drop cap off (which resolves its style); a table of 50 × 10 after every 100 paragraphs.
doc::Document styled_document(std::size_t n) {
  doc::Document d = document_of(1);
  auto& sheets = d.styles.make_mut();
  for (const char* name : {"Cap", "Lead"}) {
    doc::CharacterStyle s;
    s.name = name;
    sheets.character.push_back(s);
  }
  using U = doc::NestedUntilKind;
  std::vector<doc::ParaFormat> paras(n);
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    doc::ParagraphStyle s;
    s.name = fmt::format("Group {}/Style {}", i / 50, i);
    if (i % 50 != 0) s.based_on = fmt::format("Group {}/Style {}", i / 50, i - 1);
    s.para.set_drop_cap_style("Cap")
        .set_nested_styles({doc::NestedStyle{"Lead", true, 2, doc::NestedUntil::of(U::words)},
                            doc::NestedStyle{"Cap", false, 1, doc::NestedUntil::any_of(":")}})
        .set_nested_line_styles({doc::NestedLineStyle{"Lead", 1}})
        .set_grep_styles({doc::GrepStyle{"Cap", "[0-9]+"}});
    sheets.paragraph.push_back(std::move(s));
    paras[i].style = fmt::format("Group {}/Style {}", i / 50, i);
    if (i % 2) paras[i].para.set_drop_cap_style("[None]");
    text += fmt::format("Paragraph {} of the styled story{}", i, i + 1 < n ? "\n" : "");
  }
  auto& [id, shared] = *d.stories.make_mut().begin();
  auto story = doc::Story::from_parts(id, text, paras, {{text.size(), doc::CharFormat{}}});
  if (!story) return d;
  story->frames = shared->frames;
  for (std::size_t t = 0; t * 100 < n; ++t) {
    auto at = story->insert_table(story->text().size(), doc::Table::make(1000 + t, 50, 10, 1, 0, 400));
    if (!at) break;
  }
  shared = base::Shared<doc::Story>(std::move(*story));
  return d;
}

void BM_StyledExport(benchmark::State& state) {
  run_build(state, styled_document(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_StyledExport)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_ZipStage(benchmark::State& state) {
  PackSettings settings;
  settings.level = static_cast<int>(state.range(0));
  std::size_t size = 0;
  for (auto _ : state) {
    auto bytes = pack(parts_200(), settings);
    if (!bytes) state.SkipWithError(bytes.error().c_str());
    size = bytes ? bytes->size() : 0;
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["package_KB"] = static_cast<double>(size) / 1e3;
}
BENCHMARK(BM_ZipStage)->Arg(1)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);

/// The part texts in a folder of their own, removed when the run ends.
const std::filesystem::path& parts_folder() {
  struct Folder {
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("idml-export-bench-" + std::to_string(::getpid()));
    Folder() {
      std::filesystem::create_directories(path);
      std::ofstream list(path / "list");
      for (std::size_t i = 0; i < parts_200().size(); ++i) {
        std::ofstream(path / std::to_string(i), std::ios::binary) << parts_200()[i].text;
        list << i << '\t' << parts_200()[i].name << '\n';
      }
    }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Folder folder;
  return folder.path;
}

void BM_PythonZipfile(benchmark::State& state) {
  const std::string program =
      "import io, sys, time, zipfile\n"
      "d, level = sys.argv[1], int(sys.argv[2])\n"
      "parts = [(n, open(d + '/' + i, 'rb').read()) for i, n in (l.rstrip('\\n').split('\\t') for l in open(d + '/list'))]\n"
      "start = time.perf_counter()\n"
      "out = io.BytesIO()\n"
      "with zipfile.ZipFile(out, 'w') as z:\n"
      "    z.writestr(zipfile.ZipInfo('mimetype'), b'application/vnd.adobe.indesign-idml-package')\n"
      "    for n, b in parts:\n"
      "        z.writestr(zipfile.ZipInfo(n), b, zipfile.ZIP_DEFLATED, level)\n"
      "print(time.perf_counter() - start, len(out.getvalue()))\n";
  std::ofstream(parts_folder() / "zip.py") << program;
  const std::string command = "/usr/bin/python3 " + (parts_folder() / "zip.py").string() + " " + parts_folder().string() +
                              " " + std::to_string(state.range(0));
  double size = 0;
  for (auto _ : state) {
    FILE* pipe = ::popen(command.c_str(), "r");
    double seconds = -1;
    if (!pipe || std::fscanf(pipe, "%lf %lf", &seconds, &size) != 2) state.SkipWithError("python3 failed");
    if (pipe) ::pclose(pipe);
    state.SetIterationTime(seconds);
  }
  state.counters["package_KB"] = size / 1e3;
}
BENCHMARK(BM_PythonZipfile)->Arg(1)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace
}  // namespace vt::idml::exporter
