/*
 * Feeds small XML literals and hand-built records to the selection helpers and compares what is
 * kept, in which order, and what is dropped. XML cases are parsed by `tree`; where elements come
 * back, `selves` turns the returned pointers into a list of ids, so one comparison covers
 * membership, order and duplicates. The parsed tree is kept as a named local because those
 * pointers lead into it.
 */
#include "idml/import/select.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "idml/xml/parse.h"

namespace vt::idml::import {
namespace {

// EXPECT is used because ASSERT cannot stand in a function that returns a value: a parse failure
// marks the test failed, prints the text, and the caller goes on with an empty element.
xml::El tree(std::string_view text) {
  auto parsed = xml::parse(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed ? std::move(*parsed) : xml::El();
}

std::vector<std::string> selves(const std::vector<const xml::El*>& elements) {
  std::vector<std::string> out;
  // An element without Self still takes a place in the list, as "?", so a wrongly chosen one shows
  // up.
  for (const xml::El* e : elements) out.emplace_back(e->get("Self").value_or("?"));
  return out;
}

TEST(IdmlSelect, ElementsEachReaderTakes) {
  const xml::El graphic = tree(
      "<idPkg:Graphic xmlns:idPkg=\"x\">"
      "<Color Self=\"c\"/><Tint Self=\"t\"/><Gradient Self=\"g\"/><Ink Self=\"i\"/>"
      "<ColorGroup Self=\"root\" IsRootColorGroup=\"true\"/>"
      "<ColorGroup Self=\"group\" IsRootColorGroup=\"false\"/>"
      "<ColorGroup Self=\"plain\"/>"
      "<ColorGroup Self=\"spaced\" IsRootColorGroup=\" true\"/>"
      "<ColorGroup Self=\"cased\" IsRootColorGroup=\"True\"/>"
      "<x:Color Self=\"prefixed\"/><color Self=\"lower\"/><Swatch Self=\"none\"/>"
      "<DashedStrokeStyle Self=\"d\"/><DottedStrokeStyle Self=\"o\"/><StripedStrokeStyle Self=\"s\"/>"
      "<StrokeStyle Self=\"builtin\"/><Ink Self=\"i2\"/>"
      "</idPkg:Graphic>");
  // "root" is skipped for the exact value "true"; " true" and "True" do not match, so those groups
  // stay. The prefix of x:Color is ignored, while the case of the name counts.
  EXPECT_EQ(selves(swatch_elements(graphic)),
            (std::vector<std::string>{"c", "t", "g", "group", "plain", "spaced", "cased", "prefixed"}));
  EXPECT_EQ(swatch_kind(*graphic.find("Tint")), SwatchKind::tint);
  EXPECT_EQ(selves(ink_elements(graphic)), (std::vector<std::string>{"i", "i2"}));
  EXPECT_EQ(selves(stroke_style_elements(graphic)), (std::vector<std::string>{"d", "o", "s"}));
}

TEST(IdmlSelect, ColourGroupMembersNamedBySwatchesRead) {
  const xml::El group = tree(
      "<ColorGroup><ColorGroupSwatch SwatchItemRef=\"Color/b\"/><ColorGroupSwatch "
      "SwatchItemRef=\"Color/never\"/>"
      "<ColorGroupSwatch/><Other SwatchItemRef=\"Color/a\"/><ColorGroupSwatch SwatchItemRef=\"Color/a\"/>"
      "<ColorGroupSwatch SwatchItemRef=\"Color/b\"/></ColorGroup>");
  const SwatchNames read{{"Color/a", "Alpha"}, {"Color/b", "Beta"}};
  // Members follow the group's own order, and the repeated Color/b is kept twice. Color/never has
  // no name in the map and is dropped, as are the swatch without a reference and the Other
  // element.
  EXPECT_EQ(color_group_members(group, read), (std::vector<std::string>{"Beta", "Alpha", "Beta"}));
  EXPECT_TRUE(color_group_members(group, {}).empty());
}

TEST(IdmlSelect, SectionsStartingTogetherCollapseToTheFirst) {
  const auto sections = [](std::vector<std::pair<std::uint64_t, std::string>> list) {
    std::vector<doc::Section> out;
    for (auto& [start, prefix] : list) {
      doc::Section section;
      section.start = start;
      section.prefix = prefix;
      out.push_back(section);
    }
    return out;
  };
  auto read = sections({{0, "a"}, {3, "b"}, {3, "c"}, {3, "d"}, {5, "e"}, {0, "f"}, {0, "g"}});
  collapse_sections(read);
  // Neighbours are compared, not the whole list: "f" starts at 0 like "a" but follows 5, so it
  // stays, and "g" falls to it.
  EXPECT_EQ(read, sections({{0, "a"}, {3, "b"}, {5, "e"}, {0, "f"}}));
  std::vector<doc::Section> none;
  collapse_sections(none);
  EXPECT_TRUE(none.empty());
}

TEST(IdmlSelect, ClippingPathsKeepOnlyDrawableSubPaths) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const auto line = [](geom::Point a, geom::Point b) {
    return geom::SubPath::polyline(std::vector{a, b}, false);
  };
  geom::SubPath bad_handle = line({0, 0}, {1, 1});
  bad_handle.anchors[1].out_handle = {1, nan};
  geom::SubPath bad_in = line({0, 0}, {1, 1});
  bad_in.anchors[0].in_handle = {-inf, 0};
  const geom::SubPath good = line({0, 0}, {10, 10});
  const geom::SubPath one = geom::SubPath::polyline(std::vector<geom::Point>{{5, 5}}, true);

  geom::PathData path{{one, good, line({0, 0}, {inf, 1}), bad_handle, bad_in, good}};
  sanitize_clipping_path(path);
  // One non-finite coordinate, even in a handle, drops the whole sub-path, and so does having a
  // single anchor. The two equal good paths both stay.
  EXPECT_EQ(path, (geom::PathData{{good, good}}));

  geom::PathData hopeless{{one, line({nan, 0}, {1, 1})}};
  sanitize_clipping_path(hopeless);
  EXPECT_TRUE(hopeless.subpaths.empty());
  EXPECT_TRUE(hopeless.is_empty());

  // A sound path keeps its shared sub-paths.
  const geom::PathData sound{{good}};
  geom::PathData copy = sound;
  sanitize_clipping_path(copy);
  // Compares identity, not content: a helper that wrote back an equal list would fail here.
  EXPECT_TRUE(copy.subpaths.same_object(sound.subpaths));
}

TEST(IdmlSelect, TableOfContentsEntriesAndTitle) {
  const xml::El style = tree(
      "<TOCStyle><TOCStyleEntry Self=\"1\"/><Properties/><TOCStyleEntry Self=\"2\"/><Other Self=\"x\"/>"
      "<TOCStyleEntry Self=\"3\"/></TOCStyle>");
  EXPECT_EQ(selves(toc_entries(style, 100)), (std::vector<std::string>{"1", "2", "3"}));
  // The limit counts matching entries, not children: the third entry is the fifth child.
  EXPECT_EQ(selves(toc_entries(style, 3)), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(selves(toc_entries(style, 2)), (std::vector<std::string>{"1", "2"}));
  EXPECT_TRUE(toc_entries(style, 0).empty());

  const std::pair<std::string_view, std::string_view> titles[] = {
      // The separator goes before the limit counts: five characters are kept, not four.
      {"Con\xE2\x80\xA9tents", "Conte"},
      {"\r\nAb\ncd\r", "Abcd"},
      // Characters, not bytes: three two-byte and one three-byte character.
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xE2\x82\xAC\xC3\xA9", "\xC3\xA9\xC3\xA9\xC3\xA9\xE2\x82\xAC\xC3\xA9"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xE2\x82\xAC\xC3\xA9\xC3\xA9",
       "\xC3\xA9\xC3\xA9\xC3\xA9\xE2\x82\xAC\xC3\xA9"},
      {"Tab\tkept", "Tab\tk"},
      {"\xE2\x80\xA8line", "\xE2\x80\xA8line"},
      {"", ""},
  };
  // Carriage returns, line feeds and U+2029 are gone before the count; a tab and U+2028 stay and
  // take one character each.
  for (const auto& [text, kept] : titles) {
    SCOPED_TRACE(text);
    EXPECT_EQ(toc_title(text, 5), kept);
  }
  EXPECT_EQ(toc_title("abc", 0), "");
  // Bytes that are not UTF-8 count as one character each and pass unchanged, which leaves room for
  // "a". The literal is split because the letters after \xFE are hex digits and would lengthen the
  // escape.
  EXPECT_EQ(toc_title("\xFF\xFE"
                      "abc",
                      3),
            "\xFF\xFE"
            "a");
}

TEST(IdmlSelect, FourSidesByName) {
  EXPECT_EQ(side_attribute("ParagraphBorder", Side::top, "Offset"), "ParagraphBorderTopOffset");
  EXPECT_EQ(side_attribute("", Side::right, "Inset"), "RightInset");
  EXPECT_EQ(side_attribute("ParagraphShading", Side::bottom), "ParagraphShadingBottom");
  const xml::El cell = tree(
      "<Cell TopInset=\"4\" LeftInset=\" 2.5 \" BottomInset=\"wide\">"
      "<Properties><RightInset>7</RightInset></Properties></Cell>");
  // Unreadable text reads as 0, blanks around a number are ignored, and the right side comes from
  // a child of Properties. The values run top, left, bottom, right, as k_sides does.
  EXPECT_EQ(read_sides(cell, "", "Inset"), (Sides{4, 2.5, 0, 7}));
  const xml::El none = tree("<Para ParagraphBorderTopOffset=\"1e999\" ParagraphBorderLeftOffset=\"nan\"/>");
  // 1e999 overflows a double and nan is no length, so both read as 0.
  EXPECT_EQ(read_sides(none, "ParagraphBorder", "Offset"), Sides{});
  std::vector<std::string> names;
  for (const Side side : k_sides) names.emplace_back(side_name(side));
  EXPECT_EQ(names, (std::vector<std::string>{"Top", "Left", "Bottom", "Right"}));
}

}  // namespace
}  // namespace vt::idml::import
