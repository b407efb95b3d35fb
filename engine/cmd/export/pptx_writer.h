#pragma once
// What "file.exportPptx" asks of the presentation writer and what it answers: a seam of the
// session (`Seams::pptx`), filled by the presentation library.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vt::doc {
struct Document;
struct Item;
}  // namespace vt::doc

namespace vt::compose::cache {
class Cache;
}

namespace vt::engine::cmd::export_::formats {

struct PptxRequest {
  std::optional<std::vector<std::uint32_t>> pages;
  std::optional<std::string> title, author;
  bool reflow = false, embed_fonts = true, rasterize = true;
};
struct PptxOutput {
  std::vector<std::uint8_t> bytes;
  std::vector<std::string> warnings;
  std::uint32_t slides = 0;
};
/// The presentation writer and its test of what it cannot show; until it lands the export answers
/// "not built yet" and nothing is taken as unshowable.
struct PptxWriter {
  std::function<std::expected<PptxOutput, std::string>(const doc::Document&, compose::cache::Cache&, const PptxRequest&)>
      write;
  std::function<bool(const doc::Document&, const doc::Item&)> needs_raster;
};

}  // namespace vt::engine::cmd::export_::formats
