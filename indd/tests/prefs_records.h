/*
 * Builds byte blocks for tests to use as stored chunks. Print and Epub hold fields with working
 * defaults, and their bytes() methods join them in stored order at the moment of the call, so a
 * case sets its fields first and calls bytes() last. The remaining records come from free
 * functions, whose arguments, where they take some, are the parts that vary. Texts go in through
 * name, and values at set offsets through with or at.
 */
#pragma once
// Print, booklet, grid and export records of a preference object as a little-endian document
// stores them, each field settable by a test.

#include <array>
#include <cstdint>
#include <string_view>

#include "indd/tests/kit/settings.h"
#include "indd/tests/kit/styles.h"
#include "indd/tests/prefs_kit.h"

namespace vt::indd::model::prefs::prefs_kit {

inline constexpr std::uint32_t k_print_chunk = 0xA4C, k_booklet_print_chunk = 0xAF2, k_booklet_options_chunk = 0xAF0,
                               k_layout_grid_chunk = 0xCD2F, k_story_grid_chunk = 0xCD2E, k_epub_chunk = 0x21A1A,
                               k_html_chunk = 0x21A19, k_fixed_layout_chunk = 0x21A25, k_publish_chunk = 0x21A20;

// Kind 0 marks plain text and kind 1 a key, which style_name shows with "$ID/" in front.
inline Bytes name(std::u16string_view text, std::uint8_t kind = 0) { return kit::flagged(text, kind, Order::little); }

inline Bytes with(std::size_t n, std::initializer_list<std::pair<std::size_t, Bytes>> parts) { return at(n, parts); }

/// The fields of one print record, each settable by a case.
struct Print {
  // Zero leaves out the four-byte word after the device's two-byte part, so all later fields move
  // up by four bytes.
  std::uint8_t device_flag = 1;
  Bytes record = {1, 2, 3};
  Bytes preset = name(u"", 1), printer = name(u"Laser"), ppd = name(u"Generic"), ppd_file = name(u"file.ppd", 1);
  std::uint32_t destination = 2, level = 3;
  // Goes out as an unsigned word, -3 as 0xFFFFFFFD, and comes back as -3 only when read as signed.
  std::int32_t paper = -3;
  Bytes paper_name = name(u"Letter", 1);
  std::array<double, 4> paper_rect{0, 0, 612, 792}, imageable{0.00001, 18, 594.5, 1e21};
  // Each pair is an offset and the bytes put there: in page, 100 fills bytes 8 to 15 and 200 bytes
  // 16 to 23. The record stores no length for these blocks, so a replacement of another size
  // shifts everything behind it.
  Bytes page = with(126, {{8, f64s({100, 200})}, {32, f64s({300, 400})}, {56, f64s({0, 10})}, {84, u16s({1})}, {104, words({3})}, {118, {1}}}),
        output = with(30, {{4, {1}}, {6, {2}}, {14, f64s({45, 0.00001})}}),
        composite = name(u"Screen", 1), separation = name(u"Sep"),
        scaling = with(25, {{0, {1}}, {4, {1}}, {6, f64s({100, 90})}, {22, {3}}}),
        tiling = with(48, {{0, {1}}, {8, f64s({12})}, {16, {4}}, {20, {1}}, {30, u16s({300})}, {42, {2}}, {46, {1}}}),
        mark_type = name(u"kJMarksWithCircle", 1),
        marks = with(72, {{0, {2}}, {4, f64s({6})}, {12, {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}}, {24, f64s({9})},
                          {34, f64s({9.5, 10, 11})}, {58, {1}}, {68, {1}}}),
        screens = with(98, {{12, f64s({61, 1})}, {30, f64s({62, 2})}, {48, f64s({63, 3})}, {66, f64s({64, 4})}, {82, f64s({65, 5})}}),
        flattener = name(u"kFlSt_Med", 1);
  Bytes selector = {9, 8};

  [[nodiscard]] Bytes bytes() const {
    Bytes device = u16s({0});
    if (device_flag != 0) device = cat({device, words({5})});
    // This list, not the order of the members, fixes the layout. Only record and selector carry a
    // count, taken from their size here, so a case may change their length freely.
    return cat({{device_flag, 0}, words({static_cast<std::uint32_t>(record.size())}), record, device, preset, words({destination}),
                printer, name(u"unused"), ppd, ppd_file, words({level}), f64s({2400}),
                f64s({paper_rect[0], paper_rect[1], paper_rect[2], paper_rect[3]}),
                f64s({imageable[0], imageable[1], imageable[2], imageable[3]}), words({static_cast<std::uint32_t>(paper)}), paper_name,
                page, name(u""), output, composite, separation, scaling, name(u""), tiling, mark_type, marks, name(u""),
                Bytes(4, 0), name(u""), screens, flattener, Bytes(6, 0), words({static_cast<std::uint32_t>(selector.size())}),
                selector});
  }
};

// The edges are stored as top, bottom, left, right, not in the order of a rectangle's corners.
inline Bytes booklet_options(double top, double bottom, double left, double right) {
  return cat({words({7}), name(u"Booklet"), Bytes(4, 0), f64s({top, bottom, left, right})});
}
inline Bytes layout_grid() { return kit::grid_data(0, u"Regular", 12, Order::little); }
inline Bytes story_grid() { return cat({kit::grid_data(0, u"Bold", 10, Order::little), words({9}), f64s({14})}); }

inline Bytes metadata() {
  return cat({name(u"Title"), name(u"Creator"), name(u"2026"), name(u"About"), name(u"Rights"), name(u"Subject")});
}

struct Epub {
  std::uint32_t version = 1;
  Bytes toc = name(u"TOC");
  std::uint16_t appearance = 0;
  Bytes blank = name(u"");
  bool with_metadata = true;

  // The two sizes set the stretches around blank: a bytes before it, with appearance at a - 50,
  // and b bytes after it. a must be at least 50, or the unsigned subtraction wraps.
  [[nodiscard]] Bytes bytes(std::size_t a, std::size_t b) const {
    Bytes fonts(b, 0xEE);
    const Bytes embed = u16s({0});
    // The two zero bytes land at 14 when b is 26 and at 10 otherwise, so b must be at least 12.
    // The 0xEE filler makes a read at a wrong offset visible.
    std::copy(embed.begin(), embed.end(), fonts.begin() + (b == 26 ? 14 : 10));
    return cat({words({version, 2, 2}), name(u"cover.png"), u16s({0}), toc, u16s({1}), name(u"Body", 1), Bytes(46, 0), name(u"Pub"),
                name(u"urn:uuid:1234"), Bytes(a - 50, 0xEE), at(50, {{0, u16s({appearance, 72, 0, 1})}}), blank, fonts,
                with_metadata ? metadata() : Bytes{}});
  }
};

inline Bytes html(std::size_t gap) {
  return cat({at(98, {{4, words({2})}, {48, u16s({1})}, {54, u16s({0})}}), name(u"a"), Bytes(gap, 0), name(u"b"), name(u"c"), u16s({0})});
}

// navigation is the record's last four bytes, so a reader reaches it only after stepping correctly
// over every name and gap before it.
inline Bytes fixed_layout(std::uint32_t navigation) {
  return cat({words({0}), name(u"c.png"), u16s({0}), name(u"TOC", 1), u16s({0}), name(u"Pub"), name(u"urn:uuid:9"), Bytes(16, 0),
              name(u"x"), Bytes(12, 0), metadata(), name(u"y"), at(12, {{8, words({navigation})}})});
}

inline Bytes publish() {
  return cat({Bytes(8, 0), name(u"book"), name(u"About"), name(u"1-4"), Bytes(16, 0), name(u"x"), Bytes(7, 0), name(u"y"), Bytes(5, 0),
              name(u"Cover", 1)});
}

}  // namespace vt::indd::model::prefs::prefs_kit
