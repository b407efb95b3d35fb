// The icons of text: alignment, paragraphs and styles, characters and tabs.
#include "app-ui/kit/icons/table_internal.h"

namespace vt::app_ui::icons::table {
namespace {

// [SECTION] Text alignment: rules at y = 4.5, 8.2, 11.9, 15.6.
constexpr float align_left[] = {L, 2, 3, 4.5, 14, 4.5, L, 2, 3, 8.2, 17, 8.2, L, 2, 3, 11.9, 12, 11.9,
                                L, 2, 3, 15.6, 16, 15.6};
// The rules have the same lengths as in align_left, 11, 14, 9 and 13, but each is centred on x =
// 10, so its two ends add up to 20: 4.5 + 15.5, 5.5 + 14.5.
constexpr float align_center[] = {L, 2, 4.5, 4.5, 15.5, 4.5, L, 2, 3, 8.2, 17, 8.2, L, 2, 5.5, 11.9, 14.5, 11.9,
                                  L, 2, 3.5, 15.6, 16.5, 15.6};
// The same four lengths again, now all ending at x = 17.
constexpr float align_right[] = {L, 2, 6, 4.5, 17, 4.5, L, 2, 3, 8.2, 17, 8.2, L, 2, 8, 11.9, 17, 11.9,
                                 L, 2, 4, 15.6, 17, 15.6};
// Only the last rule stops short, at x = 12. That is the one difference from align_justify_all,
// where it reaches 17.
constexpr float align_justify[] = {L, 2, 3, 4.5, 17, 4.5, L, 2, 3, 8.2, 17, 8.2, L, 2, 3, 11.9, 17, 11.9,
                                   L, 2, 3, 15.6, 12, 15.6};
constexpr float align_justify_all[] = {L, 2, 3, 4.5, 17, 4.5, L, 2, 3, 8.2, 17, 8.2, L, 2, 3, 11.9, 17, 11.9,
                                       L, 2, 3, 15.6, 17, 15.6};

// [SECTION] Paragraph alignment: five rules at y = 4, 7, 10, 13, 16, width 1.1.
constexpr float palign_left[] = {W, 1.1, L, 2, 3, 4, 17, 4, L, 2, 3, 7, 13, 7, L, 2, 3, 10, 16, 10,
                                 L, 2, 3, 13, 11, 13, L, 2, 3, 16, 14, 16};
// Lengths 14, 10, 13, 8 and 11 are shared with palign_left and palign_right, so the three icons
// differ only in where the rules sit.
constexpr float palign_center[] = {W, 1.1, L, 2, 3, 4, 17, 4, L, 2, 5, 7, 15, 7, L, 2, 3.5, 10, 16.5, 10,
                                   L, 2, 6, 13, 14, 13, L, 2, 4.5, 16, 15.5, 16};
constexpr float palign_right[] = {W, 1.1, L, 2, 3, 4, 17, 4, L, 2, 7, 7, 17, 7, L, 2, 4, 10, 17, 10,
                                  L, 2, 9, 13, 17, 13, L, 2, 6, 16, 17, 16};
// In the four justified icons the first four rules are full width and only the last one tells them
// apart: 3 to 11 here, 6 to 14 for centre, 9 to 17 for right and 3 to 17 for all.
constexpr float palign_justify_left[] = {W, 1.1, L, 2, 3, 4, 17, 4, L, 2, 3, 7, 17, 7, L, 2, 3, 10, 17, 10,
                                         L, 2, 3, 13, 17, 13, L, 2, 3, 16, 11, 16};
constexpr float palign_justify_center[] = {W, 1.1, L, 2, 3, 4, 17, 4, L, 2, 3, 7, 17, 7, L, 2, 3, 10, 17, 10,
                                           L, 2, 3, 13, 17, 13, L, 2, 6, 16, 14, 16};
constexpr float palign_justify_right[] = {W, 1.1, L, 2, 3, 4, 17, 4, L, 2, 3, 7, 17, 7, L, 2, 3, 10, 17, 10,
                                          L, 2, 3, 13, 17, 13, L, 2, 9, 16, 17, 16};
constexpr float palign_justify_all[] = {W, 1.1, L, 2, 3, 4, 17, 4, L, 2, 3, 7, 17, 7, L, 2, 3, 10, 17, 10,
                                        L, 2, 3, 13, 17, 13, L, 2, 3, 16, 17, 16};
// The text rules stop at x = 14 to leave room for the upright line at 17, which marks the spine.
constexpr float palign_spine_towards[] = {W, 1.1, L, 2, 3, 4, 14, 4, L, 2, 3, 7, 14, 7, L, 2, 3, 10, 14, 10,
                                          L, 2, 3, 13, 14, 13, L, 2, 3, 16, 14, 16, L, 2, 17, 2.5, 17, 17.5};
// The text rules equal those of palign_spine_towards; the extra upright at x = 15.5 is all that
// separates the two icons, so keep the rest in step.
constexpr float palign_spine_away[] = {W, 1.1, L, 2, 3, 4, 14, 4, L, 2, 3, 7, 14, 7, L, 2, 3, 10, 14, 10,
                                       L, 2, 3, 13, 14, 13, L, 2, 3, 16, 14, 16, L, 2, 15.5, 2.5, 15.5, 17.5,
                                       L, 2, 17, 2.5, 17, 17.5};

// [SECTION] Paragraphs and styles
constexpr float bullets[] = {D, 4, 5, 1.5, L, 2, 7.5, 5, 17, 5, D, 4, 10, 1.5, L, 2, 7.5, 10, 17, 10,
                             D, 4, 15, 1.5, L, 2, 7.5, 15, 17, 15};
// Rows and rules match bullets, with a numeral centred where each dot was, at x = 4 and y = 5, 10
// and 15.
constexpr float numbering[] = {T, t1, 4, 5, 6, L, 2, 7.5, 5, 17, 5, T, t2, 4, 10, 6, L, 2, 7.5, 10, 17, 10,
                               T, t3, 4, 15, 6, L, 2, 7.5, 15, 17, 15};
// The arrow lies at y = 10, midway between the rules at 8 and 12. Its shaft ends at 4.5, half a
// unit past the head's base at x = 4, so no gap can open between shaft and head.
constexpr float indent_left[] = {L, 2, 8, 4, 17, 4, L, 2, 8, 8, 17, 8, L, 2, 8, 12, 17, 12, L, 2, 8, 16, 17, 16,
                                 L, 2, 2, 10, 4.5, 10, F, 6, 10, 4, 8.2, 4, 11.8};
// This is indent_left mirrored about x = 10: the rules' start at 8 becomes an end at 12, and the
// arrow tip moves from 6 to 14. Change the two together.
constexpr float indent_right[] = {L, 2, 3, 4, 12, 4, L, 2, 3, 8, 12, 8, L, 2, 3, 12, 12, 12, L, 2, 3, 16, 12, 16,
                                  L, 2, 18, 10, 15.5, 10, F, 14, 10, 16, 8.2, 16, 11.8};
constexpr float indent_first[] = {L, 2, 9, 4, 17, 4, L, 2, 3, 8, 17, 8, L, 2, 3, 12, 17, 12, L, 2, 3, 16, 17, 16,
                                  L, 2, 2, 4, 5, 4, F, 7, 4, 5, 2.2, 5, 5.8};
// A half turn of indent_first about (10, 10): its short rule starting at x = 9, y = 4 becomes one
// ending at x = 11, y = 16, and the arrow tip goes from 7 to 13.
constexpr float indent_last[] = {L, 2, 3, 4, 17, 4, L, 2, 3, 8, 17, 8, L, 2, 3, 12, 17, 12, L, 2, 3, 16, 11, 16,
                                 L, 2, 18, 16, 15, 16, F, 13, 16, 15, 14.2, 15, 17.8};
constexpr float space_before[] = {L, 2, 10, 3.5, 10, 5.5, F, 10, 2, 8.3, 4, 11.7, 4, F, 10, 7, 8.3, 5, 11.7, 5,
                                  L, 2, 3, 10, 17, 10, L, 2, 3, 13, 17, 13, L, 2, 3, 16, 17, 16};
// This is space_before turned upside down about y = 10, so the rules at 10, 13 and 16 become 10, 7
// and 4 and the arrow tips at 2 and 7 become 18 and 13.
constexpr float space_after[] = {L, 2, 3, 4, 17, 4, L, 2, 3, 7, 17, 7, L, 2, 3, 10, 17, 10,
                                 L, 2, 10, 14.5, 10, 16.5, F, 10, 13, 8.3, 15, 11.7, 15, F, 10, 18, 8.3, 16, 11.7, 16};
// Symmetric about y = 10. The arrow tips at 7.8 and 12.2 each stay 1.8 clear of the nearest rule,
// at 6 and 14.
constexpr float space_same[] = {L, 2, 3, 3, 17, 3, L, 2, 3, 6, 17, 6, L, 2, 10, 9, 10, 11,
                                F, 10, 7.8, 8.3, 9.6, 11.7, 9.6, F, 10, 12.2, 8.3, 10.4, 11.7, 10.4,
                                L, 2, 3, 14, 17, 14, L, 2, 3, 17, 17, 17};
constexpr float drop_lines[] = {T, tA, 5.5, 8, 14, L, 2, 11, 4, 17, 4, L, 2, 11, 8, 17, 8, L, 2, 3, 13, 17, 13,
                                L, 2, 3, 16.5, 17, 16.5};
// Built on drop_lines: a small letter replaces the rule at y = 4, and the next rule moves from 8
// to 9 to make room under it.
constexpr float drop_chars[] = {T, tA, 5.5, 8, 14, T, ta, 13.5, 4.5, 8, L, 2, 11, 9, 17, 9, L, 2, 3, 13, 17, 13,
                                L, 2, 3, 16.5, 17, 16.5};
// The heavy width is for the frame alone; a second W brings it down to 1.3 before the text rules,
// which would otherwise be drawn at 2.5 as well.
constexpr float para_border[] = {W, 2.5, R, 3, 4, 17, 16, W, 1.3, L, 2, 6, 8, 14, 8, L, 2, 6, 12, 14, 12};
// The shaded area takes the same corners as the frame in para_border, and the rules are the same,
// so the two icons line up. The area comes first so that the rules lie over it.
constexpr float para_shading[] = {K, 0.45, B, 3, 4, 17, 16, U, L, 2, 6, 8, 14, 8, L, 2, 6, 12, 14, 12};
constexpr float pilcrow_menu[] = {T, tPilcrow, 9, 10, 14, F, 14, 15, 17, 15, 15.5, 17};
constexpr float style_new[] = {R, 3, 3, 17, 17, L, 2, 10, 6, 10, 14, L, 2, 6, 10, 14, 10};
constexpr float style_clear[] = {T, tPilcrow, 8, 10, 13, L, 2, 13, 12, 18, 17, L, 2, 18, 12, 13, 17};
constexpr float style_load[] = {R, 8, 3, 17, 17, L, 2, 2, 10, 10.5, 10, F, 12.5, 10, 9.5, 7.5, 9.5, 12.5};
// The handle starts 2.2 right of and 2.2 below the lens centre, a distance of about 3.1, so it
// begins just outside the radius of 3.
constexpr float find_format[] = {T, tA, 7.5, 8.5, 12, O, 13.5, 13.5, 3, L, 2, 15.7, 15.7, 18, 18};
constexpr float format_text[] = {T, tT, 10, 10.5, 15};
// Each handle is 2.4 wide and centred on a corner of the frame: 1.8 to 4.2 around 3, and 15.8 to
// 18.2 around 17.
constexpr float format_container[] = {R, 3, 3, 17, 17, B, 1.8, 1.8, 4.2, 4.2, B, 15.8, 1.8, 18.2, 4.2,
                                      B, 1.8, 15.8, 4.2, 18.2, B, 15.8, 15.8, 18.2, 18.2};

// [SECTION] Characters
constexpr float kerning[] = {T, tVA, 10, 8, 10, L, 2, 3, 15, 7.5, 15, F, 9.5, 15, 7.5, 13.3, 7.5, 16.7,
                             L, 2, 12.5, 15, 17, 15, F, 10.5, 15, 12.5, 13.3, 12.5, 16.7};
// Where kerning has two arrows pointing in at x = 10, this has one shaft with heads pointing out.
// The heads' bases lie at the shaft's ends, 4.5 and 15.5.
constexpr float tracking[] = {T, tVA, 10, 8, 10, L, 2, 4.5, 15, 15.5, 15, F, 2.5, 15, 4.5, 13.3, 4.5, 16.7,
                              F, 17.5, 15, 15.5, 13.3, 15.5, 16.7};
// The two letters are 8.5 apart, and the double arrow beside them spans 2.5 to 17.5.
constexpr float leading[] = {T, tA, 13, 6, 9, T, tA, 13, 14.5, 9, L, 2, 4, 4.5, 4, 15.5,
                             F, 4, 2.5, 2.3, 5, 5.7, 5, F, 4, 17.5, 2.3, 15, 5.7, 15};
constexpr float baseline_shift[] = {T, tA, 7, 11, 13, T, ta, 15.5, 5.5, 8, L, 2, 15.5, 17, 15.5, 11.5,
                                    F, 15.5, 9.5, 13.8, 12, 17.2, 12};
constexpr float font_size[] = {T, tT, 6, 12.5, 10, T, tT, 13, 10.5, 17};
constexpr float hscale[] = {T, tT, 10, 8, 13, L, 2, 4.5, 16, 15.5, 16, F, 2.5, 16, 5, 14.3, 5, 17.7,
                            F, 17.5, 16, 15, 14.3, 15, 17.7};
// The arrow is upright here, so the letter moves to x = 13 to clear it; in hscale the arrow lies
// below and the letter stays centred at x = 10.
constexpr float vscale[] = {T, tT, 13, 10.5, 15, L, 2, 3.5, 5, 3.5, 15, F, 3.5, 3, 1.8, 5.5, 5.2, 5.5,
                            F, 3.5, 17, 1.8, 14.5, 5.2, 14.5};
// Both letters are built from rules and stand on y = 16; the large one is 12 high and the small
// one 7.
constexpr float small_caps[] = {L, 2, 2, 4, 10, 4, L, 2, 6, 4, 6, 16, L, 2, 11, 9, 18, 9, L, 2, 14.5, 9, 14.5, 16};
constexpr float skew[] = {W, 1.8, L, 2, 7, 4, 16, 4, L, 2, 12, 4, 8, 16};

// [SECTION] Tabs: width 1.8.
constexpr float tab_left[] = {W, 1.8, L, 3, 6, 4, 6, 15, 12, 15};
constexpr float tab_center[] = {W, 1.8, L, 2, 10, 4, 10, 15, L, 2, 4, 15, 16, 15};
// A mirror image of tab_left about x = 10.
constexpr float tab_right[] = {W, 1.8, L, 3, 14, 4, 14, 15, 8, 15};
// This is tab_center plus the dot, so the two must move together.
constexpr float tab_char[] = {W, 1.8, L, 2, 10, 4, 10, 15, L, 2, 4, 15, 16, 15, D, 13.5, 8, 1.3};
// The arc has centre (10, 9) and radius 5, so it ends at x = 5 and x = 15 on y = 9, exactly where
// the legs begin. Changing the centre or radius means moving the legs and the short ticks. This
// icon sets width 1.6.
constexpr float tab_snap[] = {W, 1.6, G, 10, 9, 5, 0, 180, 24, L, 2, 5, 9, 5, 4, L, 2, 15, 9, 15, 4,
                              L, 2, 3.6, 6, 6.4, 6, L, 2, 13.6, 6, 16.4, 6};

// Rows are in ascending order of name, not in the order of the arrays above. A dash sorts before a
// letter, and a name that is the start of another comes first, as with "align-justify" and
// "align-justify-all".
constexpr Drawing k_drawings[] = {
    {"align-center", align_center},
    {"align-justify", align_justify},
    {"align-justify-all", align_justify_all},
    {"align-left", align_left},
    {"align-right", align_right},
    {"baseline-shift", baseline_shift},
    {"bullets", bullets},
    {"drop-chars", drop_chars},
    {"drop-lines", drop_lines},
    {"find-format", find_format},
    {"font-size", font_size},
    {"format-container", format_container},
    {"format-text", format_text},
    {"hscale", hscale},
    {"indent-first", indent_first},
    {"indent-last", indent_last},
    {"indent-left", indent_left},
    {"indent-right", indent_right},
    {"kerning", kerning},
    {"leading", leading},
    {"numbering", numbering},
    {"palign-center", palign_center},
    {"palign-justify-all", palign_justify_all},
    {"palign-justify-center", palign_justify_center},
    {"palign-justify-left", palign_justify_left},
    {"palign-justify-right", palign_justify_right},
    {"palign-left", palign_left},
    {"palign-right", palign_right},
    {"palign-spine-away", palign_spine_away},
    {"palign-spine-towards", palign_spine_towards},
    {"para-border", para_border},
    {"para-shading", para_shading},
    {"pilcrow-menu", pilcrow_menu},
    {"skew", skew},
    {"small-caps", small_caps},
    {"space-after", space_after},
    {"space-before", space_before},
    {"space-same", space_same},
    {"style-clear", style_clear},
    {"style-load", style_load},
    {"style-new", style_new},
    {"tab-center", tab_center},
    {"tab-char", tab_char},
    {"tab-left", tab_left},
    {"tab-right", tab_right},
    {"tab-snap", tab_snap},
    {"tracking", tracking},
    {"vscale", vscale},
};

}  // namespace

// Returns a view of the constant table without copying or allocating, so it can't fail and the
// view never expires.
std::span<const Drawing> text() noexcept { return k_drawings; }

}  // namespace vt::app_ui::icons::table
