#pragma once
// The window, file and export commands over a real session: the program's registry behind
// stand-ins of the engine commands that have not landed (exports answering "base64" or "text",
// "story.placeAndLink", "place.styles", ...), each recording what it was given; scripted native
// dialogs; a writer into real files that logs every write; and, when asked, a download service.

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app-ui/tests/app_kit.h"
#include "base/base64.h"
#include "base/json.h"
#include "engine/compose_seams.h"
#include "engine/families.h"
#include "shell/tests/temp_env.h"

namespace vt::app_ui::commands_kit {

namespace fs = std::filesystem;
using Json = base::json::Value;

/// What the stand-ins saw, per command id (the last parameters and the number of calls), and the
/// failures they were told to give.
struct Seen {
  std::map<std::string, Json, std::less<>> last;
  std::map<std::string, int, std::less<>> calls;
  std::map<std::string, std::string, std::less<>> fail;
  /// The exports answer "base64" alone.
  bool bare = false;
  [[nodiscard]] int count(std::string_view id) const {
    const auto it = calls.find(id);
    return it == calls.end() ? 0 : it->second;
  }
};
inline Seen& seen() {
  static Seen s;
  return s;
}

/// The bytes each stand-in export answers with: not text, so that a decoding fault shows.
inline std::string payload(std::string_view id) {
  std::string out = "\x89\x00\xff" + std::string(id);
  for (int i = 0; i < 300; ++i) out.push_back(char(i * 7));
  return out;
}

/// A stand-in answering {"base64", "pages", "warnings"} (or {"text"} when `text`), after recording.
template <bool text>
engine::CmdResult exporter(std::string_view id, const Json& params) {
  Seen& s = seen();
  s.last[std::string(id)] = params;
  ++s.calls[std::string(id)];
  if (const auto it = s.fail.find(id); it != s.fail.end()) return std::unexpected(engine::EngineError::message(it->second));
  if (text) return Json{{"text", "<p>caf\xc3\xa9</p>"}, {"warnings", Json::array({"unused"})}};
  if (s.bare) return Json{{"base64", base::base64::encode(payload(id))}};
  return Json{{"base64", base::base64::encode(payload(id))}, {"pages", 2}, {"warnings", Json::array({"w"})}};
}

/// A stand-in answering `answer` after recording.
inline engine::CmdResult recorder(std::string_view id, const Json& params, Json answer) {
  Seen& s = seen();
  s.last[std::string(id)] = params;
  ++s.calls[std::string(id)];
  if (const auto it = s.fail.find(id); it != s.fail.end()) return std::unexpected(engine::EngineError::message(it->second));
  return answer;
}

/// "/three" holds three files; any other folder answers no list.
inline engine::CmdResult package(engine::Session&, const Json& p) {
  const std::string dir = p.value("dir", "");
  return recorder("file.package", p, dir == "/three" ? Json{{"dir", dir}, {"files", {1, 2, 3}}} : Json{{"dir", dir}});
}

#define VT_KIT_EXPORT(ID, TEXT) \
  {.id = ID, .label = ID, .params = "{}", .run = [](engine::Session&, const Json& p) { return exporter<TEXT>(ID, p); }}
#define VT_KIT_RECORD(ID, ANSWER)                                                                          \
  {.id = ID, .label = ID, .params = "{}", .run = [](engine::Session&, const Json& p) {                     \
     return recorder(ID, p, ANSWER);                                                                       \
   },                                                                                                      \
   .acts = true}

/// The stand-ins, then the program's own commands. With `fake_pdf` "file.exportPdf" is a stand-in
/// too, so that its parameters can be read back.
inline std::vector<engine::CommandSpec> stand_ins(bool fake_pdf) {
  std::vector<engine::CommandSpec> specs = {
      VT_KIT_EXPORT("file.exportIdml", false),
      VT_KIT_EXPORT("file.exportEpub", false),
      VT_KIT_EXPORT("file.exportFixedEpub", false),
      VT_KIT_EXPORT("file.exportPptx", false),
      VT_KIT_EXPORT("file.printBooklet", false),
      VT_KIT_EXPORT("file.exportHtml", true),
      VT_KIT_EXPORT("file.exportText", true),
      VT_KIT_EXPORT("file.exportXml", true),
      VT_KIT_RECORD("story.placeAndLink", (Json{{"story", 99}})),
      VT_KIT_RECORD("place.styles", (Json{{"paragraph", Json::array({"Body"})},
                                          {"character", Json::array({"Em"})},
                                          {"conflicts", Json::array({"Body"})}})),
      VT_KIT_RECORD("file.place", Json::object()),
      {.id = "file.package", .label = "Package", .params = "{}", .run = package, .acts = true},
      VT_KIT_RECORD("table.placeGraphic", Json::object()),
      VT_KIT_RECORD("swatch.load", Json::object()),
      VT_KIT_RECORD("file.openRecent", Json::object()),
      VT_KIT_RECORD("table.getCellStroke", (Json{{"weight", 1.5}, {"edges", 4}})),
  };
  if (fake_pdf) specs.insert(specs.begin(), VT_KIT_EXPORT("file.exportPdf", false));
  for (const engine::CommandSpec& c : engine::command_registry().specs()) specs.push_back(c);
  return specs;
}
#undef VT_KIT_EXPORT
#undef VT_KIT_RECORD

inline const engine::Registry& registry(bool fake_pdf) {
  static const engine::Registry with_fake(stand_ins(true));
  static const engine::Registry real_pdf(stand_ins(false));
  return fake_pdf ? with_fake : real_pdf;
}

/// Every write the host's writer was asked for, and the ones it made.
struct Writes {
  std::vector<std::string> asked;
};

struct Options {
  /// Another registry in place of the stand-ins'; it must outlive the fixture.
  const engine::Registry* commands = nullptr;
  bool fake_pdf = true;
  bool writer = true;
  bool download = false;
};

/// A home of the test's own (the dialogs' cloud folder is inside it), scripted dialogs, and one
/// untitled Letter document of three pages.
struct Fixture {
  explicit Fixture(Options o = {})
      : f(o.commands ? *o.commands : registry(o.fake_pdf), engine::program_seams(), services(o)) {
    seen() = Seen{};
    fs::create_directories(home);
    std::function<void()> wake = std::move(f.app->dialogs.wake);
    f.app->dialogs = native::Dialogs(std::make_unique<native::ScriptedHost>(host));
    f.app->dialogs.wake = std::move(wake);
    f.start();
  }
  Services services(const Options& o) {
    Services s;
    if (o.writer)
      s.write_file = [w = writes](const std::string& path, const std::vector<std::byte>& bytes)
          -> std::expected<void, std::string> {
        w->asked.push_back(path);
        // A bare name (a download host's) is only logged: the test's working folder is not its own.
        if (!fs::path(path).is_absolute()) return {};
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) return std::unexpected("cannot write " + path);
        return {};
      };
    if (o.download)
      s.download = [d = downloads](const std::string& name, const std::vector<std::byte>& bytes) {
        d->emplace_back(name, bytes.size());
      };
    return s;
  }
  /// A command that must succeed.
  Json ok(std::string_view id, Json params = Json::object()) {
    auto r = app().run(id, std::move(params));
    EXPECT_TRUE(r) << id << ": " << (r ? "" : r.error());
    return r ? *r : Json();
  }
  std::string error(std::string_view id, Json params = Json::object()) {
    auto r = app().run(id, std::move(params));
    EXPECT_FALSE(r) << id << " succeeded with " << (r ? r->dump() : "");
    return r ? std::string() : r.error();
  }
  void letter(int pages = 3) { ok("file.new", {{"preset", "Letter"}, {"pages", pages}}); }
  void title(std::string t) { app().session.active()->doc.make_mut().title = std::move(t); }
  /// Frames until queued questions are shown and their scripted answers taken.
  void settle() {
    // One question is shown a frame; a few more let the last answer be taken.
    for (int i = 0; i < 64 && (i < 4 || app().dialogs.queued() > 0); ++i) f.frame();
    for (int i = 0; i < 3; ++i) f.frame();
  }
  [[nodiscard]] const native::FileDialog& shown(std::size_t i) const {
    return std::get<native::FileDialog>(host->shown.at(i));
  }
  [[nodiscard]] std::string file(const fs::path& p) const {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  VellumtroveApp& app() { return *f.app; }

  shell::testing::TempDir tmp;
  fs::path home = tmp.path() / "home";
  shell::testing::ScopedEnv env{{"HOME", home.string()}};
  std::shared_ptr<native::ScriptedHost::Record> host = std::make_shared<native::ScriptedHost::Record>();
  std::shared_ptr<Writes> writes = std::make_shared<Writes>();
  std::shared_ptr<std::vector<std::pair<std::string, std::size_t>>> downloads =
      std::make_shared<std::vector<std::pair<std::string, std::size_t>>>();
  kit::AppFixture f;
};

}  // namespace vt::app_ui::commands_kit
