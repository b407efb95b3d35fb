#pragma once
// What the docking surface knows of floating windows that the docking commands read: the content
// size panels had as floating windows, per unit, the area windows are placed in, and whether edge
// docking skips the narrowing test. A plain record; the surface fills it and owns its operations.

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/docking/model.h"

namespace vt::ui::docking {

struct FloatSpace {
  using Sizes = std::vector<std::pair<PanelId, Extent>>;
  Sizes panel_sizes;
  Sizes group_sizes;
  Sizes column_sizes;
  /// The float area by its corners.
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
  bool skip_narrowing = false;

  /// The height a drawn panel body measured, and whether it fitted the height it had.
  struct ContentHeight {
    PanelId panel;
    float height = 0.0f;
    bool fits = true;
    friend bool operator==(const ContentHeight&, const ContentHeight&) = default;
  };
  std::vector<ContentHeight> content_heights{};

  FloatSpace& with_panel_size(PanelId panel, float width, float height) {
    panel_sizes.emplace_back(std::move(panel), Extent{width, height});
    return *this;
  }
  /// The size of the list's first entry for `panel`.
  [[nodiscard]] static std::optional<Extent> find(const Sizes& list, std::string_view panel) {
    for (const auto& [p, size] : list)
      if (p == panel) return size;
    return std::nullopt;
  }
  /// Records a body's used height against the height it had, in place at `index` when `reuse` is
  /// set and that entry is the panel's, else as a new entry; gives the entry's index. A height
  /// that shrank away from fitting only because the room shrank keeps the entry fitting.
  std::size_t record_content(bool reuse, std::size_t index, std::string_view panel, float height, float available);
};

}  // namespace vt::ui::docking
