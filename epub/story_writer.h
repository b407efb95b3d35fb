#pragma once
// Stories as XHTML fragments for the EPUB and HTML exports: paragraphs with their export tags and
// classes, character runs with classes and local formatting, lists, preformatted blocks, footnotes
// as asides after their paragraph, endnotes gathered for one closing section, and tables with
// header, body and footer rows and their spans. All text goes through `story_markup` and
// `xml_attr`; ids are made from counters and the story prefix, never from document text.
//
// Work is linear in a story: one sweep over its paragraphs and runs, counting note marks as it
// goes. Notes and cells nest at most `k_max_depth` deep; deeper ones are not written.
//
// Placed images and media become files of the package (`assets`): PNG, JPEG, GIF and SVG as they
// are, every other image through the PNG converter the export hands in, or left out with a warning
// when it cannot be converted, so that no reading system is handed a type it need not show.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/shared.h"
#include "doc/asset.h"
#include "doc/doc_settings.h"
#include "doc/ids.h"
#include "doc/note_starts.h"
#include "epub/stylesheet.h"

namespace vt::doc {
struct Document;
struct ParaProps;
struct Item;
class Story;
}  // namespace vt::doc

namespace vt::epub {

/// Notes and table cells nested this deep are left out.
inline constexpr std::size_t k_max_depth = 8;

/// What one `paragraphs` call keeps open between paragraphs.
struct BlockState {
  /// An open list: its opening tag text (such as "ol" or 'ul style="list-style:none"'), its level
  /// 0 to 8, the number its next item shows unless told otherwise, and whether its last item is
  /// still open (for a list one level deeper inside it).
  struct List {
    std::string wrapper;
    std::size_t level = 0;
    std::uint32_t next = 1;
    bool item_open = false;
  };
  /// The open lists, outermost first.
  std::vector<List> lists;
  struct Pre {
    std::string class_name;
    bool rtl = false;
  };
  std::optional<Pre> pre;
};

struct ListItem;

/// Closes an open preformatted block, then an open list.
void close_blocks(BlockState& state, std::string& out);

/// A file the package carries for the markup.
struct PackagedAsset {
  std::string media_type;
  base::Shared<doc::Bytes> bytes;
};

class StoryWriter {
 public:
  /// The URL written into `src` for a file of the package: its path for the EPUB exports.
  using UrlMaker = std::function<std::string(std::string_view path, std::string_view media_type,
                                             std::span<const std::uint8_t> bytes)>;
  /// An image that is not PNG, JPEG, GIF or SVG as PNG bytes; none when it cannot be converted.
  using PngConverter = std::function<std::optional<doc::Bytes>(const doc::Asset&)>;

  /// One writer for one export over `doc`, which must outlive it; `epub_mode` adds the `epub:type`
  /// attributes. The split is the document's until `set_split`. Without a URL maker the path is
  /// the URL; without a converter every other image is left out.
  StoryWriter(const doc::Document& doc, bool epub_mode, UrlMaker url_maker = {}, PngConverter to_png = {});

  void set_split(doc::EpubSplit split) { split_ = std::move(split); }

  /// The XHTML of one story; empty for an id that names none. `prefix` ("s" and the story's place
  /// in the reading order) gives headings their ids and lets chapters start; none in HTML mode.
  [[nodiscard]] std::string story(doc::StoryId id, std::optional<std::string> prefix);

  /// Appends the paragraphs of a story, a note or a cell; `lead_in` goes right after the first
  /// paragraph's opening tag (a note's back link).
  void paragraphs(const doc::Story& story, std::size_t depth, std::optional<std::string_view> lead_in,
                  std::string& out);

  /// The closing section of the endnotes met so far, by display number; empty when none was met.
  [[nodiscard]] std::string endnotes_section() const;

  struct Graphic {
    std::string markup;
    bool is_media = false;
  };
  /// The markup of a placed image, video or sound, its files recorded; none for an item without a
  /// placed graphic whose asset has bytes, or an image that could not be converted.
  [[nodiscard]] std::optional<Graphic> graphic(const doc::Item& item);

  /// Path in the package → the file, for every file the markup written so far refers to.
  [[nodiscard]] const std::map<std::string, PackagedAsset>& assets() const { return assets_; }
  /// The names of the images written without alternative text, in the order met.
  [[nodiscard]] const std::vector<std::string>& images_without_alt() const { return without_alt_; }
  /// "image {} could not be converted and was left out", once per image.
  [[nodiscard]] const std::vector<std::string>& warnings() const { return warnings_; }

 private:
  struct Sweep;
  struct Numbering;
  std::optional<ListItem> list_item(const doc::Story& story, const doc::ParaProps& props, std::string_view tag,
                                           std::string_view text, Numbering& numbering) const;
  static void open_item(BlockState& state, const ListItem& item, std::string& out);
  void runs_of(const doc::Story& story, std::string_view para, std::size_t start, std::size_t depth, Sweep& sweep,
               std::string& out, std::vector<std::string>& asides);
  void footnote(const doc::Story& story, std::size_t depth, Sweep& sweep, std::string& out,
                std::vector<std::string>& asides);
  void endnote(const doc::Story& story, std::size_t depth, Sweep& sweep, std::string& out);
  void table(const doc::Story& story, std::uint64_t key, std::size_t depth, BlockState& state, std::string& out);
  void anchored(const doc::Story& story, Sweep& sweep, std::string& out);
  /// The URL of the image file, recorded under "images/"; none when it cannot be converted.
  std::optional<std::string> image_url(const doc::Asset& asset);
  std::string url(const std::string& path, const PackagedAsset& file) const;

  const doc::Document& doc_;
  bool epub_mode_ = false;
  doc::EpubSplit split_;
  ClassMap para_classes_, char_classes_;
  doc::NoteStarts footnote_starts_, endnote_starts_;
  std::optional<std::string> prefix_;
  std::uint32_t footnote_id_ = 0, endnote_id_ = 0;
  std::uint32_t footnote_number_ = 1, endnote_number_ = 1;
  std::vector<std::pair<std::uint32_t, std::string>> endnotes_;
  UrlMaker url_maker_;
  PngConverter to_png_;
  std::map<std::string, PackagedAsset> assets_;
  std::vector<std::string> without_alt_, warnings_;
  std::set<std::string, std::less<>> warned_;
};

}  // namespace vt::epub
