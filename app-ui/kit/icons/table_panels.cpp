// The docked panels' icons.
#include "app-ui/kit/icons/table_internal.h"

namespace vt::app_ui::icons::table {
namespace {

// The list is flat: a letter comes first, then its numbers, and after L or C the first number
// counts the x, y pairs. Here L, 2 is followed by four coordinates, so the count must change
// whenever points are added or removed. All three bars start at x = 3, where the upright rule
// stands.
constexpr float align[] = {L, 2, 3, 2, 3, 18, B, 3, 4, 15, 7, B, 3, 8.5, 11, 11.5, B, 3, 13, 17, 16};
// The connector starts on the first frame's right edge, x = 11, and ends on the second frame's top
// edge, y = 11, so moving either frame means moving it too.
constexpr float articles[] = {R, 3, 3, 11, 9, R, 9, 11, 17, 17, L, 3, 11, 6, 13.5, 6, 13.5, 11};
constexpr float attributes[] = {R, 3, 3, 12, 12, B, 8, 8, 17, 17};
constexpr float bookmarks[] = {C, 5, 6, 3, 14, 3, 14, 17, 10, 13.5, 6, 17};
constexpr float character[] = {T, tA, 10, 10.5, 15};
constexpr float color[] = {O, 7.5, 8, 4.5, O, 12.5, 8, 4.5, O, 10, 12.5, 4.5};
// Each rule sits at the middle height of its box: (4 + 9) / 2 = 6.5 and (11 + 16) / 2 = 13.5.
constexpr float conditions[] = {R, 3, 4, 8, 9, L, 3, 4, 6.5, 5.3, 7.8, 7.3, 5, L, 2, 10, 6.5, 17, 6.5,
                                R, 3, 11, 8, 16, L, 2, 10, 13.5, 17, 13.5};
constexpr float cstyles[] = {T, tA, 8, 10, 13, L, 2, 15, 6, 18, 6, L, 2, 15, 10, 18, 10, L, 2, 15, 14, 18, 14};
// The two brackets mirror each other about x = 10: 8 pairs with 12 and 6 with 14.
constexpr float datamerge[] = {R, 2, 3, 18, 17, L, 4, 8, 6, 6, 6, 6, 14, 8, 14, L, 4, 12, 6, 14, 6, 14, 14, 12, 14};
constexpr float effects[] = {T, tfx, 10, 10, 11};
constexpr float flex[] = {R, 2, 5, 18, 15, B, 4, 7, 7, 13, B, 8.5, 7, 11.5, 13, B, 13, 7, 16, 13};
// Seven bands, each 2 wide, run from x = 3 to 17 while the value after K climbs by 0.14.
// Neighbours share an edge, so no gap shows between them.
constexpr float gradient[] = {K, 0.15, B, 3, 5, 5, 15, K, 0.29, B, 5, 5, 7, 15, K, 0.43, B, 7, 5, 9, 15,
                              K, 0.57, B, 9, 5, 11, 15, K, 0.71, B, 11, 5, 13, 15, K, 0.85, B, 13, 5, 15, 15,
                              K, 0.99, B, 15, 5, 17, 15};
constexpr float hyperlinks[] = {O, 10, 10, 7, E, 3, 7, L, 2, 3, 10, 17, 10};
constexpr float info[] = {O, 10, 10, 7, T, ti, 10, 10.5, 11};
// The two open chevrons are the lower edge of the top sheet, moved down by 3 and then by 6.
constexpr float layers[] = {C, 4, 10, 3, 17, 7, 10, 11, 3, 7, L, 3, 3, 10, 10, 14, 17, 10, L, 3, 3, 13, 10, 17, 17, 13};
constexpr float library[] = {R, 3, 4, 6, 16, R, 7, 6, 10, 16, C, 4, 11, 6.5, 13.5, 5.5, 17, 15, 14.5, 16,
                             L, 2, 2, 17, 18, 17};
// The second link is the first with x and y swapped and the points in reverse order: the first
// ends at 3.76, 12.98 and the second begins at 12.98, 3.76. Swapping flips the turning direction
// and reversing restores it, so both outlines turn the same way.
constexpr float links[] = {C, 12, 7.58, 9.16, 8.85, 8.52, 10.25, 8.74, 11.26, 9.75, 11.48, 11.15, 10.84, 12.42,
                           7.02, 16.24, 5.75, 16.88, 4.35, 16.66, 3.34, 15.65, 3.12, 14.25, 3.76, 12.98,
                           C, 12, 12.98, 3.76, 14.25, 3.12, 15.65, 3.34, 16.66, 4.35, 16.88, 5.75, 16.24, 7.02,
                           12.42, 10.84, 11.15, 11.48, 9.75, 11.26, 8.74, 10.25, 8.52, 8.85, 9.16, 7.58};
constexpr float notes[] = {C, 5, 3, 3, 17, 3, 17, 13, 13, 17, 3, 17, L, 3, 17, 13, 13, 13, 13, 17,
                           L, 2, 6, 7, 14, 7, L, 2, 6, 10, 11, 10};
constexpr float pages[] = {R, 3, 2, 9, 9, R, 11, 2, 17, 9, R, 7, 11, 13, 18};
constexpr float paragraph[] = {T, tPilcrow, 10, 10.5, 15};
constexpr float preflight[] = {O, 10, 10, 7, L, 3, 6.5, 10, 9, 12.5, 13.5, 7.5};
constexpr float properties[] = {L, 2, 3, 5, 17, 5, D, 7, 5, 1.8, L, 2, 3, 10, 17, 10, D, 13, 10, 1.8,
                                L, 2, 3, 15, 17, 15, D, 9, 15, 1.8};
constexpr float pstyles[] = {T, tPilcrow, 8, 10, 13, L, 2, 15, 6, 18, 6, L, 2, 15, 10, 18, 10, L, 2, 15, 14, 18, 14};
// A width applies to what comes after it, so each rule needs its own W in front.
constexpr float stroke[] = {W, 0.8, L, 2, 3, 5, 17, 5, W, 1.6, L, 2, 3, 10, 17, 10, W, 2.8, L, 2, 3, 15.5, 17, 15.5};
constexpr float swatches[] = {B, 3, 3, 9, 9, R, 11, 3, 17, 9, R, 3, 11, 9, 17, B, 11, 11, 17, 17};
constexpr float table_grid[] = {R, 3, 4, 17, 16, L, 2, 3, 8, 17, 8, L, 2, 3, 12, 17, 12, L, 2, 8, 4, 8, 16,
                                L, 2, 12.5, 4, 12.5, 16};
constexpr float tags[] = {C, 5, 3, 6, 12, 6, 17, 10, 12, 14, 3, 14, D, 12, 10, 1.2};
constexpr float text_frame[] = {R, 3, 3, 17, 17, T, tT, 10, 10, 9};
constexpr float transform[] = {R, 4, 4, 16, 16, D, 4, 4, 1.5, D, 16, 4, 1.5, D, 4, 16, 1.5, D, 16, 16, 1.5,
                               D, 10, 10, 1.5};
constexpr float typography[] = {T, tOT, 10, 10.5, 11.5};
constexpr float wrap[] = {L, 2, 2, 4, 18, 4, L, 2, 2, 10, 5.5, 10, L, 2, 14.5, 10, 18, 10, L, 2, 2, 16, 18, 16,
                          R, 7, 7, 13, 13};

// Rows stand in ascending order of name, and a new one should keep that order. Each name is
// "panel-" plus the array's name with dashes, except that table_grid goes by "panel-table".
constexpr Drawing k_drawings[] = {
    {"panel-align", align},           {"panel-articles", articles},     {"panel-attributes", attributes},
    {"panel-bookmarks", bookmarks},   {"panel-character", character},   {"panel-color", color},
    {"panel-conditions", conditions}, {"panel-cstyles", cstyles},       {"panel-datamerge", datamerge},
    {"panel-effects", effects},       {"panel-flex", flex},             {"panel-gradient", gradient},
    {"panel-hyperlinks", hyperlinks}, {"panel-info", info},             {"panel-layers", layers},
    {"panel-library", library},       {"panel-links", links},           {"panel-notes", notes},
    {"panel-pages", pages},           {"panel-paragraph", paragraph},   {"panel-preflight", preflight},
    {"panel-properties", properties}, {"panel-pstyles", pstyles},       {"panel-stroke", stroke},
    {"panel-swatches", swatches},     {"panel-table", table_grid},      {"panel-tags", tags},
    {"panel-text-frame", text_frame}, {"panel-transform", transform},   {"panel-typography", typography},
    {"panel-wrap", wrap},
};

}  // namespace

// The span refers to a constant array with static storage, so it stays valid for the whole run and
// callers own nothing.
std::span<const Drawing> panels() noexcept { return k_drawings; }

}  // namespace vt::app_ui::icons::table
