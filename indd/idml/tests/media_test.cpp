// Movies and sounds as the writer gives them: native paths from file URIs (a bad escape repaired
// and warned), playback settings by DOM version, the poster through the composed transform, and a
// package holding them that xmllint, the package checker and the program's own import accept.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "base/tests/tool_run.h"
#include "doc/document.h"
#include "idml/import/entry.h"
#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/items/media.h"
#include "indd/idml/state.h"
#include "indd/idml/tests/package_files.h"
#include "indd/idml/tests/one_page.h"
#include "indd/idml/tests/xml_text.h"

namespace vt::indd::idml {
namespace {

using model::document::Document;
using model::media::Media;

// The returned text keeps the wrapping P element, so expectations on the start of the output begin
// with the P tag and not with the media element.
std::string body(const std::function<void(vt::idml::xml::Xml&)>& write) { return xml_text::inside_p(write); }

// Takes the first match in the whole text, whichever element it stands in. The leading space stops
// Name from matching the tail of a longer attribute name, and the 3 added to the name's length
// skips that space, the equals sign and the opening quote.
std::optional<std::string> attr(const std::string& xml, const std::string& name) {
  const std::size_t at = xml.find(" " + name + "=\"");
  if (at == std::string::npos) return std::nullopt;
  const std::size_t from = at + name.size() + 3;
  return xml.substr(from, xml.find('"', from) - from);
}

// Takes two uids: the media's own and the next one for its link. Callers leave a gap after `uid`,
// and a poster starts at uid + 2.
Media movie(std::uint32_t uid, bool sound, std::string uri) {
  Media m;
  m.uid = uid;
  m.sound = sound;
  m.bounds = {0, 0, 320, 240};
  m.settings.description = "clip";
  m.settings.controller_skin = "SkinOverAll";
  model::item::Link l;
  l.uid = uid + 1;
  l.uri = std::move(uri);
  m.link = l;
  return m;
}

TEST(Media, NativePaths) {
  struct Case {
    std::string_view uri, path;
    bool repaired;
  };
  // Only a path with a drive letter gets backslashes; 1:/x keeps its slash. %20 decodes to a
  // space. %FF decodes to a byte that is not UTF-8, so U+FFFD replaces it and the path counts as
  // repaired. That literal is split because the b after \xBD would otherwise be read as another
  // hex digit.
  const Case cases[] = {
      {"file:C:/Media/a.mov", "C:\\Media\\a.mov", false},
      {"file:///Users/a/b.mov", "///Users/a/b.mov", false},
      {"file:/Users/my%20clip.mp4", "/Users/my clip.mp4", false},
      {"C:", "C:", false},
      {"1:/x", "1:/x", false},
      {"file:/a/%FFb.mp3", "/a/\xEF\xBF\xBD" "b.mp3", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    const items::NativePath p = items::native_path(c.uri);
    EXPECT_EQ(p.text, c.path);
    EXPECT_EQ(p.repaired, c.repaired);
  }
}

TEST(Media, PlaybackSettingsByVersion) {
  // 17 and 18 are the two sides of the limit: the three controller attributes are written below 18
  // and dropped from 18 on, while the rest must be the same in both.
  for (const std::uint32_t major : {17u, 18u}) {
    SCOPED_TRACE(major);
    Document d;
    d.major = major;
    const Writer w(d, "M.indd");
    Media m = movie(0x50, false, "file:/v/a.mov");
    m.settings.loop = true;
    m.settings.name = "Intro";
    const std::string xml = body([&](vt::idml::xml::Xml& x) { items::media(w, x, m, {}); });
    EXPECT_TRUE(xml.starts_with("<P><Movie Self=\"u50\" Name=\"Intro\" Description=\"clip\"")) << xml;
    EXPECT_EQ(attr(xml, "ShowControls").has_value(), major < 18);
    EXPECT_EQ(attr(xml, "ControllerSkin").has_value(), major < 18);
    EXPECT_EQ(attr(xml, "ShowController").has_value(), major < 18);
    // The single `loop` setting shows up twice, as the play mode and as MovieLoop.
    EXPECT_EQ(attr(xml, "PlayMode"), "RepeatPlay");
    EXPECT_EQ(attr(xml, "MovieLoop"), "true");
    EXPECT_EQ(attr(xml, "FilePath"), "/v/a.mov");
    EXPECT_NE(xml.find("<Link Self=\"u51\""), std::string::npos);
  }
  Document d;
  d.major = 16;
  const Writer w(d, "M.indd");
  Media sound = movie(0x60, true, "");
  // movie() gives every media a link, so it is removed here to leave the sound no source for a
  // path. With no name set either, FilePath, Name and the Link element must be absent, not empty.
  sound.link.reset();
  const std::string xml = body([&](vt::idml::xml::Xml& x) { items::media(w, x, sound, {}); });
  EXPECT_TRUE(xml.starts_with("<P><Sound Self=\"u60\" Description=\"clip\" PlayOnPageTurn=\"false\"")) << xml;
  EXPECT_EQ(attr(xml, "FilePath"), std::nullopt);
  EXPECT_EQ(attr(xml, "Name"), std::nullopt);
  EXPECT_EQ(xml.find("<Link"), std::string::npos);
}

TEST(Media, PosterThroughTheComposedTransform) {
  Document d;
  d.major = 16;
  const Writer w(d, "M.indd");
  Media m = movie(0x70, false, "file:/m.mov");
  m.transform = {0.5, 0, 0, 0.5, 0, 0};
  model::item::Graphic poster;
  // 0x71 is already the link that movie() made for the media.
  poster.uid = 0x72;
  poster.link.emplace();
  poster.link->uid = 0x73;
  poster.link->uri = "file:/poster.png";
  poster.image.emplace();
  poster.image->ppi = std::pair{72.0, 72.0};
  m.poster = poster;
  // The media at half size inside a frame at half size: the poster's 72 ppi shows as 288.
  const std::string xml = body([&](vt::idml::xml::Xml& x) { items::media(w, x, m, {0.5, 0, 0, 0.5, 10, 10}); });
  // 72 / (0.5 × 0.5) = 288 on each axis. Using only one of the two transforms would give 144; the
  // shift by 10 has no influence.
  EXPECT_EQ(attr(xml, "EffectivePpi"), "288 288") << xml;
  EXPECT_LT(xml.find("<Image Self=\"u72\""), xml.find("<Link Self=\"u71\"")) << "the poster before the media's link";
}

TEST(MediaRoundTrip, MoviesAndSoundsWriteACleanPackage) {
  Document d;
  model::item::PageItem& frame = files::rectangle_frame(files::one_page(d), 0x200, 320, 240);
  // Uids are hexadecimal in the XML but decimal in warnings, so this movie is "media 768" below.
  Media m = movie(0x300, false, "file:/clips/%FFbad%20name.mov");
  model::item::Graphic poster;
  poster.uid = 0x302;
  m.poster = poster;
  m.attrs.records = {{0x10816, model::attrs::Value{model::attrs::v::F64{250}}}};
  frame.media = {m, movie(0x310, true, "file:C:/Sounds/a.mp3")};
  std::vector<std::uint8_t> bytes;
  const auto written = write(d, "Media.indd", bytes);
  ASSERT_TRUE(written) << written.error();
  // Counts the one message instead of comparing the whole list, so other warnings do not fail the
  // test.
  EXPECT_EQ(std::ranges::count(*written, std::string("media 768: its file path is not UTF-8; each bad sequence is written as U+FFFD")), 1);
  EXPECT_EQ(std::ranges::count(*written, std::string("media 768: BlendingSetting Opacity 250 is outside the IDML range; left out")), 1);
  files::expect_checker_clean(bytes, "media.idml");
  const std::filesystem::path at = files::save(bytes, "media-xmllint.idml");
  // one_page gives the spread uid 0x100, which names its part Spread_u100.
  const std::string spread = test_tools::command_output("unzip -p " + test_tools::shell_quote(at.string()) + " Spreads/Spread_u100.xml");
  std::filesystem::remove(at);
  EXPECT_NE(spread.find("FilePath=\"/clips/\xEF\xBF\xBD" "bad name.mov\""), std::string::npos) << spread;
  EXPECT_NE(spread.find("FilePath=\"C:\\Sounds\\a.mp3\""), std::string::npos);
  // xmllint reads a file, so the extracted spread is saved on its own; with --noout its exit
  // status tells whether the XML is well-formed.
  const std::filesystem::path part = files::save(std::vector<std::uint8_t>(spread.begin(), spread.end()), "media-spread.xml");
  EXPECT_EQ(test_tools::run_command("xmllint --noout " + test_tools::shell_quote(part.string())).status, 0);
  std::filesystem::remove(part);
  auto imported = vt::idml::import::import_idml(bytes);
  ASSERT_TRUE(imported) << imported.error().reason;
  // The movie and the sound stay inside their frame and add no items to the spread.
  EXPECT_EQ((*imported->spreads)[0]->items.size(), 1u);
}

}  // namespace
}  // namespace vt::indd::idml
