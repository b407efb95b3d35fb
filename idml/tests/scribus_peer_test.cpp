// The kit's packages and the exporter's packages read by Scribus 1.5.8 (Debian's scribus, a test-only
// package): its page count and page sizes must equal the importer's.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/json.h"
#include "base/tests/tool_run.h"
#include "doc/new_document.h"
#include "idml/export/entry.h"
#include "idml/import/entry.h"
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

struct PeerRead {
  std::string error;  ///< the probe's or Scribus's refusal; empty when it read the file
  std::size_t pages = 0;
  std::vector<std::array<double, 2>> sizes;
  std::vector<std::string> layers;
  struct Object {
    double x = 0, y = 0, w = 0, h = 0;
    std::string fill;
  };
  std::vector<std::vector<Object>> objects;  ///< per page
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
    for (const auto& on_page : (*json)["objects"]) {
      r.objects.emplace_back();
      for (const auto& o : on_page)
        r.objects.back().push_back({o["x"].get<double>(), o["y"].get<double>(), o["w"].get<double>(), o["h"].get<double>(),
                                    o["fill"].get<std::string>()});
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
  ASSERT_EQ(peer.objects.size(), 1u);
  ASSERT_EQ(peer.objects[0].size(), ours.items.size()) << "one object a frame";
  ASSERT_EQ(ours.items.size(), frames.size());
  const std::map<std::string, std::string> swatches = {{"Color/Black", "[Black]"}, {"Color/Paper", "[Paper]"}, {"Swatch/None", "[None]"}};
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    const geom::Rect b = ours.items[i]->bounds();
    const PeerRead::Object& o = peer.objects[0][i];
    EXPECT_NEAR(o.x, b.x0 - page.x, 0.01);
    EXPECT_NEAR(o.y, b.y0, 0.01);
    EXPECT_NEAR(o.w, b.width(), 0.01);
    EXPECT_NEAR(o.h, b.height(), 0.01);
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
  // The spreads are written without their pages so far, so the pages Scribus shows are its own.
}

}  // namespace
}  // namespace vt::idml
