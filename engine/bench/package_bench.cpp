// Packaging 500 linked files of 2 MiB (1,000 MiB) and 30 installed font files into a folder:
// - Fresh: the guarded writer's road (`write_links`, then `copy_font` for each font) into an empty
//   folder, beside `cp -r` and `rsync -a` of the same source tree in the same run (goal: within
//   1.3 times `cp -r`).
// - Again: the same package a second time into the same folder (every file found to hold the very
//   bytes, read beside its source, and kept).
// - Command: the whole "file.package" (the document written with its assets, no IDML), fresh.

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <fmt/format.h>

#include "base/json.h"
#include "base/tests/tool_run.h"
#include "doc/item.h"
#include "doc/tests/page_kit.h"
#include "engine/cmd/package/package.h"
#include "engine/families.h"
#include "engine/session.h"
#include "fonts/face.h"

namespace vt::engine {
namespace {

namespace fs = std::filesystem;
namespace package = cmd::package;

// 500 files of 2,097,152 bytes come to 1,048,576,000 bytes, the 1,000 MiB of the goal.
// `package_into` also checks the number of links written against this count.
constexpr int k_links = 500;
constexpr std::size_t k_link_bytes = std::size_t{2} << 20;
// An upper limit: a machine with fewer usable .ttf files gives fewer faces, and the "fonts"
// counter shows how many there were.
constexpr std::size_t k_fonts = 30;

// The stream is a temporary, so the file is flushed and closed when the statement ends, before
// anything reads it back.
void write(const fs::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The source tree on disk and a session whose one document links to the same files. The tools copy
// `source`; the package functions work from the document and `faces`, so both sides handle the
// same links. The document also holds every link's bytes in memory, about 1,000 MiB beside those
// on disk. Outputs go into sibling folders under `dir`.
struct Stage {
  fs::path dir;
  std::vector<vt::fonts::SharedFace> faces;
  Session session{command_registry(), program_seams()};

  Stage() {
    // mkdtemp writes the chosen name over the six X's, so it needs a string it can change.
    std::string pattern = "/tmp/vt-package-bench-XXXXXX";
    dir = fs::path(::mkdtemp(pattern.data()));
    fs::create_directories(dir / "source" / "links");
    fs::create_directories(dir / "source" / "fonts");
    doc::Document d = doc::page_kit::pages(1, doc::page_kit::k_single);
    // A fixed seed gives every run the same bytes.
    std::mt19937_64 random(20270103);
    for (int i = 0; i < k_links; ++i) {
      doc::Bytes bytes(k_link_bytes);
      // Eight bytes a step, 262,144 draws a file. The link size must stay a multiple of 8, or the
      // last memcpy would run past the end of the buffer.
      for (std::size_t b = 0; b < bytes.size(); b += 8) {
        const std::uint64_t v = random();
        std::memcpy(bytes.data() + b, &v, 8);
      }
      const fs::path file = dir / "source" / "links" / fmt::format("g{}.png", i);
      write(file, bytes);
      doc::Asset a;
      a.id = doc::AssetId{d.alloc()};
      a.name = file.filename().string();
      a.mime = "image/png";
      a.link = file.string();
      // Moved only after `write` has put the same bytes on disk; from here on `bytes` is empty.
      a.bytes = base::Shared<doc::Bytes>(std::move(bytes));
      doc::Item it = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle, {});
      doc::Graphic g;
      // The id is taken before the asset itself is moved into the document's map below.
      g.asset = a.id;
      g.size = {100, 100};
      it.content.kind = g;
      d.assets.make_mut().insert_or_assign(a.id, base::Shared<doc::Asset>(std::move(a)));
      d.spread_mut(0).items.emplace_back(std::move(it));
    }
    // The items went straight into the spread's list, so an id index made earlier would not know
    // them.
    d.forget_item_index();
    session.add_document(DocState(std::move(d), dir / "job.vellumtrove"));
    for (const auto& e : fs::recursive_directory_iterator("/usr/share/fonts/truetype")) {
      // Counts faces made, not files seen: a font that gives no face does not use up one of the
      // 30.
      if (faces.size() == k_fonts) break;
      if (!e.is_regular_file() || e.path().extension() != ".ttf") continue;
      const fs::path copy = dir / "source" / "fonts" / e.path().filename();
      // The search goes through subfolders but the copies share one folder, so of two fonts with
      // the same file name only the first found is taken.
      if (fs::exists(copy)) continue;
      fs::copy_file(e.path(), copy);
      std::ifstream in(copy, std::ios::binary);
      const std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      auto bytes = std::make_shared<std::vector<std::byte>>(reinterpret_cast<const std::byte*>(data.data()),
                                                             reinterpret_cast<const std::byte*>(data.data()) + data.size());
      // The face names the copy under `source` as its file, not the system's own font.
      if (auto face = vt::fonts::make_face(vt::fonts::FontData::shared(std::move(bytes)),
                                           vt::fonts::FontSource{vt::fonts::FontSourceKind::installed, copy}, 0,
                                           "Bench", "Regular", {}))
        faces.push_back(std::move(face));
    }
  }
  // Takes the source tree and whatever the benchmarks left under `dir` with it. Until then the
  // disk must hold the source and the last output of each benchmark.
  ~Stage() { fs::remove_all(dir); }

  /// The links and the fonts into `out`; false when a write failed or a font was not copied.
  bool package_into(const fs::path& out) {
    auto root = package::OutputRoot::make(out);
    if (!root) return false;
    auto state = session.doc();
    if (!state) return false;
    auto links = package::write_links(*root, *(*state)->doc, (*state)->path, out / "Links", std::nullopt,
                                      std::string("Links"));
    if (!links || links->written.size() != k_links) return false;
    // These lists start empty for each package and are passed on from font to font.
    std::vector<fs::path> copied, written;
    std::vector<std::string> taken;
    std::vector<package::RenamedLink> renamed;
    bool all = true;
    // `&=` does not short-circuit, so every font is still attempted after one has failed. An empty
    // answer from `copy_font` counts as a failure.
    for (const auto& face : faces)
      all &= package::copy_font(*root, *face, out / "Document Fonts", copied, taken, written, renamed).empty();
    // The source fonts have distinct file names, so a rename also counts as a failure.
    return all && renamed.empty();
  }
};

// Built on the first call and shared by the benchmarks that follow. Each one calls it before its
// timing loop, so writing the source tree is in no figure.
Stage& stage() {
  static Stage s;
  return s;
}

// With an error code the removal does not throw, and a folder that is not there yet is no error.
void drop(const fs::path& out) {
  std::error_code ec;
  fs::remove_all(out, ec);
}

void BM_PackageFresh(benchmark::State& state) {
  Stage& s = stage();
  const fs::path out = s.dir / "out";
  for (auto _ : state) {
    state.PauseTiming();
    drop(out);
    state.ResumeTiming();
    if (!s.package_into(out)) {
      state.SkipWithError("a file was not written");
      break;
    }
  }
  state.counters["fonts"] = double(s.faces.size());
}
BENCHMARK(BM_PackageFresh)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PackageAgain(benchmark::State& state) {
  Stage& s = stage();
  const fs::path out = s.dir / "again";
  // Emptied and filled once, untimed. The loop below never drops the folder, so each timed run
  // meets a complete package.
  drop(out);
  (void)s.package_into(out);
  for (auto _ : state)
    if (!s.package_into(out)) {
      state.SkipWithError("a file was not written");
      break;
    }
}
BENCHMARK(BM_PackageAgain)->Unit(benchmark::kMillisecond)->Iterations(3);

// `out` must be the folder the command writes. Left in place, it would change the work: `cp -r`
// would put a second tree inside it, as cp/source, and rsync would pass over files it finds
// unchanged.
void run_tool(benchmark::State& state, const std::string& command, const fs::path& out) {
  for (auto _ : state) {
    state.PauseTiming();
    drop(out);
    state.ResumeTiming();
    if (test_tools::run_command(command).status != 0) {
      state.SkipWithError("the tool failed");
      break;
    }
  }
}

void BM_CpR(benchmark::State& state) {
  Stage& s = stage();
  run_tool(state, fmt::format("cp -r '{}' '{}'", (s.dir / "source").string(), (s.dir / "cp").string()), s.dir / "cp");
}
BENCHMARK(BM_CpR)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RsyncA(benchmark::State& state) {
  Stage& s = stage();
  // The slash after the source makes rsync copy what is in it, not the folder itself, so the
  // result is laid out as cp's is.
  run_tool(state, fmt::format("rsync -a '{}/' '{}/'", (s.dir / "source").string(), (s.dir / "rsync").string()),
           s.dir / "rsync");
}
BENCHMARK(BM_RsyncA)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FilePackageCommand(benchmark::State& state) {
  Stage& s = stage();
  const fs::path out = s.dir / "command";
  for (auto _ : state) {
    state.PauseTiming();
    drop(out);
    state.ResumeTiming();
    // Runs through the session's command registry, unlike `package_into`, which calls the package
    // functions directly.
    const CmdResult r = s.session.execute("file.package", base::json::Value{{"dir", out.string()}, {"idml", false}});
    if (!r) {
      state.SkipWithError(r.error().text().c_str());
      break;
    }
  }
}
BENCHMARK(BM_FilePackageCommand)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace vt::engine
