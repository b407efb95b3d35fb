#pragma once
// The classes and chunk tags that a structured input's indices choose from: the structured target
// reads them, the seed maker writes kit documents with them.
#include <cstdint>

namespace vt::indd::fuzz {

inline constexpr std::uint32_t k_classes[] = {0x101,   0x201,   0x2801,  0x401,   0x1BE01, 0x1F11, 0x1F05, 0x900,
                                              0x129,   0x1708,  0x6201,  0x660B,  0x1450C, 0x1450F, 0x145D8, 0x14510,
                                              0x263,   0x227,   0x3702,  0x1401,  0x301,   0x302,  0x50F,  0x3301, 0xB320, 0xB318,
                                              // graphics, links and their resources
                                              0x1702,  0x2501,  0x6601,  0x6639,  0x6607,  0x8C01,  0x8C02,
                                              // strands and the objects at story markers
                                              0x2B0,   0x24F,   0x262,   0x2805,  0xA40A,  0xA429,  0xB651,  0xCA64,
                                              0x13006, 0x1353C, 0x13504,
                                              // styles, style groups, object, TOC and stroke styles, the None swatch
                                              0x205,   0xCA8B,  0xCA8C,  0x1044F, 0x1B972, 0x20241, 0x1B901, 0x11605,
                                              0x5A43,  0xB016,  0x6E0B,
                                              // tables, their cell strands and graphic cells
                                              0xB608,  0xB606,  0x1046B,
                                              // inks, colour groups, gradients, XML tags, articles, the group order
                                              0x1F07,  0x1F39,  0x5503,  0xBF19,  0x21B01, 0x2202,
                                              // pasted smooth shades, text variables, cross-reference formats
                                              0x5533,  0xCAB4,  0x1355E,
                                              // hyperlinks, sources, destinations, bookmarks, hyperlink strands
                                              0x13501, 0x13502, 0x13503, 0x13505, 0x13506, 0x13552, 0x1354C, 0xCA1C,
                                              0xCA1D,
                                              // named grids and the page items of the remaining label chunks
                                              0xCD12,  0x14801, 0x14F01,
                                              // form fields, media, motion presets and the behaviour classes
                                              0x1450D, 0x1450E, 0x14511, 0x14512, 0x20517,
                                              0x15613, 0x15615, 0x15616, 0x156DD, 0x15625, 0x156D3, 0x1561B, 0x15678,
                                              0x1566E, 0x15664, 0x156F9, 0x15636, 0x1563F, 0x15643, 0x15660, 0x1562C,
                                              0x156F4,
                                              // XML strands and tagged page items, import options, the index and its sections
                                              0x2B8,   0x2C65,  0x12210, 0x12213, 0x13004, 0x13005,
                                              // working colour profiles
                                              0x7D03,
                                              // font families, composite fonts and entries, mojikumi, kinsoku and plain
                                              // mojikumi tables, languages, numbering lists
                                              0x3E03,  0xCB02,  0xCB03,  0x4203,  0x4204,  0x4206,  0x2D07,  0x1A483,
                                              // owners of the page-item defaults and their attribute base
                                              0x6E07,  0x6E02,
                                              // table and cell styles
                                              0xB63F,  0x2021A,
                                              // the blocks of text strands
                                              0x2B1};
inline constexpr std::uint32_t k_tags[] = {0x301,   0x313,   0x501,   0x1401,  0x222,   0xBF14,  0x4C01,  0x13501,
                                           0x1BE1B, 0x1F01,  0x21B05, 0x170D,  0x119,   0x1,     0x6E03,  0x151,
                                           0x15B,   0x162B,  0x3703,  0x3709,  0x6204,  0x40D,   0x14527, 0x2C10,
                                           0x418,   0x21D4E, 0x1424,  0x324,   0x302,   0x1E22B, 0x1B916, 0x142D,
                                           0x1E261, 0x14526, 0x2C32,  0x21D53,
                                           // spreads, pages, guides, layers and sections
                                           0x503,   0x303,   0x5CC,   0x154,   0x5DD,   0x140F,  0x51A,   0x528,
                                           0xCD02,  0xCD04,  0x1404,  0x563,   0x5FF,   0x3308,  0x2C2D,  0x304,
                                           0x4C02,  0x56E,   0x1B8,   0x1402,  0x14580, 0x10833, 0x2050C, 0x1A8,
                                           0x140D,  0x140A,
                                           // text frames, threads and text on a path
                                           0x220,   0x205,   0x2D1,   0x2CE,   0x2DE,   0x2834,  0x22646, 0x22608,
                                           0x3723,  0x3730,  0xCD41,  0xB30A,  0xB334,
                                           // graphics, links and previews
                                           0x1633,  0x8CBC,  0x8C9B,  0x8C92,  0x8C23,  0x2521,  0x8C1B,  0x2C1A,
                                           0x1708,  0x177A,  0x177C,  0x1714,  0x7C0F,  0x7C42,  0x251B,  0x9209,
                                           0x2505,  0x373D,  0x1B6,
                                           // stories, strands, blocks and the marker objects' chunks
                                           0x223,   0x261,   0x262,   0x2C8,   0x22616, 0xA412,  0x13009, 0x1352B,
                                           0x1351E, 0x2EE,   0xA44C,  0x50F96, 0x8C40,  0x11613,
                                           // styles, groups, export settings, object, TOC and stroke styles
                                           0x230,   0x23F,   0x28F0,  0x28D2,  0x28D3,  0x28C2,  0x28DC,  0x1B95A,
                                           0x2024E, 0x104E5, 0x1B907, 0x1B956, 0x1B92B, 0x1B92C, 0x1B924, 0x285B,
                                           0x50F28, 0x3776,  0x1E244, 0x3777,  0x1B92E, 0x1B946, 0x1B94D, 0x2800,
                                           0x1E234, 0x11605, 0x5A48,  0x5A4F,  0xB023,  0xB002,
                                           // tables: marker, header, groups, cell strands, style, attributes, direction, cells
                                           0xB67D,  0xB608,  0xB617,  0xB616,  0xB6FB,  0xB6FC,  0xB668,  0x50F65, 0x10466,
                                           // swatches, inks, colour groups, XML tags and articles
                                           0x1F10,  0x1F0A,  0x1F09,  0x1F24,  0x117,   0x102D,  0x5503,  0x5505,
                                           0x1F0D,  0x13C,   0x1F60,  0x1F61,  0xBF2F,  0x21B03, 0x21B02,
                                           // pasted smooth shades: the shade and its name; text variables, instances
                                           0x5532,  0x5531,  0x28BD,  0x100B,
                                           // cross-reference formats
                                           0x13593,
                                           // hyperlinks: records, appearance, sources, destinations, bookmarks, range trees
                                           0x13502, 0x13553, 0x1359F, 0x13504, 0x1352E, 0x135B7, 0x135A0, 0x13505,
                                           0x13525, 0x13508, 0x13507, 0x13580, 0x13509, 0x13526, 0x13527, 0x13547,
                                           0x16126, 0x16127,
                                           // document settings: page setup, save records, users, labels, named grids,
                                           // the applied grid; index sort groups, footnote, index and endnote options
                                           0x533,   0x1D8,   0xA443,  0x1630B, 0x2C0B,  0x14582, 0x1480C, 0x14F03,
                                           0xCD28,  0xCD32,  0x1307E, 0x2820,  0x13010, 0x2261E,
                                           // form states, export options, EPS text, playback settings, animation,
                                           // timing, motion presets, behaviour lists and labels, behaviour data
                                           0x14521, 0x1E206, 0x6611,  0x6612,  0x14004, 0x2055F, 0x2056E, 0x2056D,
                                           0x2053E, 0x20532, 0x15601, 0x156E1, 0x15614, 0x1561A, 0x1561B, 0x15703,
                                           0x156DE, 0x156F0, 0x15622, 0x15664, 0x1565A, 0x15650, 0x15721, 0x15634,
                                           0x1566D, 0x1567D, 0x15680, 0x1562C, 0x1571C,
                                           // XML marker trees, linked-story settings, the link-source table, index sections
                                           0xCA57,  0x12202, 0x12210, 0x12213, 0x12216, 0x21D12, 0x21D30, 0x21D06,
                                           0x13005, 0x13007,
                                           // preferences: colour settings, units, switches, structure order, XML import,
                                           // wrap, text, bleed, reflow, margins, columns, pasteboard, wrap switches, XML tags
                                           // (the page setup, 0x533, is listed with the document settings)
                                           0x7C44,  0x7C04,  0x7C08,  0x1202,  0x593,   0x803,   0x56A,   0xCD14,
                                           0x42DB,  0x11C69, 0x1BC0B, 0x3720,  0x280,   0x28BE,  0x550,   0x555,
                                           0x5D2,   0x3768,  0xBF4F,
                                           // font records and identifiers, composite entries and fonts, kinsoku lists,
                                           // mojikumi settings, language records and quotes, numbering lists, bullets
                                           0x3E05,  0x3EEB,  0xCB03,  0xCB02,  0x4214,  0x420A,  0x2D0F,  0x2D26,
                                           0x1A49B, 0x1A49A, 0x1A488,
                                           // later preferences: default styles, object styles, ruler origin, contour,
                                           // page-item defaults and references, guide and grid switches and geometry,
                                           // zero point, layout adjustment, text threads, index header, chapter
                                           // numbering, composition, adjust layout, watermark
                                           0x28D4,  0x28D5,  0x1B959, 0x808,   0x373F,  0x6E07,  0x6E06,  0x568,
                                           0x55A,   0x53F,   0x55F,   0x545,   0x54A,   0x7006,  0xCA0B,  0x1300E,
                                           0x1A4C4, 0x2806,  0x7020,  0x16344,
                                           // print and booklet print records, booklet margins, layout and story grids,
                                           // master text frame, blending space, page shuffle, EPUB, HTML, fixed-layout
                                           // and publish export records
                                           0xA4C,   0xAF2,   0xAF0,   0xCD2F,  0xCD2E,  0x59C,   0x1081F, 0x5A6,
                                           0x21A1A, 0x21A19, 0x21A25, 0x21A20,
                                           // table and cell style attributes
                                           0xB667,  0x20253};

}  // namespace vt::indd::fuzz
