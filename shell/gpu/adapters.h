#pragma once
// The graphics adapter the window is drawn on. The shell lists the candidates, drops those that
// cannot show the window or failed before (the `--gpu-skip=` list), sorts the rest by the
// adapter-name filter, software last, the processors that drive the displays and the power
// preference, and logs every step, so that a black window can be diagnosed from the log.
//
// On Linux the candidates are the PCI display devices of /sys/class/drm/card*/device (vendor,
// device; `boot_vga` marks the one that drives the primary display), all on OpenGL, and one
// software renderer, "llvmpipe", of type CPU. Without any of the first kind (CI machines,
// containers) the software one is the whole list.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/gpu/backend.h"

namespace vt::shell::gpu {

class Startup;

enum class DeviceType : std::uint8_t { other, integrated, discrete, virtual_gpu, cpu };
/// "other", "integrated", "discrete", "virtual", "CPU".
[[nodiscard]] std::string_view device_type_name(DeviceType t);

enum class PowerPreference : std::uint8_t { none, low_power, high_performance };
/// "none", "low power", "high performance".
[[nodiscard]] std::string_view power_name(PowerPreference p);

/// The variables through which the user chooses the graphics processor.
inline constexpr std::string_view k_adapter_variable = "VELLUMTROVE_GPU_ADAPTER";
inline constexpr std::string_view k_power_variable = "VELLUMTROVE_GPU_POWER";

/// One adapter as the GPU layer offers it.
struct AdapterInfo {
  std::string name;
  std::uint32_t vendor = 0;
  std::uint32_t device = 0;
  DeviceType type = DeviceType::other;
  backend::LayerBackend backend = backend::LayerBackend::gl;
  /// Whether it can present to the window's surface; true when no surface is known.
  bool can_show = true;
  /// The DRM card's PCI address ("0000:01:00.0"), empty for the software renderer.
  std::string pci_slot;
};

/// A processor that drives a display.
struct DisplayGpu {
  std::uint32_t vendor = 0;
  std::uint32_t device = 0;
  bool primary = false;
  /// "10de:1c82", with " (primary)" for the primary display's processor.
  [[nodiscard]] std::string text() const;
};

struct Drives {
  bool drives = false;
  bool primary = false;
};

struct Candidate {
  std::string label;
  std::string name;
  std::uint32_t vendor = 0;
  std::uint32_t device = 0;
  bool can_show = true;
  DeviceType type = DeviceType::other;
  backend::LayerBackend backend = backend::LayerBackend::gl;

  [[nodiscard]] static Candidate make(const AdapterInfo& info);
  /// Whether some display entry has this vendor and device, and whether the first such is primary.
  [[nodiscard]] Drives drives(std::span<const DisplayGpu> displays) const;
};

/// The backend's key ("Gl" for the window's OpenGL) or "none"; the first part of a label.
[[nodiscard]] std::string_view layer_backend_key(backend::LayerBackend b);
/// The backend's display name ("OpenGL") or "no backend".
[[nodiscard]] std::string_view layer_backend_name(backend::LayerBackend b);

/// "{key}:{vendor}:{device}" in lower-case hexadecimal of at least four digits when either id is
/// known, else "{key}:{name}" with commas turned into blanks and blanks trimmed: never a comma.
[[nodiscard]] std::string label_of(backend::LayerBackend b, std::uint32_t vendor, std::uint32_t device,
                                   std::string_view name);

/// Lower is better.
[[nodiscard]] int power_rank(DeviceType type, PowerPreference preference);

/// The skip list of one `--gpu-skip=` argument (split at commas, each piece trimmed of white
/// space, empty ones dropped); none for any other argument.
[[nodiscard]] std::optional<std::vector<std::string>> skip_arg(std::string_view arg);

/// The preference named by the power variable's value ("low", "high", "none", or the forms with
/// "-power" and "-performance"); low power without the variable or with a value it does not name,
/// which is warned about.
[[nodiscard]] PowerPreference power_preference(const std::optional<std::string>& variable_value);
/// True when the preference was not chosen through the variable.
[[nodiscard]] bool automatic(const std::optional<std::string>& variable_value);
/// The variable's value; none when unset or not valid UTF-8.
[[nodiscard]] std::optional<std::string> read_variable(std::string_view name);

/// The DRM cards under `drm_root` (/sys/class/drm in the program), in card order.
struct DrmCard {
  std::string card;
  std::string pci_slot;
  std::uint32_t vendor = 0;
  std::uint32_t device = 0;
  bool boot_vga = false;
  bool connected = false;
};
/// At most this many cards are read.
inline constexpr std::size_t k_max_cards = 64;
[[nodiscard]] std::vector<DrmCard> drm_cards(const std::filesystem::path& drm_root);
/// The processors that drive a display: cards with a connected output, or the boot VGA device.
[[nodiscard]] std::vector<DisplayGpu> preferred_displays(std::span<const DrmCard> cards);
/// The candidates on this machine: one per card (OpenGL), then the software renderer.
[[nodiscard]] std::vector<AdapterInfo> linux_adapters(std::span<const DrmCard> cards);
inline constexpr std::string_view k_software_name = "llvmpipe";

/// Logs the display list (automatic choice) or the forced preference, as the start-up's step 7.
void log_display_choice(bool automatic, PowerPreference preference, std::span<const DisplayGpu> displays);

/// The candidates in the order they are tried (stable, the enumeration order breaking ties).
[[nodiscard]] std::vector<Candidate> adapter_order(std::vector<Candidate> kept, const std::string& filter,
                                                   PowerPreference preference, std::span<const DisplayGpu> displays);

/// The adapter-selection function: chosen index into the offered adapters, or the failure text.
using Selector = std::function<std::expected<std::size_t, std::string>(std::span<const AdapterInfo>)>;
/// Reads the adapter-name variable once, now.
[[nodiscard]] Selector selector(PowerPreference preference, std::vector<DisplayGpu> displays,
                                std::shared_ptr<Startup> startup);
/// The same with the name filter given (lower-cased inside).
[[nodiscard]] Selector selector_with_filter(PowerPreference preference, std::vector<DisplayGpu> displays,
                                            std::shared_ptr<Startup> startup, std::string filter);

}  // namespace vt::shell::gpu
