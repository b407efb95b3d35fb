#pragma once
// Page items, their placed graphics and media, and form fields: the part of them that the reader
// frame, the document assembly and the preview walk read. The item, graphic and media decoders
// add the rest of their fields here.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace vt::indd::model::item {

/// The affine transform from an item's inner coordinates to its parent's.
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  friend bool operator==(const Matrix&, const Matrix&) = default;
};

/// A placed image, PDF page, EPS, SVG or imported page.
struct Graphic {
  std::uint32_t uid = 0;
  std::uint8_t kind = 0;
  /// The raw-data object of the stored preview; only when the document embeds no contents.
  std::optional<std::uint32_t> preview;
};

}  // namespace vt::indd::model::item

namespace vt::indd::model::media {

/// A placed video or sound.
struct Media {
  std::uint32_t uid = 0;
  std::optional<item::Graphic> poster;
};

}  // namespace vt::indd::model::media

namespace vt::indd::model::item {

struct PageItem;

/// One appearance state of a stateful form.
struct FormState {
  std::vector<PageItem> items;
};

enum class FormKind : std::uint8_t { button, check_box, radio_button, text_box, combo_box, signature_field, multi_state };

struct Form {
  FormKind kind = FormKind::button;
  std::vector<FormState> states;
};

struct TextFrame {
  std::optional<std::uint32_t> story;
  std::optional<std::uint32_t> previous;
  std::optional<std::uint32_t> next;
};

/// 0 rectangle, 1 oval, 2 polygon, 3 graphic line.
struct Shape {
  std::uint8_t code = 0;
};

struct Group {};

struct EpsText {};

using ItemKind = std::variant<Shape, Group, TextFrame, Form, EpsText>;

struct PageItem {
  std::uint32_t uid = 0;
  ItemKind kind;
  Matrix transform;
  std::optional<std::uint32_t> layer;
  std::vector<Graphic> graphics;
  std::vector<media::Media> media;
  std::vector<PageItem> children;
};

}  // namespace vt::indd::model::item
