// Opening a kit INDD file through the INDD seam with a writer standing in for the INDD-to-IDML
// writer: the package it writes reaches the real IDML import, and with a recording import the
// conversion's warnings come first and the previews the file stores arrive under their graphics'
// ids.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fstream>

#include "engine/indd_seams.h"
#include "engine/tests/interchange/interchange_kit.h"
#include "idml/tests/kit/package_kit.h"
#include "indd/tests/kit/document.h"
#include "indd/tests/kit/text_story.h"

namespace vt::engine {
namespace {

using namespace interchange_kit;

namespace ikit = indd::kit;

/// A document with one spread, one that is not in the file, and a preview object (uid 70).
Bytes indd_file() {
  ikit::Description d;
  d.spreads = {20, 21};
  d.objects = {{.uid = 20, .class_id = 0x900, .chunks = {ikit::no_containers(d.order)}, .placement = {}},
               {.uid = 70, .class_id = 0x129, .chunks = {{0x1, {0x89, 'P', 'N', 'G'}}}, .placement = {}}};
  return ikit::document(d).bytes;
}

/// Writes an IDML package without spreads or stories and one warning of its own.
indd::PackageWriter package_writer(std::size_t* calls) {
  return [calls](const indd::model::document::Document& d, std::string_view, std::vector<std::uint8_t>& out)
             -> std::expected<std::vector<std::string>, std::string> {
    ++*calls;
    out = idml::kit::package({});
    return std::vector<std::string>{fmt::format("writer saw {} spread", d.spreads.size())};
  };
}

// The real IDML import takes the written package: it refuses the stand-in's, which has no spreads,
// and opens the one the INDD-to-IDML writer writes.
TEST(InddOpen, ThePackageGoesThroughTheRealIdmlImport) {
  std::size_t calls = 0;
  Seams seams = program_seams();
  fill_indd_seams(seams, package_writer(&calls));
  Session session{command_registry(), std::move(seams)};
  const fs::path at = place_kit::scratch() / "Brochure.indd";
  const Bytes bytes = indd_file();
  std::ofstream(at, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const CmdResult r = session.execute("file.open", json::Value{{"path", at.string()}});
  EXPECT_EQ(calls, 1u);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "invalid IDML document: document has no spreads");
  // The writer's own package holds the spread the file has, and the import opens it.
  Seams real = program_seams();
  fill_indd_seams(real);
  Session with_writer{command_registry(), std::move(real)};
  const CmdResult opened = with_writer.execute("file.open", json::Value{{"path", at.string()}});
  ASSERT_TRUE(opened) << opened.error().text();
  EXPECT_EQ(with_writer.active()->doc->spreads->size(), 1u);
  EXPECT_EQ(with_writer.active()->doc->title, "Brochure");
  // The program's own seams convert with the same writer.
  Session program{command_registry(), program_seams()};
  const CmdResult own = program.execute("file.open", json::Value{{"path", at.string()}});
  ASSERT_TRUE(own) << own.error().text();
  EXPECT_EQ(program.active()->doc->spreads->size(), 1u);
}

TEST(InddOpen, StoredPreviewsReachTheImportUnderTheirGraphicsIds) {
  std::size_t calls = 0;
  auto importer = std::make_shared<FakeImporter>();
  Seams seams = program_seams();
  seams.import_idml_with = [importer](auto in, const auto& links, const auto& previews) { return (*importer)(in, links, previews); };
  // The kit file holds no graphics: the model is given two graphics sharing the preview.
  fill_indd_seams(seams, package_writer(&calls), [](indd::model::document::Document& d) {
    indd::model::item::PageItem frame;
    frame.uid = 0x40;
    for (const std::uint32_t uid : {0x3au, 0x3bu}) {
      auto& g = frame.graphics.emplace_back();
      g.uid = uid;
      g.kind = 1;
      g.preview = 70;
    }
    d.spreads.at(0).items = {frame};
  });
  Session session{command_registry(), std::move(seams)};
  const CmdResult r = session.execute("file.openIdml", place_kit::inline_file(indd_file(), "Brochure.indd"));
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(importer->preview_ids, (std::vector<std::string>{"u3a", "u3b"}));
  EXPECT_EQ(&*importer->previews.at("u3a"), &*importer->previews.at("u3b")) << "one buffer for both";
  EXPECT_EQ(*importer->previews.at("u3a"), (Bytes{1, 0, 0, 0, 4, 0, 0, 0, 0x89, 'P', 'N', 'G'}));
  importer->report = {"report line"};
  const CmdResult again = session.execute("file.openIdml", place_kit::inline_file(indd_file(), "Brochure.indd"));
  ASSERT_TRUE(again) << again.error().text();
  EXPECT_EQ(strings(again->at("warnings")),
            (std::vector<std::string>{"spread 21 left out: corrupt database: object 21 has no data", "writer saw 1 spread",
                                      "report line"}))
      << "the conversion's warnings come first";
  EXPECT_EQ(session.active()->doc->title, "Brochure");
}

// A kit file of a text frame on a page, opened by path through the program's own seams: the
// document has the page, the frame where the file puts it and the story's text, and the
// conversion reads it without a warning.
TEST(InddOpen, AFramedKitFileOpensAsADocument) {
  const fs::path at = place_kit::scratch() / "Letter.indd";
  const Bytes bytes = ikit::framed_text_document({u"Dear reader,", u"the text came along."});
  std::ofstream(at, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  Session session{command_registry(), program_seams()};
  const CmdResult r = session.execute("file.open", json::Value{{"path", at.string()}});
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(strings(r->at("warnings")), std::vector<std::string>{});
  const doc::Document& d = *session.active()->doc;
  EXPECT_EQ(d.title, "Letter");
  ASSERT_EQ(d.page_count(), 1u);
  const doc::Spread& s = *(*d.spreads)[0];
  ASSERT_EQ(s.items.size(), 1u);
  const doc::TextFrame* tf = s.items[0]->content.text_frame();
  ASSERT_TRUE(tf);
  EXPECT_EQ(d.stories->at(tf->story)->text(), "Dear reader,\nthe text came along.");
  const geom::Rect box = s.items[0]->bounds();
  EXPECT_NEAR(box.x0 - s.pages[0].x, ikit::k_frame_box[0], 1e-6);
  EXPECT_NEAR(box.y1, ikit::k_frame_box[3], 1e-6);
}

}  // namespace
}  // namespace vt::engine
