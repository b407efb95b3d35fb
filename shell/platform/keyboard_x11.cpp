// The keyboard layer's map from the X server: Xlib's XKB client map of SDL's display, read whole
// (and again when SDL reports a changed map); the active group from the server's state.
#include "shell/platform/keyboard.h"

#include <SDL2/SDL_syswm.h>
#include <X11/XKBlib.h>

namespace vt::shell::platform {
namespace {

// The display is borrowed and must outlive this object; `desc_` is owned. When reading the map
// fails `desc_` is null, and the class then answers one group and no symbols.
class XkbSymbols final : public KeySymbols {
 public:
  explicit XkbSymbols(Display* display) : display_(display) { XkbSymbols::reload(); }
  ~XkbSymbols() override { free_map(); }
  XkbSymbols(const XkbSymbols&) = delete;
  XkbSymbols& operator=(const XkbSymbols&) = delete;

  [[nodiscard]] std::uint32_t groups() const override {
    if (!desc_ || !desc_->ctrls) return 1;
    return desc_->ctrls->num_groups == 0 ? 1 : desc_->ctrls->num_groups;
  }
  [[nodiscard]] std::uint32_t active_group() const override {
    XkbStateRec state{};
    // Asks the server at each call, so a layout switch needs no reload.
    if (XkbGetState(display_, XkbUseCoreKbd, &state) != Success) return 0;
    return state.group;
  }
  [[nodiscard]] std::uint32_t keysym(std::uint32_t keycode, std::uint32_t group, std::uint32_t level) const override {
    // The Xkb macros below index the map's arrays by key code without a bounds check, so the range
    // is tested first.
    if (!desc_ || !desc_->map || keycode < desc_->min_key_code || keycode > desc_->max_key_code) return 0;
    const auto kc = static_cast<KeyCode>(keycode);
    // The 0 for a missing group lets `Keyboard::keysym` fall back to the first group.
    if (group >= XkbKeyNumGroups(desc_, kc) || level >= XkbKeyGroupWidth(desc_, kc, group)) return 0;
    // This macro takes the level before the group.
    return static_cast<std::uint32_t>(XkbKeySymEntry(desc_, kc, level, group));
  }
  void reload() override {
    free_map();
    desc_ = XkbGetMap(display_, XkbAllClientInfoMask, XkbUseCoreKbd);
    // XkbGetMap does not fill in the controls, which hold the group count `groups` reads.
    if (desc_) XkbGetControls(display_, XkbGroupsWrapMask, desc_);
  }

 private:
  void free_map() {
    if (desc_) XkbFreeKeyboard(desc_, 0, True);
    desc_ = nullptr;
  }

  Display* display_;
  XkbDescPtr desc_ = nullptr;
};

}  // namespace

std::unique_ptr<Keyboard> Keyboard::for_window(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL requires the version to be set before SDL_GetWindowWMInfo is called.
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  int major = XkbMajorVersion, minor = XkbMinorVersion;
  if (!XkbLibraryVersion(&major, &minor)) return nullptr;
  return std::make_unique<Keyboard>(std::make_unique<XkbSymbols>(info.info.x11.display));
}

}  // namespace vt::shell::platform
