#include "app-ui/kit/dialog/page_names.h"

#include <cmath>
#include <cstdint>

#include "app-ui/kit/app_core.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "doc/new_document.h"
#include "engine/session.h"
#include "ui/memory.h"

namespace vt::app_ui::dialogs {
namespace {

/// A page matches a preset when each side is this close, in points.
constexpr double k_preset_within = 0.5;

/// The page labels of one document value.
struct Labels {
  std::uint64_t revision = 0;
  bool absolute = false;
  std::shared_ptr<const std::vector<std::string>> labels;
};

}  // namespace

std::string fill_in(std::string text, std::string_view value) {
  for (std::size_t at = text.find("{}"); at != std::string::npos; at = text.find("{}", at + value.size()))
    text.replace(at, 2, value);
  return text;
}

std::string_view setup_preset_name(double width, double height) {
  const auto near = [](double a, double b) { return std::abs(a - b) < k_preset_within; };
  for (const doc::Preset& p : doc::presets())
    if ((near(p.width, width) && near(p.height, height)) || (near(p.width, height) && near(p.height, width)))
      return p.name;
  return TR_NOOP("Custom");
}

std::shared_ptr<const std::vector<std::string>> page_labels(AppCore& app, ui::Context& ctx) {
  const engine::DocState* active = app.session.active();
  const std::uint64_t revision = active ? active->revision : 0;
  const bool absolute = app.session.prefs.absolute_page_numbers;
  Labels& kept = ctx.memory().temporary_or(ui::MemoryId::of("insert_pages_labels"), Labels{});
  // Revisions are never shared by two document values, so an equal one holds the same pages.
  if (kept.labels && kept.revision == revision && kept.absolute == absolute) return kept.labels;
  auto labels = std::make_shared<std::vector<std::string>>();
  if (active) {
    const std::size_t n = active->doc->page_count();
    labels->reserve(n);
    for (std::size_t i = 0; i < n; ++i) labels->push_back(app.session.page_label(i));
  }
  kept = Labels{revision, absolute, std::move(labels)};
  return kept.labels;
}

}  // namespace vt::app_ui::dialogs
