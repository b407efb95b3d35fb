// "ui.render" over the program's registry: refusals, the image's size, its PNG against the
// renderer's own pixels, layers that do not print, the size limit, the writer and the file policy.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "app-ui/app/control/handle.h"
#include "app-ui/tests/app_kit.h"
#include "base/base64.h"
#include "engine/compose_seams.h"
#include "engine/families.h"
#include "images/codec.h"
#include "render/renderer.h"
#include "shell/tests/temp_env.h"

namespace vt::app_ui {
namespace {

using Json = base::json::Value;
using shell::testing::TempDir;

// Drives the "ui.render" control request through an application built on the program's own command
// registry, and holds its answers against exact JSON, decoded PNG pixels and a direct call of the
// renderer. A RenderFixture owns the application: a test calls letter() to have a document, then
// render() for the request, and pixels_of() where it compares images. Files go out through the
// write_file service, which comes from file_writer() unless a test passes other services. The size
// limit is also checked on its own, through control::render_refusal, with no document open.
Json error_of(std::string text) { return Json{{"error", std::move(text)}, {"ok", false}}; }

Services file_writer() {
  Services s;
  s.write_file = [](const std::string& path, const std::vector<std::byte>& bytes) -> std::expected<void, std::string> {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A failed open leaves the stream in a failed state in which write does nothing, so this check
    // also catches a path that could not be opened.
    if (!out) return std::unexpected(std::string("cannot write ") + path);
    return {};
  };
  return s;
}

struct RenderFixture {
  explicit RenderFixture(Services services = file_writer())
      : f(engine::command_registry(), engine::program_seams(), std::move(services)) {}
  // A command that fails marks the test as failed but does not stop it: the caller goes on with a
  // null value.
  Json run(std::string_view id, Json params) {
    auto r = f.app->run(id, std::move(params));
    EXPECT_TRUE(r) << id << ": " << r.error();
    return r ? *r : Json();
  }
  // Goes through the control entry instead of run(), so a refusal comes back as an answer to
  // compare and does not fail the test by itself.
  Json render(Json params = Json::object()) { return f.control("ui.render", std::move(params)).get(); }
  /// A Letter document (612 × 792 points) of three pages.
  void letter() { run("file.new", {{"preset", "Letter"}, {"pages", 3}}); }
  /// The PNG of an answer, decoded to RGBA.
  static std::vector<std::uint8_t> pixels_of(const Json& answer) {
    // `at` throws where the key is absent, so a refusal, or an answer that names a written file,
    // ends the test here instead of passing as an empty image.
    const std::string& text = answer.at("result").at("pngBase64").get_ref<const std::string&>();
    const auto png = base::base64::decode(text);
    EXPECT_TRUE(png);
    if (!png) return {};
    auto image = images::codec::decode(*png, images::codec::Target::rgba8);
    EXPECT_TRUE(image);
    return image ? image->data : std::vector<std::uint8_t>{};
  }
  kit::AppFixture f;
};

TEST(Render, RefusesWithoutADocumentOrPage) {
  RenderFixture r;
  EXPECT_EQ(r.render(), error_of("no document"));
  r.letter();
  const std::string not_index = "`page` must be a nonnegative integer representable as a page index";
  struct Case {
    Json params;
    std::string error;
  };
  // Three pages make 0 to 2 the valid indices, so 3 is the first one past the end. Without `page`
  // the request means page 0, and scale 100 turns 612 × 792 into 61200 × 79200.
  const Case cases[] = {
      {{{"page", 3}}, "no page 3 (the document has 3 pages, indices are 0-based)"},
      {{{"page", -1}}, not_index},
      {{{"page", 1.5}}, not_index},
      {{{"page", "1"}}, not_index},
      {{{"page", nullptr}}, not_index},
      {{{"scale", 0}}, "`scale` must be a positive number"},
      {{{"scale", -2}}, "`scale` must be a positive number"},
      {{{"scale", 100}}, "page 0 at scale 100 would be 61200×79200 pixels: too large to render"},
  };
  for (const Case& c : cases) EXPECT_EQ(r.render(c.params), error_of(c.error)) << c.params.dump();
  // A scale of the wrong kind counts as absent: the default of 1.
  const Json plain = r.render({{"scale", "big"}, {"page", 2}});
  EXPECT_EQ(plain["result"]["width"], 612);
  EXPECT_EQ(plain["result"]["height"], 792);
}

TEST(Render, PageAtScaleTwoIsTheRenderersOwnImage) {
  RenderFixture r;
  r.letter();
  const Json answer = r.render({{"page", 1}, {"scale", 2}});
  ASSERT_EQ(answer["ok"], true) << answer.dump();
  EXPECT_EQ(answer["result"]["width"], 1224);
  EXPECT_EQ(answer["result"]["height"], 1584);
  const auto png = base::base64::decode(answer["result"]["pngBase64"].get<std::string>());
  ASSERT_TRUE(png);
  TempDir dir;
  const std::string file = (dir.path() / "page.png").string();
  // The temporary stream closes at the end of this statement, so the file is complete before
  // pngcheck opens it.
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
  // A machine without pngcheck gets a nonzero status too, so the test fails there and is not
  // skipped.
  EXPECT_EQ(std::system(fmt::format("pngcheck -q '{}' >/dev/null", file).c_str()), 0);

  // Decoded, the PNG holds exactly what the renderer draws (an opaque page: straight and
  // premultiplied alpha agree).
  render::Renderer renderer;
  render::RenderOptions options;
  options.preview = true;
  const engine::DocState& active = *r.f.app->session.active();
  compose::cache::Cache* cache = engine::composer_cache(*r.f.app->session.cache);
  ASSERT_NE(cache, nullptr);
  // Page 1 and scale 2.0 repeat the request above; the pixels are compared byte for byte, so a
  // change to one call must be made in the other.
  const auto expected = renderer.render_page(*active.doc, *cache, 1, false, options, 2.0);
  ASSERT_TRUE(expected);
  EXPECT_EQ(RenderFixture::pixels_of(answer), expected->pixels);
  EXPECT_EQ(active.revision, r.f.app->session.active()->revision) << "the document is left as it was";
}

TEST(Render, LayersThatDoNotPrintAreLeftOut) {
  RenderFixture r;
  r.letter();
  const std::vector<std::uint8_t> empty = RenderFixture::pixels_of(r.render());
  const Json layer = r.run("layer.new", {{"name", "Notes"}});
  const Json made = r.run("frame.create", {{"rect", {100, 100, 300, 300}}});
  r.run("object.fill", {{"swatch", "[Black]"}});
  const std::vector<std::uint8_t> drawn = RenderFixture::pixels_of(r.render());
  // Without this check the last comparison would also hold if the frame had never been drawn.
  EXPECT_NE(drawn, empty) << made.dump();
  r.run("layer.set", {{"id", layer["id"]}, {"printable", false}});
  EXPECT_EQ(RenderFixture::pixels_of(r.render()), empty);
}

TEST(Render, SizeLimitOnBothSides) {
  // 4096 × 8192 is the most; a row or a column more is refused, as is a side past the renderer's.
  struct Case {
    std::uint64_t w, h;
    bool refused;
  };
  // 4096 × 8192 is 33,554,432 pixels. The fourth case has exactly that many and is refused for its
  // side alone, as is 65025 × 1; 65024 × 516 comes to 33,552,384 and passes both limits.
  const Case cases[] = {{4096, 8192, false}, {4097, 8192, true}, {8192, 4097, true},
                        {1, 33'554'432, true},  {65024, 516, false}, {65025, 1, true}};
  for (const Case& c : cases)
    EXPECT_EQ(control::render_refusal(7, 1.5, c.w, c.h).has_value(), c.refused) << c.w << "×" << c.h;
  EXPECT_EQ(control::render_refusal(7, 1.5, 4097, 8192),
            "page 7 at scale 1.5 would be 4097×8192 pixels: too large to render");
}

TEST(Render, WritesThroughTheConfinedWriter) {
  TempDir dir;
  {
    RenderFixture r;
    r.letter();
    const std::string inside = (dir.path() / "p.png").string();
    // Comparing the whole answer also shows that `path` takes the place of `pngBase64`: no image
    // data comes back.
    EXPECT_EQ(r.render({{"path", inside}}), (Json{{"ok", true}, {"result", {{"height", 792}, {"path", inside}, {"width", 612}}}}));
    EXPECT_EQ(std::system(fmt::format("pngcheck -q '{}' >/dev/null", inside).c_str()), 0);
    // Outside the granted folders nothing is written.
    const std::string outside = "/usr/share/vt-render-refused.png";
    const Json refused = r.render({{"path", outside}});
    ASSERT_EQ(refused["ok"], false);
    EXPECT_TRUE(refused["error"].get<std::string>().starts_with("automation path rejected: outside the write roots"))
        << refused.dump();
    EXPECT_FALSE(std::filesystem::exists(outside));
    // The host's writer itself is unconfined outside a request (the person at the keyboard).
    EXPECT_FALSE(engine::file_access::current());
  }
  // Empty services have no write_file, so even a path in the folder that was accepted above is
  // refused.
  RenderFixture none(Services{});
  none.letter();
  EXPECT_EQ(none.render({{"path", (dir.path() / "q.png").string()}}), error_of("no writer"));
}

}  // namespace
}  // namespace vt::app_ui
