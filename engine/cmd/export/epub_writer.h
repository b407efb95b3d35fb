#pragma once
// What the EPUB and HTML exports hand their writer and what they ask it: the session's `epub`
// seam (engine/seams.h). The epub library fills it (`epub::fill_seams` in program_seams.cpp);
// without it the exports answer "not built yet" and its queries find nothing.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "doc/document.h"
#include "doc/ids.h"

namespace vt::engine::cmd::export_::formats {

/// Font family name → CSS generic family ("serif", "sans-serif", "cursive", "monospace", "fantasy").
using GenericFamilies = std::map<std::string, std::string, std::less<>>;

/// One font file the package carries: the family as the style sheet names it, the style of the
/// face found, and the whole file.
struct EmbeddedFont {
  std::string family, style;
  std::vector<std::uint8_t> data;
  friend bool operator==(const EmbeddedFont&, const EmbeddedFont&) = default;
};

struct EpubOptions {
  /// Unix seconds; none before 1970.
  std::optional<std::int64_t> modified;
  std::string language = "en";
  std::vector<EmbeddedFont> fonts;
  std::optional<std::string> title, author, identifier, toc_title;
  /// PNG or JPEG bytes.
  std::optional<std::vector<std::uint8_t>> cover;
  /// For this export only; none: the document's stored choice.
  std::optional<doc::EpubSplit> split;
  GenericFamilies generic_families;
};

/// One page of a fixed-layout package: its picture, its text and its size in points.
struct FixedPage {
  std::vector<std::uint8_t> png;
  std::string text;
  double width = 0, height = 0;
};

struct HtmlOptions {
  std::optional<std::string> title, language;
  GenericFamilies generic_families;
};

/// One entry of the document's reading order: a story, or a graphic's item.
using ReadingBlock = std::variant<doc::StoryId, doc::ItemId>;

/// A reflowable package and what the pass that wrote it found, so that no second pass is needed.
struct EpubPackage {
  std::vector<std::uint8_t> bytes;
  /// The names of the images written without alternative text, in reading order.
  std::vector<std::string> images_without_alt;
  /// Images left out, each once.
  std::vector<std::string> warnings;
};

/// The EPUB and HTML writer and the questions the commands ask it.
struct EpubWriter {
  using Bytes = std::vector<std::uint8_t>;
  std::function<std::expected<EpubPackage, std::string>(const doc::Document&, const EpubOptions&)> epub;
  std::function<std::expected<Bytes, std::string>(const doc::Document&, std::span<const FixedPage>, const EpubOptions&)>
      fixed_epub;
  std::function<std::expected<std::string, std::string>(const doc::Document&, const HtmlOptions&)> html;
  std::function<std::vector<ReadingBlock>(const doc::Document&)> reading_order;
  /// The (family, style) pairs the paragraph styles use, in the style sheet's order.
  std::function<std::vector<std::pair<std::string, std::string>>(const doc::Document&)> stylesheet_fonts;
  /// The names of the images the package writes without alternative text, in reading order: a
  /// whole body pass, which the export does not repeat (`EpubPackage`).
  std::function<std::vector<std::string>(const doc::Document&)> images_without_alt;
};

/// `writer` with every empty member set to its stand-in: the exports "not built yet", the queries
/// finding nothing.
[[nodiscard]] EpubWriter complete(EpubWriter writer);

}  // namespace vt::engine::cmd::export_::formats
