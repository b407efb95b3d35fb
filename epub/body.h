#pragma once
// The one body of every reflowable export: the document's stories and placed graphics in reading
// order, each written by the story writer, wrapped in sections and figures, with the endnotes
// section last; and the single-page HTML export that embeds every file it refers to.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "doc/doc_settings.h"
#include "epub/chapters.h"
#include "epub/fonts.h"
#include "epub/story_writer.h"

namespace vt::doc {
struct Document;
}

namespace vt::epub {

/// A failure of an export, its message shown unchanged.
class EpubError {
 public:
  explicit EpubError(std::string message) : message_(std::move(message)) {}
  [[nodiscard]] const std::string& text() const { return message_; }

 private:
  std::string message_;
};

/// The articles marked for export, in order, or else the layout: page, then top and left edge in
/// tenths of a point, stories before graphics, then id, so that the order is total.
[[nodiscard]] std::vector<Block> reading_order(const doc::Document& doc);

struct Body {
  std::string body;
  std::vector<TocEntry> toc;
  std::vector<std::string> images_without_alt;
  /// Path in the package → the file.
  std::map<std::string, PackagedAsset> assets;
  /// The story writer's: images that could not be converted.
  std::vector<std::string> warnings;
};

/// The body of the reflowable exports: `split` replaces the document's setting; the URL maker
/// writes each file's `src` (its path without one); the converter takes images no reading system
/// need show to PNG.
[[nodiscard]] Body body_html(const doc::Document& doc, bool epub_mode, const std::optional<doc::EpubSplit>& split,
                             StoryWriter::UrlMaker url_maker, StoryWriter::PngConverter to_png);

/// The names of the images the EPUB writes without alternative text, one per placement in
/// reading order. A whole body pass: the export reports the same names from its own pass.
[[nodiscard]] std::vector<std::string> images_without_alt(const doc::Document& doc,
                                                          const StoryWriter::PngConverter& to_png = {});

/// The largest HTML page written, bytes: the engine reads back no larger file.
inline constexpr std::uint64_t k_max_html_bytes = std::uint64_t{4} << 30;

struct HtmlOptions {
  std::optional<std::string> title, language;
  GenericFamilies generic_families;
  StoryWriter::PngConverter to_png;
  /// A page that would be larger is refused before its files are encoded.
  std::uint64_t max_bytes = k_max_html_bytes;
};

/// One self-contained HTML page, every image and media file a data URL; refused past
/// `max_bytes`.
[[nodiscard]] std::expected<std::string, EpubError> export_html(const doc::Document& doc, const HtmlOptions& options);

}  // namespace vt::epub
