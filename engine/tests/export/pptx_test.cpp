// "file.exportPptx": its parameters as the writer receives them, which items go in as images, the
// result, the default that answers "not built yet", and the package the program's seams write.

#include "engine/cmd/export/formats.h"
#include "engine/tests/export/export_kit.h"

namespace vt::engine::export_kit {
namespace {

namespace formats = cmd::export_::formats;

/// Records the last request; its presentation is "pptx" of one slide a page.
struct Recorder {
  std::optional<formats::PptxRequest> request;
  std::set<doc::ItemId> unshowable;
  formats::PptxWriter writer() {
    return {[this](const doc::Document& d, compose::cache::Cache&, const formats::PptxRequest& r)
                -> std::expected<formats::PptxOutput, std::string> {
              request = r;
              return formats::PptxOutput{{'p', 'p', 't', 'x'}, {"a warning"}, static_cast<std::uint32_t>(d.page_count())};
            },
            [this](const doc::Document&, const doc::Item& item) { return unshowable.contains(item.id); }};
  }
};

TEST(ExportPptx, ParametersAsTheWriterGetsThem) {
  Stage stage(3);
  Recorder rec;
  struct Case {
    Value params;
    bool reflow, embed, rasterize;
  };
  const std::vector<Case> cases{
      {Value::object(), false, true, true},
      {Value{{"lineBreaks", "reflow"}}, true, true, true},
      {Value{{"lineBreaks", 3}, {"embedFonts", nullptr}, {"rasterize", 0}}, false, true, true},
      {Value{{"lineBreaks", "keep"}, {"embedFonts", false}, {"rasterize", false}}, false, false, false},
      {Value{{"embedFonts", "no"}, {"rasterize", true}}, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params.dump());
    const auto r = formats::export_pptx_with(stage.session, c.params, rec.writer());
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(rec.request->reflow, c.reflow);
    EXPECT_EQ(rec.request->embed_fonts, c.embed);
    EXPECT_EQ(rec.request->rasterize, c.rasterize);
    EXPECT_EQ(rec.request->pages, std::nullopt);
    EXPECT_EQ(*r, (Value{{"base64", "cHB0eA=="}, {"bytes", 4}, {"slides", 3}, {"warnings", {"a warning"}}}));
  }
  const auto some = formats::export_pptx_with(stage.session, Value{{"pages", "3,1"}, {"title", "T"}, {"author", 5}}, rec.writer());
  ASSERT_TRUE(some);
  EXPECT_EQ(rec.request->pages, (std::vector<std::uint32_t>{2, 0}));
  EXPECT_EQ(rec.request->title, "T");
  EXPECT_EQ(rec.request->author, std::nullopt);

  for (const auto& [params, message] : std::vector<std::pair<Value, std::string>>{
           {Value{{"lineBreaks", "Reflow"}}, "unknown lineBreaks `Reflow` (keep, reflow)"},
           {Value{{"pages", 0}}, "bad page 0"}}) {
    const auto r = formats::export_pptx_with(stage.session, params, rec.writer());
    ASSERT_FALSE(r) << params.dump();
    EXPECT_EQ(r.error().text(), "invalid parameters for `file.exportPptx`: " + message);
  }
}

TEST(ExportPptx, WhatGoesInAsImages) {
  Stage stage(1);
  Recorder rec;
  const doc::ItemId marked = stage.rect(0, {10, 10, 60, 60}, [](doc::Item& i) { i.extras.make_mut().export_options.make_mut().rasterize = true; });
  stage.rect(0, {70, 10, 120, 60}, [](doc::Item& i) {
    i.extras.make_mut().export_options.make_mut().rasterize = true;
    i.hidden = true;
  });
  const doc::ItemId odd = stage.rect(0, {10, 70, 60, 120});
  rec.unshowable = {odd};
  const auto warnings = [&](const Value& params) {
    const auto r = formats::export_pptx_with(stage.session, params, rec.writer());
    EXPECT_TRUE(r) << r.error().text();
    return r ? (*r)["warnings"] : Value();
  };
  EXPECT_EQ(warnings(Value::object()), (Value{"a warning", "2 object(s) went in as images"}));
  EXPECT_EQ(warnings(Value{{"rasterize", false}}), (Value{"a warning", "1 object(s) went in as images"}));
  rec.unshowable.clear();
  stage.change([&](doc::Document& d) { d.item_mut(marked)->extras.make_mut().export_options.make_mut().rasterize = false; });
  EXPECT_EQ(warnings(Value::object()), (Value{"a warning"}));
}

TEST(ExportPptx, WithoutThePresentationLibraryTheSeamAnswersNotBuilt) {
  Session session(command_registry(), default_seams());
  ASSERT_TRUE(session.execute("file.new", Value::object()));
  const auto r = session.execute("file.exportPptx", Value::object());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "not built yet");
}

TEST(ExportPptx, ThroughTheProgramsSeamsTheChosenPagesBecomeAPackage) {
  Stage stage(3);
  stage.rect(1, {10, 10, 60, 60});
  const auto r = stage.session.execute("file.exportPptx", Value{{"pages", "2-3"}, {"title", "Deck"}});
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ((*r)["slides"], 2);
  EXPECT_EQ((*r)["warnings"], Value::array());
  const std::vector<std::uint8_t> bytes = base::base64_decode((*r)["base64"].get<std::string>());
  EXPECT_EQ((*r)["bytes"], bytes.size());
  const std::string text(bytes.begin(), bytes.end());
  ASSERT_TRUE(text.starts_with("PK\x03\x04"));
  EXPECT_NE(text.find("ppt/slides/slide2.xml"), std::string::npos);
  EXPECT_EQ(text.find("ppt/slides/slide3.xml"), std::string::npos);
}

TEST(ExportPptx, ThroughTheProgramsSeamsWhatOnlyAPictureCanShowGoesInAsAnImageUnlessAsked) {
  Stage stage(1);
  stage.rect(0, {10, 10, 60, 60}, [](doc::Item& i) { i.effects.make_mut().bevel.on = true; });
  stage.rect(0, {70, 10, 120, 60});
  const auto warnings = [&](const Value& params) {
    const auto r = stage.session.execute("file.exportPptx", params);
    EXPECT_TRUE(r) << r.error().text();
    return r ? (*r)["warnings"] : Value();
  };
  EXPECT_EQ(warnings(Value::object()), (Value{"1 object(s) went in as images"}));
  EXPECT_EQ(warnings(Value{{"rasterize", false}}),
            (Value{"some effects (inner glow, bevel and emboss, satin, gradient and directional feather), type on a path "
                   "and placed PDF/EPS graphics can't be exported as PowerPoint objects; rasterise them (Object Export "
                   "Options) or they are approximated"}));
}

}  // namespace
}  // namespace vt::engine::export_kit
