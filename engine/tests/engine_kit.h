#pragma once
// Sessions over recording seams, and small documents, for the engine's tests.

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/tests/tool_run.h"
#include "doc/tests/page_kit.h"
#include "engine/session.h"

namespace vt::engine::kit {

/// What the recording seams saw.
struct Calls {
  int end_composition = 0;
  int new_cache = 0;
  /// Each recovery discard: the index, the folder, and the merge preview the closing document still
  /// had (checked before it is removed).
  struct Discard {
    std::size_t index;
    std::optional<std::filesystem::path> folder;
    bool preview_showing;
  };
  std::vector<Discard> discards;
  /// When set, ending the composition fails with this message.
  std::optional<std::string> composition_error;
};

inline Seams recording_seams(const std::shared_ptr<Calls>& calls) {
  Seams s;
  s.end_composition = [calls](Session&) -> std::expected<void, EngineError> {
    ++calls->end_composition;
    if (calls->composition_error) return std::unexpected(EngineError::message(*calls->composition_error));
    return {};
  };
  s.new_cache = [calls] {
    ++calls->new_cache;
    return std::make_shared<CompositionCache>();
  };
  s.discard_recovery = [calls](Session& session, std::size_t index, const std::optional<std::filesystem::path>& f) {
    const DocState* st = session.state(index);
    calls->discards.push_back({index, f, st && (st->merge_preview || st->preview_base)});
  };
  return complete(std::move(s));
}

/// The value of a JSON text the test writes.
inline base::json::Value json_of(std::string_view text) {
  auto v = base::json::parse(text);
  VT_CHECK(v.has_value(), "test JSON does not parse");
  return std::move(*v);
}

using test_tools::command_output;

/// A document of `pages` single pages, titled.
inline doc::Document document(std::string title, std::size_t pages = 1) {
  doc::Document d = doc::page_kit::pages(pages, doc::page_kit::k_single);
  d.title = std::move(title);
  return d;
}

/// A find context that is never looked into: the tests only see whether one is held.
inline std::shared_ptr<FindContext> some_find_context() {
  static int anchor = 0;
  return std::shared_ptr<FindContext>(std::shared_ptr<int>(), reinterpret_cast<FindContext*>(&anchor));
}

}  // namespace vt::engine::kit
