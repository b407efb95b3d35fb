// What "file.exportPdf" asks of the incremental updates after the pipeline: the catalog entries
// of the view options, page durations, transitions by sheet and the blend space by standard, each
// through recording updates; a failed update only warns and keeps the bytes.

#include <gtest/gtest.h>

#include "doc/page.h"
#include "engine/cmd/export/pdf.h"
#include "engine/tests/export/export_kit.h"

namespace vt::engine::export_kit {
namespace {

namespace pdf = cmd::export_::pdf;
using Bytes = pdf::Updates::Bytes;

/// Updates that record what they were asked and answer the file with a marker appended, or none
/// when told to fail.
struct Recorder {
  bool fail = false;
  std::vector<std::string> catalog;
  std::vector<std::vector<std::optional<std::string>>> pages;
  std::vector<std::vector<std::optional<doc::PageTransition>>> transitions;
  std::vector<std::pair<std::vector<bool>, bool>> blends;

  [[nodiscard]] std::optional<Bytes> answer(std::span<const std::uint8_t> pdf, std::string_view marker) const {
    if (fail) return std::nullopt;
    Bytes out(pdf.begin(), pdf.end());
    out.insert(out.end(), marker.begin(), marker.end());
    return out;
  }
  [[nodiscard]] pdf::Updates updates() {
    return {
        .catalog_entries =
            [this](std::span<const std::uint8_t> p, std::string_view e) {
              catalog.emplace_back(e);
              return answer(p, "%catalog");
            },
        .page_entries =
            [this](std::span<const std::uint8_t> p, std::span<const std::optional<std::string>> e) {
              pages.emplace_back(e.begin(), e.end());
              return answer(p, "%pages");
            },
        .transitions =
            [this](std::span<const std::uint8_t> p, std::span<const std::optional<doc::PageTransition>> t) {
              transitions.emplace_back(t.begin(), t.end());
              return answer(p, "%transitions");
            },
        .blend_space =
            [this](std::span<const std::uint8_t> p, const std::vector<bool>& flags, bool cmyk) {
              blends.emplace_back(flags, cmyk);
              return answer(p, "%blend");
            },
    };
  }
};

std::string tail_of(const vt::pdf::ExportReport& r) { return std::string(r.pdf.end() - std::min<std::size_t>(r.pdf.size(), 30), r.pdf.end()); }

TEST(ExportPdfFinish, CatalogEntriesOfTheViewOptions) {
  Stage s(2);
  struct Case {
    Value params;
    std::string entries;  // "{}" stands for the first page's object number
  };
  const Case cases[] = {
      {Value{{"fullScreen", true}, {"bookmarksPanel", true}}, "/PageMode/FullScreen"},
      {Value{{"fullScreen", 1}, {"bookmarksPanel", true}}, "/PageMode/UseOutlines"},
      {Value{{"pageLayout", "single"}}, "/PageLayout/SinglePage"},
      {Value{{"pageLayout", "continuous"}}, "/PageLayout/OneColumn"},
      {Value{{"pageLayout", "twoUp"}}, "/PageLayout/TwoPageLeft"},
      {Value{{"pageLayout", "twoUpCover"}}, "/PageLayout/TwoPageRight"},
      {Value{{"pageLayout", "twoUpContinuous"}}, "/PageLayout/TwoColumnRight"},
      {Value{{"pageLayout", 3}, {"view", Value::array()}}, ""},
      {Value{{"view", "fitPage"}}, "/OpenAction[{} 0 R/Fit]"},
      {Value{{"view", "fitWidth"}, {"pageLayout", "single"}, {"bookmarksPanel", true}},
       "/PageMode/UseOutlines/PageLayout/SinglePage/OpenAction[{} 0 R/FitH null]"},
      {Value{{"view", "actual"}}, "/OpenAction[{} 0 R/XYZ null null 1]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params.dump());
    Recorder rec;
    Value params = c.params;
    params["created"] = 0;
    const auto r = pdf::pdf_export(s.session, params, rec.updates());
    ASSERT_TRUE(r) << r.error().text();
    if (c.entries.empty()) {
      EXPECT_TRUE(rec.catalog.empty());
      continue;
    }
    ASSERT_EQ(rec.catalog.size(), 1u);
    // The number comes from the file as the pipeline wrote it.
    const std::string plain = tail_of(*r);
    const auto first = pdf::first_page_ref(r->pdf);
    ASSERT_TRUE(first);
    EXPECT_EQ(rec.catalog[0], fmt::format(fmt::runtime(c.entries), *first));
    EXPECT_TRUE(plain.ends_with("%catalog")) << plain;
    EXPECT_TRUE(r->warnings.empty());
  }
}

TEST(ExportPdfFinish, DurationsAndTransitionsBySheet) {
  Stage s(3);
  const doc::PageTransition fade{.kind = doc::TransitionKind::fade, .duration = 1.0, .horizontal = false};
  s.change([&](doc::Document& d) { d.spread_mut(1).pages.front().transition = fade; });
  for (const Value& seconds : {Value(0), Value(-1), Value("2"), Value(true)}) {
    Recorder rec;
    ASSERT_TRUE(pdf::pdf_export(s.session, Value{{"advanceSeconds", seconds}, {"created", 0}}, rec.updates()));
    EXPECT_TRUE(rec.pages.empty()) << seconds.dump();
  }
  Recorder rec;
  const auto r = pdf::pdf_export(s.session, Value{{"advanceSeconds", 2.5}, {"pages", "3,2"}, {"created", 0}}, rec.updates());
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_EQ(rec.pages.size(), 1u);
  EXPECT_EQ(rec.pages[0], (std::vector<std::optional<std::string>>{"/Dur 2.50", "/Dur 2.50"}));
  // Sheets in the order exported: page 3 (no transition), then page 2's spread's.
  ASSERT_EQ(rec.transitions.size(), 1u);
  EXPECT_EQ(rec.transitions[0], (std::vector<std::optional<doc::PageTransition>>{std::nullopt, fade}));
  EXPECT_TRUE(tail_of(*r).ends_with("%pages%transitions"));

  // Without any transition there is nothing to add.
  Recorder quiet;
  ASSERT_TRUE(pdf::pdf_export(s.session, Value{{"pages", "1,3"}, {"created", 0}}, quiet.updates()));
  EXPECT_TRUE(quiet.transitions.empty());
}

TEST(ExportPdfFinish, FailedUpdatesWarnAndKeepTheBytes) {
  Stage s(1);
  s.change([&](doc::Document& d) { d.spread_mut(0).pages.front().transition = doc::PageTransition{}; });
  s.rect(0, {10, 10, 100, 100}, [](doc::Item& i) { i.opacity = 0.5f; });
  s.change([](doc::Document& d) { d.settings.blend_space = doc::BlendSpace::rgb; });
  Recorder untouched, rec;
  untouched.fail = rec.fail = true;
  const auto plain = pdf::pdf_export(s.session, Value{{"created", 0}}, untouched.updates());
  const auto r = pdf::pdf_export(s.session, Value{{"created", 0}, {"view", "fitPage"}, {"advanceSeconds", 1}},
                                 rec.updates());
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(rec.catalog.size(), 1u);
  EXPECT_EQ(r->warnings, (std::vector<std::string>{"the transparency blend space couldn't be set",
                                                   "the PDF view options couldn't be set", "page timings couldn't be set",
                                                   "page transitions couldn't be added to this PDF"}));
  ASSERT_TRUE(plain);
  EXPECT_EQ(r->pdf, plain->pdf);
}

TEST(ExportPdfFinish, BlendSpaceByStandard) {
  // Sheets 1 and 3 hold a transparent item; sheet 2 an opaque one.
  Stage s(3);
  s.rect(0, {10, 10, 100, 100}, [](doc::Item& i) { i.opacity = 0.5f; });
  s.rect(1, {10, 10, 100, 100});
  s.rect(2, {10, 10, 100, 100}, [](doc::Item& i) { i.blend = color::BlendMode::multiply; });
  struct Case {
    doc::BlendSpace space;
    std::string standard;
    std::optional<bool> cmyk;  // none: no blend space asked for
  };
  const Case cases[] = {
      // Colour converted for print: the writer's own colour needs no group.
      {doc::BlendSpace::cmyk, "none", std::nullopt},
      {doc::BlendSpace::rgb, "none", false},
      {doc::BlendSpace::rgb, "x4", std::nullopt},
      // PDF/A-2b blends in RGB under its sRGB intent even when the document blends in CMYK.
      {doc::BlendSpace::cmyk, "a2b", false},
      {doc::BlendSpace::rgb, "a2b", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.standard + (c.space == doc::BlendSpace::cmyk ? " cmyk" : " rgb"));
    s.change([&](doc::Document& d) { d.settings.blend_space = c.space; });
    Recorder rec;
    const auto r = pdf::pdf_export(s.session, Value{{"standard", c.standard}, {"created", 0}}, rec.updates());
    ASSERT_TRUE(r) << r.error().text();
    if (!c.cmyk) {
      EXPECT_TRUE(rec.blends.empty());
      continue;
    }
    ASSERT_EQ(rec.blends.size(), 1u);
    EXPECT_EQ(rec.blends[0].first, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(rec.blends[0].second, *c.cmyk);
  }
}

}  // namespace
}  // namespace vt::engine::export_kit
