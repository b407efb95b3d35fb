#pragma once
// Documents and sessions for the page layout command tests.

#include <expected>
#include <string>
#include <string_view>

#include "doc/pagination.h"
#include "doc/tests/page_kit.h"
#include "engine/session.h"
#include "engine/tests/scenario.h"
#include "format/package.h"

namespace vt::engine::layout_kit {

/// `pages` pages of 100 × 200 pt with 10 pt margins, facing or single, under settings that say so.
inline doc::Document pages(std::size_t pages, bool facing = false) {
  const doc::PageRules& rules = facing ? doc::page_kit::k_facing : doc::page_kit::k_single;
  doc::Document d = doc::page_kit::pages(pages, rules);
  d.title = "Layout";
  d.settings.facing_pages = facing;
  d.settings.page_width = rules.page_width;
  d.settings.page_height = rules.page_height;
  d.settings.column_guides_locked = false;
  return d;
}

/// A session whose active document is `d`.
struct Stage {
  Session session;
  explicit Stage(doc::Document d) { session.add_document(DocState(std::move(d))); }
  std::expected<void, std::string> operator()(std::string_view text) { return scenario::run(session, text); }
  [[nodiscard]] const doc::Document& doc() const { return *session.active()->doc; }
  [[nodiscard]] DocState& state() { return *session.active(); }
};

/// The document saved as a package and read back; the error names what refused it.
inline std::expected<doc::Document, std::string> reopen(const doc::Document& d) {
  auto bytes = format::save(d);
  if (!bytes) return std::unexpected("save: " + bytes.error().message());
  auto loaded = format::load(*bytes);
  if (!loaded) return std::unexpected("load: " + loaded.error().message());
  return std::move(loaded->document);
}

/// Runs the script on the stage, then saves and reopens its document; the error names the step or
/// what refused the file.
inline std::expected<doc::Document, std::string> run_and_reopen(Stage& stage, std::string_view script) {
  if (auto ran = stage(script); !ran) return std::unexpected(ran.error());
  return reopen(stage.doc());
}

}  // namespace vt::engine::layout_kit
