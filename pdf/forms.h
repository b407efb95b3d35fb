#pragma once
// Interactive form fields and embedded media, added to a finished PDF as one incremental update:
// new field, appearance, font and media objects, new versions of the pages that get annotations
// and of the catalog, a cross-reference section and a trailer pointing back. The searches are
// those of the page and catalog updates (transitions.h), and so is the file they expect.
//
// Field names are written as viewers read them: a "." would make a hierarchy of fields and equal
// names one shared field, so exported names have "." replaced and are made unique per file
// (" 2", " 3" ...). The document keeps the names as they were given.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/shared.h"
#include "doc/asset.h"
#include "doc/item_options.h"
#include "pdf/export/pipeline.h"

namespace vt::doc {
struct Document;
struct Item;
}  // namespace vt::doc

namespace vt::pdf::forms {

using Bytes = std::vector<std::uint8_t>;

/// A rectangle in the user space of a PDF page: points, origin at the media box's bottom left.
struct PageRect {
  double left = 0, bottom = 0, right = 0, top = 0;
  friend bool operator==(const PageRect&, const PageRect&) = default;
};

struct Field {
  std::string name, value;
  std::vector<std::string> options;
  double font_size = 0;
  bool multiline = false, required = false;
  doc::FieldKind kind = doc::FieldKind::text_field;
  /// The sheet, which is the page's index in the page tree's Kids.
  std::size_t page = 0;
  PageRect rect;
  /// The item's stroke weight when it has a stroke of finite weight, else 0.
  double border_width = 0;
};

struct Media {
  std::string name, mime;
  base::Shared<doc::Bytes> bytes;
  std::size_t page = 0;
  PageRect rect;
  /// Carried, not written.
  std::optional<doc::AssetId> poster;
  bool play_on_page_load = false, looping = false, controls = false;
};

/// The walk both collectors share: each exported item of each sheet that `wanted` accepts and
/// whose box meets the sheet's bleed with a positive area, with the sheet's index and that meeting
/// in page space. `wanted` runs first, so that items the collector ignores cost no box.
void visit(const doc::Document& doc, std::span<const pipeline::Sheet> sheets,
           const std::function<bool(const doc::Item&)>& wanted,
           const std::function<void(const doc::Item&, std::size_t page, const PageRect&)>& f);
/// The form fields of the sheets, in sheet order and, within one, in the order of the exported items.
[[nodiscard]] std::vector<Field> collect(const doc::Document& doc, std::span<const pipeline::Sheet> sheets);
/// The placed media whose asset exists and has bytes, in the same order.
[[nodiscard]] std::vector<Media> collect_media(const doc::Document& doc, std::span<const pipeline::Sheet> sheets);

/// The update; the input itself when there is nothing to add, none when the file is not understood
/// (no usable trailer, catalog, page tree, page, annotation array or dictionary end). Records on
/// pages past the file's page count are skipped.
[[nodiscard]] std::optional<Bytes> add_fields(std::span<const std::uint8_t> pdf, std::span<const Field> fields,
                                              std::span<const Media> media);
/// The same over a buffer the caller gives up; the buffer is left as it was when this gives none.
[[nodiscard]] std::optional<Bytes> add_fields(Bytes&& pdf, std::span<const Field> fields,
                                              std::span<const Media> media);

/// A literal "(...)" for ASCII text ("(", ")", "\" and the line ends escaped), else "<FEFF...>" in
/// UTF-16 (ill-formed UTF-8 as U+FFFD).
[[nodiscard]] std::string pdf_string(std::string_view text);
/// A name's bytes after its slash: letters, digits and "!$&*+-.@^_~|" as they are, others as "#XX".
[[nodiscard]] std::string pdf_name(std::string_view text);
/// The grey border drawn inside a check box's appearance; empty without a border.
[[nodiscard]] std::string checkbox_border(double border, double width, double height);
/// The names written for the fields, in order: "." replaced by "_", repeats suffixed " 2", " 3" ...
[[nodiscard]] std::vector<std::string> exported_names(std::span<const Field> fields);

}  // namespace vt::pdf::forms
