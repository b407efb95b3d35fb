#pragma once
// IDML's fixed English names of the model's enumerations, both ways. `*_out` maps every value (a
// static string that cannot fail); `*_in` compares the whole text exactly, case-sensitively and
// untrimmed, and answers the pair's default for an unknown name, or none where an unknown name
// leaves the attribute unset. Each pair is one table of (value, name) in `enums.cpp`; where two
// values share a name, reading the name gives the first of them.
//
// The enumerations are declared here without their members so that every reader of a package part
// can include this header cheaply; their own headers hold the members.

#include <cstdint>
#include <optional>
#include <string_view>

namespace vt::geom {
enum class CornerShape : std::uint8_t;
enum class Unit : std::uint8_t;
}  // namespace vt::geom
namespace vt::color {
enum class BlendMode : std::uint8_t;
}  // namespace vt::color
namespace vt::doc {
enum class LiquidRule;
enum class PdfCrop : std::uint8_t;
enum class Fitting : std::uint8_t;
enum class ClippingKind : std::uint8_t;
enum class AutoSize : std::uint8_t;
enum class FirstBaseline : std::uint8_t;
enum class VerticalJustification : std::uint8_t;
enum class PathAlign : std::uint8_t;
enum class WrapMode : std::uint8_t;
enum class WrapSide : std::uint8_t;
enum class ContourType : std::uint8_t;
enum class StrokeAlign : std::uint8_t;
enum class Cap : std::uint8_t;
enum class Join : std::uint8_t;
enum class Arrowhead : std::uint8_t;
enum class TabAlign : std::uint8_t;
enum class BoxTop : std::uint8_t;
enum class BoxBottom : std::uint8_t;
enum class BoxWidth : std::uint8_t;
enum class ListAlign : std::uint8_t;
enum class NumberStyle;
enum class Digits : std::uint8_t;
enum class Position : std::uint8_t;
enum class Capitalization : std::uint8_t;
enum class Align : std::uint8_t;
enum class StartParagraph : std::uint8_t;
enum class AnchorRelative : std::uint8_t;
}  // namespace vt::doc

namespace vt::idml::names {

// [SECTION] Page items, geometry and colour

/// A reference point 0 to 8, row by row from the top left; unknown names read as 4 (the centre).
[[nodiscard]] std::uint8_t anchor_in(std::string_view name);
/// Any number above 8 writes as the bottom right.
[[nodiscard]] std::string_view anchor_out(unsigned point);

[[nodiscard]] geom::CornerShape corner_in(std::string_view name);
[[nodiscard]] std::string_view corner_out(geom::CornerShape value);
[[nodiscard]] doc::Fitting fitting_in(std::string_view name);
[[nodiscard]] std::string_view fitting_out(doc::Fitting value);
[[nodiscard]] doc::PdfCrop pdf_crop_in(std::string_view name);
[[nodiscard]] std::string_view pdf_crop_out(doc::PdfCrop value);
[[nodiscard]] std::optional<doc::ClippingKind> clipping_kind_in(std::string_view name);
[[nodiscard]] std::string_view clipping_kind_out(doc::ClippingKind value);
[[nodiscard]] doc::AutoSize auto_size_in(std::string_view name);
[[nodiscard]] std::string_view auto_size_out(doc::AutoSize value);
[[nodiscard]] doc::FirstBaseline first_baseline_in(std::string_view name);
[[nodiscard]] std::string_view first_baseline_out(doc::FirstBaseline value);
[[nodiscard]] doc::VerticalJustification vj_in(std::string_view name);
[[nodiscard]] std::string_view vj_out(doc::VerticalJustification value);
[[nodiscard]] doc::PathAlign path_align_in(std::string_view name);
[[nodiscard]] std::string_view path_align_out(doc::PathAlign value);
[[nodiscard]] doc::WrapMode wrap_mode_in(std::string_view name);
[[nodiscard]] std::string_view wrap_mode_out(doc::WrapMode value);
[[nodiscard]] doc::WrapSide wrap_side_in(std::string_view name);
[[nodiscard]] std::string_view wrap_side_out(doc::WrapSide value);
/// Unknown names read as the last value, `same_as_clipping`.
[[nodiscard]] doc::ContourType contour_type_in(std::string_view name);
[[nodiscard]] std::string_view contour_type_out(doc::ContourType value);
[[nodiscard]] doc::StrokeAlign stroke_align_in(std::string_view name);
[[nodiscard]] std::string_view stroke_align_out(doc::StrokeAlign value);
[[nodiscard]] doc::Cap cap_in(std::string_view name);
[[nodiscard]] std::string_view cap_out(doc::Cap value);
[[nodiscard]] doc::Join join_in(std::string_view name);
[[nodiscard]] std::string_view join_out(doc::Join value);
[[nodiscard]] doc::Arrowhead arrow_in(std::string_view name);
[[nodiscard]] std::string_view arrow_out(doc::Arrowhead value);
[[nodiscard]] color::BlendMode blend_in(std::string_view name);
[[nodiscard]] std::string_view blend_out(color::BlendMode value);
/// `q` is "U"; "Q" is not a name and reads as points.
[[nodiscard]] geom::Unit unit_in(std::string_view name);
[[nodiscard]] std::string_view unit_out(geom::Unit value);
[[nodiscard]] doc::LiquidRule liquid_rule_in(std::string_view name);
[[nodiscard]] std::string_view liquid_rule_out(doc::LiquidRule value);

// [SECTION] Text

[[nodiscard]] std::optional<doc::Digits> digits_in(std::string_view name);
[[nodiscard]] std::string_view digits_out(doc::Digits value);
[[nodiscard]] std::optional<doc::Position> position_in(std::string_view name);
[[nodiscard]] std::string_view position_out(doc::Position value);
[[nodiscard]] std::optional<doc::Capitalization> caps_in(std::string_view name);
[[nodiscard]] std::string_view caps_out(doc::Capitalization value);
[[nodiscard]] std::optional<doc::Align> align_in(std::string_view name);
[[nodiscard]] std::string_view align_out(doc::Align value);
[[nodiscard]] doc::TabAlign tab_align_in(std::string_view name);
[[nodiscard]] std::string_view tab_align_out(doc::TabAlign value);
[[nodiscard]] std::optional<doc::StartParagraph> start_para_in(std::string_view name);
[[nodiscard]] std::string_view start_para_out(doc::StartParagraph value);
[[nodiscard]] doc::BoxTop box_top_in(std::string_view name);
[[nodiscard]] std::string_view box_top_out(doc::BoxTop value);
[[nodiscard]] doc::BoxBottom box_bottom_in(std::string_view name);
[[nodiscard]] std::string_view box_bottom_out(doc::BoxBottom value);
[[nodiscard]] doc::BoxWidth box_width_in(std::string_view name);
[[nodiscard]] std::string_view box_width_out(doc::BoxWidth value);
[[nodiscard]] doc::ListAlign list_align_in(std::string_view name);
[[nodiscard]] std::string_view list_align_out(doc::ListAlign value);
[[nodiscard]] doc::NumberStyle number_style_in(std::string_view name);
[[nodiscard]] std::string_view number_style_out(doc::NumberStyle value);
/// Footnote numbering: "Asterisk" is `symbols`, anything else as `number_style_in`.
[[nodiscard]] doc::NumberStyle note_style_in(std::string_view name);
/// A list's numbering format ("I, II, III, IV..."), read by its first item, trimmed; `symbols` has
/// no format of its own, writes as arabic and is never read.
[[nodiscard]] std::optional<doc::NumberStyle> numbering_format_in(std::string_view format);
[[nodiscard]] std::string_view numbering_format_out(doc::NumberStyle value);
/// A footnote reference's position: three markers for seven positions, unknown names normal.
[[nodiscard]] doc::Position note_marker_in(std::string_view name);
[[nodiscard]] std::string_view note_marker_out(doc::Position value);

/// Which offset of an anchored object a reference names: the anchor itself is "AnchorLocation"
/// across and "LineBaseline" down.
enum class AnchorAxis : std::uint8_t { horizontal, vertical };
/// "LineBaseline" is not read; like any unknown name it gives `anchor`.
[[nodiscard]] doc::AnchorRelative anchor_rel_in(std::string_view name);
[[nodiscard]] std::string_view anchor_rel_out(doc::AnchorRelative value, AnchorAxis axis);

}  // namespace vt::idml::names
