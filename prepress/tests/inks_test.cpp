// A document's inks: the set its spot swatches and ink settings make, and the ink each spot name
// is written as.

#include "prepress/inks.h"

#include <gtest/gtest.h>

#include "doc/document.h"
#include "doc/new_document.h"

namespace vt::prepress::inks {
namespace {

// Swatch::color alone makes a swatch that is_spot answers false for, so the type is changed
// afterwards. std::get throws if the value holds anything but a SwatchColor.
color::Swatch spot(std::string name, color::Color c) {
  auto s = color::Swatch::color(std::move(name), c);
  std::get<color::SwatchColor>(s.value).color_type = color::ColorType::spot;
  return s;
}

doc::Document with_spots() {
  auto d = doc::make_document(doc::NewDocument{});
  auto& list = d.swatches.make_mut();
  list.push_back(spot("Gold", color::Color::cmyk(0, 0.2f, 0.8f, 0.1f)));
  list.push_back(spot("Brass", color::Color::cmyk(0.1f, 0.3f, 0.9f, 0.2f)));
  // The one spot given in RGB: its alternate is expected as Lab, while Gold keeps its CMYK
  // numbers.
  list.push_back(spot("Teal", color::Color::rgb(0, 0.5f, 0.5f)));
  // A second swatch of a known ink adds nothing.
  list.push_back(spot("/Gold", color::Color::cmyk(1, 1, 1, 1)));
  list.push_back(color::Swatch::color("Process", color::Color::cmyk(0.5f, 0, 0, 0)));
  return d;
}

TEST(DocumentInks, SetHoldsEachSpotOnceWithItsAlternate) {
  const auto d = with_spots();
  const InkSet set = ink_set(d);
  // The four process inks plus Gold, Brass and Teal: 4 + 3 = 7. Neither /Gold nor the Process
  // swatch adds one.
  ASSERT_EQ(set.inks().size(), 7U);
  auto gold = set.lookup("Gold");
  ASSERT_TRUE(gold);
  // The first Gold supplies the alternate; had the later /Gold replaced it, all four components
  // would be 1.
  EXPECT_EQ(std::get<Spot>(set.inks()[*gold]).color, SpotColor(CmykSpot{{0, 0.2f, 0.8f, 0.1f}}));
  auto teal = set.lookup("Teal");
  ASSERT_TRUE(teal);
  // The expected value goes through the same to_lab, so this pins the choice of Lab, not the
  // accuracy of the conversion.
  const auto lab = color::Color::rgb(0, 0.5f, 0.5f).to_lab();
  EXPECT_EQ(std::get<Spot>(set.inks()[*teal]).color, SpotColor(LabSpot{lab.l, lab.a, lab.b}));
  EXPECT_FALSE(set.lookup("Process"));
  EXPECT_TRUE(is_spot(*d.swatch("Gold")));
  EXPECT_FALSE(is_spot(*d.swatch("Process")));
}

TEST(DocumentInks, SpotOutputFollowsAliasesAndProcessSettings) {
  struct Case {
    const char* label;
    std::vector<std::array<std::string, 2>> aliases;
    std::vector<std::string> to_process;
    bool all = false;
    std::string asked, name;
    bool to_process_answer = false;
  };
  // A name without a swatch, such as Silver, comes back unchanged and is no error.
  const Case cases[] = {
      {"plain spot", {}, {}, false, "Gold", "Gold", false},
      {"unknown name", {}, {}, false, "Silver", "Silver", false},
      {"alias", {{"Gold", "Brass"}}, {}, false, "Gold", "Brass", false},
      {"alias target to process", {{"Gold", "Brass"}}, {"Brass"}, false, "Gold", "Brass", true},
      {"target itself", {{"Gold", "Brass"}}, {"Brass"}, false, "Brass", "Brass", true},
      {"all to process", {}, {}, true, "Teal", "Teal", true},
      // The second pair would close a loop: the set refuses it, so the walk ends.
      {"cycle", {{"Gold", "Brass"}, {"Brass", "Gold"}}, {}, false, "Brass", "Brass", false},
      {"alias to a process swatch is ignored", {{"Gold", "Process"}}, {}, false, "Gold", "Gold", false},
      {"to-process of a non-spot is ignored", {}, {"Process"}, false, "Gold", "Gold", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto d = with_spots();
    d.inks.aliases = c.aliases;
    d.inks.to_process = c.to_process;
    d.inks.all_to_process = c.all;
    // The settings are assigned before ink_set runs because the set is built from the document
    // too. The process answer belongs to the name the alias walk ends on: with Gold → Brass and
    // only Brass in to_process, asking for Gold gives Brass and true.
    const auto out = spot_output(d, ink_set(d), c.asked);
    EXPECT_EQ(out.name, c.name);
    EXPECT_EQ(out.to_process, c.to_process_answer);
  }
}

}  // namespace
}  // namespace vt::prepress::inks
