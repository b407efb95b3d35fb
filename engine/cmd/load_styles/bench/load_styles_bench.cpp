// "style.load" (autoRename) of a file of paragraph styles, character styles and swatches into a
// document that holds half of them (a quarter the same, a quarter defined differently), beside
// `format::load` of the file alone. Argument: the scale, 1 being 2,000 paragraph styles, 500
// character styles and 300 swatches; the file is read by path, as the dialog gives it. Beside it,
// the command's reading step alone, so that the difference is the plan and the edit.
// Counters: the styles and swatches the load added and renamed.

#include "base/json.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <fmt/format.h>

#include "color/swatch.h"
#include "doc/document.h"
#include "doc/new_document.h"
#include "doc/styles.h"
#include "engine/cmd/file/bytes.h"
#include "engine/cmd/load_styles/load_styles.h"
#include "engine/families.h"
#include "engine/session.h"
#include "format/package.h"

namespace vt::engine {
namespace {

using base::json::Value;

constexpr std::size_t k_para = 2000, k_char = 500, k_swatches = 300;

/// Paragraph styles in chains of three with next styles and nested character styles, character
/// styles in pairs, a third of the swatches tints of the others. `differ` changes the size of
/// every style it answers true for.
doc::Document styles_document(std::size_t scale, auto keep, auto differ) {
  doc::Document d = doc::make_document(doc::NewDocument{});
  doc::Styles& st = d.styles_mut();
  auto& swatches = d.swatches_mut();
  const std::size_t ns = k_swatches * scale, np = k_para * scale, nc = k_char * scale;
  for (std::size_t i = 0; i < ns; ++i) {
    if (!keep(i)) continue;
    const std::string name = fmt::format("Swatch {}", i);
    if (i % 3 == 2) {
      swatches.push_back(color::Swatch{name, color::SwatchTint{fmt::format("Swatch {}", i - 2), 0.5f}, false, true, false});
    } else {
      const float v = static_cast<float>(i % 100) / 100.0f;
      swatches.push_back(color::Swatch::color(name, color::Color::cmyk(v, 1 - v, 0.2f, 0)));
    }
  }
  for (std::size_t i = 0; i < nc; ++i) {
    if (!keep(i)) continue;
    doc::CharacterStyle s;
    s.name = fmt::format("Char {}", i);
    if (i % 2 == 1) s.based_on = fmt::format("Char {}", i - 1);
    s.chars.set_size(differ(i) ? 20.0 : 9.0);
    s.chars.set_font_style(i % 2 ? "Bold" : "Italic");
    s.chars.set_fill(fmt::format("Swatch {}", i % ns));
    st.character.push_back(std::move(s));
  }
  for (std::size_t i = 0; i < np; ++i) {
    if (!keep(i)) continue;
    doc::ParagraphStyle s;
    s.name = fmt::format("Para {}", i);
    s.based_on = i % 3 == 0 ? std::string("[Basic Paragraph]") : fmt::format("Para {}", i - 1);
    s.next_style = fmt::format("Para {}", (i + 1) % np);
    s.chars.set_size(differ(i) ? 30.0 : 10.0 + static_cast<double>(i % 7));
    s.chars.set_fill(fmt::format("Swatch {}", (i * 7) % ns));
    s.para.set_space_before(static_cast<double>(i % 5));
    doc::NestedStyle nested;
    nested.style = fmt::format("Char {}", i % nc);
    s.para.set_nested_styles({nested});
    st.paragraph.push_back(std::move(s));
  }
  return d;
}

struct Fixture {
  std::filesystem::path file;
  std::vector<std::uint8_t> bytes;
  base::Shared<doc::Document> target;

  explicit Fixture(std::size_t scale) {
    const doc::Document source = styles_document(scale, [](std::size_t) { return true; }, [](std::size_t) { return false; });
    auto saved = cmd::file::bytes::to_bytes(source);
    if (!saved) {
      fmt::print(stderr, "load_styles_bench: {}\n", saved.error().text());
      std::abort();
    }
    bytes = std::move(*saved);
    file = std::filesystem::temp_directory_path() / fmt::format("vt_load_styles_bench_{}_{}.vellumtrove", ::getpid(), scale);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    // Every other style and swatch; of those, every other one defined differently.
    target = base::Shared<doc::Document>(styles_document(
        scale, [](std::size_t i) { return i % 2 == 0; }, [](std::size_t i) { return i % 4 == 2; }));
  }
  ~Fixture() { std::filesystem::remove(file); }
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;
};

void BM_LoadStyles(benchmark::State& state) {
  const auto scale = static_cast<std::size_t>(state.range(0));
  const Fixture fixture(scale);
  Session session(command_registry(), program_seams());
  session.add_document(DocState(doc::Document(*fixture.target)));
  const Value params{{"path", fixture.file.string()}, {"conflicts", "autoRename"}};
  Value last;
  for (auto _ : state) {
    state.PauseTiming();
    session.active()->doc = fixture.target;
    session.active()->history.undo.clear();
    state.ResumeTiming();
    CmdResult r = session.execute("style.load", params);
    if (!r) {
      state.SkipWithError(r.error().text().c_str());
      break;
    }
    last = std::move(*r);
  }
  if (last.is_object()) {
    state.counters["para_added"] = double(last["paragraph"]["added"].size());
    state.counters["para_renamed"] = double(last["paragraph"]["renamed"].size());
    state.counters["char_renamed"] = double(last["character"]["renamed"].size());
    state.counters["swatches"] = double(last["swatches"].size());
  }
  state.counters["file_KB"] = double(fixture.bytes.size()) / 1024.0;
}
BENCHMARK(BM_LoadStyles)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// The command's own reading of the file (the file read by path, then the native reader): the
// difference to BM_LoadStyles is the plan and the edit.
void BM_ReadSource(benchmark::State& state) {
  const Fixture fixture(static_cast<std::size_t>(state.range(0)));
  const Value params{{"path", fixture.file.string()}};
  const Seams seams = program_seams();
  for (auto _ : state) {
    auto read = cmd::load_styles::source(seams, params, cmd::load_styles::k_load);
    if (!read) {
      state.SkipWithError(read.error().text().c_str());
      break;
    }
    benchmark::DoNotOptimize(read);
  }
}
BENCHMARK(BM_ReadSource)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// The file read as a document and nothing else: what every load of it costs before any planning.
void BM_FormatLoadSource(benchmark::State& state) {
  const Fixture fixture(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto loaded = format::load(fixture.bytes);
    if (!loaded) {
      state.SkipWithError(loaded.error().message().c_str());
      break;
    }
    benchmark::DoNotOptimize(loaded);
  }
  state.counters["file_KB"] = double(fixture.bytes.size()) / 1024.0;
}
BENCHMARK(BM_FormatLoadSource)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::engine
