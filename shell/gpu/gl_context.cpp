/*
 * Makes the window's OpenGL context through SDL and answers questions about it: which renderer
 * stands behind it and whether it can still draw. The attributes are set first, then the caller
 * makes the window, then create() makes the context current before it reads the version and the
 * extensions, as those queries need a current context. Driver messages arrive through a debug
 * callback, while lost() has to be asked. The robust_ flag found at creation and the frame counter
 * decide which checks a call of lost() makes.
 */
#include "shell/gpu/gl_context.h"

#include <SDL2/SDL_syswm.h>
#include <epoxy/gl.h>
#include <epoxy/glx.h>
#include <fmt/format.h>

#include "base/log.h"
#include "shell/gpu_limits.h"

namespace vt::shell::gpu {
namespace {

constexpr std::string_view k_log = "vellumtrove::gpu";

/// Errors no call reported: one record per run of the same text, as a failure repeated in every
/// frame would otherwise fill the log.
gpu_limits::UncapturedErrors& uncaptured() {
  // Built at the first report and shared by the later ones, so that a run of one text is
  // recognised across callbacks.
  static gpu_limits::UncapturedErrors errors;
  return errors;
}

void GLAPIENTRY debug_message(GLenum, GLenum type, GLuint id, GLenum severity, GLsizei length, const GLchar* message,
                              const void*) {
  if (severity == GL_DEBUG_SEVERITY_NOTIFICATION) return;
  // A negative length means that the text ends at its null character, so it is measured here.
  const std::string_view text(message, length >= 0 ? std::size_t(length) : std::char_traits<char>::length(message));
  if (severity == GL_DEBUG_SEVERITY_HIGH || type == GL_DEBUG_TYPE_ERROR)
    uncaptured().report(fmt::format("GL {}: {}", id, text));
  else
    base::log(base::LogLevel::warn, k_log, fmt::format("GL {}: {}", id, text));
}

}  // namespace

void request_gl_attributes() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG | SDL_GL_CONTEXT_DEBUG_FLAG);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  // SDL takes the sizes as minimums, so the system may still grant alpha bits; alpha_bits() reads
  // what came of it.
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

std::expected<std::unique_ptr<GlContext>, std::string> GlContext::create(SDL_Window* window, bool vsync) {
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) return std::unexpected(std::string("no OpenGL 3.3 core context: ") + SDL_GetError());
  // From here on the object owns the context and its destructor deletes it; the window stays the
  // caller's.
  auto self = std::unique_ptr<GlContext>(new GlContext(window, context));
  self->make_current();
  // The swap interval belongs to the current context, so this has to follow make_current().
  SDL_GL_SetSwapInterval(vsync ? 1 : 0);
  // epoxy gives the version as ten times the major number plus the minor, so 4.5 reads as 45. The
  // reset query is core from 4.5 on and comes with the extension before that; lost() calls it only
  // when this holds.
  self->robust_ = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_KHR_robustness");
  if (epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_KHR_debug")) {
    glEnable(GL_DEBUG_OUTPUT);
    glDebugMessageCallback(debug_message, nullptr);
  }
  return self;
}

GlContext::~GlContext() { SDL_GL_DeleteContext(context_); }

void GlContext::make_current() const { SDL_GL_MakeCurrent(window_, context_); }

void GlContext::swap() const { SDL_GL_SwapWindow(window_); }

void GlContext::make_current_on(SDL_Window* window) const { SDL_GL_MakeCurrent(window ? window : window_, context_); }

std::string GlContext::describe() const {
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const int v = epoxy_gl_version();
  return fmt::format("OpenGL {}.{} on {}", v / 10, v % 10, renderer ? renderer : "an unnamed renderer");
}

GlContext::Facts GlContext::facts() const {
  const auto text = [](GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return std::string(s != nullptr ? s : "");
  };
  GLint side = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
  Facts out{text(GL_RENDERER), text(GL_VENDOR), text(GL_VERSION), side > 0 ? std::uint32_t(side) : 0};
  // Only a GLX context on X11 can be asked; SDL may have made an EGL one.
  SDL_SysWMinfo wm;
  // SDL compares this version with its own and refuses the query when it isn't filled in.
  SDL_VERSION(&wm.version);
  if (SDL_GetWindowWMInfo(window_, &wm) == SDL_TRUE && wm.subsystem == SDL_SYSWM_X11 && wm.info.x11.display &&
      epoxy_has_glx(wm.info.x11.display) &&
      epoxy_has_glx_extension(wm.info.x11.display, DefaultScreen(wm.info.x11.display), "GLX_MESA_query_renderer") &&
      glXGetCurrentContext() != nullptr) {
    unsigned int vendor = 0;
    unsigned int device = 0;
    // Both queries must succeed before either id is stored, so the ids are never half known.
    if (glXQueryCurrentRendererIntegerMESA(GLX_RENDERER_VENDOR_ID_MESA, &vendor) &&
        glXQueryCurrentRendererIntegerMESA(GLX_RENDERER_DEVICE_ID_MESA, &device)) {
      out.vendor_id = vendor;
      out.device_id = device;
    }
  }
  return out;
}

std::optional<std::string> GlContext::lost() {
  if (robust_) {
    switch (glGetGraphicsResetStatus()) {
      case GL_NO_ERROR:
        break;
      case GL_GUILTY_CONTEXT_RESET:
        return "the graphics driver reset the context after a fault in our drawing";
      case GL_INNOCENT_CONTEXT_RESET:
        return "the graphics driver reset the context after a fault elsewhere";
      default:
        return "the graphics driver reset the context";
    }
  }
  // Out of memory leaves the context's state undefined: drawing on would show garbage. Other errors
  // reach the log through the debug output; a few flags at most are pending.
  if (!polls_errors(frames_++)) return std::nullopt;
  // Reached on the calls counted 0, 30, 60 and so on. Each glGetError takes one flag, so several
  // reads may be needed; the limit of eight keeps a context that goes on answering with errors
  // from holding up the frame.
  for (int i = 0; i < 8; ++i) {
    const GLenum e = glGetError();
    if (e == GL_NO_ERROR) break;
    if (e == GL_OUT_OF_MEMORY) return "the graphics driver ran out of memory";
    if (e == GL_CONTEXT_LOST) return "the graphics context was lost";
  }
  return std::nullopt;
}

int GlContext::alpha_bits() const {
  int bits = -1;
  // SDL answers for the context current on this thread, so this one has to be current.
  SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &bits);
  return bits;
}

}  // namespace vt::shell::gpu
