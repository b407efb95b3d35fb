#pragma once
// Settings of an item that matter only for particular outputs or digital documents: export
// tagging, liquid-layout constraints, PDF form fields, button actions, media playback and live
// captions. The records store references as given (pages, assets, items, URLs) without checking
// them; the features that use them meet dangling or unsafe values.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "base/enum_names.h"
#include "base/json_fwd.h"
#include "doc/ids.h"

namespace vt::doc {

/// Tagged PDF, EPUB and HTML treatment.
struct ExportOptions {
  /// A decoration in tagged PDF, not content.
  bool artifact = false;
  /// EPUB and HTML export the item as an image.
  bool rasterize = false;
  /// "left", "center", "right" or empty; any text is kept.
  std::string align;
  bool page_break_before = false;

  [[nodiscard]] bool is_default() const { return !artifact && !rasterize && align.empty() && !page_break_before; }
  friend bool operator==(const ExportOptions&, const ExportOptions&) = default;
};

/// Constraints under an object-based liquid page rule.
struct ObjectLiquid {
  bool resize_width = false;
  bool resize_height = false;
  bool pin_top = false;
  bool pin_bottom = false;
  bool pin_left = false;
  bool pin_right = false;
  friend bool operator==(const ObjectLiquid&, const ObjectLiquid&) = default;
};

enum class FieldKind : std::uint8_t { text_field, check_box, combo_box, list_box, signature };
std::span<const base::EnumName<FieldKind>> enum_names(FieldKind);

/// The interactive PDF form field an item stands for.
struct FormField {
  FieldKind kind = FieldKind::text_field;
  std::string name;
  std::string value;
  /// The choices of a combo box or list box, in order.
  std::vector<std::string> options;
  bool multiline = false;
  bool required = false;
  double font_size = 0.0;
  friend bool operator==(const FormField&, const FormField&) = default;
};

// The actions a button can take, outside `ButtonAction` so that their member defaults are complete
// where the variant needs them.
namespace button {
struct GoToPage {
  /// 0-based index in the document's page order; not checked against the pages.
  std::uint64_t page = 0;
  friend bool operator==(const GoToPage&, const GoToPage&) = default;
};
struct GoToFirstPage {
  friend bool operator==(const GoToFirstPage&, const GoToFirstPage&) = default;
};
struct GoToLastPage {
  friend bool operator==(const GoToLastPage&, const GoToLastPage&) = default;
};
struct GoToNextPage {
  friend bool operator==(const GoToNextPage&, const GoToNextPage&) = default;
};
struct GoToPreviousPage {
  friend bool operator==(const GoToPreviousPage&, const GoToPreviousPage&) = default;
};
struct GoToUrl {
  /// Outside input, stored as given: exporters must refuse script schemes ("javascript:" and the
  /// like) before writing it into a file.
  std::string url;
  friend bool operator==(const GoToUrl&, const GoToUrl&) = default;
};
}  // namespace button

/// What a button does when released in interactive PDF.
struct ButtonAction {
  using GoToPage = button::GoToPage;
  using GoToFirstPage = button::GoToFirstPage;
  using GoToLastPage = button::GoToLastPage;
  using GoToNextPage = button::GoToNextPage;
  using GoToPreviousPage = button::GoToPreviousPage;
  using GoToUrl = button::GoToUrl;
  using Kind = std::variant<GoToPage, GoToFirstPage, GoToLastPage, GoToNextPage, GoToPreviousPage, GoToUrl>;

  Kind kind;
  friend bool operator==(const ButtonAction&, const ButtonAction&) = default;
};

/// Playback of a placed video or sound (the media file is the item's graphic asset).
struct MediaOptions {
  bool play_on_page_load = false;
  /// Stored "loop".
  bool looping = false;
  bool controls = false;
  /// The still image shown in place of the media; none: a placeholder.
  std::optional<AssetId> poster;
  friend bool operator==(const MediaOptions&, const MediaOptions&) = default;
};

/// A caption kept filled from another item's placed graphic.
struct LiveCaption {
  ItemId source;
  /// Text with variables in braces: "{name}", "{path}", "{altText}", "{label}", "{ppi}",
  /// "{dimensions}", "{format}".
  std::string template_text;
  friend bool operator==(const LiveCaption&, const LiveCaption&) = default;
};

void write_json(base::json::Out&, const ExportOptions&);
base::json::Status read_json(const base::json::Value&, ExportOptions&);
void write_json(base::json::Out&, const ObjectLiquid&);
base::json::Status read_json(const base::json::Value&, ObjectLiquid&);
void write_json(base::json::Out&, const FormField&);
base::json::Status read_json(const base::json::Value&, FormField&);
void write_json(base::json::Out&, const ButtonAction&);
base::json::Status read_json(const base::json::Value&, ButtonAction&);
void write_json(base::json::Out&, const MediaOptions&);
base::json::Status read_json(const base::json::Value&, MediaOptions&);
void write_json(base::json::Out&, const LiveCaption&);
base::json::Status read_json(const base::json::Value&, LiveCaption&);

}  // namespace vt::doc
