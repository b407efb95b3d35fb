// The preference steps after the XML preference, in the order the writer depends on, and the
// steps that each fill one field of the preferences: default styles, text defaults, the text
// frames' column rule and footnote settings, the ruler origin, the contour and the footnote,
// index and endnote options.
#include "indd/prefs/later_steps.h"

#include <fmt/format.h>

#include "indd/prefs/try.h"

namespace vt::indd::model::prefs {

namespace {

constexpr std::uint32_t k_default_paragraph_style = 0x28D4;
constexpr std::uint32_t k_default_character_style = 0x28D5;
constexpr std::uint32_t k_default_object_styles = 0x1B959;
constexpr std::uint32_t k_text_defaults = 0x23F;
constexpr std::uint32_t k_column_rule = 0x22646;
constexpr std::uint32_t k_frame_footnotes = 0x22608;
constexpr std::uint32_t k_ruler_origin = 0x808;
constexpr std::uint32_t k_footnote_options = 0x2820;
constexpr std::uint32_t k_contour_chunk = 0x373F;
constexpr std::uint32_t k_index_options = 0x13010;
constexpr std::uint32_t k_endnote_options = 0x2261E;
/// Without a contour chunk: "same as clipping", not inside edges.
constexpr std::uint32_t k_default_contour_kind = 5;

Result<void> default_styles(Build& b) {
  VT_PREFS_TRY(paragraph, b.chunk(k_default_paragraph_style));
  VT_PREFS_TRY(character, b.chunk(k_default_character_style));
  const auto uid = [&](const std::optional<reader::SharedChunk>& c) {
    return c ? u32_at_8(c->data, b.encoding()) : std::nullopt;
  };
  b.out.default_text_styles = {uid(paragraph), uid(character)};
  VT_PREFS_TRY(objects, b.chunk(k_default_object_styles));
  if (objects) b.out.default_object_styles = u32_triple_at_8(objects->data, b.encoding());
  return {};
}

Result<void> text_defaults(Build& b) {
  VT_PREFS_TRY(c, b.chunk(k_text_defaults));
  if (!c || c->data.size() < 2) return {};
  object::Cursor cur(c->data, b.encoding());
  VT_PREFS_TRY(count, cur.u16());
  b.out.text_defaults =
      b.reader.attrs_or_warn("text defaults", attrs::Attrs::parse_text(cur, count, audit::List::style, b.reader.recorder()));
  return {};
}

Result<void> frame_settings(Build& b) {
  VT_PREFS_TRY(rule, b.chunk(k_column_rule));
  if (rule) b.out.column_rule = f64_u32_at_28(rule->data, b.encoding());
  VT_PREFS_TRY(notes, b.chunk(k_frame_footnotes));
  if (notes) b.out.text_frame_footnotes = f64_flag_f64_at_4(notes->data, b.encoding());
  VT_PREFS_TRY(origin, b.chunk(k_ruler_origin));
  b.out.ruler_origin = 0;
  if (origin && origin->data.size() == 2) {
    object::Cursor cur(origin->data, b.encoding());
    VT_PREFS_TRY(v, cur.u16());
    if (v == 1 || v == 2) b.out.ruler_origin = static_cast<std::uint8_t>(v);
  }
  return {};
}

/// An option record into `out`; a failed read costs only the record, with "{what} left out: {}".
template <class Options>
Result<std::optional<reader::SharedChunk>> options(Build& b, std::uint32_t tag, std::string_view what,
                                                   std::optional<Options>& out) {
  VT_PREFS_TRY(c, b.chunk(tag));
  if (!c) return c;
  auto read = Options::read(b.encoding(), c->data);
  if (read) out = std::move(*read);
  else b.reader.warn(fmt::format("{} left out: {}", what, read.error().text()));
  return c;
}

}  // namespace

Result<void> later_steps(Build& b) {
  for (auto step : {item_defaults, print_step, booklet_margins_step, default_styles, grid_records_step,
                    guide_switches_colours, zero_to_composition, export_step, adjust_layout, publish_export_step,
                    grid_geometry, watermark, text_defaults, frame_settings})
    VT_PREFS_TRY_VOID(step(b));
  return {};
}

Result<void> option_steps(Build& b) {
  VT_PREFS_TRY(footnote, options(b, k_footnote_options, "footnote options", b.out.footnote));
  if (b.out.footnote && !b.out.footnote->rules)
    b.reader.warn(fmt::format("footnote options of {} bytes are not known; rule settings left out", footnote->data.size()));
  VT_PREFS_TRY(contour, b.chunk(k_contour_chunk));
  b.out.contour = contour ? item::Contour::read(b.encoding().byte_order, contour->data)
                          : item::Contour{.kind = k_default_contour_kind, .inside_edges = false};
  VT_PREFS_TRY_VOID(options(b, k_index_options, "index options", b.out.index));
  VT_PREFS_TRY_VOID(options(b, k_endnote_options, "endnote options", b.out.endnote));
  return {};
}

}  // namespace vt::indd::model::prefs
