// The style pass over P paragraph styles in nested groups, each based on the one before it in its
// group, and P / 4 character styles, at 500, 1,000 and 2,000 paragraph styles: the time per style
// should stay flat as P doubles, since names are stored and replaced through name maps. Then the
// colour and style passes together over 10,000 colours of 100 names, 2,000 paragraph and 500
// character styles, beside the native load of the document they make.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "doc/document.h"
#include "doc/new_document.h"
#include "format/package.h"
#include "idml/import/importer.h"

namespace vt::idml {
namespace {

// Also the length of each based-on chain, since a chain starts afresh with its group: 500
// paragraph styles make 10 groups with a chain of 50 in each.
constexpr std::int64_t k_group_size = 50;

// The reference has to equal the parent's Self to the letter, escapes included, or the link names
// no style in the list.
xml::El based_on(std::string reference) {
  return xml::El::make("Properties").child(xml::El::make("BasedOn").attr("type", "object").text(std::move(reference)));
}

// Returns two elements, the paragraph root group and then the character root group, with all the
// styles nested below them. Paragraph styles sit two groups deep, character styles one.
std::vector<xml::El> style_elements(std::int64_t paras, std::int64_t chars) {
  std::vector<xml::El> out;
  xml::El para_root = xml::El::make("RootParagraphStyleGroup").attr("Self", "u1");
  // Rounds the number of groups up, and the min in the inner loop cuts the last one short. The
  // character loop does the same: 125 styles make groups of 50, 50 and 25.
  for (std::int64_t g = 0; g * k_group_size < paras; ++g) {
    xml::El inner = xml::El::make("ParagraphStyleGroup").attr("Self", fmt::format("pg{}s", g)).attr("Name", "Sub");
    for (std::int64_t i = g * k_group_size; i < std::min(paras, (g + 1) * k_group_size); ++i) {
      // A colon inside a Self is written %3a while Name keeps the plain colon, so references to a
      // style are built from the escaped form.
      const std::string self = fmt::format("ParagraphStyle/Group {}%3aSub%3aStyle {}", g, i);
      xml::El s = xml::El::make("ParagraphStyle").attr("Self", self).attr("Name", fmt::format("Group {}:Sub:Style {}", g, i))
                      .attr("NextStyle", fmt::format("ParagraphStyle/Group {}%3aSub%3aStyle {}", g, i + 1))
                      .attr("PointSize", fmt::format("{}", 8 + i % 10)).attr("LeftIndent", fmt::format("{}", i % 30))
                      .attr("SpaceBefore", "4").attr("Justification", i % 2 ? "CenterAlign" : "LeftAlign");
      // The first style of a group gets no parent. In group 1, style 50 stands alone and style 51
      // is based on style 50.
      if (i > g * k_group_size) s.push(based_on(fmt::format("ParagraphStyle/Group {}%3aSub%3aStyle {}", g, i - 1)));
      inner.push(std::move(s));
    }
    para_root.push(xml::El::make("ParagraphStyleGroup").attr("Self", fmt::format("pg{}", g)).attr("Name", fmt::format("Group {}", g))
                       .child(std::move(inner)));
  }
  out.push_back(std::move(para_root));
  xml::El char_root = xml::El::make("RootCharacterStyleGroup").attr("Self", "u2");
  for (std::int64_t g = 0; g * k_group_size < chars; ++g) {
    xml::El group = xml::El::make("CharacterStyleGroup").attr("Self", fmt::format("cg{}", g)).attr("Name", fmt::format("Marks {}", g));
    for (std::int64_t i = g * k_group_size; i < std::min(chars, (g + 1) * k_group_size); ++i) {
      xml::El s = xml::El::make("CharacterStyle").attr("Self", fmt::format("CharacterStyle/Marks {}%3aChar {}", g, i))
                      .attr("Name", fmt::format("Marks {}:Char {}", g, i)).attr("PointSize", fmt::format("{}", 9 + i % 5))
                      .attr("Tracking", "20").attr("FillColor", "Color/Black");
      if (i > g * k_group_size) s.push(based_on(fmt::format("CharacterStyle/Marks {}%3aChar {}", g, i - 1)));
      group.push(std::move(s));
    }
    char_root.push(std::move(group));
  }
  out.push_back(std::move(char_root));
  return out;
}

// Each Self is unique but names repeat every 100 colours, so 10,000 colours put 100 on each name.
// Values differ up to 65,536 colours: colour 300 gets "44 1 7".
std::vector<xml::El> colour_elements(std::int64_t n) {
  std::vector<xml::El> out;
  for (std::int64_t i = 0; i < n; ++i)
    out.push_back(xml::El::make("Color").attr("Self", fmt::format("Color/c{}", i)).attr("Name", fmt::format("Colour {}", i % 100))
                      .attr("Model", "Process").attr("Space", "RGB").attr("ColorValue", fmt::format("{} {} 7", i % 256, (i / 256) % 256)));
  return out;
}

void run_import(benchmark::State& state, const std::vector<xml::El>& elements) {
  for (auto _ : state) {
    state.PauseTiming();
    // A fresh copy and a fresh importer for each iteration, made with the clock stopped, so that
    // nothing a run changes or stores reaches the next one.
    std::vector<xml::El> list = elements;
    auto importer = std::make_unique<import::Importer>(import::LinkReader{}, import::Previews{});
    state.ResumeTiming();
    if (!importer->run(list)) state.SkipWithError("the run failed");
    benchmark::DoNotOptimize(importer->styles);
    state.PauseTiming();
    // Freed before the clock starts again, so that tearing down the importer and the list is not
    // counted as import time.
    importer.reset();
    list.clear();
    state.ResumeTiming();
  }
}

void BM_StyleImport(benchmark::State& state) {
  run_import(state, style_elements(state.range(0), state.range(0) / 4));
  // Counts styles and not their groups: 500 paragraph styles and 125 character styles are 625
  // items per iteration.
  state.SetItemsProcessed(state.iterations() * (state.range(0) + state.range(0) / 4));
}
BENCHMARK(BM_StyleImport)->Arg(500)->Arg(1'000)->Arg(2'000)->Unit(benchmark::kMillisecond);

std::vector<xml::El> resources() {
  std::vector<xml::El> all = colour_elements(10'000);
  // The list returned by the call lives until the loop ends, so its elements can be moved out. The
  // result holds 10,002 elements, the two style roots last.
  for (xml::El& e : style_elements(2'000, 500)) all.push_back(std::move(e));
  return all;
}

void BM_ResourceImport(benchmark::State& state) { run_import(state, resources()); }
BENCHMARK(BM_ResourceImport)->Unit(benchmark::kMillisecond);

/// The native load of a document holding what the two passes read from `resources`.
void BM_ResourceNativeLoad(benchmark::State& state) {
  // Building, importing and saving happen once, ahead of the timed loop, so the time is that of
  // loading alone.
  std::vector<xml::El> list = resources();
  import::Importer importer({}, {});
  if (!importer.run(list)) state.SkipWithError("the run failed");
  doc::Document d = doc::make_document(doc::NewDocument{});
  d.styles = importer.styles;
  d.swatches = doc::SwatchList(importer.swatches);
  d.color_groups = importer.color_groups;
  d.conditions = importer.conditions;
  // A failed save has to return here, because the loop dereferences the saved package.
  const auto saved = format::save(d);
  if (!saved) {
    state.SkipWithError("the save failed");
    return;
  }
  // Each loaded document is also freed inside the loop, so its destruction is part of this time,
  // unlike in the import runs.
  for (auto _ : state) {
    auto loaded = format::load(*saved);
    if (!loaded) state.SkipWithError("the load failed");
    benchmark::DoNotOptimize(loaded);
  }
}
BENCHMARK(BM_ResourceNativeLoad)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::idml
