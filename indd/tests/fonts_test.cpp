// Font families through the dispatcher: the three record layouts, missing fonts, references
// followed one level, the identifier list, the name found by the scan for a record no layout
// reads, and the unescaping of stored names.
#include <gtest/gtest.h>

#include "indd/document.h"
#include "indd/tests/kit/fonts.h"
#include "indd/tests/model_kit.h"

namespace vt::indd {
namespace {

using kit::Bytes;
using kit::Order;
using model::font::Font;
using model::font::FontFamily;
using model::reader::Reader;
using tests::ob;

// Object class of a font family. The two constants after it are chunk tags inside such an object:
// the first carries the family record, the second an identifier list matched to the record's fonts
// by position.
constexpr std::uint32_t k_family = 0x3E03;
constexpr std::uint32_t k_record = 0x3E05;
constexpr std::uint32_t k_ids = 0x3EEB;

using Read = tests::Dispatched;
using tests::dispatch;

// The flag after the native names decides the "$ID/" prefix: the first font has it set and reads
// back as "$ID/Regular", the second has it clear and reads back as plain "Bold Italic". The second
// font also leaves strings empty, so an empty version has to survive decoding.
const std::vector<kit::KitFont> k_fonts{
    {u"Regular", u"Minion-Regular", u"Minion Regular", u"Regular", u"Minion Regular", true, 6, u"1.0"},
    {u"Bold It", u"Minion-BoldIt", u"Minion Bold Italic", u"Bold Italic", u"", false, 1, u""},
};

TEST(Fonts, TheThreeLayoutsDecodeTheirFonts) {
  for (const Order o : {Order::little, Order::big}) {
    SCOPED_TRACE(o == Order::big ? "big" : "little");
    // Layout 2 with one font: layouts 0 and 1 take the script for the version count and run out.
    const std::vector<kit::KitFont> one{k_fonts[0]};
    // What changes from layout to layout: how many fonts come back, and whether the layout stores
    // a version string at all.
    struct Case {
      std::uint32_t uid;
      Bytes record;
      std::size_t fonts;
      bool versions;
    };
    Bytes layout0_tail = kit::family_record(u"Minion", false, u"\u660e\u671d", k_fonts, 3, 0, o);
    layout0_tail.insert(layout0_tail.end(), {9, 9, 9});  // bytes after the script: allowed in layout 0
    const std::vector<Case> cases{
        {0x100, layout0_tail, 2, true},
        {0x101, kit::family_record(u"Minion", false, u"\u660e\u671d", k_fonts, 3, 1, o), 2, true},
        // Kind 3 is a full record outside layout 0.
        {0x102, kit::family_record(u"Minion", false, u"\u660e\u671d", k_fonts, 3, 1, o, 3), 2, true},
        {0x103, kit::family_record(u"Minion", false, u"\u660e\u671d", one, 0, 2, o), 1, false},
    };
    // The four families go through one dispatch, so the layout has to be recognised record by
    // record and not once for the whole database.
    std::vector<kit::DocObject> objects;
    for (const Case& c : cases) objects.push_back(ob(c.uid, k_family, {{k_record, c.record}}));
    const Read got = dispatch(objects, o);
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(got.warnings.empty()) << got.warnings.front();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.uid);
      // Stops the test here if the family is absent, because at() on the next line would throw.
      ASSERT_TRUE(got.co.fonts.contains(c.uid));
      const FontFamily& f = got.co.fonts.at(c.uid);
      EXPECT_EQ(f.uid, c.uid);
      EXPECT_EQ(f.name, "Minion");
      EXPECT_EQ(f.native_name, "\u660e\u671d");
      // Family 0x103 was written with script 0 and the others with 3, so a layout that reads the
      // script from a wrong position shows up here.
      EXPECT_EQ(f.writing_script, c.uid == 0x103 ? 0u : 3u);
      ASSERT_EQ(f.fonts.size(), c.fonts);
      const Font& a = f.fonts[0];
      EXPECT_EQ(a.name, "Regular");
      EXPECT_EQ(a.postscript_name, "Minion-Regular");
      EXPECT_EQ(a.full_name, "Minion Regular");
      EXPECT_EQ(a.style_name_native, "$ID/Regular");
      EXPECT_EQ(a.full_name_native, "Minion Regular");
      EXPECT_EQ(a.font_type, 6);
      // Layout 2 carries no versions: the same kit font with version "1.0" comes back with an
      // empty one.
      EXPECT_EQ(a.version, c.versions ? "1.0" : "");
      EXPECT_FALSE(a.builtin);
      EXPECT_FALSE(a.platform_name);
      // Without an identifier chunk a font gets an empty name whose second member is true. With an
      // identifier that member is false, as the identifier test below shows.
      EXPECT_EQ(a.typekit_id, (object::Name{"", true}));
      // The layout 2 family has a single font, so reading fonts[1] there would run past the end.
      if (c.fonts > 1) {
        EXPECT_EQ(f.fonts[1].style_name_native, "Bold Italic");
        EXPECT_EQ(f.fonts[1].font_type, 1);
        EXPECT_EQ(f.fonts[1].version, "");
      }
    }
  }
}

TEST(Fonts, MissingFontsAndTheNameScanFallback) {
  for (const Order o : {Order::little, Order::big}) {
    SCOPED_TRACE(o == Order::big ? "big" : "little");
    // A well-formed missing-font record with one byte too many. Unlike layout 0 of the full
    // record, this form must be used up exactly.
    Bytes extra = kit::missing_record(u"Gone", {{u"Roman", false, u"R", false}}, o);
    extra.push_back(0);
    const Read got = dispatch({ob(0x100, k_family, {{k_record, kit::missing_record(u"Gone", {{u"Roman", false, u"Roman", false},
                                                                                             {u"kBold", true, u"Bold", true}},
                                                                                    o)}}),
                               ob(0x101, k_family, {{k_record, kit::missing_record(u"Empty", {}, o)}}),
                               ob(0x102, k_family, {{k_record, extra}}),
                               ob(0x103, k_family, {{k_record, Bytes{1, 0, 0xFF}}}),  // nothing to find: not stored
                               ob(0x104, k_family)},                                // no record: nothing
                              o);
    ASSERT_TRUE(got.co.fonts.contains(0x100));
    const auto& fonts = got.co.fonts.at(0x100).fonts;
    // The size is asserted before the elements are indexed, so a short list ends the test instead
    // of reading outside the vector.
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts[0].name, "Roman");
    EXPECT_FALSE(fonts[0].builtin);
    EXPECT_EQ(fonts[0].style_name_native, "Roman");
    EXPECT_EQ(fonts[0].platform_name, "Roman");
    // A missing font has no stored type, which the model shows as -1. Its PostScript name stays
    // empty for the same reason.
    EXPECT_EQ(fonts[0].font_type, -1);
    EXPECT_EQ(fonts[0].postscript_name, "");
    EXPECT_EQ(fonts[1].name, "kBold");
    // The builtin flag belongs to the font's name, which is kept as written. The "$ID/" prefix
    // goes on the style and platform names, so "Bold" becomes "$ID/Bold" while "kBold" is
    // untouched.
    EXPECT_TRUE(fonts[1].builtin);
    EXPECT_EQ(fonts[1].style_name_native, "$ID/Bold");
    EXPECT_EQ(fonts[1].platform_name, "$ID/Bold");

    // A missing-font record with no fonts is still a valid family: it is stored with its name and
    // gives no warning.
    ASSERT_TRUE(got.co.fonts.contains(0x101));
    EXPECT_EQ(got.co.fonts.at(0x101).name, "Empty");
    EXPECT_TRUE(got.co.fonts.at(0x101).fonts.empty());

    // A byte left over: no layout reads it, the scan finds the family's name.
    ASSERT_TRUE(got.co.fonts.contains(0x102));
    // Comparing the whole struct shows that the scan recovers the name and nothing else: native
    // name, script, builtin flag and fonts keep their empty values.
    EXPECT_EQ(got.co.fonts.at(0x102), (FontFamily{0x102, "Gone", "", 0, false, {}}));
    EXPECT_FALSE(got.co.fonts.contains(0x103));
    EXPECT_FALSE(got.co.fonts.contains(0x104));
    // Warnings print uids in decimal, so 258 is 0x102 and 259 is 0x103. The family without a
    // record, 0x104, is dropped silently and adds no third line.
    ASSERT_EQ(got.warnings.size(), 2u);
    EXPECT_EQ(got.warnings[0], "font family 258: fonts left out: corrupt database: missing-font record: bytes left");
    EXPECT_TRUE(got.warnings[1].starts_with("font family 259: fonts left out: ")) << got.warnings[1];
  }
}

// A reference record names another family and takes over its content. The target must hold a full
// record itself; a reference to a reference is refused, which also ends cycles.
TEST(Fonts, ReferencesAreFollowedOneLevel) {
  const Order o = Order::little;
  const Bytes full = kit::family_record(u"Minion", false, u"", k_fonts, 3, 0, o);
  const Read got = dispatch({ob(0x100, k_family, {{k_record, full}}),
                             ob(0x101, k_family, {{k_record, kit::reference_record(0x100, 0, o)}}),
                             ob(0x102, k_family, {{k_record, kit::reference_record(0x100, 3, o)}}),
                             ob(0x103, k_family, {{k_record, kit::reference_record(0x103, 0, o)}}),  // itself
                             ob(0x104, k_family, {{k_record, kit::reference_record(0x101, 0, o)}}),  // a reference
                             ob(0x105, k_family, {{k_record, kit::reference_record(0x106, 0, o)}}),  // ring
                             ob(0x106, k_family, {{k_record, kit::reference_record(0x105, 0, o)}}),
                             ob(0x107, k_family, {{k_record, kit::reference_record(0x200, 0, o)}}),  // another class
                             ob(0x108, k_family, {{k_record, kit::reference_record(0x109, 0, o)}}),  // no record
                             ob(0x109, k_family),
                             ob(0x200, 0x205)},
                            o);
  // The expected value is the target's own family with the uid changed, so the test proves that
  // each remaining field was taken over and the referring uid kept.
  FontFamily expected = got.co.fonts.at(0x100);
  expected.uid = 0x101;
  EXPECT_EQ(got.co.fonts.at(0x101), expected);
  // Family 0x102 refers to the same target but announces 3 fonts of its own. It keeps the name and
  // the other fields of the target, while the fonts are dropped with a warning.
  expected.uid = 0x102;
  expected.fonts.clear();
  EXPECT_EQ(got.co.fonts.at(0x102), expected);
  // None of these is stored, not even under a bare name, since a reference has no name of its own
  // to fall back on.
  for (const std::uint32_t uid : {0x103u, 0x104u, 0x105u, 0x106u, 0x107u, 0x108u}) EXPECT_FALSE(got.co.fonts.contains(uid)) << uid;
  // One warning for each refused reference and one for 0x102, in ascending uid order. In the ring,
  // 0x105 and 0x106 (261 and 262) each report the other.
  EXPECT_EQ(got.warnings, (std::vector<std::string>{
                              "font family 258: refers to family 256 and lists 3 fonts of its own; fonts left out",
                              "font family 259: refers to family 259, which cannot be read; left out",
                              "font family 260: refers to family 257, which cannot be read; left out",
                              "font family 261: refers to family 262, which cannot be read; left out",
                              "font family 262: refers to family 261, which cannot be read; left out",
                              "font family 263: refers to family 512, which cannot be read; left out",
                              "font family 264: refers to family 265, which cannot be read; left out",
                          }));
}

// Identifier lists that are shorter than, longer than and unreadable beside a two-font record, and
// a script number too large for a signed integer.
TEST(Fonts, IdentifiersAndTheWritingScript) {
  const Order o = Order::big;
  const Read got =
      dispatch({ob(0x100, k_family, {{k_record, kit::family_record(u"A", false, u"", k_fonts, 2147483649u, 0, o)},
                                     {k_ids, kit::identifier_list({u"tk-1"}, o)}}),
                ob(0x101, k_family, {{k_record, kit::family_record(u"B", true, u"", k_fonts, 0, 0, o)},
                                     {k_ids, kit::identifier_list({u"tk-1", u"tk-2", u"tk-3"}, o)}}),
                ob(0x103, k_family, {{k_record, kit::family_record(u"D", false, u"", k_fonts, 0, 0, o)},
                                     {k_ids, Bytes{0, 0, 0, 2, 0}}})},  // two names promised, none there
               o);
  const auto& a = got.co.fonts.at(0x100);
  // The value is 0x80000001, that is 2^31 + 1, above the signed 32-bit maximum of 2147483647. The
  // model still holds it as read; the warning concerns what IDML can express.
  EXPECT_EQ(a.writing_script, 2147483649u);
  // One identifier for two fonts: the first font takes it and the second is left as if there were
  // no list.
  EXPECT_EQ(a.fonts[0].typekit_id, (object::Name{"tk-1", false}));
  EXPECT_EQ(a.fonts[1].typekit_id, (object::Name{"", true}));
  // Three identifiers for two fonts: matching goes by position, and the surplus third one is
  // ignored without a warning.
  const auto& b = got.co.fonts.at(0x101);
  EXPECT_TRUE(b.builtin);
  EXPECT_EQ(b.fonts[1].typekit_id, (object::Name{"tk-2", false}));
  // An identifier list that cannot be read fails the record: the name alone is kept.
  EXPECT_EQ(got.co.fonts.at(0x103), (FontFamily{0x103, "D", "", 0, false, {}}));
  ASSERT_EQ(got.warnings.size(), 2u);
  EXPECT_EQ(got.warnings[0], "font family 256: writing script 0x80000001 is not an IDML integer; left out");
  EXPECT_TRUE(got.warnings[1].starts_with("font family 259: fonts left out: ")) << got.warnings[1];
}

// Stored names write a UTF-16 unit as four hex digits in angle brackets. Text that does not fit
// this form exactly, such as "<12G4>" or an unclosed "<0041", stays as it is.
TEST(Fonts, UnescapedNames) {
  // Adjacent surrogates combine: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A
  // lone or reversed half becomes U+FFFD, one for each half. In "<<0041>>" the outer brackets are
  // literal, so only the inner escape is replaced.
  const std::pair<std::string, std::string> cases[] = {
      {"A<0041>B", "AAB"},
      {"<00e9>t<00E9>", "\u00e9t\u00e9"},
      {"<D83D><DE00>", "\U0001F600"},
      {"<D83D>x", "\uFFFDx"},
      {"<DE00><D83D>", "\uFFFD\uFFFD"},
      {"<12G4>", "<12G4>"},
      {"a<", "a<"},
      {"<0041", "<0041"},
      {"<<0041>>", "<A>"},
      {"\u660e<0041>", "\u660eA"},
  };
  for (const auto& [stored, plain] : cases) {
    FontFamily f;
    f.name = stored;
    EXPECT_EQ(f.unescaped_name(), plain) << stored;
  }
}

}  // namespace
}  // namespace vt::indd
