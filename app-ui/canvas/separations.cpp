#include "app-ui/canvas/separations.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <system_error>

#include <fmt/format.h>

#include "app-ui/state/ui_state.h"
#include "base/log.h"
#include "engine/guard.h"
#include "engine/separations/separations.h"
#include "pdf/options.h"

namespace vt::app_ui::canvas::separations {

namespace {

constexpr std::string_view k_log_target = "vellumtrove::canvas";
namespace eng = vt::engine::separations;

}  // namespace

PrintSettings print_settings(const state::UiState& state) {
  const std::string& preset = state.pdf_export.flatten.empty() ? state.flattener : state.pdf_export.flatten;
  PrintSettings out;
  out.flatten = preset == "low" || preset == "medium" || preset == "high";
  out.flatten_ppi = preset == "medium" ? 150.0 : preset == "high" ? 300.0 : 72.0;
  out.compress_images = state.pdf_export.compress_images;
  const std::optional<vt::pdf::Standard> standard = vt::pdf::Standard::parse(state.pdf_export.standard);
  out.standard = standard ? std::uint8_t(standard->kind()) : 0;
  return out;
}

bool Key::same_but_dpi(const Key& other) const {
  Key a = *this;
  a.dpi = other.dpi;
  return a == other;
}

float dpi_for(double zoom, double pixels_per_point) {
  const double scale = std::max(zoom * pixels_per_point, 0.001);
  const double dpi = 72.0 * std::exp2(std::ceil(std::log2(scale)));
  // A non-finite zoom fails both comparisons and lands on the smallest step.
  if (!(dpi >= k_min_dpi)) return float(k_min_dpi);
  return float(std::min(dpi, k_max_dpi));
}

Separator engine_separator() {
  return [](const Job& job) -> Result {
    const PrintSettings& p = job.key.print;
    eng::Options options;
    if (p.flatten) options.flatten_ppi = p.flatten_ppi;
    options.compress_images = p.compress_images;
    options.standard = vt::pdf::Standard(vt::pdf::Standard::Kind(p.standard));
    auto sheet = eng::separate(*job.document, *job.cache, job.key.spread, options, job.key.dpi);
    if (!sheet) return std::unexpected(sheet.error().text());
    return std::make_shared<const Sheet>(std::move(*sheet));
  };
}

Done separate(const Job& job, const Separator& separator) {
  const auto start = std::chrono::steady_clock::now();
  Result result = separator(job);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return Done{job.key, std::move(result), ms};
}

// [SECTION] The worker

std::unique_ptr<Worker> Worker::spawn(ui::Repainter repainter, Separator separator) {
  std::unique_ptr<Worker> worker(new Worker());
  std::shared_ptr<State> state = worker->state_;
  try {
    worker->thread_ = std::thread([state, separator = std::move(separator), repainter = std::move(repainter)] {
      base::set_thread_name(std::string(k_thread_name));
      const bool normal = engine::guard::contain_worker([&] { run(*state, separator, repainter); },
                                                        [](std::string_view message) {
                                                          base::log(base::LogLevel::error, k_log_target,
                                                                    fmt::format("the separations worker stopped; the "
                                                                                "canvas separates on its own thread: {}",
                                                                                message));
                                                        });
      if (!normal) {
        {
          std::lock_guard lock(state->lock);
          state->jobs.clear();
          state->ended = true;
        }
        repainter.request_repaint();
      }
    });
  } catch (const std::system_error& e) {
    base::log(base::LogLevel::warn, k_log_target,
              fmt::format("the separations worker could not be started: {}", e.what()));
    return nullptr;
  }
  return worker;
}

void Worker::run(State& state, const Separator& separator, const ui::Repainter& repainter) {
  for (;;) {
    std::vector<Job> batch;
    {
      std::unique_lock lock(state.lock);
      state.wake.wait(lock, [&] { return state.closed || !state.jobs.empty(); });
      if (state.closed) return;
      // Each spread once per round, for its newest request, in the order the newest came.
      for (Job& job : state.jobs) {
        std::erase_if(batch, [&](const Job& earlier) { return earlier.key.spread == job.key.spread; });
        batch.push_back(std::move(job));
      }
      state.jobs.clear();
    }
    for (const Job& job : batch) {
      Done done = separate(job, separator);
      {
        std::lock_guard lock(state.lock);
        if (state.closed) return;
        state.done.push_back(std::move(done));
      }
      repainter.request_repaint();
    }
  }
}

Worker::~Worker() {
  {
    std::lock_guard lock(state_->lock);
    state_->closed = true;
    state_->jobs.clear();
  }
  state_->wake.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool Worker::send(Job job) {
  {
    std::lock_guard lock(state_->lock);
    if (state_->closed || state_->ended) return false;
    state_->jobs.push_back(std::move(job));
  }
  state_->wake.notify_one();
  return true;
}

std::vector<Done> Worker::take() {
  std::vector<Done> done;
  std::lock_guard lock(state_->lock);
  done.swap(state_->done);
  return done;
}

// [SECTION] The cache

std::optional<ui::Image> texture_image(const Sheet& sheet, const Separations& choice) {
  const std::uint32_t w = sheet.plates.width, h = sheet.plates.height;
  if (w == 0 || h == 0) return std::nullopt;
  const std::optional<std::size_t> plate = choice.ink ? sheet.ink(*choice.ink) : std::nullopt;
  ui::Image image{w, h, sheet.image(plate, choice.ink_limit.has_value(), choice.ink_limit.value_or(0.0f))};
  if (image.rgba.size() != std::size_t(w) * h * 4) return std::nullopt;
  return image;
}

Preview::Preview() : separator(engine_separator()) {}
Preview::~Preview() = default;
Preview::Preview(Preview&&) noexcept = default;
Preview& Preview::operator=(Preview&&) noexcept = default;

const Result* Preview::sheet(std::size_t spread) const {
  for (const Entry& e : entries)
    if (e.key.spread == spread) return &e.result;
  return nullptr;
}

void Preview::poll() {
  if (!worker) return;
  for (Done& done : worker->take()) {
    last_ms = done.ms;
    insert(done.key, std::move(done.result));
  }
}

std::size_t Preview::capacity() const { return std::clamp(visible, k_min_entries, k_max_entries); }

void Preview::insert(const Key& key, Result result) {
  std::erase(queued, key);
  auto same = std::ranges::find_if(entries, [&](const Entry& e) { return e.key.spread == key.spread; });
  if (same != entries.end()) {
    same->key = key;
    same->result = std::move(result);
    same->used = stamp;
  } else {
    entries.push_back(Entry{key, std::move(result), stamp});
  }
  if (entries.size() <= capacity()) return;
  std::ranges::stable_sort(entries, [](const Entry& a, const Entry& b) { return a.used > b.used; });
  entries.resize(capacity());
}

void Preview::request(Job job, const ui::Repainter& repainter) {
  const Key& key = job.key;
  if (std::ranges::find(queued, key) != queued.end()) return;
  if (std::ranges::any_of(entries, [&](const Entry& e) { return e.key == key; })) return;
  if (!worker_started) {
    worker_started = true;
    worker = Worker::spawn(repainter, separator);
  }
  if (worker) {
    const Key sent = key;
    if (!worker->send(std::move(job))) {
      // What the ended worker held never comes back: left queued, those spreads would never be
      // separated here either.
      worker.reset();
      queued.clear();
      return;
    }
    std::erase_if(queued, [&](const Key& k) { return k.spread == sent.spread; });
    queued.push_back(sent);
    return;
  }
  if (synchronous_frame == stamp) {
    repainter.request_repaint();
    return;
  }
  synchronous_frame = stamp;
  Done done = separate(job, separator);
  last_ms = done.ms;
  insert(done.key, std::move(done.result));
}

// [SECTION] The control channel

base::json::Value inspect(const Preview& preview, const SeparationsSetting& setting,
                          std::optional<std::pair<std::uint64_t, std::uint64_t>> active) {
  using Json = base::json::Value;
  if (!setting.on) return Json(nullptr);
  Json sheets = Json::array();
  for (const Entry& e : preview.entries) {
    Json s{{"spread", e.key.spread},
           {"dpi", e.key.dpi},
           {"current", active && active->first == e.key.document_uid && active->second == e.key.revision}};
    if (e.result) {
      Json inks = Json::object();
      const std::vector<std::pair<std::string, bool>> names = (*e.result)->inks();
      for (const auto& [name, spot] : names)
        if (const std::optional<std::size_t> plate = (*e.result)->ink(name)) inks[name] = *plate;
      s["inks"] = std::move(inks);
    } else {
      s["error"] = e.result.error();
    }
    sheets.push_back(std::move(s));
  }
  return Json{{"plate", setting.plate ? Json(*setting.plate) : Json("all")},
              {"inkLimit", setting.ink_limit ? Json(*setting.ink_limit) : Json(nullptr)},
              {"pending", preview.queued.size()},
              {"lastMs", preview.last_ms},
              {"sheets", std::move(sheets)}};
}

}  // namespace vt::app_ui::canvas::separations
