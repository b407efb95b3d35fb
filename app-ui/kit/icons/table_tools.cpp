// The canvas tools' icons and the content collector's frame.
#include "app-ui/kit/icons/table_internal.h"

namespace vt::app_ui::icons::table {
namespace {

constexpr float selection[] = {A, 7, 5, 2.5, 5, 16, 8.4, 12.8, 10.8, 18, 13, 17, 10.6, 11.9, 15, 11.6};
// The seven points are those of selection; only the leading letter differs, so the outlines must
// be edited as a pair.
constexpr float direct[] = {C, 7, 5, 2.5, 5, 16, 8.4, 12.8, 10.8, 18, 13, 17, 10.6, 11.9, 15, 11.6};
constexpr float page[] = {R, 4, 2, 13, 18, B, 15, 2, 17, 18, L, 2, 6.5, 6, 10.5, 6, L, 2, 6.5, 9, 10.5, 9};
// The arrow tips at 7 and 13 stay 1 unit away from the frames' inner edges at 6 and 14.
constexpr float gap[] = {R, 2, 3, 6, 17, R, 14, 3, 18, 17, L, 2, 8, 10, 12, 10,
                         F, 7, 10, 9, 8.3, 9, 11.7, F, 13, 10, 11, 8.3, 11, 11.7};
constexpr float type[] = {L, 4, 4, 6, 4, 3.5, 16, 3.5, 16, 6, L, 2, 10, 3.5, 10, 16.5, L, 2, 7.5, 16.5, 12.5, 16.5};
// This drawing also serves "tool-type-vertical" in the table below, so a change here shows under
// both names.
constexpr float type_path[] = {L, 2, 5, 2.5, 15, 2.5, L, 2, 10, 2.5, 10, 11, L, 2, 8, 11, 12, 11,
                               L, 5, 2, 17, 6, 13.5, 10, 17, 14, 13.5, 18, 17};
constexpr float line[] = {L, 2, 4, 16, 16, 4};
// The slit stops at y = 9.5, right at the top of the hole, which is at 10.5 - 1.1 = 9.4. The
// collar is left open because its ends meet the outline's corners at (8, 15) and (12, 15).
constexpr float pen_nib[] = {C, 5, 10, 2.5, 14.5, 11, 12, 15, 8, 15, 5.5, 11, L, 2, 10, 2.5, 10, 9.5,
                             D, 10, 10.5, 1.1, L, 4, 8, 15, 8, 18, 12, 18, 12, 15};
// Everything up to the sign repeats pen_nib number for number, and pen_delete does the same, so a
// change to the nib must be made in all three. The plus is centred on (17, 3); pen_delete keeps
// only its level stroke.
constexpr float pen_add[] = {C, 5, 10, 2.5, 14.5, 11, 12, 15, 8, 15, 5.5, 11, L, 2, 10, 2.5, 10, 9.5,
                             D, 10, 10.5, 1.1, L, 4, 8, 15, 8, 18, 12, 18, 12, 15,
                             L, 2, 15, 3, 19, 3, L, 2, 17, 1, 17, 5};
constexpr float pen_delete[] = {C, 5, 10, 2.5, 14.5, 11, 12, 15, 8, 15, 5.5, 11, L, 2, 10, 2.5, 10, 9.5,
                                D, 10, 10.5, 1.1, L, 4, 8, 15, 8, 18, 12, 18, 12, 15, L, 2, 15, 3, 19, 3};
constexpr float pencil[] = {C, 5, 5, 12.5, 14, 3.5, 16.5, 6, 7.5, 15, 4, 16, L, 2, 5, 12.5, 7.5, 15,
                            L, 2, 12.5, 5, 15, 7.5};
constexpr float rect[] = {R, 3, 4, 17, 16};
constexpr float rect_frame[] = {R, 3, 4, 17, 16, L, 2, 3, 4, 17, 16, L, 2, 3, 16, 17, 4};
constexpr float ellipse[] = {E, 7.5, 5.5};
// The diagonals end on the curve: 5.3 / 7.5 and 3.9 / 5.5 are both about 0.71, the cosine and sine
// of 45 degrees. New radii need new end points.
constexpr float ellipse_frame[] = {E, 7.5, 5.5, L, 2, 4.7, 6.1, 15.3, 13.9, L, 2, 4.7, 13.9, 15.3, 6.1};
constexpr float polygon[] = {C, 5, 10, 3, 17, 8.5, 14.3, 16.5, 5.7, 16.5, 3, 8.5};
constexpr float polygon_frame[] = {C, 5, 10, 3, 17, 8.5, 14.3, 16.5, 5.7, 16.5, 3, 8.5,
                                   L, 2, 6, 6.5, 14, 15, L, 2, 14, 6.5, 6, 15};
// The arc sweeps 270 degrees. Its end is written as 405 rather than 45 so that it stays above the
// start of 135. It ends near (14.6, 14.6), which lies on the arrowhead's axis, so the head follows
// the arc's direction.
constexpr float rotate[] = {G, 10, 10, 6.5, 135, 405, 28, F, 13.2, 16, 16.39, 15.3, 13.9, 12.81};
// Both squares share the lower left corner (3, 17). The arrow runs from the small one's upper
// right corner, (11, 9), to the large one's, (17, 3).
constexpr float scale[] = {K, 0.45, W, 1.0, R, 3, 3, 17, 17, U, W, 1.3, R, 3, 9, 11, 17,
                           L, 2, 11, 9, 15.5, 4.5, F, 17, 3, 12.8, 4.1, 15.9, 7.2};
// The slanted shape has its top edge 3 to the right of its bottom edge, and both are 11 long.
constexpr float shear[] = {K, 0.45, W, 1.0, R, 3, 5, 15, 17, U, W, 1.3, C, 4, 6, 5, 17, 5, 14, 17, 3, 17,
                           L, 2, 6, 2.5, 14.5, 2.5, F, 17, 2.5, 14.5, 0.8, 14.5, 4.2};
constexpr float free_transform[] = {R, 4, 4, 14, 14, B, 2.5, 2.5, 5.5, 5.5, B, 12.5, 12.5, 15.5, 15.5,
                                    L, 2, 9, 9, 17, 17, F, 18.5, 18.5, 15.2, 17.6, 17.6, 15.2};
// Each blade starts on its ring: (7.5, 12.5) is 1.5 across and 2 up from the centre (6, 14.5),
// exactly the radius of 2.5.
constexpr float scissors[] = {O, 6, 14.5, 2.5, O, 14, 14.5, 2.5, L, 2, 7.5, 12.5, 14, 3, L, 2, 12.5, 12.5, 6, 3};
// Six bands split the width of 14 into steps of about 2.33, with shades rising by 42 / 255. The f
// suffix matters, as 36 / 255 in integers would be 0. The frame comes last so that the bands don't
// cover it.
constexpr float gradient[] = {K, 36.0f / 255, B, 3, 4, 5.33, 16, K, 78.0f / 255, B, 5.33, 4, 7.67, 16,
                              K, 120.0f / 255, B, 7.67, 4, 10, 16, K, 162.0f / 255, B, 10, 4, 12.33, 16,
                              K, 204.0f / 255, B, 12.33, 4, 14.67, 16, K, 246.0f / 255, B, 14.67, 4, 17, 16,
                              U, W, 1.3, R, 3, 4, 17, 16};
constexpr float hand[] = {C, 16, 6, 11, 6, 5, 7.5, 4.2, 9, 5, 9, 3.5, 10.5, 2.8, 12, 3.5, 12, 4.6, 13.5, 4,
                          15, 5, 15, 12, 13, 17, 8, 17, 4, 12.5, 4.4, 11, 5.5, 11,
                          L, 2, 9, 5, 9, 9.5, L, 2, 12, 4.6, 12, 9.5};
// The width is set after the lens, so it affects the handle only.
constexpr float zoom[] = {O, 8.5, 8.5, 5, W, 2.0, L, 2, 12.3, 12.3, 17, 17};
// The ticks start on the ruler's upper left edge, where x + y = 15, as in 4.2 + 10.8, and
// alternate between 1.8 and 1.1 along each axis.
constexpr float measure[] = {C, 4, 2, 13, 13, 2, 18, 7, 7, 18, L, 2, 4.2, 10.8, 6, 12.6, L, 2, 6.4, 8.6, 7.5, 9.7,
                             L, 2, 8.6, 6.4, 10.4, 8.2, L, 2, 10.8, 4.2, 11.9, 5.3};
constexpr float note[] = {C, 5, 4, 3, 16, 3, 16, 12, 12, 17, 4, 17, L, 3, 16, 12, 12, 12, 12, 17,
                          L, 2, 7, 7, 13, 7, L, 2, 7, 10, 13, 10};
// The heavy collar lies along the tube's end, from (10, 8) to (12, 10), and sticks out by 1 in x
// and y on both sides.
constexpr float eyedropper[] = {C, 5, 3, 17, 3.5, 14.5, 10, 8, 12, 10, 5.5, 16.5, D, 14.5, 5.5, 3,
                                W, 2.0, L, 2, 9, 7, 13, 11};
constexpr float placer[] = {L, 4, 3, 11, 3, 17, 17, 17, 17, 11, L, 2, 10, 2, 10, 11, F, 10, 14, 6.5, 10, 13.5, 10};
constexpr float framed_list[] = {R, 3, 3, 17, 17, L, 2, 6, 7, 14, 7, L, 2, 6, 10, 14, 10, L, 2, 6, 13, 14, 13};

// Several names share one array: pencil serves erase, pencil and smooth, and pen_nib serves anchor
// and pen. To change one tool's icon alone, give it an array of its own first. Rows stay in
// ascending order of name.
constexpr Drawing k_drawings[] = {
    {"content-collector-frame", framed_list},
    {"frame-options", framed_list},
    {"shape-line", line},
    {"tool-anchor", pen_nib},
    {"tool-collector", placer},
    {"tool-color-theme", eyedropper},
    {"tool-direct", direct},
    {"tool-ellipse", ellipse},
    {"tool-ellipse-frame", ellipse_frame},
    {"tool-erase", pencil},
    {"tool-eyedropper", eyedropper},
    {"tool-free-transform", free_transform},
    {"tool-gap", gap},
    {"tool-gradient", gradient},
    {"tool-gradient-feather", gradient},
    {"tool-hand", hand},
    {"tool-line", line},
    {"tool-measure", measure},
    {"tool-note", note},
    {"tool-page", page},
    {"tool-pen", pen_nib},
    {"tool-pen-add", pen_add},
    {"tool-pen-delete", pen_delete},
    {"tool-pencil", pencil},
    {"tool-placer", placer},
    {"tool-polygon", polygon},
    {"tool-polygon-frame", polygon_frame},
    {"tool-rect", rect},
    {"tool-rect-frame", rect_frame},
    {"tool-rotate", rotate},
    {"tool-scale", scale},
    {"tool-scissors", scissors},
    {"tool-selection", selection},
    {"tool-shear", shear},
    {"tool-smooth", pencil},
    {"tool-type", type},
    {"tool-type-path", type_path},
    {"tool-type-vertical", type_path},
    {"tool-zoom", zoom},
};

}  // namespace

// The view covers static constant data, so callers may keep it.
std::span<const Drawing> tools() noexcept { return k_drawings; }

}  // namespace vt::app_ui::icons::table
