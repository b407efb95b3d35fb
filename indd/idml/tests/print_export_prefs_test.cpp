// An INDD file whose preference object holds print, booklet, grid and export records converts to
// a package that the checker passes and the program's own import opens, with those settings in
// Preferences.xml.
#include <gtest/gtest.h>

#include <string>

#include "idml/import/entry.h"
#include "indd/idml/tests/package_files.h"
#include "indd/idml/write.h"
#include "indd/tests/prefs_records.h"

namespace vt::indd::idml {
namespace {

using namespace model::prefs::prefs_kit;

// The package is saved to disk first because the one-line script opens the archive by the path in
// sys.argv[1]. That path is quoted because it is joined to a shell command line.
std::string preferences_part(const std::vector<std::uint8_t>& package) {
  const auto at = files::save(package, "print-export.idml");
  return test_tools::command_output("/usr/bin/python3 -c 'import sys, zipfile; "
                                    "sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read(\"Resources/Preferences.xml\").decode())' " +
                                    test_tools::shell_quote(at.string()));
}

TEST(PrintExportPrefs, AConvertedFileWithThemOpens) {
  // The objects form a chain by uid: spread 20 lists object 50 in its 0x503 chunk, and 50 lists
  // page 60 in its 0x303 chunk, each list standing after eight zero bytes. Object 90 carries the
  // settings and is in neither list.
  kit::Description d;
  d.major = 16;
  d.spreads = {20};
  // Six doubles give the page an identity transform and four give its bounds, so it is 600 wide
  // and 800 high with its corner at the origin.
  const auto page = kit::DocObject{60, 0x50F, {{0x151, f64s({1, 0, 0, 1, 0, 0})}, {0x154, f64s({0, 0, 600, 800})}}, {}};
  d.objects = {{20, 0x900, {{0x503, cat({Bytes(8, 0), kit::u32_list({50}, Order::little)})}}, {}},
               {50, 0x301, {{0x302, words({30})}, {0x303, cat({Bytes(8, 0), kit::u32_list({60}, Order::little)})}}, {}},
               page,
               ob(90, model::prefs::k_prefs_class,
                  {{k_print_chunk, Print{}.bytes()},
                   {k_booklet_print_chunk, Print{}.bytes()},
                   {k_booklet_options_chunk, booklet_options(1, 2, 3, 4)},
                   {k_layout_grid_chunk, layout_grid()},
                   {k_story_grid_chunk, story_grid()},
                   {k_epub_chunk, Epub{}.bytes(52, 26)},
                   {k_html_chunk, html(6)},
                   {k_fixed_layout_chunk, fixed_layout(2)},
                   {k_publish_chunk, publish()}})};
  auto c = indd::convert(kit::document(d).bytes, "Settings.indd");
  ASSERT_TRUE(c) << c.error().text();
  // Warnings come back beside a successful result, so success alone does not show that the records
  // were decoded; the warning texts are searched as well.
  for (const auto& w : c->warnings) EXPECT_EQ(w.text.find("could not be read"), std::string::npos) << w.text;
  files::expect_checker_clean(c->idml, "print-export.idml");
  auto imported = vt::idml::import::import_idml(c->idml);
  ASSERT_TRUE(imported) << imported.error().reason;
  EXPECT_EQ(imported->page_count(), 1u);

  const std::string xml = preferences_part(c->idml);
  // Each piece is looked for on its own, so the order of the settings in the part is not checked.
  // A miss prints the whole part.
  for (const std::string_view piece :
       {R"(PaperWidthRange="100 200")", R"(FlattenerPresetName="$ID/kFlSt_Med")", R"(TopMargin="1" BottomMargin="2")",
        R"(<ImageablePaperSizeRect Left="0.00001" Top="18" Right="594.5" Bottom="1000000000000000000000" />)",
        R"(<MarkType type="enumeration">JMarkWithCircle</MarkType>)", R"(PrintRecord="$ID/AQID)", R"(Id="urn:uuid:1234")",
        R"(EpubNavigationStyles="TocStyleNavigation")", R"(PreserveLocalOverride="false")", R"(BlendingSpace="CMYK")",
        R"(CharacterCountSize="14")"})
    EXPECT_NE(xml.find(piece), std::string::npos) << piece << "\n" << xml;
}

}  // namespace
}  // namespace vt::indd::idml
