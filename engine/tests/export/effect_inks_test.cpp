// Print exports of items with soft effects, read back as plates: the program's own separations of
// the written file, and Ghostscript's. A process item must leave the other process plates empty
// and a spot item must stay on its spot plate, whichever effect it carries; PDF/X-4 (live
// transparency) and PDF/X-1a (flattened) must print the same plates, and every file passes qpdf's
// and Ghostscript's strict reading.

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "color/swatch.h"
#include "engine/cmd/export/flatten.h"
#include "engine/cmd/export/pdf.h"
#include "engine/separations/separations.h"
#include "engine/tests/export/export_kit.h"
#include "prepress/tests/tiffsep.h"

namespace vt::engine {
namespace {

using export_kit::Stage;
namespace sep = separations;

constexpr float k_ppi = 72;

/// Each ink's plate of page 0, by name, 0 no ink … 255 full ink.
std::map<std::string, std::vector<std::uint8_t>> plates_of(const std::vector<std::uint8_t>& pdf) {
  const auto plates = sep::plate_seams()->plates(pdf, k_ppi, std::nullopt);
  EXPECT_TRUE(plates) << (plates ? "" : plates.error());
  std::map<std::string, std::vector<std::uint8_t>> out;
  if (!plates) return out;
  const auto inks = plates->inks.inks();
  for (std::size_t i = 0; i < inks.size() && i < plates->rasters.size(); ++i) {
    const auto* p = std::get_if<prepress::Process>(&inks[i]);
    out.emplace(p ? std::string(prepress::process_name(*p)) : std::get<prepress::Spot>(inks[i]).name,
                plates->rasters[i]);
  }
  return out;
}

/// Mean coverage of a plate in percent.
double coverage(const std::vector<std::uint8_t>& plate) {
  double sum = 0;
  for (std::uint8_t v : plate) sum += v;
  return plate.empty() ? 0 : sum / (double(plate.size()) * 255) * 100;
}

/// The file of a print export in `standard`.
std::vector<std::uint8_t> exported(Stage& s, vt::pdf::Standard standard) {
  vt::pdf::PdfOptions options;
  options.standard = standard;
  auto report = cmd::export_::pdf::print_pdf(s.doc(), s.cache(), options, std::nullopt);
  EXPECT_TRUE(report) << (report ? "" : report.error().text());
  if (!report) return {};
  const std::string_view bytes(reinterpret_cast<const char*>(report->pdf.data()), report->pdf.size());
  EXPECT_EQ(export_kit::field_check(bytes), "");
  // The standard's own checks find nothing to say of the pictures in inks; PDF/X-1a tells what
  // its flattening did.
  for (const std::string& w : report->warnings)
    EXPECT_TRUE(!w.starts_with("PDF/X") || w.starts_with("PDF/X-1a: transparency flattened")) << w;
  return report->pdf;
}

struct Case {
  const char* name;
  const char* fill;
  std::function<void(doc::Effects&)> effects;
  std::set<std::string> inks;
  /// The effect leaves the middle of the frame alone (a satin does not): its own ink is whole there.
  bool whole_middle = true;
};

// 100 × 100 pt frames in the middle of a 300 × 400 pt page: "Gold" is a spot ink, "Cyan 100" process
// cyan. Shadows, the bevel's shade and the satin are [Black]; highlights and inner glows [Paper].
const Case k_cases[] = {
    {"cyan frame with a drop shadow",
     "Cyan 100",
     [](doc::Effects& e) { e.drop_shadow.on = true; },
     {"Cyan", "Black"}},
    {"spot frame with a drop shadow",
     "Gold",
     [](doc::Effects& e) { e.drop_shadow.on = true; },
     {"Gold", "Black"}},
    {"spot frame with a glow of its ink",
     "Gold",
     [](doc::Effects& e) {
       e.outer_glow.on = true;
       e.outer_glow.color = "Gold";
       e.outer_glow.size = 12;
     },
     {"Gold"}},
    {"cyan frame with a black glow",
     "Cyan 100",
     [](doc::Effects& e) { e.outer_glow.on = true; },
     {"Cyan", "Black"}},
    {"spot frame with a feather", "Gold", [](doc::Effects& e) { e.feather = 10; }, {"Gold"}},
    {"spot frame with a directional feather",
     "Gold",
     [](doc::Effects& e) {
       e.directional_feather.on = true;
       e.directional_feather.widths = {0, 15, 0, 15};
     },
     {"Gold"}},
    {"spot frame with an inner glow", "Gold", [](doc::Effects& e) { e.inner_glow.on = true; }, {"Gold"}},
    {"spot frame with an inner shadow",
     "Gold",
     [](doc::Effects& e) { e.inner_shadow.on = true; },
     {"Gold", "Black"}},
    {"spot frame with a bevel", "Gold", [](doc::Effects& e) { e.bevel.on = true; }, {"Gold", "Black"}},
    {"spot frame with a satin", "Gold", [](doc::Effects& e) { e.satin.on = true; }, {"Gold", "Black"}, false},
};

TEST(EffectInks, EveryEffectKeepsTheItemsInksAndPrintsAsItsFlattenedFile) {
  for (const Case& c : k_cases) {
    SCOPED_TRACE(c.name);
    Stage s(1);
    s.change([](doc::Document& d) {
      d.swatches_mut().push_back(color::Swatch::color("Cyan 100", color::Color::cmyk(1, 0, 0, 0)));
      color::Swatch gold = color::Swatch::color("Gold", color::Color::cmyk(0, 0.25, 0.9, 0.1));
      std::get<color::SwatchColor>(gold.value).color_type = color::ColorType::spot;
      d.swatches_mut().push_back(std::move(gold));
    });
    s.rect(0, {100, 150, 200, 250}, [&](doc::Item& i) {
      i.fill.make_mut().swatch = c.fill;
      c.effects(i.effects.make_mut());
    });
    const auto x4 = exported(s, vt::pdf::Standard::pdf_x4);
    const auto x1a = exported(s, vt::pdf::Standard::pdf_x1a);
    ASSERT_FALSE(x4.empty());
    ASSERT_FALSE(x1a.empty());
    const auto ours = plates_of(x4), flattened = plates_of(x1a);
    ASSERT_FALSE(ours.empty());
    for (const auto& [ink, plate] : ours) {
      SCOPED_TRACE(ink);
      const auto other = flattened.find(ink);
      if (!c.inks.contains(ink)) {
        // No object paints these plates, in the live file or the flattened one.
        EXPECT_EQ(*std::ranges::max_element(plate), 0) << "ink on a plate the item does not use";
        if (other != flattened.end()) {
          EXPECT_EQ(*std::ranges::max_element(other->second), 0) << "the flattened file inks a plate the item does not use";
        }
        continue;
      }
      ASSERT_NE(other, flattened.end());
      EXPECT_GT(coverage(plate), 0.1);
      EXPECT_NEAR(coverage(plate), coverage(other->second), 1.0);
    }
    for (const std::string& ink : c.inks) EXPECT_TRUE(ours.contains(ink)) << ink;
    // The frame's own ink stays whole in the middle of the frame (plates at 1 px a point).
    if (const auto own = ours.find(c.fill == std::string_view("Gold") ? "Gold" : "Cyan");
        c.whole_middle && own != ours.end()) {
      const auto& plate = own->second;
      ASSERT_EQ(plate.size(), 300u * 400u);
      EXPECT_GE(plate[200 * 300 + 150], 250);
    }

    // Ghostscript reads the same plates from the PDF/X-4 file.
    const prepress::testing::Dir dir;
    const auto theirs = prepress::testing::tiffsep(std::string(x4.begin(), x4.end()), dir, int(k_ppi));
    ASSERT_FALSE(theirs.empty());
    for (const auto& [ink, tiff] : theirs) {
      SCOPED_TRACE("Ghostscript " + ink);
      const auto mine = ours.find(ink);
      ASSERT_NE(mine, ours.end());
      EXPECT_NEAR(coverage(tiff.ink), coverage(mine->second), 1.0);
      if (!c.inks.contains(ink)) {
        EXPECT_EQ(*std::ranges::max_element(tiff.ink), 0);
      }
    }
  }
}

}  // namespace
}  // namespace vt::engine
