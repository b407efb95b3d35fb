// Property elements built as trees and streamed, and colours written as properties.
#include <gtest/gtest.h>

#include "idml/xml/write.h"
#include "indd/idml/properties.h"
#include "indd/model/spread.h"

namespace vt::indd::idml::format {
namespace {

// Removes everything through the end of the XML declaration, then newlines and tabs, so expected
// text can be written on one line. Spaces stay, including the one before a self-closing slash. The
// text must hold a declaration: a failed find gives npos, and npos + 2 wraps round to 1.
std::string flat(std::string text) {
  text.erase(0, text.find("?>") + 2);
  std::erase_if(text, [](char c) { return c == '\n' || c == '\t'; });
  return text;
}

std::string written(const values::Node& n) {
  vt::idml::xml::Xml x;
  n.write(x);
  return flat(x.finish());
}

TEST(Properties, ColoursAsProperties) {
  // A component may miss a whole number of 255ths by about 0.000001: 128/255 plus 0.0000009 is
  // still written as 128, plus 0.0000011 is not. A green of 0.5 comes to 127.5, so that colour
  // gets no property at all, and neither does one with a NaN.
  struct Case {
    Rgb rgb;
    std::optional<std::string> written;
  } cases[] = {
      {{0.31, 0.6, 1.0}, "<LayerColor type=\"enumeration\">LightBlue</LayerColor>"},
      {{1.0, 128.0 / 255, 0.0},
       "<LayerColor type=\"list\"><ListItem type=\"double\">255</ListItem><ListItem type=\"double\">128</ListItem>"
       "<ListItem type=\"double\">0</ListItem></LayerColor>"},
      {{1.0, 128.0 / 255 + 0.0000009, 0.0},
       "<LayerColor type=\"list\"><ListItem type=\"double\">255</ListItem><ListItem type=\"double\">128</ListItem>"
       "<ListItem type=\"double\">0</ListItem></LayerColor>"},
      {{1.0, 128.0 / 255 + 0.0000011, 0.0}, std::nullopt},
      {{1.0, 0.5, 0.0}, std::nullopt},
      {{0.1, 0.2, 0.3}, std::nullopt},
      {{std::nan(""), 0.2, 0.3}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto n = ui_color_property("LayerColor", c.rgb);
    // The node is written only when there is one, and comparing optionals keeps a missing property
    // apart from one with empty text.
    EXPECT_EQ(n ? std::optional(written(*n)) : std::nullopt, c.written) << c.rgb.red << " " << c.rgb.green;
  }
}

TEST(Properties, PageColours) {
  using Kind = model::spread::PageColor::Kind;
  // The unnamed rgb colour, whose red comes to 25.5, and the unreadable colour both give no
  // property; neither falls back to Nothing, which is a setting in its own right.
  struct Case {
    model::spread::PageColor colour;
    std::optional<std::string> written;
  } cases[] = {
      {{Kind::use_master, {}}, "<PageColor type=\"enumeration\">UseMasterColor</PageColor>"},
      {{Kind::nothing, {}}, "<PageColor type=\"enumeration\">Nothing</PageColor>"},
      {{Kind::rgb, {0.31, 0.6, 1.0}}, "<PageColor type=\"enumeration\">LightBlue</PageColor>"},
      {{Kind::rgb, {0.1, 0.2, 0.3}}, std::nullopt},
      {{Kind::unreadable, {}}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto n = page_color(c.colour);
    EXPECT_EQ(n ? std::optional(written(*n)) : std::nullopt, c.written) << static_cast<int>(c.colour.kind);
  }
}

TEST(Properties, BuiltAndStreamedAlike) {
  // One property for each shape of value: attributes without a type, text that needs escaping,
  // empty text, a list of records and a list of lists.
  const attrs::Property props[] = {
      {"Label", "", attrs::Pairs{{"a", "1"}, {"b", "2"}}},
      {"Name", "string", std::string("x<y")},
      {"Empty", "string", std::string()},
      {"Cell", "list", attrs::Records{{{"Key", "string", "k"}, {"Value", "double", "2"}}}},
      {"Insets", "list", attrs::Lists{{{"unit", "0"}, {"unit", "1.5"}}}},
  };
  values::Node built;
  built.name = "Properties";
  for (const auto& p : props) built.children.push_back(prop_node(p));
  vt::idml::xml::Xml x;
  properties_with(x, props);
  const std::string streamed = flat(x.finish());
  EXPECT_EQ(streamed, written(built));
  // The two routes could agree and both be wrong, so the text itself is pinned too.
  EXPECT_EQ(streamed,
            "<Properties><Label a=\"1\" b=\"2\" /><Name type=\"string\">x&lt;y</Name><Empty type=\"string\"></Empty>"
            "<Cell type=\"list\"><ListItem type=\"record\"><Key type=\"string\">k</Key><Value type=\"double\">2</Value>"
            "</ListItem></Cell><Insets type=\"list\"><ListItem type=\"list\"><ListItem type=\"unit\">0</ListItem>"
            "<ListItem type=\"unit\">1.5</ListItem></ListItem></Insets></Properties>");

  // With neither properties nor extras no Properties element is opened, so E closes itself; a
  // single extra node is enough to open one.
  vt::idml::xml::Xml none;
  none.start("E");
  properties_with(none, {});
  none.end();
  EXPECT_EQ(flat(none.finish()), "<E />");
  vt::idml::xml::Xml extra;
  const values::Node extras[] = {values::embedded("<Extra k='v'/>")};
  properties_with(extra, {}, extras);
  EXPECT_EQ(flat(extra.finish()), "<Properties><Extra k=\"v\" /></Properties>");
}

TEST(Properties, SetPropertyFindsOrMakesProperties) {
  // Pure red has a name, so the optional holds a node. The existing LayerColor is replaced where
  // it stands and its sibling Old is kept.
  const values::Node colour = *ui_color_property("LayerColor", {1, 0, 0});
  const values::Node later = set_property(values::embedded("<Layer><X/><Properties><Old/><LayerColor/></Properties></Layer>"), colour);
  EXPECT_EQ(written(later),
            "<Layer><X /><Properties><Old /><LayerColor type=\"enumeration\">Red</LayerColor></Properties></Layer>");
  // Without a Properties child one is made, and it goes in front of X.
  const values::Node made = set_property(values::embedded("<Layer><X/></Layer>"), colour);
  EXPECT_EQ(written(made), "<Layer><Properties><LayerColor type=\"enumeration\">Red</LayerColor></Properties><X /></Layer>");
}

}  // namespace
}  // namespace vt::indd::idml::format
