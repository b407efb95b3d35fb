// The list, border and shading rows of `Importer::para_attrs`.
#include "idml/import/para_lists.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "base/name_escape.h"
#include "base/utf8.h"
#include "idml/import/list_entries.h"
#include "idml/values/format.h"

namespace vt::idml::import {

namespace {

using doc::ParaAttr;
using R = ParaRead;

// Supplies the list, border and shading rows as two tables, and reads the kinds that need rules of
// their own. `Importer::para_attrs` takes the short table in the middle of its main rows and the
// long one after them. Rows of a shared kind, such as flags, swatches and sides, are read by
// `read_para_row`; that function's default case hands the remaining kinds to `read_para_list_row`.
// As there, a missing property leaves its field unset.
constexpr std::array k_list_start_rows{
    ParaRow{"AppliedNumberingList", R::list_name, ParaAttr::list_name},
    ParaRow{"NumberingContinue", R::start_at, ParaAttr::start_at},
};

// What the name means depends on the kind: usually a whole property name, for sides a pattern with
// "{}" in place of the side, and for corners just the prefix that the corner names start with.
constexpr std::array k_list_rows{
    ParaRow{"BulletsAndNumberingListType", R::list_type, ParaAttr::list_type},
    ParaRow{"NumberingFormat", R::numbering_format, ParaAttr::number_style},
    // "^t" stays as written: the model reads it as a tab.
    ParaRow{"NumberingExpression", R::text, ParaAttr::number_expression},
    ParaRow{"BulletsTextAfter", R::text, ParaAttr::list_separator},
    ParaRow{"BulletChar", R::bullet_char, ParaAttr::bullet_char},
    ParaRow{"BalanceRaggedLines", R::balance_ragged, ParaAttr::balance_ragged},
    ParaRow{"ParagraphShadingOn", R::flag, ParaAttr::shading_on},
    ParaRow{"ParagraphShadingColor", R::swatch, ParaAttr::shading_color},
    ParaRow{"ParagraphShadingTint", R::tint, ParaAttr::shading_tint},
    ParaRow{"ParagraphShading{}Offset", R::sides, ParaAttr::shading_offsets},
    ParaRow{"ParagraphBorderOn", R::flag, ParaAttr::border_on},
    ParaRow{"ParagraphBorderColor", R::swatch, ParaAttr::border_color},
    ParaRow{"ParagraphBorderTint", R::tint, ParaAttr::border_tint},
    ParaRow{"ParagraphBorder{}LineWeight", R::sides, ParaAttr::border_weights},
    ParaRow{"ParagraphBorder{}Offset", R::sides, ParaAttr::border_offsets},
    ParaRow{"ParagraphBorderType", R::stroke_type, ParaAttr::border_type},
    ParaRow{"ParagraphBorderStrokeEndCap", R::cap, ParaAttr::border_cap},
    ParaRow{"ParagraphBorderStrokeEndJoin", R::join, ParaAttr::border_join},
    ParaRow{"ParagraphBorder", R::corners, ParaAttr::border_corners},
    ParaRow{"ParagraphBorderWidth", R::box_width, ParaAttr::border_width},
    ParaRow{"ParagraphBorderTopOrigin", R::box_top, ParaAttr::border_top},
    ParaRow{"ParagraphBorderBottomOrigin", R::box_bottom, ParaAttr::border_bottom},
    ParaRow{"ParagraphBorderDisplayIfSplits", R::flag, ParaAttr::border_display_if_splits},
    ParaRow{"MergeConsecutiveParaBorders", R::flag, ParaAttr::border_merge},
    ParaRow{"ParagraphBorderGapColor", R::swatch, ParaAttr::border_gap_color},
    ParaRow{"ParagraphBorderGapTint", R::tint, ParaAttr::border_gap_tint},
    ParaRow{"ParagraphShading", R::corners, ParaAttr::shading_corners},
    ParaRow{"ParagraphShadingWidth", R::box_width, ParaAttr::shading_width},
    ParaRow{"ParagraphShadingTopOrigin", R::box_top, ParaAttr::shading_top},
    ParaRow{"ParagraphShadingBottomOrigin", R::box_bottom, ParaAttr::shading_bottom},
    ParaRow{"ParagraphShadingClipToFrame", R::flag, ParaAttr::shading_clip},
    ParaRow{"ParagraphShadingSuppressPrinting", R::flag, ParaAttr::shading_nonprinting},
    ParaRow{"SpanColumnMinSpaceBefore", R::length, ParaAttr::span_space_before},
    ParaRow{"SpanColumnMinSpaceAfter", R::length, ParaAttr::span_space_after},
    ParaRow{"NumberingLevel", R::list_level, ParaAttr::list_level},
    ParaRow{"BulletsCharacterStyle", R::char_style, ParaAttr::bullet_char_style},
    ParaRow{"NumberingCharacterStyle", R::char_style, ParaAttr::number_char_style},
    ParaRow{"BulletsAlignment", R::list_align, ParaAttr::bullet_align},
    ParaRow{"NumberingAlignment", R::list_align, ParaAttr::number_align},
    ParaRow{"NumberingApplyRestartPolicy", R::flag, ParaAttr::restart_numbers},
    ParaRow{"NumberingRestartPolicies", R::restart_policy, ParaAttr::restart_after_level},
    ParaRow{"BulletsFont", R::bullets_font, ParaAttr::bullet_font},
    ParaRow{"BulletsFontStyle", R::bullets_font_style, ParaAttr::bullet_font_style},
};

// Sets the bullet from a decimal code point, so a value of "8226" becomes U+2022 in UTF-8. Any
// other character type, or a value that can't be used, leaves the field unset.
void read_bullet(const xml::El& e, doc::ParaAttrs& out) {
  const xml::El* bullet = e.prop_el("BulletChar");
  if (!bullet) return;
  const std::string_view type = bullet->get("BulletCharacterType").value_or("");
  if (type != "UnicodeOnly" && type != "UnicodeWithFont") return;
  const auto value = decimal_u32(bullet->get("BulletCharacterValue").value_or(""));
  // Code points end at 0x10FFFF, and 0xD800 to 0xDFFF are surrogates, which have no UTF-8 form;
  // both are turned away before encoding.
  if (!value || *value >= 0x110000 || (*value >= 0xD800 && *value <= 0xDFFF)) return;
  out.set_bullet_char(base::utf8::encode(static_cast<char32_t>(*value)));
}

}  // namespace

std::span<const ParaRow> para_list_start_rows() { return k_list_start_rows; }
std::span<const ParaRow> para_list_rows() { return k_list_rows; }

// Reads the kinds that `read_para_row` has no case for. It takes neither the importer nor the
// notes, so a kind that resolves references or clamps lengths belongs in the other switch.
void read_para_list_row(const xml::El& e, const ParaRow& row, doc::ParaAttrs& out) {
  switch (row.read) {
    case R::list_name:
      if (const auto v = trimmed(e, row.idml)) {
        // Repeated prefixes are stripped, and the 14 is the length of "NumberingList/".
        // "NumberingList/Steps" gives "Steps", while a rest that starts with "$ID/" gives an empty
        // name. Unescaping comes last, so the prefixes are matched on the text as written.
        std::string_view rest = *v;
        while (rest.starts_with("NumberingList/")) rest.remove_prefix(14);
        out.set_list_name(rest.starts_with("$ID/") ? std::string() : base::unescape_name(rest));
      }
      return;
    case R::start_at:
      // The start number counts only when the list explicitly does not continue; with "true" or no
      // property, `NumberingStartAt` is ignored.
      if (const auto v = trimmed(e, row.idml); v && *v == "false")
        if (const auto n = e.num("NumberingStartAt")) {
          // The start is at least 1 and loses its fraction: 0 and −5 give 1, and 2.7 gives 2.
          const double start = std::trunc(std::max(*n, 1.0));
          // The bound is tested before the cast, because converting a double beyond the integer's
          // range is undefined.
          out.set_start_at(start >= 4294967295.0 ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(start));
        }
      return;
    case R::list_type:
      // A type that is neither bullets nor numbers is stored as none, so it counts as set.
      if (const auto v = trimmed(e, row.idml))
        out.set_list_type(*v == "BulletList"     ? doc::ListType::bullets
                          : *v == "NumberedList" ? doc::ListType::numbers
                                                 : doc::ListType::none);
      return;
    case R::bullet_char:
      return read_bullet(e, out);
    case R::balance_ragged:
      // Anything except the two negative texts turns balancing on, an empty value included.
      if (const auto v = trimmed(e, row.idml)) out.set_balance_ragged(*v != "NoBalancing" && *v != "false");
      return;
    case R::list_level:
      // Rounded rather than truncated, then held within 1 to 9: 2.5 gives 3, 0 gives 1 and 12
      // gives 9.
      if (const auto v = e.num(row.idml)) out.set_list_level(static_cast<std::uint32_t>(std::clamp(std::round(*v), 1.0, 9.0)));
      return;
    case R::restart_policy:
      if (const xml::El* policy = e.prop_el(row.idml)) {
        // The level matters only under "SpecificPreviousLevel": with a `LowerLevel` of "2" that
        // stores 2, and any other policy stores 0. The field is written whenever the policy
        // element exists.
        const std::uint32_t level = decimal_u32(policy->get("LowerLevel").value_or("")).value_or(0);
        const bool specific = xml::trim(policy->get("RestartPolicy").value_or("")) == "SpecificPreviousLevel";
        out.set_restart_after_level(specific ? level : 0);
      }
      return;
    case R::bullets_font:
      // Keeps the part before the first tab, so a family and style joined by a tab give the
      // family. Without a tab, `find` returns `npos` and `substr` keeps the whole text.
      if (const auto v = trimmed(e, row.idml))
        out.set_bullet_font(*v == "$ID/" ? std::string() : v->substr(0, v->find('\t')));
      return;
    case R::bullets_font_style:
      if (const auto v = trimmed(e, row.idml)) {
        std::string_view rest = *v;
        // These two texts store an empty style, which is still a set value. Otherwise leading
        // "$ID/" prefixes are removed, so "$ID/Bold" becomes "Bold".
        if (rest == "$ID/" || rest == "Nothing") {
          out.set_bullet_font_style("");
          return;
        }
        while (rest.starts_with("$ID/")) rest.remove_prefix(4);
        out.set_bullet_font_style(std::string(rest));
      }
      return;
    // The end of the line for both switches: a new `ParaRead` value without a case in either one
    // arrives here and is ignored.
    default:
      return;
  }
}

}  // namespace vt::idml::import
