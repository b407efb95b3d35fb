#pragma once
// The program itself on the sample on Xvfb, with a control connection and its window found by
// xdotool: what the display tests drive.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <fmt/format.h>

#include "base/json.h"
#include "images/codec.h"
#include "shell/tests/control_client.h"
#include "shell/tests/process.h"
#include "shell/tests/temp_env.h"

namespace vt::app_ui {

using Json = base::json::Value;
using namespace std::chrono_literals;
using shell::testing::eventually;
using shell::testing::k_patience;

/// RGBA pixels of a PNG file.
inline std::optional<images::codec::Image> read_png(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  return images::codec::decode_png(bytes, images::codec::Target::rgba8, {});
}

/// Renders finish in the frame that asks: what a screenshot shows is the finished picture.
inline shell::testing::Process::Env with_sync_render(shell::testing::Process::Env env) {
  env["VELLUMTROVE_SYNC_RENDER"] = "1";
  return env;
}

inline std::string run_text(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> out(::popen(command.c_str(), "r"), ::pclose);
  std::string text;
  if (!out) return text;
  char buf[256];
  while (std::fgets(buf, sizeof buf, out.get()) != nullptr) text += buf;
  return text;
}

/// A substitute zenity in `folder`/bin that answers the save question with `answer` and keeps its
/// arguments, one a line, in `folder`/argv; the variables that put it first on the PATH.
inline shell::testing::Process::Env answering_zenity(const std::filesystem::path& folder,
                                                     const std::filesystem::path& answer) {
  std::filesystem::create_directories(folder / "bin");
  std::ofstream(folder / "bin" / "zenity") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (folder / "argv").string()
                                           << "'\nprintf '%s\\n' '" << answer.string() << "'\n";
  std::filesystem::permissions(folder / "bin" / "zenity", std::filesystem::perms::owner_all);
  return {{"PATH", (folder / "bin").string() + ":/usr/bin:/bin"}};
}

/// A zenity on the PATH that answers each question with the next of `answers`.
inline shell::testing::Process::Env answering_in_turn(const std::filesystem::path& folder,
                                                     const std::vector<std::filesystem::path>& answers) {
  std::filesystem::create_directories(folder / "bin");
  {
    std::ofstream list(folder / "answers");
    for (const std::filesystem::path& a : answers) list << a.string() << "\n";
  }
  std::ofstream(folder / "bin" / "zenity") << "#!/bin/sh\nn=$(cat '" << (folder / "asked").string()
                                           << "' 2>/dev/null || echo 0)\nn=$((n + 1))\necho $n > '"
                                           << (folder / "asked").string() << "'\nsed -n \"${n}p\" '"
                                           << (folder / "answers").string() << "'\n";
  std::filesystem::permissions(folder / "bin" / "zenity", std::filesystem::perms::owner_all);
  return {{"PATH", (folder / "bin").string() + ":/usr/bin:/bin"}};
}

/// What the substitute zenity of `answering_zenity` was asked.
inline std::string zenity_asked(const std::filesystem::path& folder) {
  std::ifstream argv(folder / "argv");
  return {std::istreambuf_iterator<char>(argv), {}};
}

/// `env` with `extra`'s variables set over it.
inline shell::testing::Process::Env with_vars(shell::testing::Process::Env env,
                                              const shell::testing::Process::Env& extra) {
  for (const auto& [name, value] : extra) env[name] = value;
  return env;
}

/// The program on the sample with a control connection; with `ui_json`, the settings folder holds
/// that ui.json when it starts; `extra` variables are set over the test environment; `args` in
/// place of the sample's.
struct Program {
  explicit Program(std::string ui_json = {}, const shell::testing::Process::Env& extra = {},
                   const std::vector<std::string>& args = {"--sample"})
      : env(with_vars(with_sync_render(shell::testing::desktop_env(tmp.path(), port)), extra)),
        seeded(seed(ui_json)),
        process(shell::testing::start_on_own_port(VT_SHELL_EXE, args, env, tmp.path() / "out", tmp.path() / "err")),
        with_document(!args.empty()) {
    port = static_cast<std::uint16_t>(std::stoi(env["VELLUMTROVE_CONTROL_PORT"]));
    // A search can end empty-handed when a window it walks vanishes under it (the program makes
    // and drops windows as it starts), so it is asked again.
    (void)shell::testing::eventually([&] {
      const std::string found =
          run_text(fmt::format("timeout 20 xdotool search --sync --onlyvisible --pid {} 2>/dev/null", process.pid()));
      window = std::strtoul(found.c_str(), nullptr, 10);
      return window != 0 || process.ended();
    });
    (void)shell::testing::eventually([&] {
      auto c = std::make_unique<shell::testing::LineClient>(port);
      if (c->connected()) client = std::move(c);
      return client != nullptr || process.ended();
    });
  }
  ~Program() {
    client.reset();
    process.signal(SIGTERM);
    (void)process.wait_exit();
  }

  bool seed(const std::string& ui_json) {
    if (ui_json.empty()) return false;
    std::filesystem::create_directories(tmp.path() / "cfg");
    std::ofstream(tmp.path() / "cfg" / "ui.json", std::ios::binary) << ui_json;
    return true;
  }

  Json request(std::string_view method, Json params = Json::object()) {
    const Json line{{"id", ++id}, {"method", method}, {"params", std::move(params)}};
    const std::optional<std::string> answer = client ? client->request(line.dump()) : std::nullopt;
    return answer ? Json::parse(*answer) : Json(nullptr);
  }
  Json result(std::string_view method, Json params = Json::object()) {
    Json answer = request(method, std::move(params));
    EXPECT_TRUE(answer.is_object() && answer.value("ok", false)) << method << ": " << answer.dump();
    return answer.is_object() && answer.contains("result") ? answer["result"] : Json(nullptr);
  }
  Json command(std::string_view id, Json params = Json::object()) {
    return result("command", Json{{"id", id}, {"params", std::move(params)}});
  }
  /// Returns once the program has drawn frames after this request: a screenshot into no file that
  /// leaves the window's focus alone is answered only after the next frames. Input sent before it
  /// has reached the toolkit by then, however slow the frames are.
  void frames() {
    (void)shell::testing::eventually([&] {
      const Json answer = request("ui.screenshot", Json{{"focus", false}});
      // Refused at once only before the first frame; refused later, it still waited for frames.
      return !answer.is_object() || answer.value("ok", false) || !answer.contains("error") ||
             answer["error"].dump().find("not known yet") == std::string::npos;
    });
  }
  /// The last frame's state once `done` holds for it and the frames drawn after it show the same
  /// (the frame times aside), so that nothing is read from a frame laid out before a resize or
  /// from a window's measuring frame; the last state seen.
  template <class Done>
  Json steady(Done done) {
    Json last;
    (void)shell::testing::eventually([&] {
      Json now = result("ui.inspect");
      if (now.is_object()) now.erase("perf");
      if (now.is_object() && done(now) && now == last) return true;
      last = std::move(now);
      frames();
      return !client || process.ended();
    });
    return last;
  }
  /// Waits until the answer of `method` satisfies `done`; the last answer seen.
  template <class Done>
  Json settled_on(std::string_view method, Done done) {
    Json answer;
    (void)shell::testing::eventually([&] {
      answer = result(method);
      return (answer.is_object() && done(answer)) || !client || process.ended();
    });
    return answer;
  }
  /// Waits until the last frame's state satisfies `done`; the last state seen.
  template <class Done>
  Json settled(Done done) {
    return settled_on("ui.inspect", done);
  }

  /// Resizes the window and waits for a frame of that size; false when none comes.
  bool resize(int width, int height) {
    const Json want = Json::array({width, height});
    // Asked again when no frame of that size comes: on a loaded display server a request made while
    // the window is still settling can be lost, which is no fault of the program's.
    for (int attempt = 0; attempt < 3; ++attempt) {
      result("ui.resize", Json{{"width", width}, {"height", height}});
      if (steady([&](const Json& s) { return s["window"] == want; })["window"] == want) return true;
    }
    return false;
  }
  /// The pixels of a screenshot into the test's folder under `name` once the picture has stopped
  /// changing, two in a row the same: what is still finding its place or fading in changes from
  /// frame to frame. None when no screenshot could be read.
  std::optional<images::codec::Image> settled_screenshot(const std::string& name) {
    std::optional<images::codec::Image> last;
    (void)eventually([&] {
      std::optional<images::codec::Image> now = read_png(screenshot(name));
      const bool same = now && last && now->width == last->width && now->height == last->height &&
                        now->data == last->data;
      last = std::move(now);
      return same || !last || process.ended();
    });
    return last;
  }
  /// A screenshot into the test's folder under `name`; its path.
  std::filesystem::path screenshot(const std::string& name) {
    const std::filesystem::path path = tmp.path() / name;
    result("ui.screenshot", Json{{"path", path.string()}});
    return path;
  }

  shell::testing::TempDir tmp;
  std::uint16_t port = shell::testing::free_port();
  shell::testing::Process::Env env;
  bool seeded = false;
  shell::testing::Process process;
  bool with_document = false;  ///< started on the sample or a file
  unsigned long window = 0;
  std::unique_ptr<shell::testing::LineClient> client;
  int id = 0;
};

/// The program started with its window and control connection, and the document it was started
/// with (if any) fitted in view.
inline bool started(Program& p) {
  EXPECT_NE(p.window, 0u) << "no window mapped";
  EXPECT_TRUE(p.client) << "no control connection";
  if (p.window == 0 || !p.client) return false;
  if (p.with_document)
    p.settled([](const Json& i) { return i["view"].is_object() && i["view"]["fitted"] == true; });
  return true;
}

/// A new Letter document in a program sized `w` × `h` with only the special swatches (those in
/// brackets): nothing uses the others, so deleting them leaves no unnamed colours behind.
inline bool special_swatches_only(Program& p, int w, int h) {
  if (p.window == 0 || !p.client || !p.resize(w, h)) return false;
  if (!p.command("file.new", Json{{"preset", "Letter"}}).is_object()) return false;
  const Json inspected = p.command("document.inspect");
  for (const Json& n : inspected["swatches"])
    if (!n.get<std::string>().starts_with("[")) p.command("swatch.delete", Json{{"name", n}});
  return true;
}

/// The program with its window and control connection sized `w` × `h`, holding a new Letter
/// document in points.
inline bool letter_in_points(Program& p, int w, int h) {
  EXPECT_NE(p.window, 0u) << "no window mapped";
  EXPECT_TRUE(p.client) << "no control connection";
  return p.window != 0u && p.client && p.resize(w, h) &&
         p.command("file.new", Json{{"preset", "Letter"}, {"units", "points"}}).is_object();
}

/// A text frame made on the first spread at `rect` ([x0, y0, x1, y1] points); its id, or none.
inline std::optional<std::uint64_t> text_frame(Program& p, const Json& rect) {
  const Json made = p.command("frame.create", Json{{"spread", 0}, {"rect", rect}, {"content", "text"}});
  EXPECT_TRUE(made.is_object() && made.contains("id")) << made.dump();
  if (!made.is_object() || !made["id"].is_number_unsigned()) return std::nullopt;
  return made["id"].get<std::uint64_t>();
}

/// The docking's state once `done` holds for it, or the last one seen.
template <class Done>
Json docking_when(Program& p, Done done) {
  return p.settled_on("ui.docking", done);
}

/// A text frame of `text` at `rect` on the first spread of the fitted sample, the Type tool in it:
/// its story, or none when the frame or the caret did not come.
inline std::optional<std::uint64_t> typed_story(Program& p, const std::array<double, 4>& rect, std::string_view text) {
  if (p.window == 0 || !p.client) return std::nullopt;
  p.settled([](const Json& i) { return i["view"].is_object() && i["view"]["fitted"] == true; });
  const Json made = p.command("frame.create", Json{{"spread", 0}, {"rect", Json::array({rect[0], rect[1], rect[2], rect[3]})},
                                                   {"content", "text"}});
  if (!made.is_object() || !made.contains("id")) return std::nullopt;
  p.command("text.insert", Json{{"text", text}});
  p.command("tool.select", Json{{"tool", "type"}});
  const Json caret = p.command("type.selectionAttrs");
  if (!caret.is_object() || !caret["story"].is_number()) return std::nullopt;
  return caret["story"].get<std::uint64_t>();
}

/// The docking's state once the dock has drawn its named regions.
inline Json docking_drawn(Program& p) {
  return docking_when(p, [](const Json& d) { return !d["hitRects"].empty(); });
}

/// The field the panel laid out under `id` in the last pass: x, y, width, height.
inline std::optional<std::array<double, 4>> field(const Json& inspected, std::string_view id) {
  for (const Json& f : inspected["panelFields"])
    if (f["id"] == id) return std::array<double, 4>{f["rect"][0], f["rect"][1], f["rect"][2], f["rect"][3]};
  return std::nullopt;
}

/// The field `id` once it lies inside a `w` × `h` window and stands where it stood in the frames
/// before.
inline std::optional<std::array<double, 4>> stable_field(Program& p, std::string_view id, int w, int h) {
  std::optional<std::array<double, 4>> last;
  (void)shell::testing::eventually([&] {
    const std::optional<std::array<double, 4>> now = field(p.result("ui.inspect"), id);
    if (now && now == last && (*now)[0] + (*now)[2] <= w && (*now)[1] + (*now)[3] <= h) return true;
    last = now;
    p.frames();
    return p.process.ended();
  });
  return last;
}

/// The dialog window's rectangle once it is shown and has settled (the same in the frames before: an
/// auto-sized window takes its size from the frame before), or null when no dialog is open: a
/// dialog a command opens is open within a few of the program's frames, however slow they are.
inline Json dialog_rect(Program& p) {
  Json last;
  int frames_without = 0;
  const bool settled = shell::testing::eventually([&] {
    const Json inspected = p.result("ui.inspect");
    const Json now = inspected["dialogRect"];
    if (now.is_array() && now == last) return true;
    frames_without = inspected["dialog"].is_object() ? 0 : frames_without + 1;
    last = now;
    if (frames_without > 10) return true;
    p.frames();
    return p.process.ended();
  });
  return settled && frames_without <= 10 && !p.process.ended() ? last : Json(nullptr);
}

/// [x, y, w, h] of the named member of a list of {"title"|"label", "rect"} ("ui.inspect"'s menu bar
/// and entries), or none.
inline std::optional<std::array<double, 4>> rect_of(const Json& list, const char* key, std::string_view name) {
  if (!list.is_array()) return std::nullopt;
  for (const Json& e : list)
    if (e.value(key, std::string()) == name)
      return std::array<double, 4>{e["rect"][0], e["rect"][1], e["rect"][2], e["rect"][3]};
  return std::nullopt;
}

/// Runs the commands of `steps` (separated by ";") one at a time, each followed by frames of the
/// program's: what one sent has reached the toolkit before the next starts, however slow the frames.
/// A `sleep` among them is a pause for behaviour that depends on time, and frames follow it too, so
/// that the program has seen the time pass before the next input comes.
inline void paced(Program& p, std::string_view steps) {
  std::vector<std::string> commands(1);
  bool quoted = false;
  for (const char c : steps) {
    if (c == '\'') quoted = !quoted;
    if (c == ';' && !quoted)
      commands.emplace_back();
    else
      commands.back() += c;
  }
  for (std::string& c : commands) {
    c.erase(0, c.find_first_not_of(' '));
    c.erase(c.find_last_not_of(' ') + 1);
    if (c.empty()) continue;
    (void)run_text(c);
    p.frames();
  }
}

/// xdotool `steps`, paced by the program's frames, with the program's window focused first.
inline void xdo(Program& p, const std::string& steps) {
  paced(p, fmt::format("xdotool windowfocus --sync {0}; {1}", p.window, steps));
}

/// The fill swatch of item `id` in "document.inspect"; empty when no item has the id.
inline std::string fill_of(Program& p, std::uint64_t id) {
  const Json d = p.command("document.inspect");
  for (const Json& spread : d["spreads"])
    for (const Json& item : spread["items"])
      if (item["id"] == id) return item["fill"].get<std::string>();
  return "";
}

/// A click with xdotool at (x, y) of the program's window.
inline void click_at(Program& p, int x, int y) {
  xdo(p, fmt::format("xdotool mousemove --sync --window {0} {1} {2}; xdotool click 1", p.window, x, y));
}

/// A click at the centre of [x, y, w, h].
/// Clicks a field at (x, y), replaces its text with `text` typed with xdotool and presses Return.
inline void type_into(Program& p, int x, int y, const std::string& text) {
  click_at(p, x, y);
  paced(
      p,
      fmt::format(
          "xdotool key --window {0} ctrl+a; xdotool type --window {0} '{1}'; xdotool key --window {0} Return",
          p.window, text));
}

inline void click_centre(Program& p, const std::array<double, 4>& r) {
  click_at(p, int(r[0] + r[2] / 2), int(r[1] + r[3] / 2));
}

/// Opens a dialog as a person would, through the menu bar's `menu` and its entry `label`; the
/// dialog's settled rectangle, or null.
inline Json open_from_menu(Program& p, std::string_view menu, std::string_view label) {
  const Json bar = p.settled([&](const Json& s) { return rect_of(s["menuBar"], "title", menu).has_value(); });
  const auto title = rect_of(bar["menuBar"], "title", menu);
  EXPECT_TRUE(title) << bar["menuBar"].dump();
  if (!title) return nullptr;
  click_centre(p, *title);
  const Json open = p.settled([&](const Json& s) { return rect_of(s["menuEntries"], "label", label).has_value(); });
  const auto entry = rect_of(open["menuEntries"], "label", label);
  EXPECT_TRUE(entry) << open["menuEntries"].dump();
  if (!entry) return nullptr;
  click_centre(p, *entry);
  return dialog_rect(p);
}

/// Clicks the menu bar's `menu`, rests the pointer on its submenu `sub` (along the entry from its
/// near end, as a pointer comes to it) and clicks `label` there once it is enabled; whether it was
/// clicked.
inline bool click_submenu_entry(Program& p, std::string_view menu, std::string_view sub, std::string_view label) {
  const Json bar = p.settled([&](const Json& s) { return rect_of(s["menuBar"], "title", menu).has_value(); });
  const auto title = rect_of(bar["menuBar"], "title", menu);
  EXPECT_TRUE(title) << bar["menuBar"].dump();
  if (!title) return false;
  click_centre(p, *title);
  const Json open = p.settled([&](const Json& s) { return rect_of(s["menuEntries"], "label", sub).has_value(); });
  const auto entry_of_sub = rect_of(open["menuEntries"], "label", sub);
  EXPECT_TRUE(entry_of_sub) << open["menuEntries"].dump();
  if (!entry_of_sub) return false;
  const int y = int((*entry_of_sub)[1] + (*entry_of_sub)[3] / 2);
  xdo(p, fmt::format("xdotool mousemove --sync --window {0} {1} {2}; xdotool mousemove --sync --window {0} {3} {2}",
                     p.window, int((*entry_of_sub)[0]) + 4, y, int((*entry_of_sub)[0] + (*entry_of_sub)[2] / 2)));
  const Json shown = p.settled([&](const Json& s) {
    for (const Json& e : s["menuEntries"])
      if (e.value("label", "") == label && e.value("enabled", true)) return true;
    return false;
  });
  const auto entry = rect_of(shown["menuEntries"], "label", label);
  EXPECT_TRUE(entry) << shown["menuEntries"].dump();
  if (!entry) return false;
  click_centre(p, *entry);
  return true;
}

/// The open dialog's field `key` in an inspection; null when there is no dialog or no such field.
inline Json dialog_field(const Json& inspected, const std::string& key) {
  const Json d = inspected.value("dialog", Json(nullptr));
  if (!d.is_object()) return nullptr;
  return d.value("fields", Json::object()).value(key, Json(nullptr));
}
inline bool dialog_open(const Json& inspected) { return inspected.value("dialog", Json(nullptr)).is_object(); }

/// A click on OK, which stands at the bottom right of the dialog whose rectangle is `r`.
inline void click_ok(Program& p, const Json& r) {
  click_at(p, int(double(r[0]) + double(r[2])) - 24, int(double(r[1]) + double(r[3])) - 18);
}

/// A box of pixels; empty until a pixel is added.
struct Box {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  [[nodiscard]] bool empty() const { return x1 < x0; }
  [[nodiscard]] int width() const { return x1 - x0 + 1; }
  [[nodiscard]] int height() const { return y1 - y0 + 1; }
};

/// The bounding box of the pixels that differ by more than a small tolerance.
inline Box changed(const images::codec::Image& a, const images::codec::Image& b) {
  Box box;
  if (a.width != b.width || a.height != b.height) return box;
  for (std::uint32_t y = 0; y < a.height; ++y)
    for (std::uint32_t x = 0; x < a.width; ++x) {
      const std::size_t at = (std::size_t(y) * a.width + x) * 4;
      int d = 0;
      for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(a.data[at + c]) - int(b.data[at + c])));
      if (d <= 6) continue;
      box.x0 = std::min(box.x0, int(x));
      box.y0 = std::min(box.y0, int(y));
      box.x1 = std::max(box.x1, int(x));
      box.y1 = std::max(box.y1, int(y));
    }
  return box;
}

/// Types `text` into the open dialog's field `key` (laid out as "dialog:" and the key) as a person
/// would: the pointer rests on the field before both pictures, so only the typing tells them apart.
/// Expects the field to hold the text and the typing to be drawn inside the field; the field's
/// rectangle, or none when it was never laid out. `dialog` is the dialog's rectangle.
inline std::optional<std::array<double, 4>> type_in_dialog_field(Program& p, const Json& dialog, const std::string& key,
                                                                 const std::string& text, int w, int h) {
  const auto at = stable_field(p, "dialog:" + key, w, h);
  EXPECT_TRUE(at) << p.result("ui.inspect")["panelFields"].dump();
  if (!at) return at;
  EXPECT_GE((*at)[0], double(dialog[0]));
  EXPECT_LE((*at)[1] + (*at)[3], double(dialog[1]) + double(dialog[3]));
  xdo(p, fmt::format("xdotool mousemove --sync --window {} {} {}", p.window, int((*at)[0] + (*at)[2] / 2),
                     int((*at)[1] + (*at)[3] / 2)));
  const std::filesystem::path empty = p.screenshot(fmt::format("before-{}-{}.png", key, w));
  click_centre(p, *at);
  xdo(p, fmt::format("xdotool key --window {0} ctrl+a; xdotool type --window {0} '{1}'", p.window, text));
  const Json typed = p.settled([&](const Json& s) { return dialog_field(s, key) == text; });
  EXPECT_EQ(dialog_field(typed, key), text) << typed["dialog"].dump();
  // Through the real painter.
  const auto a = read_png(empty), b = read_png(p.screenshot(fmt::format("typed-{}-{}.png", key, w)));
  EXPECT_TRUE(a && b);
  if (!a || !b) return at;
  const Box box = changed(*a, *b);
  EXPECT_FALSE(box.empty()) << "nothing drawn for the text typed";
  EXPECT_GE(box.x0, int((*at)[0]) - 2);
  EXPECT_LE(box.x1, int((*at)[0] + (*at)[2]) + 2);
  EXPECT_GE(box.y0, int((*at)[1]) - 2);
  EXPECT_LE(box.y1, int((*at)[1] + (*at)[3]) + 2);
  return at;
}


/// Pixels of `r` ([x, y, w, h]) that differ between two screenshots of one size.
inline int pixels_changed_in(const images::codec::Image& a, const images::codec::Image& b, const std::array<double, 4>& r) {
  if (a.width != b.width || a.height != b.height) return -1;
  int n = 0;
  for (int y = std::max(0, int(r[1])); y < std::min(int(a.height), int(r[1] + r[3])); ++y)
    for (int x = std::max(0, int(r[0])); x < std::min(int(a.width), int(r[0] + r[2])); ++x) {
      const std::size_t at = (std::size_t(y) * a.width + std::size_t(x)) * 4;
      for (int c = 0; c < 3; ++c)
        if (std::abs(int(a.data[at + c]) - int(b.data[at + c])) > 6) {
          ++n;
          break;
        }
    }
  return n;
}

/// Pixels that differ between two screenshots outside the rectangle `r` ([x, y, w, h]).
inline int changed_outside(const images::codec::Image& a, const images::codec::Image& b, const Json& r) {
  const std::array<double, 4> whole{0.0, 0.0, double(a.width), double(a.height)};
  const std::array<double, 4> inside{double(r[0]), double(r[1]), double(r[2]), double(r[3])};
  return pixels_changed_in(a, b, whole) - pixels_changed_in(a, b, inside);
}

/// A rectangle of screenshot pixels, [x0, x1) × [y0, y1).
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  [[nodiscard]] bool holds(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

/// Pixels of the screenshot inside `page` (screen points, one pixel a point) that differ from the
/// page render by more than 1 in a channel, with the page moved by (dx, dy) pixels; the outermost
/// pixel ring is left out, where the spread outline lies, and so is what `covered` covers.
inline std::size_t differing(const images::codec::Image& shot, const images::codec::Image& page, int x0, int y0,
                             int dx, int dy, std::optional<PixelRect> covered = std::nullopt) {
  std::size_t count = 0;
  for (std::uint32_t y = 1; y + 1 < page.height; ++y)
    for (std::uint32_t x = 1; x + 1 < page.width; ++x) {
      const int sx = x0 + dx + int(x), sy = y0 + dy + int(y);
      if (sx < 0 || sy < 0 || sx >= int(shot.width) || sy >= int(shot.height)) continue;
      if (covered && covered->holds(sx, sy)) continue;
      const std::uint8_t* s = &shot.data[(std::size_t(sy) * shot.width + std::size_t(sx)) * 4];
      const std::uint8_t* p = &page.data[(std::size_t(y) * page.width + x) * 4];
      for (int c = 0; c < 3; ++c) {
        // The render over the paper (white), as the canvas paints it.
        const int want = (p[c] * p[3] + 255 * (255 - p[3]) + 127) / 255;
        if (std::abs(int(s[c]) - want) > 1) {
          ++count;
          break;
        }
      }
    }
  return count;
}

/// The mean of the red, green and blue channels over a rectangle of the screenshot.
inline double channel_mean(const images::codec::Image& shot, int x0, int y0, int w, int h) {
  double sum = 0.0;
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(int(shot.height), y0 + h); ++y)
    for (int x = std::max(0, x0); x < std::min(int(shot.width), x0 + w); ++x) {
      const std::uint8_t* px = &shot.data[(std::size_t(y) * shot.width + std::size_t(x)) * 4];
      sum += px[0] + px[1] + px[2];
      n += 3;
    }
  return n ? sum / n : 0.0;
}

}  // namespace vt::app_ui
