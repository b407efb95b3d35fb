// Window screenshots for the control channel: admission against fixed limits, the capture issued
// on the third layout pass after scheduling, completion against the admitted geometry, retries and
// the deadline. Every request is answered exactly once, always from the frame code.

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "app-ui/app/app.h"
#include "app-ui/app/control/handle.h"

namespace vt::app_ui {
namespace {

using Json = base::json::Value;

constexpr std::uint64_t k_max_u64 = std::numeric_limits<std::uint64_t>::max();
/// The layout pass after scheduling from which a capture may be issued.
constexpr std::uint32_t k_issue_pass = 3;

/// Width × height × 4, none when it overflows.
std::optional<std::uint64_t> image_bytes(std::uint64_t w, std::uint64_t h) {
  if (w != 0 && h > k_max_u64 / w) return std::nullopt;
  const std::uint64_t px = w * h;
  if (px > k_max_u64 / 4) return std::nullopt;
  return px * 4;
}

/// The bytes of the outstanding requests but `skip` plus `more`, none when it overflows.
std::optional<std::uint64_t> budget_with(const std::vector<ShotRequest>& shots, std::uint64_t more,
                                         const ShotRequest* skip = nullptr) {
  std::uint64_t total = more;
  for (const ShotRequest& s : shots) {
    if (&s == skip) continue;
    if (s.bytes > k_max_u64 - total) return std::nullopt;
    total += s.bytes;
  }
  return total;
}

void answer(std::promise<Json>& reply, Json value) {
  try {
    reply.set_value(std::move(value));
  } catch (const std::future_error&) {
    // Answered before: nothing more to send.
  }
}

std::optional<std::uint64_t> active_document(const VellumtroveApp& app) {
  const engine::DocState* active = app.session.active();
  return active ? std::optional(active->view_id) : std::nullopt;
}

/// A side in pixels: points × scale rounded up, none below 1 or past what 64 bits hold.
std::optional<std::uint64_t> pixel_side(float points, float scale) {
  const double px = std::ceil(double(points) * double(scale));
  if (!(px >= 1.0) || !(px < 18446744073709551616.0)) return std::nullopt;
  return static_cast<std::uint64_t>(px);
}

}  // namespace

std::optional<WindowGeometry> screenshot_geometry(ui::Context& ctx) {
  const ui::ViewportInfo v = ctx.viewport();
  const float scale = v.pixels_per_point;
  if (!(scale > 0.0f) || !std::isfinite(scale)) return std::nullopt;
  const std::optional<std::uint64_t> w = pixel_side(v.inner_size.x, scale);
  const std::optional<std::uint64_t> h = pixel_side(v.inner_size.y, scale);
  if (!w || !h) return std::nullopt;
  WindowGeometry g;
  g.width = *w;
  g.height = *h;
  g.size = v.inner_size;
  g.scale = scale;
  // This platform's windowing layer does not report full screen.
  g.fullscreen = false;
  g.zoom = ctx.zoom_factor();
  return g;
}

void VellumtroveApp::admit_screenshot(std::promise<Json> reply, std::optional<std::string> output,
                                      engine::file_access::Policy policy) {
  const auto refuse = [&](std::string text) { answer(reply, control::err(text)); };
  // 1.–5.
  if (!window_geometry) return refuse("the window geometry is not known yet");
  if (screenshots.size() >= k_max_screenshots)
    return refuse(fmt::format("at most {} screenshot requests may be outstanding", k_max_screenshots));
  const std::optional<std::uint64_t> bytes = image_bytes(window_geometry->width, window_geometry->height);
  if (!bytes) return refuse("the screenshot dimensions overflow the addressable size");
  if (*bytes > k_screenshot_image_limit)
    return refuse(fmt::format("a screenshot of {}×{} exceeds the {}-byte image limit", window_geometry->width,
                              window_geometry->height, k_screenshot_image_limit));
  const std::optional<std::uint64_t> total = budget_with(screenshots, *bytes);
  if (!total || *total > k_screenshot_budget)
    return refuse(fmt::format("the {}-byte screenshot budget is exhausted", k_screenshot_budget));
  // 6.
  const double now = seams.now_ms();
  const std::uint64_t id = ++next_screenshot_id;
  screenshot_issues.push_back(ShotIssue{id, now + k_screenshot_retry_ms, 0});
  ShotRequest shot;
  shot.reply = std::move(reply);
  shot.output = std::move(output);
  shot.id = id;
  shot.deadline_ms = now + k_screenshot_deadline_ms;
  shot.generation = geometry_generation;
  shot.geometry = *window_geometry;
  shot.geometry.document = active_document(*this);
  shot.bytes = *bytes;
  shot.policy = std::move(policy);
  screenshots.push_back(std::move(shot));
}

void VellumtroveApp::reject_screenshot(std::size_t index, std::string_view reason) {
  if (index >= screenshots.size()) return;
  ShotRequest shot = std::move(screenshots[index]);
  screenshots.erase(screenshots.begin() + std::ptrdiff_t(index));
  std::erase_if(screenshot_issues, [&](const ShotIssue& e) { return e.request == shot.id; });
  // Dropping the slot cancels the capture.
  shot.capture.reset();
  answer(shot.reply, control::err(reason));
}

void VellumtroveApp::issue_screenshots(ui::Context& ctx) {
  if (ctx.pass_index() != 0 || screenshot_issues.empty()) return;
  const double now = seams.now_ms();
  // Counted first: a capture is never issued before the third pass after scheduling.
  for (ShotIssue& e : screenshot_issues) ++e.passes_seen;
  std::vector<std::uint64_t> due;
  std::erase_if(screenshot_issues, [&](const ShotIssue& e) {
    if (e.passes_seen < k_issue_pass || now < e.issue_at_ms) return false;
    due.push_back(e.request);
    return true;
  });
  for (const std::uint64_t id : due) {
    const auto it = std::find_if(screenshots.begin(), screenshots.end(), [&](const ShotRequest& s) { return s.id == id; });
    if (it == screenshots.end()) continue;
    const std::size_t index = std::size_t(it - screenshots.begin());
    ShotRequest& shot = *it;
    // 1., 2.
    if (shot.geometry.document != active_document(*this)) {
      reject_screenshot(index, "the active document changed before the screenshot was issued");
      continue;
    }
    if (!window_geometry) {
      reject_screenshot(index, "the window geometry is not known yet");
      continue;
    }
    // 3. Admitted again at the window's new size.
    if (shot.generation != geometry_generation) {
      const std::optional<std::uint64_t> bytes = image_bytes(window_geometry->width, window_geometry->height);
      const std::optional<std::uint64_t> total = bytes ? budget_with(screenshots, *bytes, &shot) : std::nullopt;
      if (!bytes || *bytes > k_screenshot_image_limit || !total || *total > k_screenshot_budget) {
        reject_screenshot(index, "the window changed and the screenshot no longer fits the admitted budget");
        continue;
      }
      shot.generation = geometry_generation;
      const std::optional<std::uint64_t> document = shot.geometry.document;
      shot.geometry = *window_geometry;
      shot.geometry.document = document;
      shot.bytes = *bytes;
    }
    // 4. A slot in flight is replaced (and so cancelled).
    shot.capture = ui::CaptureSlot::request(ctx, k_screenshot_image_limit);
  }
}

void VellumtroveApp::finish_screenshots(ui::Context& ctx) {
  // An image delivered this frame finishes every capture in flight: each was asked for before it.
  for (const std::shared_ptr<const ui::Image>& image : ui::take_captures(ctx))
    for (ShotRequest& shot : screenshots)
      if (shot.capture && shot.capture->pending()) shot.capture->fill(image);

  const double now = seams.now_ms();
  for (std::size_t i = 0; i < screenshots.size();) {
    ShotRequest& shot = screenshots[i];
    // 1. Only once issued: before that, the issue step refuses it with its own text.
    if (shot.capture && shot.geometry.document != active_document(*this)) {
      reject_screenshot(i, "the active document changed while the screenshot was pending");
      continue;
    }
    const bool current = shot.generation == geometry_generation;
    // 2.
    std::optional<ui::CaptureResult> taken = shot.capture ? shot.capture->take() : std::nullopt;
    if (taken) {
      const ui::CaptureResult result = std::move(*taken);
      const bool fits = result && (*result)->width <= shot.geometry.width && (*result)->height <= shot.geometry.height;
      if (current && fits) {
        ShotRequest done = std::move(shot);
        screenshots.erase(screenshots.begin() + std::ptrdiff_t(i));
        std::erase_if(screenshot_issues, [&](const ShotIssue& e) { return e.request == done.id; });
        const engine::file_access::Scope confined(done.policy);
        answer(done.reply, control::save_screenshot(*this, **result, done.output));
        continue;
      }
      if (current && !result) {
        reject_screenshot(i, result.error().message());
        continue;
      }
      shot.capture.reset();
      if (!(now > shot.deadline_ms)) {
        screenshot_issues.push_back(ShotIssue{shot.id, now + k_screenshot_retry_ms, 0});
        ++i;
        continue;
      }
      const std::string reason = !result   ? result.error().message()
                                 : !current ? std::string("the window changed while the screenshot was captured")
                                            : std::string("the screenshot is larger than the admitted viewport");
      reject_screenshot(i, reason);
      continue;
    }
    // 3.
    if (now > shot.deadline_ms) {
      reject_screenshot(i, "no frame was presented (screen locked or window hidden); use ui.render");
      continue;
    }
    ++i;
  }
}

}  // namespace vt::app_ui
