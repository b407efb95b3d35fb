#pragma once
// The one table of the character attributes, in their fixed declaration order. Every form of the
// attribute set is generated from it: the fields of the resolved record and their defaults, the
// slots of the override record, the key list, setting by key and the stored JSON forms. Each row is
//   X(key, stored key, value type, default in the resolved record)
// The stored key is the key in lowerCamelCase; a test holds every row to that rule.
//
// Value types: std::string (text), double (number), float (the four tints of the text's own paint),
// OptNumber and OptSingle (the fourteen optional numbers, none meaning automatic), std::uint32_t
// (whole number), bool (flag), Texts (list of texts), Leading, Kerning and the named enumerations.

#define VT_CHAR_ATTRS(X)                                                                        \
  X(font_family, "fontFamily", std::string, "Source Serif 4")                                  \
  X(font_style, "fontStyle", std::string, "Regular")                                           \
  X(size, "size", double, 12.0)                                                                \
  X(leading, "leading", Leading, Leading::automatic())                                               \
  X(kerning, "kerning", Kerning, Kerning::metrics())                                            \
  X(tracking, "tracking", double, 0.0)                                                         \
  X(leading_aki, "leadingAki", OptNumber, std::nullopt)                                        \
  X(trailing_aki, "trailingAki", OptNumber, std::nullopt)                                      \
  X(tsume, "tsume", double, 0.0)                                                               \
  X(jidori, "jidori", std::uint32_t, 0u)                                                       \
  X(character_alignment, "characterAlignment", CharacterAlignment, CharacterAlignment::baseline) \
  X(leading_model, "leadingModel", LeadingModel, LeadingModel::roman)                          \
  X(kenten_character, "kentenCharacter", std::string, "")                                      \
  X(h_scale, "hScale", double, 1.0)                                                            \
  X(v_scale, "vScale", double, 1.0)                                                            \
  X(baseline_shift, "baselineShift", double, 0.0)                                              \
  X(skew, "skew", double, 0.0)                                                                 \
  X(fill, "fill", std::string, "[Black]")                                                      \
  X(fill_tint, "fillTint", float, 1.0f)                                                        \
  X(stroke, "stroke", std::string, "[None]")                                                   \
  X(stroke_tint, "strokeTint", float, 1.0f)                                                    \
  X(stroke_weight, "strokeWeight", double, 1.0)                                                \
  X(stroke_behind_fill, "strokeBehindFill", bool, false)                                       \
  X(capitalization, "capitalization", Capitalization, Capitalization::normal)                  \
  X(position, "position", Position, Position::normal)                                          \
  X(underline, "underline", bool, false)                                                       \
  X(strikethrough, "strikethrough", bool, false)                                               \
  X(underline_weight, "underlineWeight", OptNumber, std::nullopt)                              \
  X(underline_offset, "underlineOffset", OptNumber, std::nullopt)                              \
  X(underline_color, "underlineColor", std::string, "")                                        \
  X(underline_tint, "underlineTint", float, 1.0f)                                              \
  X(strikethrough_weight, "strikethroughWeight", OptNumber, std::nullopt)                      \
  X(strikethrough_offset, "strikethroughOffset", OptNumber, std::nullopt)                      \
  X(strikethrough_color, "strikethroughColor", std::string, "")                                \
  X(strikethrough_tint, "strikethroughTint", float, 1.0f)                                      \
  X(glyph_form, "glyphForm", std::string, "")                                                  \
  X(ligatures, "ligatures", bool, true)                                                        \
  X(no_break, "noBreak", bool, false)                                                          \
  X(tate_chu_yoko, "tateChuYoko", bool, false)                                                 \
  X(tate_chu_yoko_x_offset, "tateChuYokoXOffset", double, 0.0)                                 \
  X(tate_chu_yoko_y_offset, "tateChuYokoYOffset", double, 0.0)                                 \
  X(ruby, "ruby", std::string, "")                                                             \
  X(kenten, "kenten", bool, false)                                                             \
  X(warichu, "warichu", bool, false)                                                           \
  X(warichu_lines, "warichuLines", std::uint32_t, 2u)                                          \
  X(warichu_size, "warichuSize", double, 50.0)                                                 \
  X(warichu_line_spacing, "warichuLineSpacing", double, 0.0)                                   \
  X(warichu_alignment, "warichuAlignment", WarichuAlignment, WarichuAlignment::automatic)         \
  X(warichu_chars_before_break, "warichuCharsBeforeBreak", std::uint32_t, 1u)                  \
  X(warichu_chars_after_break, "warichuCharsAfterBreak", std::uint32_t, 1u)                    \
  X(kenten_kind, "kentenKind", KentenKind, KentenKind::sesame_dot)                             \
  X(kenten_font, "kentenFont", std::string, "")                                                \
  X(kenten_font_style, "kentenFontStyle", std::string, "")                                     \
  X(kenten_size, "kentenSize", OptNumber, std::nullopt)                                        \
  X(kenten_x_scale, "kentenXScale", double, 1.0)                                               \
  X(kenten_y_scale, "kentenYScale", double, 1.0)                                               \
  X(kenten_distance, "kentenDistance", double, 0.0)                                            \
  X(kenten_position, "kentenPosition", KentenPosition, KentenPosition::above_right)            \
  X(kenten_alignment, "kentenAlignment", KentenAlignment, KentenAlignment::center)             \
  X(kenten_character_set, "kentenCharacterSet", std::string, "")                               \
  X(kenten_fill, "kentenFill", std::string, "")                                                \
  X(kenten_fill_tint, "kentenFillTint", OptSingle, std::nullopt)                               \
  X(kenten_stroke, "kentenStroke", std::string, "")                                            \
  X(kenten_stroke_tint, "kentenStrokeTint", OptSingle, std::nullopt)                           \
  X(kenten_stroke_weight, "kentenStrokeWeight", OptNumber, std::nullopt)                       \
  X(kenten_overprint_fill, "kentenOverprintFill", AdornmentOverprint, AdornmentOverprint::automatic)     \
  X(kenten_overprint_stroke, "kentenOverprintStroke", AdornmentOverprint, AdornmentOverprint::automatic) \
  X(shatai_magnification, "shataiMagnification", double, 0.0)                                  \
  X(shatai_angle, "shataiAngle", double, 45.0)                                                 \
  X(shatai_adjust_rotation, "shataiAdjustRotation", bool, false)                               \
  X(shatai_adjust_tsume, "shataiAdjustTsume", bool, true)                                      \
  X(ruby_type, "rubyType", RubyType, RubyType::group)                                          \
  X(ruby_alignment, "rubyAlignment", RubyAlignment, RubyAlignment::jis)                        \
  X(ruby_position, "rubyPosition", RubyPosition, RubyPosition::above_right)                    \
  X(ruby_x_offset, "rubyXOffset", double, 0.0)                                                 \
  X(ruby_y_offset, "rubyYOffset", double, 0.0)                                                 \
  X(ruby_font, "rubyFont", std::string, "")                                                    \
  X(ruby_font_style, "rubyFontStyle", std::string, "")                                         \
  X(ruby_font_size, "rubyFontSize", OptNumber, std::nullopt)                                   \
  X(ruby_x_scale, "rubyXScale", double, 1.0)                                                   \
  X(ruby_y_scale, "rubyYScale", double, 1.0)                                                   \
  X(ruby_open_type_pro, "rubyOpenTypePro", bool, true)                                         \
  X(ruby_auto_tcy_digits, "rubyAutoTcyDigits", std::uint32_t, 0u)                              \
  X(ruby_auto_tcy_include_roman, "rubyAutoTcyIncludeRoman", bool, false)                       \
  X(ruby_auto_tcy_auto_scale, "rubyAutoTcyAutoScale", bool, true)                              \
  X(ruby_overhang, "rubyOverhang", bool, false)                                                \
  X(ruby_overhang_amount, "rubyOverhangAmount", RubyOverhang, RubyOverhang::one_ruby)          \
  X(ruby_parent_spacing, "rubyParentSpacing", RubyParentSpacing, RubyParentSpacing::aki_121)   \
  X(ruby_auto_align, "rubyAutoAlign", bool, true)                                              \
  X(ruby_auto_scaling, "rubyAutoScaling", bool, false)                                         \
  X(ruby_scaling_min, "rubyScalingMin", double, 0.66)                                          \
  X(ruby_fill, "rubyFill", std::string, "")                                                    \
  X(ruby_fill_tint, "rubyFillTint", OptSingle, std::nullopt)                                   \
  X(ruby_stroke, "rubyStroke", std::string, "")                                                \
  X(ruby_stroke_tint, "rubyStrokeTint", OptSingle, std::nullopt)                               \
  X(ruby_stroke_weight, "rubyStrokeWeight", OptNumber, std::nullopt)                           \
  X(ruby_overprint_fill, "rubyOverprintFill", AdornmentOverprint, AdornmentOverprint::automatic)     \
  X(ruby_overprint_stroke, "rubyOverprintStroke", AdornmentOverprint, AdornmentOverprint::automatic) \
  X(digits, "digits", Digits, Digits::default_digits)                                                \
  X(character_direction, "characterDirection", CharacterDirection, CharacterDirection::default_direction) \
  X(allow_kashidas, "allowKashidas", bool, true)                                               \
  X(diacritic_position, "diacriticPosition", DiacriticPosition, DiacriticPosition::default_position) \
  X(diacritic_x_offset, "diacriticXOffset", double, 0.0)                                       \
  X(diacritic_y_offset, "diacriticYOffset", double, 0.0)                                       \
  X(positional_form, "positionalForm", std::string, "")                                        \
  X(language, "language", std::string, "English: USA")                                         \
  X(otf_features, "otfFeatures", Texts, Texts{})                                               \
  X(conditions, "conditions", Texts, Texts{})                                                  \
  X(change, "change", ChangeMark, ChangeMark::none)                                            \
  X(xml_tag, "xmlTag", std::string, "")
