#pragma once
// The one table of the paragraph attributes, in their fixed declaration order, which is also the
// stored key order and the position order of the array form. Every form of the attribute set is
// generated from it: the fields of the resolved record and their defaults, the slots of the
// override record, the key list, setting by key and the stored JSON forms. Each row is
//   X(key, stored key, value type, default in the resolved record)
//
// Value types: std::string (text; styles, swatches, fonts and lists by name), double (number),
// float (the three tints), std::uint32_t (whole number), bool, Sides (top, left, bottom, right),
// Corners (top-left, top-right, bottom-right, bottom-left), the lists and records of other headers,
// and the three-state types OptNumber, OptCount and OptKinsoku: none in the resolved record is no
// value at all, which an override may set explicitly.

#define VT_PARA_ATTRS(X) \
  X(align, "align", Align, Align::left)                                                 \
  X(direction, "direction", TextDirection, TextDirection::left_to_right)                \
  X(left_indent, "leftIndent", double, 0.0)                                             \
  X(right_indent, "rightIndent", double, 0.0)                                           \
  X(first_line_indent, "firstLineIndent", double, 0.0)                                  \
  X(last_line_indent, "lastLineIndent", double, 0.0)                                    \
  X(space_before, "spaceBefore", double, 0.0)                                           \
  X(space_after, "spaceAfter", double, 0.0)                                             \
  X(same_para_style_spacing, "sameParaStyleSpacing", OptNumber, std::nullopt)           \
  X(drop_cap_lines, "dropCapLines", std::uint32_t, 0u)                                  \
  X(drop_cap_chars, "dropCapChars", std::uint32_t, 0u)                                  \
  X(drop_cap_style, "dropCapStyle", std::string, "")                                    \
  X(drop_cap_align_left, "dropCapAlignLeft", bool, true)                                \
  X(drop_cap_scale_descenders, "dropCapScaleDescenders", bool, false)                   \
  X(nested_styles, "nestedStyles", NestedStyles, {})                                    \
  X(grep_styles, "grepStyles", GrepStyles, {})                                          \
  X(nested_line_styles, "nestedLineStyles", NestedLineStyles, {})                       \
  X(grid_align, "gridAlign", GridAlign, GridAlign::none)                                \
  X(composer, "composer", Composer, Composer::paragraph)                                \
  X(hyphenate, "hyphenate", bool, true)                                                 \
  X(hyph_min_word, "hyphMinWord", std::uint32_t, 5u)                                    \
  X(hyph_after_first, "hyphAfterFirst", std::uint32_t, 2u)                              \
  X(hyph_before_last, "hyphBeforeLast", std::uint32_t, 2u)                              \
  X(hyph_limit, "hyphLimit", std::uint32_t, 3u)                                         \
  X(hyph_zone, "hyphZone", double, 36.0)                                                \
  X(hyph_capitalized, "hyphCapitalized", bool, true)                                    \
  X(hyph_last_word, "hyphLastWord", bool, true)                                         \
  X(hyph_across_column, "hyphAcrossColumn", bool, true)                                 \
  X(hyph_weight, "hyphWeight", double, 0.5)                                             \
  X(word_space_min, "wordSpaceMin", double, 0.8)                                        \
  X(word_space_desired, "wordSpaceDesired", double, 1.0)                                \
  X(word_space_max, "wordSpaceMax", double, 1.33)                                       \
  X(letter_space_min, "letterSpaceMin", double, 0.0)                                    \
  X(letter_space_desired, "letterSpaceDesired", double, 0.0)                            \
  X(letter_space_max, "letterSpaceMax", double, 0.0)                                    \
  X(glyph_scale_min, "glyphScaleMin", double, 1.0)                                      \
  X(glyph_scale_desired, "glyphScaleDesired", double, 1.0)                              \
  X(glyph_scale_max, "glyphScaleMax", double, 1.0)                                      \
  X(auto_leading, "autoLeading", double, 1.2)                                           \
  X(single_word_justify, "singleWordJustify", Align, Align::fully_justified)            \
  X(kashidas, "kashidas", bool, true)                                                   \
  X(arabic_justification, "arabicJustification", std::string, "")                       \
  X(paragraph_kashida_width, "paragraphKashidaWidth", OptNumber, std::nullopt)          \
  X(korean_char_breaks, "koreanCharBreaks", bool, false)                                \
  X(keep_with_next, "keepWithNext", std::uint32_t, 0u)                                  \
  X(keep_lines_together, "keepLinesTogether", bool, false)                              \
  X(keep_all_lines, "keepAllLines", bool, false)                                        \
  X(keep_first, "keepFirst", std::uint32_t, 2u)                                         \
  X(keep_last, "keepLast", std::uint32_t, 2u)                                           \
  X(start_paragraph, "startParagraph", StartParagraph, StartParagraph::anywhere)        \
  X(span_columns, "spanColumns", SpanColumns, SpanColumns::single())                    \
  X(split_inside_gutter, "splitInsideGutter", double, 6.0)                              \
  X(split_outside_gutter, "splitOutsideGutter", double, 0.0)                            \
  X(rule_above, "ruleAbove", Rule, Rule{})                                              \
  X(rule_below, "ruleBelow", Rule, Rule{})                                              \
  X(tabs, "tabs", TabStops, {})                                                         \
  X(list_type, "listType", ListType, ListType::none)                                    \
  X(list_name, "listName", std::string, "")                                             \
  X(start_at, "startAt", OptCount, std::nullopt)                                        \
  X(bullet_char, "bulletChar", std::string, "\u2022")                                   \
  X(number_style, "numberStyle", NumberStyle, NumberStyle::arabic)                      \
  X(number_expression, "numberExpression", std::string, "^#.^t")                        \
  X(list_separator, "listSeparator", std::string, "\t")                                 \
  X(list_hang, "listHang", bool, false)                                                 \
  X(balance_ragged, "balanceRagged", bool, false)                                       \
  X(optical_margin, "opticalMargin", bool, false)                                       \
  X(ignore_optical_margin, "ignoreOpticalMargin", bool, false)                          \
  X(kinsoku, "kinsoku", OptKinsoku, std::nullopt)                                       \
  X(mojikumi, "mojikumi", std::string, "")                                              \
  X(kinsoku_type, "kinsokuType", std::string, "")                                       \
  X(kinsoku_hang, "kinsokuHang", KinsokuHang, KinsokuHang::none)                        \
  X(bunri_kinshi, "bunriKinshi", bool, false)                                           \
  X(rensuuji, "rensuuji", bool, true)                                                   \
  X(treat_ideographic_space_as_space, "treatIdeographicSpaceAsSpace", bool, false)      \
  X(auto_tcy, "autoTcy", std::uint32_t, 0u)                                             \
  X(auto_tcy_include_roman, "autoTcyIncludeRoman", bool, false)                         \
  X(rotate_roman, "rotateRoman", bool, false)                                           \
  X(roman_word_break, "romanWordBreak", bool, false)                                    \
  X(grid_reference, "gridReference", CharacterAlignment, CharacterAlignment::baseline)  \
  X(grid_gyoudori, "gridGyoudori", std::uint32_t, 0u)                                   \
  X(paragraph_gyoudori, "paragraphGyoudori", bool, false)                               \
  X(shading_on, "shadingOn", bool, false)                                               \
  X(shading_color, "shadingColor", std::string, "[Black]")                              \
  X(shading_tint, "shadingTint", float, 0.2f)                                           \
  X(shading_offsets, "shadingOffsets", Sides, Sides{})                                  \
  X(border_on, "borderOn", bool, false)                                                 \
  X(border_weights, "borderWeights", Sides, (Sides{1.0, 1.0, 1.0, 1.0}))                \
  X(border_color, "borderColor", std::string, "[Black]")                                \
  X(border_tint, "borderTint", float, 1.0f)                                             \
  X(border_offsets, "borderOffsets", Sides, Sides{})                                    \
  X(border_type, "borderType", StrokeType, StrokeType{})                                \
  X(border_cap, "borderCap", Cap, Cap::butt)                                            \
  X(border_join, "borderJoin", Join, Join::miter)                                       \
  X(border_corners, "borderCorners", Corners, Corners{})                                \
  X(border_width, "borderWidth", BoxWidth, BoxWidth::column)                            \
  X(border_top, "borderTop", BoxTop, BoxTop::ascent)                                    \
  X(border_bottom, "borderBottom", BoxBottom, BoxBottom::descent)                       \
  X(border_display_if_splits, "borderDisplayIfSplits", bool, false)                     \
  X(border_merge, "borderMerge", bool, true)                                            \
  X(border_gap_color, "borderGapColor", std::string, "[None]")                          \
  X(border_gap_tint, "borderGapTint", float, 1.0f)                                      \
  X(shading_corners, "shadingCorners", Corners, Corners{})                              \
  X(shading_width, "shadingWidth", BoxWidth, BoxWidth::column)                          \
  X(shading_top, "shadingTop", BoxTop, BoxTop::ascent)                                  \
  X(shading_bottom, "shadingBottom", BoxBottom, BoxBottom::descent)                     \
  X(shading_clip, "shadingClip", bool, false)                                           \
  X(shading_nonprinting, "shadingNonprinting", bool, false)                             \
  X(span_space_before, "spanSpaceBefore", double, 0.0)                                  \
  X(span_space_after, "spanSpaceAfter", double, 0.0)                                    \
  X(list_level, "listLevel", std::uint32_t, 1u)                                         \
  X(bullet_char_style, "bulletCharStyle", std::string, "[None]")                        \
  X(number_char_style, "numberCharStyle", std::string, "[None]")                        \
  X(bullet_align, "bulletAlign", ListAlign, ListAlign::left)                            \
  X(number_align, "numberAlign", ListAlign, ListAlign::left)                            \
  X(list_tab, "listTab", OptNumber, std::nullopt)                                       \
  X(restart_numbers, "restartNumbers", bool, true)                                      \
  X(restart_after_level, "restartAfterLevel", std::uint32_t, 0u)                        \
  X(bullet_font, "bulletFont", std::string, "")                                         \
  X(bullet_font_style, "bulletFontStyle", std::string, "")                             
