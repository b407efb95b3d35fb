// The kit's packages and the exporter's packages read by Scribus 1.5.8 (Debian's scribus, a test-only
// package): its page count and page sizes must equal the importer's.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/json.h"
#include "base/name_escape.h"
#include "base/tests/tool_run.h"
#include "color/swatch.h"
#include "doc/new_document.h"
#include "doc/table_grid.h"
#include "doc/table_styles.h"
#include "geom/shapes.h"
#include "idml/export/entry.h"
#include "idml/import/entry.h"
#include "idml/import/importer.h"
#include "idml/package/package.h"
#include "idml/package_basics.h"
#include "idml/tests/kit/package_kit.h"
#include "idml/values/format.h"

namespace vt::idml {
namespace {

namespace fs = std::filesystem;
using kit::Bytes;
using test_tools::run_command;
using test_tools::shell_quote;
using xml::El;

struct PeerItem {
  std::string type;
  double x = 0, y = 0, width = 0, height = 0;
  std::string fill;
};

struct PeerRead {
  std::string error;  ///< the probe's or Scribus's refusal; empty when it read the file
  std::size_t pages = 0;
  std::vector<std::array<double, 2>> sizes;
  std::vector<std::string> layers;
  /// Per page, the items Scribus placed on it.
  std::vector<std::vector<PeerItem>> items;
  /// Colour name → CMYK, each 0 to 255, as Scribus keeps it.
  std::map<std::string, std::array<double, 4>> colors;
  /// Colour name → RGB, each 0 to 255, as Scribus gives it.
  std::map<std::string, std::array<double, 3>> rgb;
  std::string raw;
  /// The whole text of each text frame's story, by the frame's name (its `Self`).
  std::map<std::string, std::string> frames;
  /// Each paragraph's settings as Scribus saves them, by the frame's name.
  std::map<std::string, std::vector<std::map<std::string, std::string>>> paragraphs;
  /// Per frame, the text runs as Scribus saves them, each with the settings it states ("FONT",
  /// "FONTSIZE", "FCOLOR", "FSHADE", "BASEO"); a paragraph end is a run "\r".
  std::map<std::string, std::vector<std::pair<std::string, std::map<std::string, std::string>>>> styles;
};

class ScribusPeer : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() / fmt::format("vt-idml-scribus-{}-{}", ::getpid(),
                                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override {
    if (run_command("command -v scribus >/dev/null && command -v xvfb-run >/dev/null").status != 0)
      GTEST_SKIP() << "scribus or xvfb-run is missing (Debian packages scribus, xvfb; scripts/deps.d/idml.list)";
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  /// What Scribus reads of the package, through the probe run headless.
  PeerRead scribus_reads(const Bytes& bytes, const std::string& name) {
    const fs::path in = dir / (name + ".idml");
    const fs::path out = dir / (name + ".json");
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A home of its own keeps the user's Scribus settings (a default page size, say) out of the
    // reading and the test's out of the user's. The bound is for a Scribus that hangs on a dialog
    // the probe cannot answer, not a measure.
    const fs::path home = dir / "home";
    fs::create_directories(home);
    fs::permissions(home, fs::perms::owner_all, fs::perm_options::replace);
    const std::string h = shell_quote(home.string());
    const test_tools::ToolRun run = run_command("HOME=" + h + " XDG_CONFIG_HOME=" + h + " XDG_RUNTIME_DIR=" + h +
                                                " timeout 300 xvfb-run -a scribus -g -ns -py " VT_IDML_SCRIBUS_PROBE " " +
                                                shell_quote(in.string()) + " " + shell_quote(out.string()) + " 2>&1");
    PeerRead r;
    std::stringstream text;
    text << std::ifstream(out).rdbuf();
    const auto json = base::json::parse(text.str());
    if (!json) {
      r.error = fmt::format("no answer from the probe (exit {}): {}", run.status, run.out);
      return r;
    }
    if (json->contains("error")) {
      r.error = (*json)["error"].get<std::string>();
      return r;
    }
    r.pages = (*json)["pages"].get<std::uint64_t>();
    for (const auto& s : (*json)["sizes"]) r.sizes.push_back({s[0].get<double>(), s[1].get<double>()});
    for (const auto& l : (*json)["layers"]) r.layers.push_back(l.get<std::string>());
    for (const auto& page : (*json)["items"]) {
      std::vector<PeerItem>& on_page = r.items.emplace_back();
      for (const auto& i : page)
        on_page.push_back({i["type"].get<std::string>(), i["x"].get<double>(), i["y"].get<double>(),
                           i["width"].get<double>(), i["height"].get<double>(),
                           i["fill"].is_null() ? std::string() : i["fill"].get<std::string>()});
    }
    if (json->contains("colors"))
      for (const auto& [name, cmyk] : (*json)["colors"].items())
        r.colors[name] = {cmyk[0].get<double>(), cmyk[1].get<double>(), cmyk[2].get<double>(), cmyk[3].get<double>()};
    if (json->contains("rgb"))
      for (const auto& [name, v] : (*json)["rgb"].items()) r.rgb[name] = {v[0].get<double>(), v[1].get<double>(), v[2].get<double>()};
    r.raw = text.str();
    if (json->contains("frames"))
      for (const auto& [name, text] : (*json)["frames"].items()) r.frames.emplace(name, text.get<std::string>());
    if (json->contains("paragraphs"))
      for (const auto& [name, paras] : (*json)["paragraphs"].items())
        for (const auto& para : paras) {
          auto& settings = r.paragraphs[name].emplace_back();
          for (const auto& [key, value] : para.items()) settings.emplace(key, value.get<std::string>());
        }
    if (json->contains("styles"))
      for (const auto& [name, chars] : (*json)["styles"].items())
        for (const auto& c : chars) {
          auto& run = r.styles[name].emplace_back(c[0].get<std::string>(), std::map<std::string, std::string>{});
          for (const auto& [key, value] : c[1].items()) run.second.emplace(key, value.get<std::string>());
        }
    return r;
  }
};

std::vector<std::array<double, 2>> our_sizes(const Bytes& bytes) {
  import::ImportLimits limits;
  limits.clock = [] { return std::int64_t{7}; };
  auto got = import::import_idml_report_with_previews(bytes, {}, {}, limits);
  EXPECT_TRUE(got) << got.error().text();
  std::vector<std::array<double, 2>> sizes;
  if (!got) return sizes;
  for (const auto& spread : *got->document.spreads)
    for (const doc::Page& p : spread->pages) sizes.push_back({p.width, p.height});
  return sizes;
}

El page(std::string_view self, double x, double width, double height, std::string_view parent = "") {
  El p = El::make("Page")
             .attr("Self", self)
             .attr("GeometricBounds", fmt::format("0 0 {} {}", values::num(height), values::num(width)))
             .attr("ItemTransform", fmt::format("1 0 0 1 {} 0", values::num(x)));
  if (!parent.empty()) p.set("AppliedMaster", parent);
  return p;
}

/// A package laid out as the format's own writers lay it out: the preferences in
/// "Resources/Preferences.xml" (the page size every page takes unless it gives its own), one part
/// per spread, each spread of pages of that size.
Bytes parted_package(double width, double height, bool facing, const std::vector<std::size_t>& pages_per_spread,
                     bool with_parent = false) {
  std::vector<kit::Part> parts;
  parts.push_back({"Resources/Preferences.xml",
                   kit::part_root("Preferences", {El::make("DocumentPreference")
                                                      .attr("PageWidth", values::num(width))
                                                      .attr("PageHeight", values::num(height))
                                                      .attr("FacingPages", facing)})});
  if (with_parent)
    parts.push_back({"MasterSpreads/MasterSpread_m1.xml",
                     kit::part_root("MasterSpread", {El::make("MasterSpread")
                                                         .attr("Self", "m1")
                                                         .attr("Name", "A-Parent")
                                                         .attr("ItemTransform", "1 0 0 1 0 0")
                                                         .child(page("mp1", -width, width, height))
                                                         .child(page("mp2", 0, width, height))})});
  std::size_t n = 0;
  for (std::size_t s = 0; s < pages_per_spread.size(); ++s) {
    El spread = El::make("Spread").attr("Self", fmt::format("sp{}", s)).attr("ItemTransform", "1 0 0 1 0 0");
    // Facing spreads put the spine at the origin, after the first page.
    const double first_x = facing && pages_per_spread[s] > 1 ? -width : 0.0;
    for (std::size_t k = 0; k < pages_per_spread[s]; ++k, ++n)
      spread.push(page(fmt::format("pg{}", n), first_x + width * static_cast<double>(k), width, height, with_parent ? "m1" : ""));
    parts.push_back({fmt::format("Spreads/Spread_sp{}.xml", s), kit::part_root("Spread", {std::move(spread)})});
  }
  return kit::package(parts);
}

TEST_F(ScribusPeer, KitPackagesHaveThePagesScribusReads) {
  struct Case {
    std::string name;
    Bytes package;
    // Scribus 1.5.8 gives every page the size of the preferences part's DocumentPreference and
    // reads none held in the designmap itself (as `kit::pages_package` holds them): for such a
    // package only the page count is compared.
    bool sizes_compared;
  };
  const std::vector<Case> cases = {
      {"one_page", kit::pages_package({{612, 792}}), false},
      {"pages_of_two_sizes", kit::pages_package({{300, 400}, {500, 700}}), false},
      {"a4_with_bleed", kit::pages_package({{595.276, 841.89}}, 9), false},
      {"single_pages", parted_package(300, 400, false, {1, 1, 1}), true},
      {"facing_pages", parted_package(612, 792, true, {1, 2, 2, 1}), true},
      {"three_page_spread", parted_package(612, 792, true, {3}), true},
      {"fractional_size_on_a_parent", parted_package(419.53, 595.28, true, {1, 2}, true), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::array<double, 2>> ours = our_sizes(c.package);
    ASSERT_FALSE(ours.empty());
    const PeerRead peer = scribus_reads(c.package, c.name);
    ASSERT_EQ(peer.error, "");
    ASSERT_EQ(peer.pages, ours.size());
    ASSERT_EQ(peer.sizes.size(), ours.size());
    if (!c.sizes_compared) continue;
    for (std::size_t i = 0; i < ours.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(peer.sizes[i][0], ours[i][0], 0.01);
      EXPECT_NEAR(peer.sizes[i][1], ours[i][1], 0.01);
    }
  }
}

/// The text of the story each text frame shows, by the frame's `Self`, paragraphs ended by "\r"
/// as Scribus ends them.
/// Runs the import's passes over the package and calls `each` with every text frame's `Self` and
/// its story, while the importer still holds them.
template <class Each>
void each_frame_story(const Bytes& bytes, Each each) {
  auto package = Package::open(bytes);
  if (!package) {
    ADD_FAILURE() << package.error().text();
    return;
  }
  xml::NodeBudget nodes;
  import::Report report;
  auto gathered = import::gather(*package, nodes, report);
  if (!gathered) {
    ADD_FAILURE() << gathered.error().text();
    return;
  }
  import::Importer im({}, {});
  EXPECT_TRUE(im.run(gathered->elements));
  for (const auto& [self, id] : im.item_refs) {
    const auto story = im.frame_stories.find(id);
    if (story != im.frame_stories.end()) each(self, im.stories.at(story->second), im);
  }
}

std::map<std::string, std::string> our_frame_texts(const Bytes& bytes) {
  std::map<std::string, std::string> out;
  each_frame_story(bytes, [&](const std::string& self, const doc::Story& story, const import::Importer&) {
    std::string text = story.text();
    std::ranges::replace(text, '\n', '\r');
    out.emplace(self, std::move(text));
  });
  return out;
}

TEST_F(ScribusPeer, KitStoriesHaveTheTextScribusReads) {
  struct Case {
    std::string name;
    Bytes package;
  };
  const std::vector<Case> cases = {
      {"small", kit::small_package()},
      {"threaded", kit::threaded_package(12)},
      {"large", kit::large_package(2, 3, 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::map<std::string, std::string> ours = our_frame_texts(c.package);
    ASSERT_FALSE(ours.empty());
    PeerRead peer = scribus_reads(c.package, c.name);
    // Once in several runs on a loaded machine Scribus opened the small package with its pages and
    // no items; a second reading is its own answer.
    if (peer.error.empty() && peer.frames.empty()) peer = scribus_reads(c.package, c.name + "_again");
    ASSERT_EQ(peer.error, "");
    // Scribus 1.5.8 leaves out a threaded frame on a later spread (the threaded package's second
    // frame): every frame it does read shows the story we read for it.
    ASSERT_FALSE(peer.frames.empty());
    for (const auto& [name, text] : peer.frames) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(ours.contains(name));
      EXPECT_EQ(text, ours.at(name));
    }
  }
}

// Scribus reads a paragraph's alignment, indents, spacing and drop cap from the same ranges: each
// paragraph it saves holds the values we read.
TEST_F(ScribusPeer, KitParagraphsHaveTheSettingsScribusReads) {
  const Bytes package = kit::formatted_package(kit::formatted_paragraphs(true));
  auto ours = import::import_idml_report_with_previews(package, {}, {});
  ASSERT_TRUE(ours) << ours.error().text();
  const doc::Story& story = *ours->document.stories->begin()->second;
  PeerRead peer = scribus_reads(package, "formatted");
  if (peer.error.empty() && peer.paragraphs.empty()) peer = scribus_reads(package, "formatted_again");
  ASSERT_EQ(peer.error, "");
  ASSERT_TRUE(peer.paragraphs.contains("tf0")) << peer.raw;
  const auto& theirs = peer.paragraphs.at("tf0");
  ASSERT_GE(theirs.size(), 7u) << peer.raw;
  const auto number = [](const std::map<std::string, std::string>& p, const char* key) {
    const auto found = p.find(key);
    return found == p.end() ? 0.0 : std::stod(found->second);
  };
  // Scribus's alignments in order: left, centre, right, justified, forced.
  const auto align_code = [](doc::Align a) {
    switch (a) {
      case doc::Align::center: return 1.0;
      case doc::Align::right: return 2.0;
      case doc::Align::left_justified: return 3.0;
      case doc::Align::fully_justified: return 4.0;
      default: return 0.0;
    }
  };
  std::size_t set = 0;
  for (std::size_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(fmt::format("paragraph {}", i));
    const doc::ParaProps p = ours->document.styles->resolve_para(story.para_format(i)).first;
    const auto& t = theirs[i];
    EXPECT_EQ(number(t, "ALIGN"), align_code(p.align));
    EXPECT_EQ(number(t, "INDENT"), p.left_indent);
    EXPECT_EQ(number(t, "RMARGIN"), p.right_indent);
    EXPECT_EQ(number(t, "FIRST"), p.first_line_indent);
    EXPECT_EQ(number(t, "VOR"), p.space_before);
    EXPECT_EQ(number(t, "NACH"), p.space_after);
    EXPECT_EQ(number(t, "DROP") != 0.0, p.drop_cap_lines > 0);
    if (p.drop_cap_lines > 0) {
      EXPECT_EQ(number(t, "DROPLIN"), p.drop_cap_lines);
    }
    set += p.left_indent != 0 || p.drop_cap_lines > 0 || p.align != doc::Align::left;
  }
  EXPECT_GE(set, 2u) << "the kit's settings reach the comparison";
}

/// Each character of each frame's story as the document resolves it, by the frame's `Self`.
std::map<std::string, std::vector<doc::CharProps>> our_frame_styles(const Bytes& bytes) {
  std::map<std::string, std::vector<doc::CharProps>> out;
  each_frame_story(bytes, [&](const std::string& self, const doc::Story& story, const import::Importer& im) {
    auto& chars = out[self];
    std::size_t at = 0;
    for (const doc::CharRun& run : story.runs()) {
      const doc::CharProps p = im.styles.resolve_char(im.styles.resolve_para(story.para_format(story.para_at(at))).second, run.format);
      chars.insert(chars.end(), run.len, p);
      at += run.len;
    }
  });
  return out;
}

// Scribus reads the character settings of character ranges (not those of paragraph ranges): each
// one it states in its saved file is the one the document resolves for those characters.
TEST_F(ScribusPeer, KitStylesHaveTheFontsSizesAndColoursScribusReads) {
  struct Case {
    std::string name;
    Bytes package;
  };
  const std::vector<Case> cases = {
      {"styled", kit::styled_package()},
      {"attributes", kit::large_package(1, 2, 2, false, true)},
  };
  std::map<std::string, std::size_t> compared;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto ours = our_frame_styles(c.package);
    ASSERT_FALSE(ours.empty());
    PeerRead peer = scribus_reads(c.package, c.name);
    if (peer.error.empty() && peer.styles.empty()) peer = scribus_reads(c.package, c.name + "_again");
    ASSERT_EQ(peer.error, "");
    ASSERT_FALSE(peer.styles.empty()) << peer.raw;
    for (const auto& [name, runs] : peer.styles) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(ours.contains(name));
      const std::vector<doc::CharProps>& mine = ours.at(name);
      std::size_t at = 0;
      for (const auto& [text, stated] : runs) {
        SCOPED_TRACE(text);
        // Scribus ends the story with a paragraph end of its own.
        if (at == mine.size() && text == "\r") break;
        ASSERT_LE(at + text.size(), mine.size());
        for (std::size_t i = at; i < at + text.size(); ++i) {
          const doc::CharProps& p = mine[i];
          for (const auto& [key, value] : stated) {
            ++compared[key];
            const double number = std::strtod(value.c_str(), nullptr);
            if (key == "FONT") {
              EXPECT_EQ(value, p.font_family + " " + p.font_style);
            } else if (key == "FONTSIZE") {
              EXPECT_DOUBLE_EQ(number, p.size);
            } else if (key == "BASEO") {
              EXPECT_DOUBLE_EQ(number, p.baseline_shift);
            } else if (key == "FSHADE") {
              EXPECT_NEAR(number, p.fill_tint * 100.0, 1e-4);
            } else {
              // Scribus names the swatches without the brackets of the program's own, and paper white.
              EXPECT_EQ(value, p.fill == "[Paper]"           ? std::string("White")
                               : p.fill.starts_with("[") ? p.fill.substr(1, p.fill.size() - 2)
                                                         : p.fill);
            }
          }
        }
        at += text.size();
      }
    }
  }
  // The check compared what it is for. Scribus 1.5.8 keeps a font's name only when the package's
  // font list names it (the styled package's does) and puts its default font otherwise; it states
  // no text colour for these packages, whose swatches are the built-in ones, but their shades.
  for (const char* key : {"FONT", "FONTSIZE", "FSHADE", "BASEO"}) EXPECT_GT(compared[key], 0u) << key;
  std::string counts;
  for (const auto& [key, n] : compared) counts += fmt::format(" {}={}", key, n);
  RecordProperty("compared", counts);
}

El box_geometry(double l, double t, double r, double b) {
  El array = El::make("PathPointArray");
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{{l, t}, {l, b}, {r, b}, {r, t}})
    array.push(El::make("PathPointType").attr("Anchor", fmt::format("{} {}", values::num(x), values::num(y))));
  return El::make("Properties").child(
      El::make("PathGeometry").child(El::make("GeometryPathType").attr("PathOpen", "false").child(std::move(array))));
}

TEST_F(ScribusPeer, ShapesAndPictureFramesLieWhereScribusPutsThem) {
  // Pages with the spread's origin at their centre, as the format's writers place them; the frames
  // through their transforms, a picture embedded in two of them.
  const std::vector<std::uint8_t> png = base64_decode("iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP4z8DAwMDAxMDAwMDAAAANHQEDasKb6QAAAABJRU5ErkJggg==");
  struct Frame {
    std::string kind, transform, fill;
    std::array<double, 4> box;
    bool picture = false;
  };
  const std::vector<Frame> frames = {
      {"Rectangle", "1 0 0 1 -296 -376", "Color/Black", {0, 0, 100, 50}},
      {"Oval", "2 0 0 1 -206 -96", "Color/Paper", {0, 0, 50, 50}},
      {"Polygon", "1 0 0 1 0 0", "Swatch/None", {-20.5, -10.25, 40, 30}},
      // A picture frame whose outline starts 10 pt from its origin came out of Scribus 1.5.8 grown
      // by 7.5 pt on every side, its own reading; this one starts at its origin.
      {"Rectangle", "1 0 0 1 60 110", "Color/Paper", {0, 0, 200, 150}, true},
      {"Rectangle", "0.5 0 0 0.5 -100 200", "Color/Black", {0, 0, 80, 60}, true},
  };
  El spread = El::make("Spread").attr("Self", "sp0").attr("ItemTransform", "1 0 0 1 0 0").child(
      El::make("Page").attr("Self", "pg0").attr("GeometricBounds", "0 0 792 612").attr("ItemTransform", "1 0 0 1 -306 -396"));
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const Frame& f = frames[i];
    El e = El::make(f.kind).attr("Self", fmt::format("it{}", i)).attr("ItemTransform", f.transform).attr("FillColor", f.fill)
               .child(box_geometry(f.box[0], f.box[1], f.box[2], f.box[3]));
    if (f.picture)
      e.push(El::make("Image").attr("Self", fmt::format("im{}", i)).attr("ItemTransform", fmt::format("1 0 0 1 {} {}", f.box[0], f.box[1]))
                 .child(El::make("Properties").child(El::make("GraphicBounds").attr("Left", "0").attr("Top", "0").attr("Right", "2")
                                                         .attr("Bottom", "2"))
                            .child(El::make("Contents").text(base64_encode(png)))));
    spread.push(std::move(e));
  }
  std::vector<kit::Part> parts;
  parts.push_back({"Resources/Preferences.xml",
                   kit::part_root("Preferences", {El::make("DocumentPreference").attr("PageWidth", "612").attr("PageHeight", "792")
                                                      .attr("FacingPages", false)})});
  parts.push_back({"Spreads/Spread_sp0.xml", kit::part_root("Spread", {std::move(spread)})});
  const Bytes bytes = kit::package(parts);

  auto got = import::import_idml_report_with_previews(bytes, {}, {});
  ASSERT_TRUE(got) << got.error().text();
  const doc::Spread& ours = *got->document.spreads->at(0);
  const doc::Page& page = ours.pages.at(0);
  const PeerRead peer = scribus_reads(bytes, "shapes");
  ASSERT_EQ(peer.error, "");
  ASSERT_EQ(peer.items.size(), 1u);
  ASSERT_EQ(peer.items[0].size(), ours.items.size()) << "one object a frame";
  ASSERT_EQ(ours.items.size(), frames.size());
  const std::map<std::string, std::string> swatches = {{"Color/Black", "[Black]"}, {"Color/Paper", "[Paper]"}, {"Swatch/None", "[None]"}};
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    const geom::Rect b = ours.items[i]->bounds();
    const PeerItem& o = peer.items[0][i];
    EXPECT_NEAR(o.x, b.x0 - page.x, 0.01);
    EXPECT_NEAR(o.y, b.y0, 0.01);
    EXPECT_NEAR(o.width, b.width(), 0.01);
    EXPECT_NEAR(o.height, b.height(), 0.01);
    // Scribus names a colour by the package's reference; ours by the swatch it resolves to.
    EXPECT_EQ(o.fill, frames[i].fill == "Swatch/None" ? "None" : frames[i].fill);
    EXPECT_EQ(ours.items[i]->fill->swatch, swatches.at(frames[i].fill));
    EXPECT_EQ(ours.items[i]->content.graphic() != nullptr, frames[i].picture);
  }
}

TEST_F(ScribusPeer, ScribusOpensExportedPackagesWithTheirLayers) {
  doc::NewDocument setup;
  setup.pages = 3;
  doc::Document d = doc::make_document(setup);
  doc::Layer notes;
  notes.id = doc::LayerId{d.alloc()};
  notes.name = "Notes";
  d.layers.push_back(notes);
  auto bytes = exporter::export_idml_with(d, {});
  ASSERT_TRUE(bytes) << bytes.error();
  const PeerRead peer = scribus_reads(*bytes, "exported");
  ASSERT_EQ(peer.error, "");
  // Scribus opens any file, giving one it cannot read a "Background" layer of its own; the layer
  // names show it read the designmap. It lists them in the package's order, the document's reversed.
  std::vector<std::string> ours;
  for (const doc::Layer& l : d.layers) ours.insert(ours.begin(), l.name);
  EXPECT_EQ(peer.layers, ours);
  // The pages Scribus shows are the exported ones.
  ASSERT_EQ(peer.pages, 3u);
  for (const auto& size : peer.sizes) {
    EXPECT_NEAR(size[0], setup.width, 0.01);
    EXPECT_NEAR(size[1], setup.height, 0.01);
  }
}

TEST_F(ScribusPeer, ScribusOpensExportedItemsWhereTheyStand) {
  // Single pages: Scribus 1.5.8 measures every item from the middle of its page whatever the
  // spread, so on facing spreads, whose origin is the spine, it moves them by half a page.
  doc::NewDocument setup;
  setup.pages = 3;
  setup.facing_pages = false;
  doc::Document d = doc::make_document(setup);
  struct Placed {
    std::size_t page;
    geom::Rect box;
    std::string fill;
  };
  std::vector<Placed> placed;
  const auto add = [&](std::size_t page, doc::Shape shape, geom::PathData path, geom::Point at, std::string swatch) {
    doc::Item it = doc::Item::make(doc::ItemId{d.alloc()}, d.layers.front().id, shape, std::move(path));
    it.xf = geom::Affine::translate({at.x, at.y});
    it.fill.make_mut() = doc::Fill::of_swatch(swatch);
    // Scribus names the fills by the package's colour names, and the paper by its own "White".
    placed.push_back({page, *it.path.transformed(it.xf).bounds(), swatch == "[Black]" ? "Black" : "White"});
    d.spreads.make_mut()[page].make_mut().items.push_back(base::Shared<doc::Item>(std::move(it)));
  };
  add(0, doc::Shape::rectangle, geom::shapes::rectangle({0, 0, 120, 80}), {100, 100}, "[Black]");
  add(0, doc::Shape::oval, geom::shapes::ellipse({0, 0, 50, 30}), {300, 400}, "[Paper]");
  add(1, doc::Shape::rectangle, geom::shapes::rectangle({0, 0, 60, 60}), {36.5, 50.25}, "[Black]");
  add(2, doc::Shape::polygon, geom::shapes::polygon(5, {20, 20}, 20, 0), {400, 600}, "[Black]");
  add(2, doc::Shape::graphic_line, geom::shapes::line({0, 0}, {200, 100}), {10, 10}, "[Paper]");
  auto bytes = exporter::export_idml_with(d, {});
  ASSERT_TRUE(bytes) << bytes.error();
  const PeerRead peer = scribus_reads(*bytes, "items");
  ASSERT_EQ(peer.error, "");
  ASSERT_EQ(peer.pages, 3u) << peer.raw;
  ASSERT_EQ(peer.items.size(), 3u) << peer.raw;
  for (std::size_t page = 0; page < 3; ++page) {
    SCOPED_TRACE(page);
    std::vector<const Placed*> ours;
    for (const Placed& p : placed)
      if (p.page == page) ours.push_back(&p);
    ASSERT_EQ(peer.items[page].size(), ours.size()) << peer.raw;
    for (std::size_t i = 0; i < ours.size(); ++i) {
      const PeerItem& theirs = peer.items[page][i];
      EXPECT_NEAR(theirs.x, ours[i]->box.x0, 0.01);
      EXPECT_NEAR(theirs.y, ours[i]->box.y0, 0.01);
      EXPECT_NEAR(theirs.width, ours[i]->box.x1 - ours[i]->box.x0, 0.01);
      EXPECT_NEAR(theirs.height, ours[i]->box.y1 - ours[i]->box.y0, 0.01);
      EXPECT_EQ(theirs.fill, ours[i]->fill);
    }
  }
}

TEST_F(ScribusPeer, ScribusReadsTheExportedSwatchesByNameAndValue) {
  doc::Document d = doc::make_document({});
  d.swatches.make_mut().erase_if([](const color::Swatch& s) { return !s.is_special(); });
  const std::vector<std::pair<std::string, std::array<float, 4>>> cmyk = {
      {"Teal", {0.8f, 0.1f, 0.4f, 0.05f}}, {"Rust:2", {0.1f, 0.7f, 0.9f, 0.2f}}, {"Ink 50%", {0, 0, 0, 0.5f}}};
  for (const auto& [name, v] : cmyk) {
    color::Swatch s = color::Swatch::color(name, color::Color::cmyk(v[0], v[1], v[2], v[3]));
    if (name == "Rust:2") std::get<color::SwatchColor>(s.value).color_type = color::ColorType::spot;
    d.swatches.make_mut().push_back(std::move(s));
  }
  auto bytes = exporter::export_idml_with(d, {});
  ASSERT_TRUE(bytes) << bytes.error();
  const PeerRead peer = scribus_reads(*bytes, "swatches");
  ASSERT_EQ(peer.error, "");
  for (const auto& [name, v] : cmyk) {
    SCOPED_TRACE(name);
    // Scribus names a colour by its Self after "Color/", escapes and all, not by its Name.
    const auto found = peer.colors.find(base::escape_name(name));
    ASSERT_NE(found, peer.colors.end()) << peer.raw;
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(found->second[i], v[i] * 255.0, 1.0) << i;
  }
  // The fixed black reaches Scribus as its own full black.
  ASSERT_TRUE(peer.colors.contains("Black")) << peer.raw;
  EXPECT_NEAR(peer.colors.at("Black")[3], 255.0, 1.0);
}

TEST_F(ScribusPeer, KitSwatchesHaveTheNamesAndValuesScribusReads) {
  const Bytes package = kit::swatch_package();
  auto ours = import::import_idml_report_with_previews(package, {}, {});
  ASSERT_TRUE(ours) << ours.error().text();
  const PeerRead peer = scribus_reads(package, "swatches_in");
  ASSERT_EQ(peer.error, "");
  // Scribus names a colour or tint by its `Self` less "Color/" or "Tint/" (the kit's are the escaped
  // names), the special ones without our brackets and paper white "White"; it keeps a hidden colour
  // too, which we make a swatch only when something uses it.
  const std::map<std::string, std::string> special = {{"[Black]", "Black"}, {"[Paper]", "White"}, {"[Registration]", "Registration"}};
  std::set<std::string> names = {"Hidden"};
  const doc::Document& d = ours->document;
  for (const color::Swatch& s : *d.swatches) {
    if (s.name == color::k_none_swatch || std::holds_alternative<color::SwatchGradient>(s.value)) continue;
    SCOPED_TRACE(s.name);
    const std::string theirs = special.contains(s.name) ? special.at(s.name) : s.name;
    names.insert(theirs);
    ASSERT_TRUE(peer.colors.contains(theirs) && peer.rgb.contains(theirs)) << peer.raw;
    const std::optional<color::Color> c = color::resolve(*d.swatches, s.name, 1.0f);
    ASSERT_TRUE(c);
    // Within one level of 255, in the space the colour was given in: CMYK against `getColor`,
    // RGB (Lab comes to us as sRGB) against `getColorAsRGB`.
    if (const auto* cmyk = std::get_if<color::Color::Cmyk>(&c->value)) {
      const std::array<float, 4> v = {cmyk->c, cmyk->m, cmyk->y, cmyk->k};
      for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(peer.colors.at(theirs)[i], v[i] * 255.0, 1.0) << "CMYK " << i;
    } else if (const auto* rgb = std::get_if<color::Color::Rgb>(&c->value)) {
      const std::array<float, 3> v = {rgb->r, rgb->g, rgb->b};
      for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(peer.rgb.at(theirs)[i], v[i] * 255.0, 1.0) << "RGB " << i;
    } else {
      ADD_FAILURE() << "a colour in neither CMYK nor RGB";
    }
  }
  std::set<std::string> peer_names;
  for (const auto& [name, value] : peer.colors) peer_names.insert(name);
  EXPECT_EQ(peer_names, names);
  // The check covered every kind the kit lists: specials, process and spot, RGB, Lab and a tint.
  for (const char* name : {"Black", "White", "Registration", "Teal", "C=0 M=100 Y=0 K=0", "Brick", "Sky", "Gold", "Teal 40%"})
    EXPECT_TRUE(names.contains(name)) << name;
}

// Text written by the story export: Scribus shows each frame's story as we read it back, in as many
// paragraphs, and each run it states a size for at the size the document resolves.
TEST_F(ScribusPeer, ScribusReadsTheExportedStoryText) {
  doc::NewDocument setup;
  setup.primary_text_frame = true;
  doc::Document d = doc::make_document(setup);
  auto& [id, shared] = *d.stories.make_mut().begin();
  doc::Story story = doc::Story::with_text(id, "Written out & read back\nby another reader, <in part> larger\nThe end.",
                                           doc::ParaFormat{});
  story.frames = shared->frames;
  const std::string larger = "by another reader, <in part> larger";
  story.format_chars(24, 24 + larger.size(), [](doc::CharFormat& f) { f.over.set_size(18); });
  shared = base::Shared<doc::Story>(std::move(story));
  auto bytes = exporter::export_idml_with(d, {});
  ASSERT_TRUE(bytes) << bytes.error();
  const std::map<std::string, std::string> ours = our_frame_texts(*bytes);
  ASSERT_EQ(ours.size(), 1u);
  PeerRead peer = scribus_reads(*bytes, "story");
  if (peer.error.empty() && peer.frames.empty()) peer = scribus_reads(*bytes, "story_again");
  ASSERT_EQ(peer.error, "");
  ASSERT_EQ(peer.frames.size(), 1u) << peer.raw;
  const auto& [name, text] = *peer.frames.begin();
  ASSERT_TRUE(ours.contains(name)) << name;
  // Scribus ends the last paragraph range with a paragraph end too; the package has no `Br` there.
  EXPECT_EQ(text, ours.at(name) + "\r");
  EXPECT_EQ(peer.paragraphs[name].size(), 3u) << peer.raw;
  std::size_t sized = 0;
  for (const auto& [run, settings] : peer.styles[name])
    if (const auto size = settings.find("FONTSIZE"); size != settings.end() && run != "\r") {
      EXPECT_EQ(std::stod(size->second), larger.find(run) != std::string::npos ? 18.0 : 12.0) << run;
      ++sized;
    }
  EXPECT_GT(sized, 0u) << peer.raw;
}

TEST_F(ScribusPeer, ScribusOpensExportedPackagesHoldingTablesAndTheirStyles) {
  doc::NewDocument setup;
  setup.primary_text_frame = true;
  doc::Document d = doc::make_document(setup);
  doc::CellStyle shaded;
  shaded.name = "Grid/Shaded";
  shaded.fill = "[Black]";
  shaded.fill_tint = 0.2f;
  doc::TableStyle grid;
  grid.name = "Grid";
  grid.body = "Grid/Shaded";
  d.styles.make_mut().cell.push_back(shaded);
  d.styles.make_mut().table.push_back(grid);
  auto& [id, shared] = *d.stories.make_mut().begin();
  doc::Story story = doc::Story::with_text(id, "Before the table\nAfter the table", {});
  story.frames = shared->frames;
  doc::Table t = doc::Table::from_strings(d.alloc(), {{"one", "two"}, {"three", "four"}}, {}, {}, 200);
  doc::resolve_table_style(d.styles->table, "Grid").apply_to(t, d.styles->cell);
  ASSERT_TRUE(story.insert_table(17, std::move(t)));
  shared = base::Shared<doc::Story>(std::move(story));
  auto bytes = exporter::export_idml_with(d, {});
  ASSERT_TRUE(bytes) << bytes.error();
  PeerRead peer = scribus_reads(*bytes, "tables");
  if (peer.error.empty() && peer.frames.empty()) peer = scribus_reads(*bytes, "tables_again");
  ASSERT_EQ(peer.error, "");
  EXPECT_EQ(peer.pages, 1u);
  // The text around the table is the frame's, in its order, whatever Scribus makes of the table.
  ASSERT_EQ(peer.frames.size(), 1u) << peer.raw;
  const std::string& text = peer.frames.begin()->second;
  const std::size_t before = text.find("Before the table"), after = text.find("After the table");
  ASSERT_NE(before, std::string::npos) << text;
  ASSERT_NE(after, std::string::npos) << text;
  EXPECT_LT(before, after) << text;
}

/// Per page, the page items of the document that stand on it, groups counted once.
std::vector<std::size_t> items_per_page(const doc::Document& d) {
  std::vector<std::size_t> out(d.page_count(), 0);
  for (const auto& spread : *d.spreads)
    for (const auto& item : spread->items)
      if (const auto page = d.page_of_item(item->id); page && *page < out.size()) ++out[*page];
  return out;
}

TEST_F(ScribusPeer, ScribusOpensEveryExportedCorpusPackageWithThePagesAndItemsOfOurImport) {
  std::vector<fs::path> corpus;
  for (const auto& entry : fs::directory_iterator(VT_IDML_ROUNDTRIP_DIR))
    if (entry.path().extension() == ".idml") corpus.push_back(entry.path());
  std::ranges::sort(corpus);
  ASSERT_GE(corpus.size(), 8u);
  import::ImportLimits limits;
  limits.clock = [] { return std::int64_t{7}; };
  for (const fs::path& path : corpus) {
    SCOPED_TRACE(path.filename().string());
    std::ifstream in(path, std::ios::binary);
    const Bytes original((std::istreambuf_iterator<char>(in)), {});
    auto first = import::import_idml_report_with_previews(original, {}, {}, limits);
    ASSERT_TRUE(first) << first.error().text();
    auto written = exporter::export_idml_with(first->document, {});
    ASSERT_TRUE(written) << written.error();
    auto ours = import::import_idml_report_with_previews(*written, {}, {}, limits);
    ASSERT_TRUE(ours) << ours.error().text();
    const PeerRead peer = scribus_reads(*written, path.stem().string());
    ASSERT_EQ(peer.error, "");
    ASSERT_EQ(peer.pages, ours->document.page_count()) << peer.raw;
    std::vector<std::size_t> theirs;
    for (const auto& on_page : peer.items) theirs.push_back(on_page.size());
    const std::vector<std::size_t> per_page = items_per_page(ours->document);
    // Scribus 1.5.8 places the items of a spread of facing pages half a page off (see above), so
    // there only the count over the pages is compared.
    const bool single = std::ranges::all_of(*ours->document.spreads, [](const auto& s) { return s->pages.size() == 1; });
    if (single) {
      EXPECT_EQ(theirs, per_page) << peer.raw;
    }
    EXPECT_EQ(std::accumulate(theirs.begin(), theirs.end(), std::size_t{0}),
              std::accumulate(per_page.begin(), per_page.end(), std::size_t{0}))
        << peer.raw;
  }
}

}  // namespace
}  // namespace vt::idml
