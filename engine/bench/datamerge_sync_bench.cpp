// What keeping data-merge placeholders in step costs an edit, through the program's registry:
// - one character typed at the start of a 1 MB story holding 500 text placeholders, which moves
//   every token, so each edit looks for all 500 in one pass over the story;
// - the opacity of one item changed in a document of 10,000 items, 1,000 of them image
//   placeholders;
// each beside the same edit with the seam empty (Arg 0) in the same run, and the sync alone on the
// edited document. The goal: the sync adds under 1 ms and under 10 % to the edit. Then "data.fields"
// warm (the linked file unchanged since the last reading), goal under 50 µs.

#include "base/json.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "doc/document.h"
#include "doc/item.h"
#include "doc/new_document.h"
#include "doc/tests/page_kit.h"
#include "doc/threading.h"
#include "engine/cmd/datamerge/placeholders.h"
#include "engine/families.h"
#include "engine/session.h"

namespace vt::engine {
namespace {

namespace json = base::json;

Seams seams_with_sync(bool on) {
  Seams seams = program_seams();
  if (!on) seams.sync_placeholders = [](doc::Document&) {};
  return seams;
}

constexpr std::size_t k_story_bytes = 1'000'000;
constexpr std::size_t k_text_placeholders = 500;

/// A frame whose story holds 1 MB of paragraphs with the tokens "<<f0>>" to "<<f499>>" spread
/// evenly, each bound by a text placeholder; the caret at the start.
struct LongStory {
  Session session;
  doc::StoryId story;
  explicit LongStory(bool sync) : session(command_registry(), seams_with_sync(sync)) {
    doc::Document d = doc::make_document(doc::NewDocument{});
    const doc::ItemId frame = doc::page_kit::put(d, 0, 10.0, 400.0);
    story = *doc::give_empty_story(d, frame);
    const std::string filler(k_story_bytes / k_text_placeholders - 16, 'a');
    std::string text;
    std::vector<std::pair<std::size_t, std::string>> tokens;
    for (std::size_t i = 0; i < k_text_placeholders; ++i) {
      text += filler.substr(0, filler.size() / 2);
      tokens.emplace_back(text.size(), fmt::format("f{}", i));
      text += fmt::format("<<f{}>>", i);
      text += filler.substr(filler.size() / 2) + "\n";
    }
    d.story_mut(story)->insert(0, text);
    for (const auto& [at, field] : tokens)
      d.data_merge.placeholders.push_back({.id = d.alloc(), .source_id = 1, .field = field,
                                           .role = doc::PlaceholderRole::text,
                                           .anchor = {doc::PlaceholderAnchor::Text{story, at, at + field.size() + 4}}});
    session.add_document(DocState(std::move(d)));
  }
  void caret() { session.active()->selection = doc::Selection::of_text(doc::TextSel::caret(story, 0)); }
};

void BM_TypeAtStartOfLongStory(benchmark::State& state) {
  LongStory s(state.range(0) != 0);
  const json::Value params{{"text", "x"}};
  for (auto _ : state) {
    s.caret();
    if (!s.session.execute("text.insert", params)) state.SkipWithError("text.insert failed");
  }
  const doc::Document& d = *s.session.active()->doc;
  state.counters["placeholders"] = double(d.data_merge.placeholders.size());
  state.counters["bytes"] = double(d.story(s.story)->len());
}
BENCHMARK(BM_TypeAtStartOfLongStory)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

/// The sync alone on copies of `edited`, the copying not timed.
void time_sync(benchmark::State& state, const doc::Document& edited) {
  for (auto _ : state) {
    state.PauseTiming();
    doc::Document copy = edited;
    state.ResumeTiming();
    cmd::datamerge::sync_placeholders(copy);
    benchmark::DoNotOptimize(copy.data_merge.placeholders.data());
  }
  state.counters["placeholders"] = double(edited.data_merge.placeholders.size());
}

/// The sync alone on a copy where every token moved by one byte.
void BM_SyncAfterTypingAtStart(benchmark::State& state) {
  LongStory s(false);
  doc::Document moved = *s.session.active()->doc;
  moved.story_mut(s.story)->insert(0, "x");
  time_sync(state, moved);
}
BENCHMARK(BM_SyncAfterTypingAtStart)->Unit(benchmark::kMicrosecond);

constexpr std::size_t k_items = 10'000;
constexpr std::size_t k_image_placeholders = 1'000;

/// 10,000 boxes over 100 pages, every tenth an image placeholder.
struct ManyItems {
  Session session;
  doc::ItemId target;
  explicit ManyItems(bool sync) : session(command_registry(), seams_with_sync(sync)) {
    doc::NewDocument n;
    n.pages = 100;
    doc::Document d = doc::make_document(n);
    const std::size_t spreads = d.spreads->size();
    for (std::size_t i = 0; i < k_items; ++i) {
      const double x = double(i % 50) * 4.0;
      const doc::ItemId id = doc::page_kit::put(d, i % spreads, x, x + 3.0);
      if (i % (k_items / k_image_placeholders) == 0)
        d.data_merge.placeholders.push_back({.id = d.alloc(), .source_id = 1, .field = "photo",
                                             .role = doc::PlaceholderRole::image,
                                             .anchor = {doc::PlaceholderAnchor::Item{id}}});
      if (i == k_items / 2) target = id;
    }
    d.forget_item_index();
    session.add_document(DocState(std::move(d)));
  }
};

void BM_ItemEditAmongImagePlaceholders(benchmark::State& state) {
  ManyItems m(state.range(0) != 0);
  double opacity = 0.5;
  for (auto _ : state) {
    opacity = opacity == 0.5 ? 0.6 : 0.5;
    if (!m.session.execute("object.opacity", json::Value{{"opacity", opacity}, {"ids", {m.target.value}}}))
      state.SkipWithError("object.opacity failed");
  }
  state.counters["placeholders"] = double(m.session.active()->doc->data_merge.placeholders.size());
}
BENCHMARK(BM_ItemEditAmongImagePlaceholders)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SyncAmongImagePlaceholders(benchmark::State& state) {
  ManyItems m(false);
  // The id index built once, as the installed document of an edit holds it.
  const doc::Document& edited = *m.session.active()->doc;
  (void)edited.item(m.target);
  time_sync(state, edited);
}
BENCHMARK(BM_SyncAmongImagePlaceholders)->Unit(benchmark::kMicrosecond);

/// "data.fields" with the linked file unchanged since the last reading: one stat.
void BM_FieldsWarm(benchmark::State& state) {
  const std::filesystem::path csv =
      std::filesystem::temp_directory_path() / ("vt-datamerge-fields-" + std::to_string(::getpid()) + ".csv");
  std::ofstream(csv) << "name,@photo,#code,city,zip\nAda,a.png,1,Paris,75001\n";
  // Written long enough ago to be kept.
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  const timespec times[2] = {{static_cast<time_t>(now.count() - 100), 0}, {static_cast<time_t>(now.count() - 100), 0}};
  ::utimensat(AT_FDCWD, csv.c_str(), times, 0);
  Session session(command_registry(), program_seams());
  session.add_document(DocState(doc::make_document(doc::NewDocument{})));
  if (!session.execute("data.source.select", json::Value{{"path", csv.string()}})) state.SkipWithError("select failed");
  const json::Value none = json::Value::object();
  (void)session.execute("data.fields", none);
  for (auto _ : state) {
    auto r = session.execute("data.fields", none);
    if (!r || r->size() != 5) state.SkipWithError("data.fields failed");
  }
  std::filesystem::remove(csv);
}
BENCHMARK(BM_FieldsWarm)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vt::engine
