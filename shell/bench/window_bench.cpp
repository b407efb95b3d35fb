// The window's frame cost beside a minimal SDL + OpenGL 3.3 program drawing the same quad, in one
// run on one display (Xvfb 1920×1080 with Mesa's software renderer; run it once with
// LP_NUM_THREADS=2 and once with 8). Each frame presents with the swap interval off and waits for
// the GPU (glFinish), so a frame's time is its whole cost.
//
// - idle: a frame with a small window of text and nothing changed;
// - patch: a 2880×1620 texture filling the window, 200×40 pixels of it replaced every frame;
// - first frame: from exec of a child (this program with "--first-frame ours|minimal") to its first
//   presented frame, reported through a pipe; warm (the child runs once before timing), median of
//   10 runs.
// Counters: mean and p99 of a frame in milliseconds (per-iteration times of our own), beside the
// Google Benchmark time.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "shell/bench/gl_window.h"
#include "shell/gpu/gl_renderer.h"
#include "shell/platform/sdl_window.h"
#include "ui/imgui_toolkit.h"
#include "ui/scopes.h"
#include "ui/theme.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace platform = vt::shell::platform;
namespace gpu = vt::shell::gpu;
namespace ui = vt::ui;

constexpr int k_width = 1920;
constexpr int k_height = 1080;
constexpr std::uint32_t k_texture_w = 2880;
constexpr std::uint32_t k_texture_h = 1620;
constexpr std::uint32_t k_patch_w = 200;
constexpr std::uint32_t k_patch_h = 40;

ui::Image flat(std::uint32_t w, std::uint32_t h, std::uint8_t v) {
  return ui::Image{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4, v)};
}

/// Where the frame's patch goes: wandering over the texture so that no two frames patch one place.
std::pair<std::uint32_t, std::uint32_t> patch_origin(std::uint32_t step) {
  return {(step * 37) % (k_texture_w - k_patch_w), (step * 13) % (k_texture_h - k_patch_h)};
}

/// Mean and 99th percentile of the frame times, as counters.
void report(benchmark::State& state, std::vector<double>& ms) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  state.counters["mean_ms"] = std::accumulate(ms.begin(), ms.end(), 0.0) / double(ms.size());
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, std::size_t(double(ms.size()) * 0.99))];
}

// [SECTION] Ours: the platform layer, the toolkit and the GL layer
struct Ours : vt::shell::bench::GlWindow {
  bool open() { return GlWindow::open(k_width, k_height); }

  void frame(ui::TextureId texture) {
    tk->begin_frame(window->gather(std::chrono::milliseconds(0)), window->record().facts());
    tk->begin_pass(1.0f / 60.0f);
    if (texture) {
      ui::DrawListTarget target(*ImGui::GetBackgroundDrawList(), tk->imgui().font());
      ui::Painter p(target, 1.0f, {{0, 0}, {float(k_width), float(k_height)}});
      p.image(texture, {{0, 0}, {float(k_width), float(k_height)}}, {{0, 0}, {1, 1}}, {255, 255, 255, 255},
              ui::Alpha::premultiplied);
    }
    {
      ImGui::SetNextWindowPos({20, 20});
      ui::scope::Window w("status");
      if (w) ImGui::TextUnformatted("Ready");
    }
    tk->end_pass();
    renderer->draw(tk->draw_data(), vt::ui::theme::k_surface_clear, k_width, k_height);
    gl->swap();
    glFinish();
    tk->end_frame();
  }
};

void BM_OursIdleFrame(benchmark::State& state) {
  Ours o;
  if (!o.open()) {
    state.SkipWithError("no window");
    return;
  }
  for (int i = 0; i < 5; ++i) o.frame(0);
  std::vector<double> ms;
  for (auto _ : state) {
    const auto t = Clock::now();
    o.frame(0);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
  }
  report(state, ms);
}

void BM_OursPatchedTextureFrame(benchmark::State& state) {
  Ours o;
  if (!o.open()) {
    state.SkipWithError("no window");
    return;
  }
  const ui::TextureId id = *o.renderer->textures().create(flat(k_texture_w, k_texture_h, 90), ui::Alpha::premultiplied);
  const ui::Image patch = flat(k_patch_w, k_patch_h, 200);
  for (int i = 0; i < 5; ++i) o.frame(id);
  std::vector<double> ms;
  std::uint32_t step = 0;
  for (auto _ : state) {
    const auto t = Clock::now();
    const auto [x, y] = patch_origin(step++);
    (void)o.renderer->textures().update_rect(id, x, y, patch);
    o.frame(id);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
  }
  report(state, ms);
}

// [SECTION] The peer: a minimal SDL + GL 3.3 program drawing the same textured quad
constexpr const char* k_vertex = R"(#version 330 core
layout(location = 0) in vec2 pos;
out vec2 uv;
void main() { uv = vec2(pos.x, 1.0 - pos.y); gl_Position = vec4(pos * 2.0 - 1.0, 0.0, 1.0); })";
constexpr const char* k_fragment = R"(#version 330 core
in vec2 uv;
uniform sampler2D tex;
out vec4 colour;
void main() { colour = texture(tex, uv); })";

struct Minimal {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  GLuint program = 0, vao = 0, vbo = 0, texture = 0;

  bool open(bool with_texture) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    gpu::request_gl_attributes();
    window = SDL_CreateWindow("minimal", 0, 0, k_width, k_height, SDL_WINDOW_OPENGL);
    if (!window) return false;
    context = SDL_GL_CreateContext(window);
    if (!context) return false;
    SDL_GL_SetSwapInterval(0);
    const auto shader = [](GLenum kind, const char* text) {
      const GLuint s = glCreateShader(kind);
      glShaderSource(s, 1, &text, nullptr);
      glCompileShader(s);
      return s;
    };
    program = glCreateProgram();
    glAttachShader(program, shader(GL_VERTEX_SHADER, k_vertex));
    glAttachShader(program, shader(GL_FRAGMENT_SHADER, k_fragment));
    glLinkProgram(program);
    const float quad[] = {0, 0, 1, 0, 0, 1, 1, 1};
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const ui::Image img = with_texture ? flat(k_texture_w, k_texture_h, 90) : flat(1, 1, 90);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(img.width), GLsizei(img.height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 img.rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    return true;
  }
  ~Minimal() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
  void frame() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    glViewport(0, 0, k_width, k_height);
    constexpr vt::ui::Premul k_clear = vt::ui::theme::k_surface_clear;
    glClearColor(k_clear.r / 255.0f, k_clear.g / 255.0f, k_clear.b / 255.0f, k_clear.a / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(program);
    glBindVertexArray(vao);
    glBindTexture(GL_TEXTURE_2D, texture);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    SDL_GL_SwapWindow(window);
    glFinish();
  }
};

void BM_MinimalIdleFrame(benchmark::State& state) {
  Minimal m;
  if (!m.open(false)) {
    state.SkipWithError("no window");
    return;
  }
  std::vector<double> ms;
  for (auto _ : state) {
    const auto t = Clock::now();
    m.frame();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
  }
  report(state, ms);
}

void BM_MinimalPatchedTextureFrame(benchmark::State& state) {
  Minimal m;
  if (!m.open(true)) {
    state.SkipWithError("no window");
    return;
  }
  const ui::Image patch = flat(k_patch_w, k_patch_h, 200);
  std::vector<double> ms;
  std::uint32_t step = 0;
  for (auto _ : state) {
    const auto t = Clock::now();
    const auto [x, y] = patch_origin(step++);
    glBindTexture(GL_TEXTURE_2D, m.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, GLint(x), GLint(y), k_patch_w, k_patch_h, GL_RGBA, GL_UNSIGNED_BYTE,
                    patch.rgba.data());
    m.frame();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
  }
  report(state, ms);
}

// [SECTION] Exec to the first presented frame
std::string g_self;

/// Milliseconds from exec of the child to the byte it writes after presenting its first frame.
double first_frame_ms(const char* which) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const std::string fd = std::to_string(fds[1]);
  const char* argv[] = {g_self.c_str(), "--first-frame", which, fd.c_str(), nullptr};
  const auto t = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, g_self.c_str(), nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return -1;
  close(fds[1]);
  char byte = 0;
  const bool got = read(fds[0], &byte, 1) == 1;
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t).count();
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return got ? ms : -1;
}

void first_frame(benchmark::State& state, const char* which) {
  (void)first_frame_ms(which);  // warm: the libraries and the shader cache are in memory
  std::vector<double> runs;
  for (auto _ : state) {
    runs.clear();
    for (int i = 0; i < 10; ++i) runs.push_back(first_frame_ms(which));
  }
  std::sort(runs.begin(), runs.end());
  state.counters["median_ms"] = (runs[4] + runs[5]) / 2;
  state.counters["min_ms"] = runs.front();
  state.counters["max_ms"] = runs.back();
}
void BM_OursFirstFrame(benchmark::State& state) { first_frame(state, "ours"); }
void BM_MinimalFirstFrame(benchmark::State& state) { first_frame(state, "minimal"); }

int run_first_frame(const char* which, int fd) {
  const char byte = 1;
  if (std::strcmp(which, "ours") == 0) {
    Ours o;
    if (!o.open()) return 1;
    o.frame(0);
    return write(fd, &byte, 1) == 1 ? 0 : 1;
  }
  Minimal m;
  if (!m.open(false)) return 1;
  m.frame();
  return write(fd, &byte, 1) == 1 ? 0 : 1;
}

}  // namespace

BENCHMARK(BM_OursIdleFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_MinimalIdleFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_OursPatchedTextureFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_MinimalPatchedTextureFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_OursFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MinimalFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--first-frame") == 0) return run_first_frame(argv[2], std::atoi(argv[3]));
  g_self = argv[0];
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
