// The icons of objects, pages and views: alignment, fitting, flexible layout, wrap, pathfinder,
// paths and points, shapes, page layout, navigation and the everyday symbols.
#include "app-ui/kit/icons/table_internal.h"

namespace vt::app_ui::icons::table {
namespace {

// The drop-down marker of the align-to choices, at the lower right.
#define VT_ICON_MARKER F, 16, 17, 19.5, 17, 17.75, 19

// [SECTION] Align to
constexpr float align_to[] = {
    W, 1.0, L, 2, 3, 3, 4.8, 3, L, 2, 6, 3, 7.8, 3, L, 2, 9, 3, 10.8, 3, L, 2, 12, 3, 13.8, 3,
    L, 2, 15, 3, 15, 4.8, L, 2, 15, 6, 15, 7.8, L, 2, 15, 9, 15, 10.8, L, 2, 15, 12, 15, 13.8,
    L, 2, 15, 15, 13.2, 15, L, 2, 12, 15, 10.2, 15, L, 2, 9, 15, 7.2, 15, L, 2, 6, 15, 4.2, 15,
    L, 2, 3, 15, 3, 13.2, L, 2, 3, 12, 3, 10.2, L, 2, 3, 9, 3, 7.2, L, 2, 3, 6, 3, 4.2, VT_ICON_MARKER};
// The stroke is centred on the outline, so the frame covers 3.25 to 14.75 and stays clear of the
// marker, which starts at x = 16.
constexpr float align_to_key[] = {W, 2.5, R, 4.5, 4.5, 13.5, 13.5, VT_ICON_MARKER};
// U comes before the marker so that it is drawn in the full colour and not at 0.45. The width of
// 1.0 may stay, as the marker is a fill.
constexpr float align_to_margins[] = {R, 4, 2, 15, 16, K, 0.45, W, 1.0, R, 6.5, 4.5, 12.5, 13.5, U, VT_ICON_MARKER};
constexpr float align_to_page[] = {R, 4, 2, 15, 16, VT_ICON_MARKER};
// The two pages share the edge x = 8.5, which is stroked twice in the same place.
constexpr float align_to_spread[] = {R, 1.5, 3, 8.5, 15, R, 8.5, 3, 15.5, 15, VT_ICON_MARKER};

// [SECTION] Object alignment and distribution
constexpr float objalign_left[] = {L, 2, 4, 2, 4, 18, B, 4, 5, 16, 8, B, 4, 12, 11, 15};
// Both bars have their middle on the rule at x = 10: (4 + 16) / 2 and (6.5 + 13.5) / 2. The short
// bar is 7 long in all six alignment icons.
constexpr float objalign_hcenter[] = {L, 2, 10, 2, 10, 18, B, 4, 5, 16, 8, B, 6.5, 12, 13.5, 15};
constexpr float objalign_right[] = {L, 2, 16, 2, 16, 18, B, 4, 5, 16, 8, B, 9, 12, 16, 15};
// The top, vertical-centre and bottom icons are the left, horizontal-centre and right ones with x
// and y swapped; a change to one belongs in its partner too.
constexpr float objalign_top[] = {L, 2, 2, 4, 18, 4, B, 5, 4, 8, 16, B, 12, 4, 15, 11};
constexpr float objalign_vcenter[] = {L, 2, 2, 10, 18, 10, B, 5, 4, 8, 16, B, 12, 6.5, 15, 13.5};
constexpr float objalign_bottom[] = {L, 2, 2, 16, 18, 16, B, 5, 4, 8, 16, B, 12, 9, 15, 16};
// The shaft runs 0.5 into each arrowhead (8.5 against a base at 9), so no gap shows between them.
// The tips stop 1 unit short of the bars.
constexpr float objdistribute_h[] = {B, 3, 4, 6, 16, B, 14, 4, 17, 16, L, 2, 8.5, 10, 11.5, 10,
                                     F, 7, 10, 9, 8.4, 9, 11.6, F, 13, 10, 11, 8.4, 11, 11.6};
constexpr float objdistribute_v[] = {B, 4, 3, 16, 6, B, 4, 14, 16, 17, L, 2, 10, 8.5, 10, 11.5,
                                     F, 10, 7, 8.4, 9, 11.6, 9, F, 10, 13, 8.4, 11, 11.6, 11};

// [SECTION] Frame fitting: the frame (3, 5)–(17, 15).
constexpr float fit_center[] = {R, 3, 5, 17, 15, D, 10, 10, 1.8};
// The content is inset by 2 units on all four sides of the frame.
constexpr float fit_content[] = {R, 3, 5, 17, 15, B, 5, 7, 15, 13};
// The dimmed content is drawn first so that the frame's outline lies on top in the full colour.
// The content passes the frame by 3 units above and below.
constexpr float fit_fill[] = {K, 0.45, B, 5, 2, 15, 18, U, R, 3, 5, 17, 15};
constexpr float fit_frame[] = {R, 3, 5, 17, 15, R, 6, 7.5, 14, 12.5};
// The content is 8 × 10: it touches the frame's top and bottom and leaves 4 units free on the left
// and right.
constexpr float fit_prop[] = {R, 3, 5, 17, 15, B, 7, 5, 13, 15};
constexpr float fit_text[] = {L, 2, 6, 3, 14, 3, L, 2, 6, 17, 14, 17, L, 2, 10, 6.5, 10, 13.5,
                              F, 10, 4.5, 8.3, 7, 11.7, 7, F, 10, 15.5, 8.3, 13, 11.7, 13};

// [SECTION] Flexible layout: the container (1.5, 6)–(18.5, 14), bars 1.8 wide.
constexpr float flex_up[] = {L, 2, 10, 17, 10, 6, F, 10, 3, 6.5, 7.5, 13.5, 7.5};
// The up arrow mirrored by y → 20 - y; the left and right arrows are the up and down ones with x
// and y swapped. The shaft ends 1.5 units inside the head.
constexpr float flex_down[] = {L, 2, 10, 3, 10, 14, F, 10, 17, 6.5, 12.5, 13.5, 12.5};
constexpr float flex_left[] = {L, 2, 17, 10, 6, 10, F, 3, 10, 7.5, 6.5, 7.5, 13.5};
constexpr float flex_right[] = {L, 2, 3, 10, 14, 10, F, 17, 10, 12.5, 6.5, 12.5, 13.5};
// The arc has to meet both lines: centre (15, 8.5) and radius 3.5 put its ends at (15, 5) and (15,
// 12), and it reaches out to x = 18.5.
constexpr float flex_wrap[] = {L, 2, 3, 5, 15, 5, G, 15, 8.5, 3.5, -90, 90, 12, L, 2, 15, 12, 7, 12,
                               F, 4, 12, 7, 9.5, 7, 14.5};
// The bars use the span from 3 to 17, which is 1.5 units inside the container, with 0.8 between
// neighbours. The end and centre icons shift this same group without changing its spacing.
constexpr float flex_start[] = {R, 1.5, 6, 18.5, 14, B, 3, 7.5, 4.8, 12.5, B, 5.6, 7.5, 7.4, 12.5,
                                B, 8.2, 7.5, 10, 12.5};
constexpr float flex_end[] = {R, 1.5, 6, 18.5, 14, B, 10, 7.5, 11.8, 12.5, B, 12.6, 7.5, 14.4, 12.5,
                              B, 15.2, 7.5, 17, 12.5};
constexpr float flex_center[] = {R, 1.5, 6, 18.5, 14, B, 6.5, 7.5, 8.3, 12.5, B, 9.1, 7.5, 10.9, 12.5,
                                 B, 11.7, 7.5, 13.5, 12.5};
constexpr float flex_between[] = {R, 1.5, 6, 18.5, 14, B, 3, 7.5, 4.8, 12.5, B, 9.1, 7.5, 10.9, 12.5,
                                  B, 15.2, 7.5, 17, 12.5};
// The free 8.6 is shared as 2.87 per bar, half on either side, so the ends get 1.43 (3 + 1.43 =
// 4.43) and the inner gaps 2.87.
constexpr float flex_around[] = {R, 1.5, 6, 18.5, 14, B, 4.43, 7.5, 6.23, 12.5, B, 9.1, 7.5, 10.9, 12.5,
                                 B, 13.77, 7.5, 15.57, 12.5};
// The free 8.6 makes four equal gaps of 2.15, including those at the ends: 3 + 2.15 = 5.15, and
// 6.95 + 2.15 = 9.1.
constexpr float flex_evenly[] = {R, 1.5, 6, 18.5, 14, B, 5.15, 7.5, 6.95, 12.5, B, 9.1, 7.5, 10.9, 12.5,
                                 B, 13.05, 7.5, 14.85, 12.5};
// The shaft ends exactly on the arrowhead bases at 7.5 and 12.5, and each tip stops 1.5 units from
// its rule.
constexpr float gap_h[] = {L, 2, 4, 3, 4, 17, L, 2, 16, 3, 16, 17, L, 2, 7.5, 10, 12.5, 10,
                           F, 5.5, 10, 7.5, 8.3, 7.5, 11.7, F, 14.5, 10, 12.5, 8.3, 12.5, 11.7};
constexpr float gap_v[] = {L, 2, 3, 4, 17, 4, L, 2, 3, 16, 17, 16, L, 2, 10, 7.5, 10, 12.5,
                           F, 10, 5.5, 8.3, 7.5, 11.7, 7.5, F, 10, 14.5, 8.3, 12.5, 11.7, 12.5};

// [SECTION] Text wrap: rules at y = 3, 5.5, 14.5 and 17 round the object.
#define VT_ICON_WRAP_RULES L, 2, 2, 3, 18, 3, L, 2, 2, 5.5, 18, 5.5, L, 2, 2, 14.5, 18, 14.5, L, 2, 2, 17, 18, 17
// The rule at y = 10 runs the full width, straight through the object; the other wrap icons
// shorten it or leave it out.
constexpr float wrap_none[] = {VT_ICON_WRAP_RULES, B, 7.5, 7.5, 12.5, 12.5, L, 2, 2, 10, 18, 10};
constexpr float wrap_bbox[] = {VT_ICON_WRAP_RULES, B, 7.5, 7.5, 12.5, 12.5, L, 2, 2, 10, 6, 10, L, 2, 14, 10, 18, 10};
// The disc reaches from x = 6 to 14, so rules ending at 4.5 and 15.5 keep the same 1.5-unit
// distance as those beside the square in wrap_bbox.
constexpr float wrap_contour[] = {VT_ICON_WRAP_RULES, D, 10, 10, 4, L, 2, 2, 10, 4.5, 10, L, 2, 15.5, 10, 18, 10};
// No rule at y = 10 at all. The table also lists this drawing as "wrap-next".
constexpr float wrap_jump[] = {VT_ICON_WRAP_RULES, B, 7.5, 7.5, 12.5, 12.5};

// [SECTION] Pathfinder: the squares (3, 3)–(13, 13) and (7, 7)–(17, 17).
constexpr float pf_add[] = {B, 3, 3, 13, 13, B, 7, 7, 17, 17};
// The first square less the overlap (7, 7)–(13, 13) is an L shape. Being concave, it needs A, as F
// takes a single triangle.
constexpr float pf_subtract[] = {A, 6, 3, 3, 13, 3, 13, 7, 7, 7, 7, 13, 3, 13, R, 7, 7, 17, 17};
constexpr float pf_intersect[] = {R, 3, 3, 13, 13, R, 7, 7, 17, 17, B, 7, 7, 13, 13};
// Two L shapes leave the overlap unfilled, and the last rectangle outlines it.
constexpr float pf_exclude[] = {A, 6, 3, 3, 13, 3, 13, 7, 7, 7, 7, 13, 3, 13,
                                A, 6, 13, 7, 17, 7, 17, 17, 7, 17, 7, 13, 13, 13, R, 7, 7, 13, 13};
constexpr float pf_minus_back[] = {R, 3, 3, 13, 13, A, 6, 13, 7, 17, 7, 17, 17, 7, 17, 7, 13, 13, 13};

// [SECTION] Paths and points: the anchor (8.5, 6.5)–(11.5, 9.5), handle dots of radius 1.4.
constexpr float path_open[] = {G, 10, 10, 6.5, -60, 240, 26, D, 13.25, 4.37, 1.2, D, 6.75, 4.37, 1.2};
// The arc covers 340 degrees and leaves 20 open at the top. The disc at (10, 3.5), where the
// circle peaks, hides the gap: its radius of 1.6 exceeds the half gap of about 1.13.
constexpr float path_close[] = {G, 10, 10, 6.5, -80, 260, 28, D, 10, 3.5, 1.6};
constexpr float path_join[] = {L, 2, 3, 15, 10, 8, L, 2, 10, 8, 17, 15, D, 10, 8, 1.8};
constexpr float path_reverse[] = {L, 2, 3, 7, 14.5, 7, F, 17, 7, 14, 4.8, 14, 9.2, L, 2, 17, 13, 5.5, 13,
                                  F, 3, 13, 6, 10.8, 6, 15.2};
// The handles leave the anchor at (10, 8) in directions that do not form one straight line, unlike
// in the two icons that follow.
constexpr float point_corner[] = {L, 3, 3, 16, 10, 8, 17, 16, L, 2, 10, 8, 4, 5.5, D, 4, 5.5, 1.4,
                                  L, 2, 10, 8, 15, 3, D, 15, 3, 1.4, B, 8.5, 6.5, 11.5, 9.5};
// Centre (10, 18) and radius 10 make the arc peak at (10, 8), the middle of the anchor, halfway
// between -150 and -30 degrees. The handles lie on one line but differ in length, 5.5 and 7.
constexpr float point_smooth[] = {G, 10, 18, 10, -150, -30, 20, L, 2, 4.5, 8, 17, 8, D, 4.5, 8, 1.4, D, 17, 8, 1.4,
                                  B, 8.5, 6.5, 11.5, 9.5};
// As point_smooth, but with both handles 6.5 long.
constexpr float point_symmetrical[] = {G, 10, 18, 10, -150, -30, 20, L, 2, 3.5, 8, 16.5, 8, D, 3.5, 8, 1.4,
                                       D, 16.5, 8, 1.4, B, 8.5, 6.5, 11.5, 9.5};
constexpr float point_plain[] = {G, 10, 18, 10, -150, -30, 20, B, 8.5, 6.5, 11.5, 9.5};

// [SECTION] Shapes
constexpr float shape_rect[] = {R, 3, 5, 17, 15};
constexpr float shape_ellipse[] = {E, 7.5, 5};
constexpr float shape_polygon[] = {C, 6, 6, 4, 14, 4, 18, 10, 14, 16, 6, 16, 2, 10};
constexpr float shape_triangle[] = {C, 3, 10, 3.5, 17.5, 16.5, 2.5, 16.5};
// Each corner is a quarter circle of radius 3 given by six points 18 degrees apart, which makes 24
// in total; the first is centred on (14, 8). The straight sides come from joining one corner's
// last point to the next one's first.
constexpr float shape_rounded[] = {C, 24, 14, 5, 14.93, 5.15, 15.76, 5.57, 16.43, 6.24, 16.85, 7.07, 17, 8,
                                   17, 12, 16.85, 12.93, 16.43, 13.76, 15.76, 14.43, 14.93, 14.85, 14, 15,
                                   6, 15, 5.07, 14.85, 4.24, 14.43, 3.57, 13.76, 3.15, 12.93, 3, 12,
                                   3, 8, 3.15, 7.07, 3.57, 6.24, 4.24, 5.57, 5.07, 5.15, 6, 5};
// Same corner ends as shape_rounded, but the arcs are centred on the rectangle's own corners, such
// as (17, 5), so they curve inwards.
constexpr float shape_inverse[] = {C, 24, 14, 5, 14.15, 5.93, 14.57, 6.76, 15.24, 7.43, 16.07, 7.85, 17, 8,
                                   17, 12, 16.07, 12.15, 15.24, 12.57, 14.57, 13.24, 14.15, 14.07, 14, 15,
                                   6, 15, 5.85, 14.07, 5.43, 13.24, 4.76, 12.57, 3.93, 12.15, 3, 12,
                                   3, 8, 3.93, 7.85, 4.76, 7.43, 5.43, 6.76, 5.85, 5.93, 6, 5};
// Joins the corner ends of shape_rounded directly, cutting 3 units off along each side.
constexpr float shape_beveled[] = {C, 8, 6, 5, 14, 5, 17, 8, 17, 12, 14, 15, 6, 15, 3, 12, 3, 8};
constexpr float shape_orthogonal[] = {L, 2, 10, 3, 10, 17, L, 2, 3, 10, 17, 10};

// [SECTION] Page layout and view
constexpr float margin_top[] = {R, 4, 2, 16, 18, B, 4, 2, 16, 5.5};
// The filled margin is a band 3.5 units deep, 14.5 to 18 here; the other three margin icons use
// the same depth.
constexpr float margin_bottom[] = {R, 4, 2, 16, 18, B, 4, 14.5, 16, 18};
constexpr float margin_inside[] = {R, 4, 2, 16, 18, B, 4, 2, 7.5, 18};
constexpr float margin_outside[] = {R, 4, 2, 16, 18, B, 12.5, 2, 16, 18};
// The page is 10 × 16 here and 16 × 10 in the landscape icon.
constexpr float orient_portrait[] = {R, 5, 2, 15, 18, F, 7, 15, 10, 10, 13, 15, D, 12, 6.5, 1.3};
constexpr float orient_landscape[] = {R, 2, 5, 18, 15, F, 5, 13, 9, 8.5, 13, 13, D, 14.5, 8, 1.3};
constexpr float page_count[] = {C, 4, 2, 5, 10, 7, 10, 17, 2, 15, C, 4, 10, 7, 18, 5, 18, 15, 10, 17};
// The tick marks start on the outer line at 3 and alternate in length: 2, 1.5 and 2 units at 9, 12
// and 15, the same along both rulers.
constexpr float rulers[] = {L, 3, 3, 17, 3, 3, 17, 3, L, 3, 6, 17, 6, 6, 17, 6, L, 2, 9, 3, 9, 5, L, 2, 12, 3, 12, 4.5,
                            L, 2, 15, 3, 15, 5, L, 2, 3, 9, 5, 9, L, 2, 3, 12, 4.5, 12, L, 2, 3, 15, 5, 15};
constexpr float text_columns[] = {R, 2, 3, 9, 17, R, 11, 3, 18, 17};
// The gutter is widened to 4 units, against 2 in text_columns, to hold the arrow. The two heads
// share their base at x = 10, and the thinner width set after the columns applies to the shaft
// alone.
constexpr float text_gutter[] = {R, 2, 3, 8, 17, R, 12, 3, 18, 17, W, 1.0, L, 2, 9, 10, 11, 10,
                                 F, 8.6, 10, 10, 8.8, 10, 11.2, F, 11.4, 10, 10, 8.8, 10, 11.2};
constexpr float grid_baseline[] = {W, 1.0, L, 2, 2, 4, 18, 4, L, 2, 2, 8, 18, 8, L, 2, 2, 12, 18, 12,
                                   L, 2, 2, 16, 18, 16};
// The inner lines cut the 14-unit square into thirds: 3 + 14 / 3 = 7.67 and 3 + 28 / 3 = 12.33.
constexpr float grid_document[] = {R, 3, 3, 17, 17, W, 1.0, L, 2, 7.67, 3, 7.67, 17, L, 2, 12.33, 3, 12.33, 17,
                                   L, 2, 3, 7.67, 17, 7.67, L, 2, 3, 12.33, 17, 12.33};
// U brings back the colour but not the width, so W 1.3 has to follow; without it the slash would
// be drawn at 1.0 like the grid lines.
constexpr float grid_none[] = {K, 0.45, R, 3, 3, 17, 17, W, 1.0, L, 2, 7.67, 3, 7.67, 17, L, 2, 12.33, 3, 12.33, 17,
                               L, 2, 3, 7.67, 17, 7.67, L, 2, 3, 12.33, 17, 12.33, U, W, 1.3, L, 2, 3, 17, 17, 3};
constexpr float guides_show[] = {L, 2, 6, 2, 6, 18, L, 2, 14, 2, 14, 18, L, 2, 2, 7, 18, 7, L, 2, 2, 13, 18, 13};
// The shackle starts and ends at y = 12, the top of the lock's body, and both are centred on x =
// 13.5.
constexpr float guides_lock[] = {L, 2, 6, 2, 6, 18, L, 2, 2, 6, 18, 6, B, 10, 12, 17, 18,
                                 L, 6, 11.5, 12, 11.5, 10, 12.5, 9, 14.5, 9, 15.5, 10, 15.5, 12};
constexpr float guides_smart[] = {L, 2, 6, 2, 6, 18, L, 2, 2, 6, 18, 6,
                                  A, 7, 13.5, 7, 9.5, 13, 12.5, 13, 11, 18.5, 16.5, 11.5, 13.5, 11.5, 15.5, 7};
// Colour and width are both restored after the dimmed inner frame, so the stand below matches the
// outer frame.
constexpr float screen_normal[] = {R, 2, 3, 18, 15, K, 0.45, W, 1.0, R, 5, 6, 15, 12, U, W, 1.3, L, 2, 7, 17.5, 13, 17.5};
constexpr float screen_preview[] = {R, 2, 3, 18, 15, B, 5, 6, 15, 12, L, 2, 7, 17.5, 13, 17.5};
constexpr float screen_mode[] = {R, 2, 2, 14, 12, R, 6, 8, 18, 18};
constexpr float view_options[] = {C, 8, 3, 10, 6, 7, 10, 6, 14, 7, 17, 10, 14, 13, 10, 14, 6, 13, D, 10, 10, 2,
                                  L, 2, 3, 17, 17, 17};

// [SECTION] Navigation
constexpr float first[] = {L, 2, 5, 5, 5, 15, F, 15, 5, 15, 15, 6.5, 10};
constexpr float prev[] = {F, 14, 5, 14, 15, 6, 10};
constexpr float next[] = {F, 6, 5, 6, 15, 14, 10};
// The mirror image of `first` under x → 20 - x, as `next` is of `prev`.
constexpr float last[] = {F, 5, 5, 5, 15, 13.5, 10, L, 2, 15, 5, 15, 15};
constexpr float chevron_down[] = {L, 3, 6, 8, 10, 12, 14, 8};
constexpr float chevron_left[] = {L, 3, 12, 6, 8, 10, 12, 14};
constexpr float chevron_right[] = {L, 3, 8, 6, 12, 10, 8, 14};
constexpr float double_chevron_left[] = {L, 3, 10, 6, 6, 10, 10, 14, L, 3, 15, 6, 11, 10, 15, 14};
// double_chevron_left mirrored by x → 20 - x; the two strokes stay 5 units apart.
constexpr float double_chevron_right[] = {L, 3, 5, 6, 9, 10, 5, 14, L, 3, 10, 6, 14, 10, 10, 14};

// [SECTION] Everyday symbols
constexpr float clock[] = {O, 10, 10, 7, L, 3, 10, 5.5, 10, 10, 13.5, 12};
// The arc about (10, 10) starts at (4, 10) and ends at (10, 4), the inner ends of the two lines,
// so the three strokes join.
constexpr float corner[] = {L, 2, 4, 17, 4, 10, G, 10, 10, 6, 180, 270, 8, L, 2, 10, 4, 17, 4};
// The order gives the overlap: the lower square is finished first, then the upper one is filled
// over the shared area (8, 8)–(12, 12). Each outline follows its fill, which would otherwise cover
// half the stroke. P fixes the fills, so the caller's colour shows in the outlines alone.
constexpr float default_colors[] = {W, 1.2, P, 0, 0, 0, 255, B, 8, 8, 19, 19, P, 83, 83, 83, 255, B, 11, 11, 16, 16,
                                    U, R, 8, 8, 19, 19, P, 255, 255, 255, 255, B, 1, 1, 12, 12,
                                    P, 230, 30, 30, 255, L, 2, 1, 12, 12, 1, U, R, 1, 1, 12, 12};
constexpr float eye[] = {C, 8, 2, 10, 6, 6, 10, 5, 14, 6, 18, 10, 14, 14, 10, 15, 6, 14, D, 10, 10, 2.5};
constexpr float fill_proxy[] = {B, 3, 3, 13, 13};
constexpr float flip_horizontal[] = {A, 3, 8.5, 4, 8.5, 16, 2.5, 16, C, 3, 11.5, 4, 11.5, 16, 17.5, 16,
                                     W, 1.0, L, 2, 10, 2, 10, 18};
constexpr float flip_vertical[] = {A, 3, 4, 8.5, 16, 8.5, 16, 2.5, C, 3, 4, 11.5, 16, 11.5, 16, 17.5,
                                   W, 1.0, L, 2, 2, 10, 18, 10};
// tfx is an index into k_texts, so the enum and that array have to keep the same order.
constexpr float fx[] = {T, tfx, 9, 10, 11, F, 16, 15, 19, 15, 17.5, 17};
constexpr float grip[] = {D, 8, 5, 1.1, D, 12, 5, 1.1, D, 8, 10, 1.1, D, 12, 10, 1.1, D, 8, 15, 1.1, D, 12, 15, 1.1};
constexpr float home[] = {C, 5, 3, 9, 10, 3, 17, 9, 17, 17, 3, 17, R, 8, 11, 12, 17};
constexpr float info[] = {O, 10, 10, 7, L, 2, 10, 9, 10, 14.5, D, 10, 6, 1.1};
// The second outline is the first with x and y swapped and its points listed in reverse. The two
// overlap around the centre, where the short diagonal line crosses them.
constexpr float link[] = {C, 12, 7.58, 9.16, 8.85, 8.52, 10.25, 8.74, 11.26, 9.75, 11.48, 11.15, 10.84, 12.42,
                          7.02, 16.24, 5.75, 16.88, 4.35, 16.66, 3.34, 15.65, 3.12, 14.25, 3.76, 12.98,
                          C, 12, 12.98, 3.76, 14.25, 3.12, 15.65, 3.34, 16.66, 4.35, 16.88, 5.75, 16.24, 7.02,
                          12.42, 10.84, 11.15, 11.48, 9.75, 11.26, 8.74, 10.25, 8.52, 8.85, 9.16, 7.58,
                          L, 2, 8, 12, 12, 8};
// The halves are pulled apart: one keeps to x < 10 and y > 10, the other to x > 10 and y < 10, so
// they no longer overlap.
constexpr float link_broken[] = {C, 12, 6.08, 10.67, 7.34, 10.03, 8.75, 10.25, 9.75, 11.25, 9.97, 12.66, 9.33, 13.92,
                                 6.92, 16.33, 5.66, 16.97, 4.25, 16.75, 3.25, 15.75, 3.03, 14.34, 3.67, 13.08,
                                 C, 12, 13.08, 3.67, 14.34, 3.03, 15.75, 3.25, 16.75, 4.25, 16.97, 5.66, 16.33, 6.92,
                                 13.92, 9.33, 12.66, 9.97, 11.25, 9.75, 10.25, 8.75, 10.03, 7.34, 10.67, 6.08,
                                 L, 2, 12.5, 12.5, 14.5, 14.5, L, 2, 7.5, 7.5, 5.5, 5.5};
// The shackle's ends sit on the top edge of the body at y = 9; move them together.
constexpr float lock[] = {B, 5, 9, 15, 17, L, 6, 7, 9, 7, 6, 8.5, 4, 11.5, 4, 13, 6, 13, 9};
constexpr float menu[] = {L, 2, 4, 6, 16, 6, L, 2, 4, 10, 16, 10, L, 2, 4, 14, 16, 14};
// The slash repeats the channels of k_none_red by hand, so a change to that constant has to be
// made here as well. P makes it ignore the caller's colour, while the square still follows it.
constexpr float none[] = {R, 3, 3, 17, 17, W, 1.6, P, 230, 40, 40, 255, L, 2, 3, 17, 17, 3};
// A 4 × 4 checkerboard of 3.5-unit cells, of which the eight with an even column plus row are
// filled.
constexpr float opacity[] = {W, 0.8, R, 3, 3, 17, 17, B, 3, 3, 6.5, 6.5, B, 3, 10, 6.5, 13.5, B, 6.5, 6.5, 10, 10,
                             B, 6.5, 13.5, 10, 17, B, 10, 3, 13.5, 6.5, B, 10, 10, 13.5, 13.5, B, 13.5, 6.5, 17, 10,
                             B, 13.5, 13.5, 17, 17};
constexpr float plus[] = {L, 2, 10, 4, 10, 16, L, 2, 4, 10, 16, 10};
constexpr float preset_save[] = {C, 5, 3, 3, 14, 3, 17, 6, 17, 17, 3, 17, R, 6, 3, 13, 7.5, R, 6, 11, 14, 17};
// Nine 3-unit squares spaced 6 apart, starting at 2.5; the middle one is filled with B where the
// rest are outlined with R.
constexpr float ref_point[] = {W, 1.0, R, 2.5, 2.5, 5.5, 5.5, R, 8.5, 2.5, 11.5, 5.5, R, 14.5, 2.5, 17.5, 5.5,
                               R, 2.5, 8.5, 5.5, 11.5, B, 8.5, 8.5, 11.5, 11.5, R, 14.5, 8.5, 17.5, 11.5,
                               R, 2.5, 14.5, 5.5, 17.5, R, 8.5, 14.5, 11.5, 17.5, R, 14.5, 14.5, 17.5, 17.5};
// Angles grow clockwise on screen because y points down. The end is written as 420 rather than 60
// so that the arc sweeps 260 degrees forward; from 160 to 60 it would run 100 degrees backwards.
// The head sits around the arc's end, near (13.25, 16.13).
constexpr float rotate_clockwise[] = {G, 10, 10.5, 6.5, 160, 420, 28, F, 11.54, 17.12, 14.8, 17.27, 13.04, 14.22};
// The handle starts about 5.66 units from the lens centre, at the outer edge of its stroke (5 +
// 0.65), so it does not show inside the lens.
constexpr float search[] = {O, 8.5, 8.5, 5, L, 2, 12.5, 12.5, 17, 17};
// The box is left open at the top between x = 6 and 14, and the arrow passes through the opening.
constexpr float share[] = {L, 6, 6, 9, 3, 9, 3, 17, 17, 17, 17, 9, 14, 9, L, 2, 10, 3.5, 10, 12,
                           F, 10, 1.5, 6.5, 5.5, 13.5, 5.5};
// The second arrow is the first turned by half a circle about (10, 10): (4, 12) becomes (16, 8).
constexpr float swap[] = {L, 3, 4, 12, 4, 4, 12, 4, F, 14.5, 4, 11.5, 1.8, 11.5, 6.2,
                          L, 3, 16, 8, 16, 16, 8, 16, F, 5.5, 16, 8.5, 13.8, 8.5, 18.2};
constexpr float trash[] = {L, 2, 3, 5, 17, 5, L, 4, 8, 5, 8, 3, 12, 3, 12, 5, C, 4, 5, 5, 15, 5, 14, 17, 6, 17,
                           L, 2, 8.5, 8, 8.5, 14.5, L, 2, 11.5, 8, 11.5, 14.5};

#undef VT_ICON_MARKER
#undef VT_ICON_WRAP_RULES

// Lookup does not depend on the row order, since the index hashes the names and sorts its own
// list. Two names may share one drawing, as "align-to" and "frame-dashed" do, but a name must be
// unique across all four parts, or its later row is never found.
constexpr Drawing k_drawings[] = {
    {"align-to", align_to},
    {"align-to-key", align_to_key},
    {"align-to-margins", align_to_margins},
    {"align-to-page", align_to_page},
    {"align-to-spread", align_to_spread},
    {"chevron-down", chevron_down},
    {"chevron-left", chevron_left},
    {"chevron-right", chevron_right},
    {"clock", clock},
    {"corner", corner},
    {"default-colors", default_colors},
    {"double-chevron-left", double_chevron_left},
    {"double-chevron-right", double_chevron_right},
    {"eye", eye},
    {"fill-proxy", fill_proxy},
    {"first", first},
    {"fit-center", fit_center},
    {"fit-content", fit_content},
    {"fit-fill", fit_fill},
    {"fit-frame", fit_frame},
    {"fit-prop", fit_prop},
    {"fit-text", fit_text},
    {"flex-around", flex_around},
    {"flex-between", flex_between},
    {"flex-center", flex_center},
    {"flex-down", flex_down},
    {"flex-end", flex_end},
    {"flex-evenly", flex_evenly},
    {"flex-left", flex_left},
    {"flex-right", flex_right},
    {"flex-start", flex_start},
    {"flex-up", flex_up},
    {"flex-wrap", flex_wrap},
    {"flip-horizontal", flip_horizontal},
    {"flip-vertical", flip_vertical},
    {"frame-dashed", align_to},
    {"fx", fx},
    {"gap-h", gap_h},
    {"gap-v", gap_v},
    {"grid-baseline", grid_baseline},
    {"grid-document", grid_document},
    {"grid-none", grid_none},
    {"grip", grip},
    {"guides-lock", guides_lock},
    {"guides-show", guides_show},
    {"guides-smart", guides_smart},
    {"home", home},
    {"info", info},
    {"last", last},
    {"link", link},
    {"link-broken", link_broken},
    {"lock", lock},
    {"margin-bottom", margin_bottom},
    {"margin-inside", margin_inside},
    {"margin-outside", margin_outside},
    {"margin-top", margin_top},
    {"menu", menu},
    {"next", next},
    {"none", none},
    {"objalign-bottom", objalign_bottom},
    {"objalign-hcenter", objalign_hcenter},
    {"objalign-left", objalign_left},
    {"objalign-right", objalign_right},
    {"objalign-top", objalign_top},
    {"objalign-vcenter", objalign_vcenter},
    {"objdistribute-h", objdistribute_h},
    {"objdistribute-v", objdistribute_v},
    {"opacity", opacity},
    {"orient-landscape", orient_landscape},
    {"orient-portrait", orient_portrait},
    {"page-count", page_count},
    {"path-close", path_close},
    {"path-join", path_join},
    {"path-open", path_open},
    {"path-reverse", path_reverse},
    {"pf-add", pf_add},
    {"pf-exclude", pf_exclude},
    {"pf-intersect", pf_intersect},
    {"pf-minus-back", pf_minus_back},
    {"pf-subtract", pf_subtract},
    {"plus", plus},
    {"point-corner", point_corner},
    {"point-plain", point_plain},
    {"point-smooth", point_smooth},
    {"point-symmetrical", point_symmetrical},
    {"preset-save", preset_save},
    {"prev", prev},
    {"ref-point", ref_point},
    {"rotate-clockwise", rotate_clockwise},
    {"rulers", rulers},
    {"screen-mode", screen_mode},
    {"screen-normal", screen_normal},
    {"screen-preview", screen_preview},
    {"search", search},
    {"shape-beveled", shape_beveled},
    {"shape-ellipse", shape_ellipse},
    {"shape-inverse", shape_inverse},
    {"shape-orthogonal", shape_orthogonal},
    {"shape-polygon", shape_polygon},
    {"shape-rect", shape_rect},
    {"shape-rounded", shape_rounded},
    {"shape-triangle", shape_triangle},
    {"share", share},
    {"swap", swap},
    {"text-columns", text_columns},
    {"text-gutter", text_gutter},
    {"trash", trash},
    {"view-options", view_options},
    {"wrap-bbox", wrap_bbox},
    {"wrap-contour", wrap_contour},
    {"wrap-jump", wrap_jump},
    {"wrap-next", wrap_jump},
    {"wrap-none", wrap_none},
};

}  // namespace

// The span views a static array, so the pointers the index keeps into it stay valid while the
// program runs.
std::span<const Drawing> layout() noexcept { return k_drawings; }

}  // namespace vt::app_ui::icons::table
