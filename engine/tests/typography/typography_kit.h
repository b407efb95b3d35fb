#pragma once
// Tables of calls for the East Asian and OpenType commands: each call runs as one scenario step on
// a fresh story whose text is all selected, and what it stored is read back from the runs or the
// paragraph formats (the runner has saved and reopened the document by then).

#include <span>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/json.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "engine/tests/families/text_kit.h"

namespace vt::engine::cmd::text::typography {

using base::json::Value;

/// One call and what the first character holds of its own afterwards: its run's overrides, or the
/// paragraph's overrides for a paragraph command, as a JSON object.
struct Stored {
  std::string_view params;
  std::string_view stored;
};

/// One call and its refusal, the whole text.
struct Refused {
  std::string_view params;
  std::string error;
};

inline constexpr std::string_view k_text = "日本語の文";

/// A story of `k_text` with the swatch "Red", all of it selected.
struct SelectedStage : StoryStage {
  explicit SelectedStage(std::string_view text = k_text) : StoryStage(text) {
    change([](doc::Document& d) {
      d.swatches_mut().push_back(color::Swatch::color("Red", color::Color::rgb(1.0f, 0.0f, 0.0f)));
    });
    select(0, text.size());
  }
};

/// The step `command params` on one line, with "$expect" added to the parameters.
inline std::string step(std::string_view command, std::string_view params, const Value& expect) {
  Value p = kit::json_of(params);
  p["$expect"] = expect;
  return fmt::format("{} {}", command, base::json::dump(p, base::json::Style::compact));
}

inline Value char_overrides(const StoryStage& stage, std::size_t at = 0) {
  return stage.text().format_after(at).over.to_value();
}
inline Value para_overrides(const StoryStage& stage, std::size_t index = 0) {
  return stage.text().para_format(index).para.to_value();
}

/// Every call stores exactly what its row says on every character of the selection.
inline void expect_stored(std::string_view command, std::span<const Stored> rows, bool paragraph = false) {
  for (const Stored& row : rows) {
    SCOPED_TRACE(fmt::format("{} {}", command, row.params));
    SelectedStage stage;
    const auto ran = stage(step(command, row.params, Value::object()));
    ASSERT_TRUE(ran) << ran.error();
    const Value want = kit::json_of(row.stored);
    EXPECT_EQ(paragraph ? para_overrides(stage) : char_overrides(stage), want);
    if (!paragraph) {
      EXPECT_EQ(stage.text().runs().size(), 1u) << "the whole selection took the same set";
    }
  }
}

/// Every call is refused with exactly its row's text, and the runner checks that nothing changed.
inline void expect_refused(std::string_view command, std::span<const Refused> rows) {
  for (const Refused& row : rows) {
    SCOPED_TRACE(fmt::format("{} {}", command, row.params));
    SelectedStage stage;
    Value expect = Value::object();
    expect["error"] = row.error;
    const auto ran = stage(step(command, row.params, expect));
    EXPECT_TRUE(ran) << ran.error();
  }
}

}  // namespace vt::engine::cmd::text::typography
