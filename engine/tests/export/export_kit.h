#pragma once
// A program session holding a document made by "file.new" (single pages of 300 × 400 pt, one a
// spread), with items put on it outside any command, for the export family's tests; and the
// field's tools that read the exported files back.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/json.h"
#include "base/tests/tool_run.h"
#include "compose/cache.h"
#include "doc/asset.h"
#include "doc/document.h"
#include "doc/graphic.h"
#include "doc/item.h"
#include "engine/compose_seams.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/scenario.h"
#include "geom/shapes.h"

namespace vt::engine::export_kit {

using base::json::Value;

struct Stage {
  Session session;

  explicit Stage(std::size_t pages = 2, double width = 300, double height = 400)
      : session(command_registry(), program_seams()) {
    const auto made = session.execute(
        "file.new", Value{{"width", width}, {"height", height}, {"pages", pages}, {"facingPages", false}, {"units", "points"}});
    EXPECT_TRUE(made) << made.error().text();
  }

  [[nodiscard]] DocState& state() { return *session.active(); }
  [[nodiscard]] const doc::Document& doc() { return *state().doc; }
  [[nodiscard]] compose::cache::Cache& cache() { return *composer_cache(*session.cache); }

  /// Changes the document outside any command, as a test sets up what it needs.
  void change(const std::function<void(doc::Document&)>& f) {
    doc::Document d = *state().doc;
    f(d);
    state().doc = base::Shared<doc::Document>(std::move(d));
  }

  /// A black rectangle on the spread, `style` applied before it is put there.
  doc::ItemId rect(std::size_t spread, geom::Rect r, const std::function<void(doc::Item&)>& style = {}) {
    doc::ItemId id;
    change([&](doc::Document& d) {
      doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                       geom::shapes::rectangle(r));
      item.fill.make_mut().swatch = "[Black]";
      if (style) style(item);
      id = *d.insert_item(doc::SpreadRef::doc_spread(spread), std::move(item));
    });
    return id;
  }

  /// A frame on the spread holding a raster of `px` pixels square placed at `side` points square.
  doc::ItemId placed(std::size_t spread, std::uint32_t px, double side, bool with_bytes = true,
                     std::optional<std::string> link = std::nullopt) {
    doc::AssetId asset;
    change([&](doc::Document& d) {
      doc::Asset a;
      a.id = doc::AssetId{d.alloc()};
      a.name = "photo.jpg";
      a.mime = "image/jpeg";
      a.pixels = std::array<std::uint32_t, 2>{px, px};
      a.link = std::move(link);
      a.bytes = base::Shared<doc::Bytes>(with_bytes ? doc::Bytes{0xFF, 0xD8, 0xFF, 0xE0} : doc::Bytes{});
      asset = d.add_asset(std::move(a));
    });
    return rect(spread, {10, 10, 10 + side, 10 + side}, [&](doc::Item& item) {
      doc::Graphic g;
      g.asset = asset;
      g.size = {side, side};
      item.content.kind = g;
    });
  }

  /// A text frame of `text` over the rectangle, with its story.
  std::pair<doc::ItemId, doc::StoryId> text(std::size_t spread, geom::Rect r, std::string_view text) {
    std::pair<doc::ItemId, doc::StoryId> out;
    change([&](doc::Document& d) {
      doc::ParaFormat format;
      format.style = d.styles->default_paragraph;
      out = *d.add_text_frame(doc::SpreadRef::doc_spread(spread), {r.x0, r.y0}, {r.x1, r.y1}, d.default_layer(), text,
                              format);
    });
    return out;
  }

  /// One step through the scenario runner (its invariants hold, a failure changes nothing),
  /// expecting `expect`; the document is the same value afterwards, since exports edit nothing.
  void step(std::string_view id, const Value& params, const Value& expect) {
    const base::Shared<doc::Document> before = state().doc;
    const std::uint64_t revision = state().revision;
    Value p = params;
    p["$expect"] = expect;
    const Value script = Value::array({Value{{"command", std::string(id)}, {"params", p}}});
    const auto ran = scenario::run(session, script.dump());
    EXPECT_TRUE(ran) << ran.error();
    EXPECT_TRUE(state().doc.same_object(before)) << id << " changed the document";
    EXPECT_EQ(state().revision, revision);
  }

  /// "file.exportPdf" through the scenario runner, answering the file's bytes.
  std::string export_pdf(Value params) {
    const base::Shared<doc::Document> before = state().doc;
    const auto r = session.execute("file.exportPdf", params);
    EXPECT_TRUE(r) << r.error().text();
    EXPECT_TRUE(state().doc.same_object(before));
    if (!r) return {};
    const auto bytes = base::base64::decode((*r)["base64"].get<std::string>());
    return std::string(bytes->begin(), bytes->end());
  }
};

/// A file in a fresh folder, removed with the object.
class TempFile {
 public:
  explicit TempFile(std::string_view name) {
    std::string pattern = "/tmp/vt-export-XXXXXX";
    dir_ = ::mkdtemp(pattern.data());
    path_ = dir_ / std::string(name);
  }
  TempFile(std::string_view name, std::string_view bytes) : TempFile(name) {
    std::ofstream(path_, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  ~TempFile() { std::filesystem::remove_all(dir_); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path dir_, path_;
};

/// `qpdf --check` and Ghostscript's strict parse of the file both pass; the failing tool's output
/// otherwise.
inline std::string field_check(std::string_view pdf) {
  const TempFile file("out.pdf", pdf);
  const auto qpdf = test_tools::run_command(fmt::format("qpdf --check '{}' 2>&1", file.path().string()));
  if (qpdf.status != 0 || qpdf.out.find("No syntax or stream encoding errors") == std::string::npos)
    return "qpdf: " + qpdf.out;
  const auto gs = test_tools::run_command(
      fmt::format("gs -q -dNOPAUSE -dBATCH -dSAFER -dPDFSTOPONERROR -dPDFSTOPONWARNING -sDEVICE=nullpage '{}' 2>&1",
                  file.path().string()));
  if (gs.status != 0 || !gs.out.empty()) return "gs: " + gs.out;
  return {};
}

}  // namespace vt::engine::export_kit
