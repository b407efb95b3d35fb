/*
 * Turns sysfs entries into a ranked choice of graphics processor and hands that choice out as a
 * callable. drm_cards reads the cards into plain values, from which preferred_displays derives the
 * display list and linux_adapters the offered adapters. selector binds the preference, the
 * displays and the name filter into a closure, and each call of it runs select, which filters,
 * ranks and logs. Labels are the identity used for skipping: label_of builds them, Startup is
 * given the chosen one, and skip_arg splits a list of them out of an argument.
 */
#include "shell/gpu/adapters.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <tuple>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/log.h"
#include "base/utf8.h"
#include "shell/gpu/startup.h"

namespace vt::shell::gpu {
namespace {

constexpr std::string_view k_log = "vellumtrove::gpu";
constexpr std::string_view k_log_shell = "vellumtrove";

// The result is a view into `s` and lives no longer than the text behind it. For " ab " the first
// kept index is 1 and the last is 2, so the length is 2 - 1 + 1 = 2. Text made of blanks alone
// returns early, since there is no index to subtract.
std::string_view trim(std::string_view s, std::string_view blanks) {
  const std::size_t first = s.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

bool holds(std::span<const std::string> list, std::string_view entry) {
  return std::find(list.begin(), list.end(), entry) != list.end();
}

/// A small sysfs attribute (an id, a flag, a state): the first line, at most 64 bytes.
std::optional<std::string> read_attribute(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  // The fixed buffer bounds the read whatever the file holds. A shorter file ends the read early,
  // and gcount tells how much of the buffer was filled.
  std::string line(64, '\0');
  in.read(line.data(), static_cast<std::streamsize>(line.size()));
  line.resize(static_cast<std::size_t>(in.gcount()));
  // Without a newline, find gives npos and substr keeps the whole text. The trimmed view points
  // into a temporary that lasts only to the end of this expression, so it is copied into a string
  // here.
  return std::string(trim(line.substr(0, line.find('\n')), " \t\r"));
}

/// "0x10de" as sysfs writes PCI ids.
std::optional<std::uint32_t> read_id(const std::filesystem::path& path) {
  const std::optional<std::string> text = read_attribute(path);
  // Three to ten characters mean one to eight digits after the prefix, the most that 32 bits can
  // hold, so the loop below can't overflow. The digits of "0x10de" take `v` through 1, 16 and 269
  // to 4318.
  if (!text || !text->starts_with("0x") || text->size() < 3 || text->size() > 10) return std::nullopt;
  std::uint32_t v = 0;
  for (char c : text->substr(2)) {
    const int d = base::ascii_hex_value(c);
    if (d < 0) return std::nullopt;
    v = v * 16 + static_cast<std::uint32_t>(d);
  }
  return v;
}

/// Processors of these vendors are virtual machines' display devices.
bool virtual_vendor(std::uint32_t vendor) {
  return vendor == 0x1af4 /* virtio */ || vendor == 0x15ad /* VMware */ || vendor == 0x1234 /* QEMU */ ||
         vendor == 0x1b36 /* Red Hat QXL */ || vendor == 0x80ee /* VirtualBox */;
}

std::string_view vendor_name(std::uint32_t vendor) {
  switch (vendor) {
    case 0x10de: return "NVIDIA";
    case 0x1002: return "AMD";
    case 0x8086: return "Intel";
    default: return virtual_vendor(vendor) ? "virtual" : "PCI";
  }
}

}  // namespace

std::string_view device_type_name(DeviceType t) {
  switch (t) {
    case DeviceType::other: return "other";
    case DeviceType::integrated: return "integrated";
    case DeviceType::discrete: return "discrete";
    case DeviceType::virtual_gpu: return "virtual";
    case DeviceType::cpu: return "CPU";
  }
  // Reached only by a value outside the enumerators, which a cast can produce.
  return "other";
}

std::string_view power_name(PowerPreference p) {
  switch (p) {
    case PowerPreference::none: return "none";
    case PowerPreference::low_power: return "low power";
    case PowerPreference::high_performance: return "high performance";
  }
  return "none";
}

std::string DisplayGpu::text() const {
  return fmt::format("{:04x}:{:04x}{}", vendor, device, primary ? " (primary)" : "");
}

std::string_view layer_backend_key(backend::LayerBackend b) {
  const std::optional<backend::Backend> known = backend::of(b);
  return known ? backend::key(*known) : std::string_view("none");
}

std::string_view layer_backend_name(backend::LayerBackend b) {
  const std::optional<backend::Backend> known = backend::of(b);
  return known ? backend::name(*known) : std::string_view("no backend");
}

std::string label_of(backend::LayerBackend b, std::uint32_t vendor, std::uint32_t device, std::string_view name) {
  // One nonzero id is enough for this form. Adapters with the same backend and ids share a label,
  // so one skip entry covers all of them.
  if (vendor != 0 || device != 0) return fmt::format("{}:{:04x}:{:04x}", layer_backend_key(b), vendor, device);
  std::string plain(name);
  // skip_arg splits at commas, so a comma left in a name would turn one label into two entries.
  // "llvmpipe, 256 bits" keeps both inner blanks; only the ends are trimmed, as skip_arg trims its
  // pieces too.
  std::replace(plain.begin(), plain.end(), ',', ' ');
  return fmt::format("{}:{}", layer_backend_key(b), trim(plain, " "));
}

Candidate Candidate::make(const AdapterInfo& info) {
  // The values follow the member order of Candidate, where `can_show` stands before the type and
  // the backend, unlike in AdapterInfo. A member added or moved there has to be matched here.
  return Candidate{label_of(info.backend, info.vendor, info.device, info.name), info.name, info.vendor, info.device,
                   info.can_show, info.type, info.backend};
}

// An empty list gives false for both answers, which leaves the two display parts of order_key tied
// for all candidates.
Drives Candidate::drives(std::span<const DisplayGpu> displays) const {
  for (const DisplayGpu& d : displays)
    if (d.vendor == vendor && d.device == device) return {true, d.primary};
  return {};
}

// The enumerators' values index the table, so a change to the order of either enum needs the same
// change to the rows or columns. Under low power an integrated processor ranks 0 and a discrete
// one 1; under high performance the two swap. With no preference every type ranks 0 and this part
// decides nothing.
int power_rank(DeviceType type, PowerPreference preference) {
  // Rows: other, integrated, discrete, virtual, CPU; columns: none, low power, high performance.
  static constexpr int k_ranks[5][3] = {{0, 2, 2}, {0, 0, 1}, {0, 1, 0}, {0, 3, 3}, {0, 4, 4}};
  return k_ranks[static_cast<std::size_t>(type)][static_cast<std::size_t>(preference)];
}

// The prefix with nothing after it gives an empty list, which is not the same as none.
// "--gpu-skip=Gl:10de:1c82, ,software" gives two entries, the blank piece between the commas being
// dropped.
std::optional<std::vector<std::string>> skip_arg(std::string_view arg) {
  constexpr std::string_view prefix = "--gpu-skip=";
  if (!arg.starts_with(prefix)) return std::nullopt;
  std::string_view rest = arg.substr(prefix.size());
  std::vector<std::string> out;
  while (true) {
    const std::size_t comma = rest.find(',');
    const std::string_view piece = trim(rest.substr(0, comma), " \t\n\r\f\v");
    if (!piece.empty()) out.emplace_back(piece);
    // The test stands after the push because the piece behind the last comma still has to be
    // taken.
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return out;
}

namespace {
// An empty result means an unknown word, while the word "none" is a valid preference; automatic
// depends on that difference.
std::optional<PowerPreference> parse_power(const std::string& value) {
  const std::string v = base::ascii_lowered(trim(value, " \t"));
  if (v == "low" || v == "low-power" || v == "lowpower") return PowerPreference::low_power;
  if (v == "high" || v == "high-performance" || v == "highperformance") return PowerPreference::high_performance;
  if (v == "none") return PowerPreference::none;
  return std::nullopt;
}
}  // namespace

PowerPreference power_preference(const std::optional<std::string>& variable_value) {
  if (!variable_value) return PowerPreference::low_power;
  if (std::optional<PowerPreference> p = parse_power(*variable_value)) return *p;
  base::log(base::LogLevel::warn, k_log,
            fmt::format("{}: unknown value \"{}\" (low, high or none); the choice stays automatic", k_power_variable,
                        *variable_value));
  return PowerPreference::low_power;
}

// Uses the same parser as power_preference so that the two agree: a misspelt value falls back to
// low power and still counts as automatic, while "none" counts as the user's choice.
bool automatic(const std::optional<std::string>& variable_value) {
  return !variable_value || !parse_power(*variable_value);
}

std::optional<std::string> read_variable(std::string_view name) {
  // getenv needs a terminated string, which a string_view does not promise, hence the temporary.
  // The value is copied on return because a later change to the environment may invalidate the
  // pointer.
  const char* v = std::getenv(std::string(name).c_str());
  if (v == nullptr || !base::utf8::is_valid(v)) return std::nullopt;
  return std::string(v);
}

// Works in two passes, names first and attributes second, because connector entries such as
// "card0-DP-1" lie beside their card and may be listed before it. A root that can't be opened
// gives an empty list, and an error during the walk ends it with the names found so far.
std::vector<DrmCard> drm_cards(const std::filesystem::path& drm_root) {
  std::vector<DrmCard> cards;
  std::error_code ec;
  std::vector<std::string> names;
  std::vector<std::string> connectors;
  for (auto it = std::filesystem::directory_iterator(drm_root, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with("card") || name.size() == 4) continue;
    const std::string_view rest = std::string_view(name).substr(4);
    // Only digits after "card" make a card, and digits followed by a hyphen make a connector. For
    // "card0-DP-1" the rest is "0-DP-1" and `digits` is 1, the index of the hyphen.
    const std::size_t digits = rest.find_first_not_of("0123456789");
    if (digits == 0) continue;
    if (digits == std::string_view::npos) {
      // The limits, 64 cards and 64 * 16 = 1024 connectors, apply in directory order, before the
      // sort below.
      if (names.size() < k_max_cards) names.push_back(name);
    } else if (rest[digits] == '-' && connectors.size() < k_max_cards * 16) {
      connectors.push_back(name);
    }
  }
  // card2 before card10.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    // Length is compared before text, as text alone would put "card10" ahead of "card2". The
    // resulting order carries through linux_adapters and ends up breaking ties in the ranking.
    return std::pair(a.size(), a) < std::pair(b.size(), b);
  });
  for (const std::string& name : names) {
    const std::filesystem::path device = drm_root / name / "device";
    const std::optional<std::uint32_t> vendor = read_id(device / "vendor");
    const std::optional<std::uint32_t> id = read_id(device / "device");
    // Framebuffers of the firmware and other non-PCI cards cannot be chosen by PCI address.
    if (!vendor || !id) continue;
    // A missing `boot_vga` attribute compares unequal to "1" and so reads as false. The empty slot
    // and the last flag are filled in below.
    DrmCard card{name, {}, *vendor, *id, read_attribute(device / "boot_vga") == "1", false};
    // In sysfs `device` is a link, and the last component of its resolved path is the PCI address.
    // If it can't be resolved the slot stays empty and the card is still kept.
    const std::filesystem::path real = std::filesystem::canonical(device, ec);
    if (!ec) card.pci_slot = real.filename().string();
    // The hyphen added to the name keeps "card1" from claiming the connectors of "card10".
    for (const std::string& c : connectors)
      if (c.starts_with(name + "-") && read_attribute(drm_root / c / "status") == "connected") card.connected = true;
    cards.push_back(std::move(card));
  }
  return cards;
}

// The boot VGA card counts even with nothing connected, and it alone is marked primary. A
// connected card without that flag is listed as not primary.
std::vector<DisplayGpu> preferred_displays(std::span<const DrmCard> cards) {
  std::vector<DisplayGpu> out;
  for (const DrmCard& c : cards)
    if (c.connected || c.boot_vga) out.push_back({c.vendor, c.device, c.boot_vga});
  return out;
}

std::vector<AdapterInfo> linux_adapters(std::span<const DrmCard> cards) {
  std::vector<AdapterInfo> out;
  for (const DrmCard& c : cards) {
    // The type is derived from the vendor id alone, so the ranking by power preference rests on
    // this mapping and not on a driver's report.
    const DeviceType type = c.vendor == 0x8086       ? DeviceType::integrated
                            : virtual_vendor(c.vendor) ? DeviceType::virtual_gpu
                                                       : DeviceType::discrete;
    out.push_back({fmt::format("{} {:04x}:{:04x} ({})", vendor_name(c.vendor), c.vendor, c.device, c.card), c.vendor,
                   c.device, type, backend::LayerBackend::gl, true, c.pci_slot});
  }
  // The zero ids make label_of fall back to the name, giving "Gl:llvmpipe".
  out.push_back({std::string(k_software_name), 0, 0, DeviceType::cpu, backend::LayerBackend::gl, true, {}});
  return out;
}

void log_display_choice(bool is_automatic, PowerPreference preference, std::span<const DisplayGpu> displays) {
  if (is_automatic) {
    std::string list;
    for (const DisplayGpu& d : displays) list += (list.empty() ? "" : ", ") + d.text();
    base::log(base::LogLevel::info, k_log_shell,
              fmt::format("display GPUs (PCI vendor:device): {}", list.empty() ? "unknown" : list));
  } else {
    base::log(base::LogLevel::info, k_log_shell,
              fmt::format("graphics processor chosen by {} ({}): which GPU drives the display isn't considered",
                          k_power_variable, power_name(preference)));
  }
}

namespace {

/// The seven-part key, compared in order; false before true, smaller before larger.
auto order_key(const Candidate& c, const std::string& filter, PowerPreference preference,
               std::span<const DisplayGpu> displays) {
  const Drives d = c.drives(displays);
  // Each part states a drawback, because false sorts first. An empty filter makes part 1 false for
  // everyone. The filter precedes the CPU test, so a filter that matches only the software
  // renderer puts it first. The display parts precede the power rank, so a processor that drives a
  // display beats a better ranked one on the same footing in parts 1 to 3; the power preference
  // decides there only when the display parts tie, as with an empty `displays`.
  return std::tuple(!filter.empty() && base::ascii_lowered(c.name).find(filter) == std::string::npos,  // 1.
                    c.type == DeviceType::cpu,                                           // 2.
                    c.backend == backend::LayerBackend::gl,                              // 3.
                    !d.drives,                                                           // 4.
                    !d.primary,                                                          // 5.
                    power_rank(c.type, preference),                                      // 6.
                    c.backend == backend::LayerBackend::vulkan);                         // 7.
}

}  // namespace

// Only sorts: nothing is dropped, and the filter must already be in lower case, since it is
// searched for in lower-cased names.
std::vector<Candidate> adapter_order(std::vector<Candidate> kept, const std::string& filter,
                                     PowerPreference preference, std::span<const DisplayGpu> displays) {
  std::stable_sort(kept.begin(), kept.end(), [&](const Candidate& a, const Candidate& b) {
    return order_key(a, filter, preference, displays) < order_key(b, filter, preference, displays);
  });
  return kept;
}

namespace {

// The result has to index `adapters`, so `all` keeps one entry per offered adapter in the same
// positions and the later steps move indices only.
std::expected<std::size_t, std::string> select(std::span<const AdapterInfo> adapters, PowerPreference preference,
                                               std::span<const DisplayGpu> displays, Startup& startup,
                                               const std::string& filter) {
  const std::vector<std::string>& skip = startup.skip_list();
  // 1.
  std::vector<Candidate> all;
  for (const AdapterInfo& a : adapters) all.push_back(Candidate::make(a));
  // 3. Each kept candidate by its position in the offered list.
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].can_show && !holds(skip, all[i].label)) order.push_back(i);
  // 4.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return order_key(all[a], filter, preference, displays) < order_key(all[b], filter, preference, displays);
  });
  // 5.
  if (!holds(skip, "software") && startup.software_last()) {
    const auto before = order.size();
    // Software entries are removed here and not just ranked last, so a list holding nothing else
    // becomes empty and ends in the error below. Startup is told only if something was removed.
    std::erase_if(order, [&](std::size_t i) { return all[i].type == DeviceType::cpu; });
    if (order.size() != before) {
      startup.pass_software_over();
      base::log(base::LogLevel::info, k_log, "software renderers passed over while another backend is left to try");
    }
  }
  // 6.
  std::string listed;
  // Lists every offered adapter, dropped ones included, so the log shows why one was not used.
  // Each gets a single note, the first that holds: an adapter that can't show the window is not
  // also reported as failed before.
  for (const Candidate& c : all) {
    const Drives d = c.drives(displays);
    const std::string_view note = !c.can_show             ? ", can't show the window"
                                  : holds(skip, c.label) ? ", failed before"
                                  : d.primary            ? ", drives the primary display"
                                  : d.drives             ? ", drives a display"
                                                         : "";
    listed += fmt::format("{}{} ({}, {}, {}{})", listed.empty() ? "" : "; ", trim(c.name, " "),
                          layer_backend_name(c.backend), device_type_name(c.type), c.label, note);
  }
  base::log(base::LogLevel::info, k_log, fmt::format("graphics adapters: {}", listed.empty() ? "none" : listed));
  // 7.
  if (order.empty())
    return std::unexpected(fmt::format("no graphics adapter can show the window (power preference {}, {} adapters)",
                                       power_name(preference), adapters.size()));
  // 8.
  const Candidate& first = all[order.front()];
  const Drives d = first.drives(displays);
  const std::string reason = displays.empty() ? fmt::format("power preference {}", power_name(preference))
                             : d.primary      ? std::string("it drives the primary display")
                             : d.drives       ? std::string("it drives a display")
                                              : fmt::format("no adapter matches a display GPU, so power preference {}",
                                                            power_name(preference));
  // 9.
  base::log(base::LogLevel::info, k_log,
            fmt::format("drawing on {} ({}, {}): {}", trim(first.name, " "), layer_backend_name(first.backend),
                        device_type_name(first.type), reason));
  // 10.
  startup.choose_adapter(first.label);
  return order.front();
}

}  // namespace

Selector selector_with_filter(PowerPreference preference, std::vector<DisplayGpu> displays,
                              std::shared_ptr<Startup> startup, std::string filter) {
  // 2.
  filter = base::ascii_lowered(filter);
  // The closure owns its copies, and its shared pointer keeps Startup alive for as long as the
  // selector exists. `startup` must not be null, as each call dereferences it.
  return [preference, displays = std::move(displays), startup = std::move(startup),
          filter = std::move(filter)](std::span<const AdapterInfo> adapters) {
    return select(adapters, preference, displays, *startup, filter);
  };
}

Selector selector(PowerPreference preference, std::vector<DisplayGpu> displays, std::shared_ptr<Startup> startup) {
  // An unset variable becomes an empty filter, which favours no adapter.
  return selector_with_filter(preference, std::move(displays), std::move(startup),
                              read_variable(k_adapter_variable).value_or(""));
}

}  // namespace vt::shell::gpu
