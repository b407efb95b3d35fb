#include "base/json.h"
#include "engine/cmd/captions/captions.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "doc/document.h"
#include "doc/item.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"

namespace vt::engine::cmd::captions {
namespace {

namespace json = base::json;
namespace fs = std::filesystem;

/// What the shell command prints.
std::string output_of(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  char buffer[256];
  while (pipe && fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
  return out;
}

struct Placed {
  Session session{command_registry(), program_seams()};
  fs::path dir = fs::temp_directory_path() / ("vt-captions-" + std::to_string(::getpid()));
  Placed() {
    fs::create_directories(dir);
    // Two files of ImageMagick's making, of different sizes.
    (void)output_of("convert -size 306x396 xc:'#336699' PNG24:'" + (dir / "first.png").string() + "'");
    (void)output_of("convert -size 120x80 xc:'#993366' PNG24:'" + (dir / "second.png").string() + "'");
    session.add_document(DocState(kit::document("Captions")));
  }
  ~Placed() { fs::remove_all(dir); }
  CmdResult run(std::string_view id, json::Value params) { return session.execute(id, params); }
  std::string text(doc::ItemId frame) const {
    const doc::Document& d = *session.active()->doc;
    return d.story(d.item(frame)->text_frame()->story)->text();
  }
};

// The pixel size and format come from the placed file as ImageMagick reads it; relinking the
// graphic to another file (placing it into the frame) refills a live caption in that same step,
// and one undo brings back the old file and the old caption together.
TEST(CaptionsPlaced, AgreeWithTheFileAndFollowARelink) {
  Placed p;
  const CmdResult placed = p.run("file.place", json::Value::object({{"path", (p.dir / "first.png").string()}, {"x", 10}, {"y", 10}}));
  ASSERT_TRUE(placed) << placed.error().text();
  ASSERT_EQ(p.session.active()->selection.items.size(), 1u);
  const doc::ItemId graphic = p.session.active()->selection.items.front();
  const CmdResult made = p.run("object.caption", json::Value::object({{"text", "{name} {dimensions} {format}"}, {"live", true}}));
  ASSERT_TRUE(made) << made.error().text();
  const doc::ItemId frame{(*made)["ids"][0].get<std::uint64_t>()};
  // What identify reads, as the caption writes it.
  const auto identify = [&](const char* file) {
    return output_of("identify -format '%w \u00d7 %h %m' '" + (p.dir / file).string() + "'");
  };
  const std::string first = identify("first.png");
  const std::string second = identify("second.png");
  ASSERT_FALSE(first.empty() || second.empty()) << "identify gave nothing";
  ASSERT_NE(first, second);
  EXPECT_EQ(p.text(frame), "first.png " + first);
  const CmdResult relinked =
      p.run("file.place", json::Value::object({{"path", (p.dir / "second.png").string()}, {"frame", graphic.value}}));
  ASSERT_TRUE(relinked) << relinked.error().text();
  EXPECT_EQ(p.text(frame), "second.png " + second);
  ASSERT_TRUE(p.run("edit.undo", json::Value::object()));
  EXPECT_EQ(p.text(frame), "first.png " + first);
  ASSERT_TRUE(p.run("edit.redo", json::Value::object()));
  EXPECT_EQ(p.text(frame), "second.png " + second);
}

}  // namespace
}  // namespace vt::engine::cmd::captions
