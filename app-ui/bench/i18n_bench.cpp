// Translation look-ups as a frame makes them, beside glibc's dgettext on a .mo that msgfmt compiled
// from the same catalogue, in the same process; and right-to-left layouts from the cache against
// layouts made afresh.
//
// A frame looks 2,000 texts up: through `tr` over the program's own tables (`BM_tr_program`) beside
// dgettext on the .mo msgfmt compiles from the same po/ catalogue (`BM_dgettext_program`); and in a
// catalogue of the full size made from the template's texts (every one translated, `BM_tr_full`),
// compiled for both sides.
#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/i18n/po_reader.h"
#include "app-ui/kit/i18n/tables.h"
#include "app-ui/kit/rtl/rtl.h"
#include "ui/null_toolkit.h"

namespace {

namespace i18n = vt::app_ui::i18n;
namespace rtl = vt::app_ui::rtl;

constexpr std::size_t k_per_frame = 2000;
constexpr std::size_t k_full_rows = 2100;

struct Full {
  std::vector<std::string> keys;         // the frame's texts: the full catalogue's keys, repeated
  std::vector<std::string> ids, strs;    // the catalogue
  std::vector<i18n::tables::Row> rows;
  std::unique_ptr<i18n::tables::Index> index;
  bool gettext_ready = false;
};


// The template's texts, topped up with made-up ones to the size of a complete catalogue.
std::vector<std::string> template_texts() {
  std::vector<std::string> texts;
  std::ifstream in(VT_PO_DIR "/ui.pot", std::ios::binary);
  const std::string pot((std::istreambuf_iterator<char>(in)), {});
  if (const auto cat = i18n::read_po(pot))
    for (const auto& e : cat->entries)
      if (!e.context && !e.plural_id) texts.push_back(e.id);
  for (std::size_t i = 0; texts.size() < k_full_rows; ++i) texts.push_back("Interface Text " + std::to_string(i) + "…");
  texts.resize(k_full_rows);
  return texts;
}

Full& full(const std::string& lang) {
  static std::map<std::string, Full> made;
  Full& f = made[lang];
  if (!f.ids.empty()) return f;
  f.ids = template_texts();
  for (const std::string& id : f.ids) f.strs.push_back("[" + lang + "] " + id);
  for (std::size_t i = 0; i < f.ids.size(); ++i) f.rows.push_back({f.ids[i], f.strs[i]});
  f.index = std::make_unique<i18n::tables::Index>(i18n::tables::Catalogue{"bench", f.rows, {}, {}});
  for (std::size_t i = 0; i < k_per_frame; ++i) f.keys.push_back(f.ids[(i * 7919) % f.ids.size()]);

  // The same catalogue as a .mo, where glibc looks for it under the C.UTF-8 locale.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vt-i18n-bench-" + lang);
  const std::filesystem::path messages = dir / "C.UTF-8" / "LC_MESSAGES";
  std::filesystem::create_directories(messages);
  {
    std::ofstream po(dir / "bench.po", std::ios::binary);
    po << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n";
    for (std::size_t i = 0; i < f.ids.size(); ++i) po << "\nmsgid " << i18n::po_quoted(f.ids[i]) << "\nmsgstr " << i18n::po_quoted(f.strs[i]) << "\n";
  }
  const std::string cmd = "msgfmt -o '" + (messages / ("vt-" + lang + ".mo")).string() + "' '" + (dir / "bench.po").string() + "'";
  f.gettext_ready = std::system(cmd.c_str()) == 0;
  std::setlocale(LC_ALL, "C.UTF-8");
  bindtextdomain(("vt-" + lang).c_str(), dir.c_str());
  bind_textdomain_codeset(("vt-" + lang).c_str(), "UTF-8");
  return f;
}

void BM_tr_program(benchmark::State& state, const char* lang) {
  const std::vector<std::string> keys = full(lang).keys;
  (void)i18n::tr(lang, "File");
  std::size_t translated = 0;
  for (auto _ : state)
    for (const std::string& k : keys) {
      const std::string_view t = i18n::tr(lang, k);
      translated += t.data() != k.data();
      benchmark::DoNotOptimize(t);
    }
  state.counters["translated"] = double(translated) / double(state.iterations());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * keys.size()));
}
BENCHMARK_CAPTURE(BM_tr_program, de, "de");
BENCHMARK_CAPTURE(BM_tr_program, ja, "ja");

// The frame's texts through dgettext on the .mo msgfmt compiles from the program's own catalogue.
void BM_dgettext_program(benchmark::State& state, const char* lang) {
  const std::vector<std::string> keys = full(lang).keys;
  const std::string domain = std::string("vt-po-") + lang;
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vt-i18n-bench-" + std::string(lang));
  const std::filesystem::path mo = dir / "C.UTF-8" / "LC_MESSAGES" / (domain + ".mo");
  const std::string cmd = "msgfmt -o '" + mo.string() + "' '" VT_PO_DIR "/" + lang + ".po'";
  if (std::system(cmd.c_str()) != 0) {
    state.SkipWithError("msgfmt failed");
    return;
  }
  bindtextdomain(domain.c_str(), dir.c_str());
  bind_textdomain_codeset(domain.c_str(), "UTF-8");
  std::size_t translated = 0;
  for (auto _ : state)
    for (const std::string& k : keys) {
      const char* t = dgettext(domain.c_str(), k.c_str());
      translated += t != k.c_str();
      benchmark::DoNotOptimize(t);
    }
  state.counters["translated"] = double(translated) / double(state.iterations());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * keys.size()));
}
BENCHMARK_CAPTURE(BM_dgettext_program, de, "de");
BENCHMARK_CAPTURE(BM_dgettext_program, ja, "ja");

void BM_tr_full(benchmark::State& state, const char* lang) {
  Full& f = full(lang);
  std::size_t found = 0;
  for (auto _ : state)
    for (const std::string& k : f.keys) {
      const std::string_view* t = f.index->find(k);
      found += t != nullptr;
      benchmark::DoNotOptimize(t);
    }
  if (found != state.iterations() * f.keys.size()) state.SkipWithError("a key was not found");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * f.keys.size()));
}
BENCHMARK_CAPTURE(BM_tr_full, de, "de");
BENCHMARK_CAPTURE(BM_tr_full, ja, "ja");

void BM_dgettext_full(benchmark::State& state, const char* lang) {
  Full& f = full(lang);
  const std::string domain = std::string("vt-") + lang;
  if (!f.gettext_ready) {
    state.SkipWithError("msgfmt failed");
    return;
  }
  std::size_t translated = 0;
  for (auto _ : state)
    for (const std::string& k : f.keys) {
      const char* t = dgettext(domain.c_str(), k.c_str());
      translated += t != k.c_str();
      benchmark::DoNotOptimize(t);
    }
  if (translated != state.iterations() * f.keys.size()) state.SkipWithError("glibc found no translation");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * f.keys.size()));
}
BENCHMARK_CAPTURE(BM_dgettext_full, de, "de");
BENCHMARK_CAPTURE(BM_dgettext_full, ja, "ja");

// 64 distinct Arabic labels a frame, as a panel of layer and style names would show.
std::vector<std::string> arabic_labels() {
  std::vector<std::string> v;
  for (int i = 0; i < 64; ++i) v.push_back("طبقة التصميم " + std::to_string(i) + " (نسخة)");
  return v;
}

void BM_rtl_cache_hit(benchmark::State& state) {
  vt::ui::NullToolkit tk;
  const auto labels = arabic_labels();
  const rtl::TextFormat format;
  for (const auto& l : labels) (void)rtl::plain(tk, l, format);
  for (auto _ : state)
    for (const auto& l : labels) benchmark::DoNotOptimize(rtl::plain(tk, l, format));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * labels.size()));
  state.counters["misses"] = static_cast<double>(rtl::cache_of(tk).misses);
}
BENCHMARK(BM_rtl_cache_hit);

void BM_rtl_cache_miss(benchmark::State& state) {
  vt::ui::NullToolkit tk;
  const auto labels = arabic_labels();
  const rtl::TextFormat format;
  const auto metrics = rtl::metrics_of(tk);
  for (auto _ : state)
    for (const auto& l : labels)
      benchmark::DoNotOptimize(rtl::lay_out(rtl::LayoutJob::single(l, format), *metrics, 1.0f));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * labels.size()));
}
BENCHMARK(BM_rtl_cache_miss);

}  // namespace
