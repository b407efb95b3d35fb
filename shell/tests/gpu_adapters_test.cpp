// The adapter choice: labels, the skip argument, the seven-part order, the software rule and the
// records it logs; the Linux candidates from a DRM tree made in the test.

#include "shell/gpu/adapters.h"

#include <fstream>

#include <gtest/gtest.h>

#include "base/log.h"
#include "shell/gpu/startup.h"
#include "shell/tests/temp_env.h"

namespace vt::shell::gpu {
namespace {

using backend::Backend;
using backend::LayerBackend;
using testing::ScopedEnv;
using testing::TempDir;

// Fills in the usual case, an OpenGL adapter that can show the window, so a test spells out the
// backend or the visibility just where it matters. The last member of AdapterInfo stays at its
// default.
AdapterInfo adapter(std::string name, std::uint32_t vendor, std::uint32_t device, DeviceType type,
                    LayerBackend b = LayerBackend::gl, bool can_show = true) {
  return AdapterInfo{std::move(name), vendor, device, type, b, can_show, {}};
}

// The ids and names of these four come back in the expected labels and log texts below: 0x8086
// with 0x3e92 is Gl:8086:3e92. A change here has to be carried into those texts. k_llvmpipe has
// zero ids, so its label is made from its name.
const AdapterInfo k_intel = adapter("Intel UHD 630", 0x8086, 0x3e92, DeviceType::integrated);
const AdapterInfo k_nvidia = adapter("NVIDIA GeForce GTX 1080", 0x10de, 0x1b80, DeviceType::discrete);
const AdapterInfo k_virtio = adapter("virtio-gpu", 0x1af4, 0x1050, DeviceType::virtual_gpu);
const AdapterInfo k_llvmpipe = adapter("llvmpipe", 0, 0, DeviceType::cpu);

// Compares the target exactly, so what the fallback logs under vellumtrove::gpu::backend is left
// out and the tests can compare whole lists. The messages keep the order in which they were
// logged.
std::vector<std::string> messages(const base::ScopedLogCapture& capture) {
  std::vector<std::string> out;
  for (const auto& r : capture.records())
    if (r.target == "vellumtrove::gpu") out.push_back(r.message);
  return out;
}

// Gives a Startup that has a fallback but no record file. The backend variable has to be unset
// while Fallback::begin runs: with a backend named there, begin returns no fallback and nothing
// would ever be passed over. The skip list goes in twice, as the backends it names for the
// fallback and in full for Startup.
std::shared_ptr<Startup> startup_with(std::vector<std::string> skip, std::vector<Backend> platform = {Backend::gl}) {
  ScopedEnv env({{"VELLUMTROVE_GPU_BACKEND", std::nullopt}});
  return std::make_shared<Startup>(
      backend::Fallback::begin(std::nullopt, "0.14.0", backend::skipped_backends(skip), platform), skip);
}

TEST(GpuAdaptersTest, LabelsNeverHoldAComma) {
  // Ids are padded to four hex digits, so 0x1 and 0x20 give 0001:0020, but a longer id such as
  // 0x12345 is not cut. One zero id is still written as an id; the name is used when both are
  // zero.
  EXPECT_EQ(label_of(LayerBackend::gl, 0x10de, 0x1b80, "x"), "Gl:10de:1b80");
  EXPECT_EQ(label_of(LayerBackend::vulkan, 0x1, 0x20, "x"), "Vulkan:0001:0020");
  EXPECT_EQ(label_of(LayerBackend::gl, 0x12345, 0, "x"), "Gl:12345:0000");
  EXPECT_EQ(label_of(LayerBackend::gl, 0, 0, "llvmpipe"), "Gl:llvmpipe");
  // Labels travel in the comma-separated skip argument, so a comma inside a name would split one
  // label into two entries. Each comma becomes a space and the ends are trimmed: " Soft, fast ,"
  // becomes "Soft  fast", with two spaces where the comma and its own space stood.
  EXPECT_EQ(label_of(LayerBackend::gl, 0, 0, " Soft, fast ,"), "Gl:Soft  fast");
  EXPECT_EQ(label_of(LayerBackend::none, 0, 0, "x"), "none:x");
  EXPECT_EQ((DisplayGpu{0x10de, 0x1b80, true}).text(), "10de:1b80 (primary)");
  EXPECT_EQ((DisplayGpu{0x8086, 0x3e92, false}).text(), "8086:3e92");
}

TEST(GpuAdaptersTest, SkipArgument) {
  using List = std::vector<std::string>;
  // Entries are trimmed and empty ones dropped: "Gl:llvmpipe, software ,,Vulkan" gives three
  // entries, not four.
  EXPECT_EQ(skip_arg("--gpu-skip=Gl:llvmpipe, software ,,Vulkan"), (List{"Gl:llvmpipe", "software", "Vulkan"}));
  // An empty list and no list are different answers. With the equals sign the argument is a skip
  // argument, even if nothing follows; without it, or with a single dash, it is not one and has to
  // be left for the other readers of the command line.
  EXPECT_EQ(skip_arg("--gpu-skip="), List{});
  EXPECT_EQ(skip_arg("--gpu-skip= , ,"), List{});
  EXPECT_EQ(skip_arg("--gpu-skip"), std::nullopt);
  EXPECT_EQ(skip_arg("-gpu-skip=a"), std::nullopt);
  EXPECT_EQ(skip_arg("file.vellumtrove"), std::nullopt);
}

TEST(GpuAdaptersTest, PowerRanksAndPreference) {
  // One row for each device type in the order of types, one column for each preference in the
  // order of prefs; a lower rank comes first. Low power puts integrated (0) before discrete (1),
  // high performance swaps them, and no preference gives 0 throughout, which leaves the choice to
  // the other parts of the order.
  const int ranks[5][3] = {{0, 2, 2}, {0, 0, 1}, {0, 1, 0}, {0, 3, 3}, {0, 4, 4}};
  const DeviceType types[] = {DeviceType::other, DeviceType::integrated, DeviceType::discrete, DeviceType::virtual_gpu,
                              DeviceType::cpu};
  const PowerPreference prefs[] = {PowerPreference::none, PowerPreference::low_power, PowerPreference::high_performance};
  for (int t = 0; t < 5; ++t)
    for (int p = 0; p < 3; ++p) EXPECT_EQ(power_rank(types[t], prefs[p]), ranks[t][p]) << t << " " << p;
  EXPECT_EQ(power_preference(std::nullopt), PowerPreference::low_power);
  EXPECT_TRUE(automatic(std::nullopt));
  EXPECT_EQ(power_preference("HIGH"), PowerPreference::high_performance);
  EXPECT_EQ(power_preference("low-power"), PowerPreference::low_power);
  EXPECT_EQ(power_preference("none"), PowerPreference::none);
  EXPECT_FALSE(automatic("high"));
  // An unknown word counts as if nothing had been set: low power, chosen automatically. Both
  // questions are asked here, yet one record is logged, so the user is told once.
  base::ScopedLogCapture capture;
  EXPECT_EQ(power_preference("fastest"), PowerPreference::low_power);
  EXPECT_TRUE(automatic("fastest"));
  EXPECT_EQ(capture.records().size(), 1u);
}

// Reduces the ordered candidates to their names, so a failing case prints a readable list.
std::vector<std::string> names(const std::vector<Candidate>& list) {
  std::vector<std::string> out;
  for (const auto& c : list) out.push_back(c.name);
  return out;
}

TEST(GpuAdaptersTest, OrderOfTheCandidates) {
  // The three NVIDIA entries share their ids and differ in backend, which makes the backend the
  // one thing that can separate them in the last two cases.
  const Candidate intel = Candidate::make(k_intel), nvidia = Candidate::make(k_nvidia),
                  virtio = Candidate::make(k_virtio), soft = Candidate::make(k_llvmpipe);
  const Candidate vk_nvidia = Candidate::make(adapter("NVIDIA Vulkan", 0x10de, 0x1b80, DeviceType::discrete, LayerBackend::vulkan));
  const Candidate metal_nvidia = Candidate::make(adapter("NVIDIA Metal", 0x10de, 0x1b80, DeviceType::discrete, LayerBackend::metal));
  using L = std::vector<std::string>;
  const std::vector<DisplayGpu> none;
  // One ordering question: the candidates as enumerated, the filter word, the preference and the
  // display GPUs, then the expected names from first to last. The order returns every candidate,
  // so a filter moves entries but drops none.
  struct Case {
    std::string_view what;
    std::vector<Candidate> in;
    std::string filter;
    PowerPreference pref;
    std::vector<DisplayGpu> displays;
    L out;
  };
  // The input mostly stands in the order that would be wrong, so an ordering that does nothing
  // fails. The primary display case sets two rules against each other: high performance would put
  // NVIDIA first, and NVIDIA drives a display too, but Intel drives the primary one and wins.
  const Case cases[] = {
      {"low power: integrated first", {nvidia, intel}, "", PowerPreference::low_power, none, {intel.name, nvidia.name}},
      {"high performance: discrete first", {intel, nvidia}, "", PowerPreference::high_performance, none,
       {nvidia.name, intel.name}},
      {"no preference: enumeration order", {nvidia, virtio, intel}, "", PowerPreference::none, none,
       {nvidia.name, virtio.name, intel.name}},
      {"software last whatever the rank", {soft, virtio, nvidia}, "", PowerPreference::none, none,
       {virtio.name, nvidia.name, soft.name}},
      {"a filter word in other letter case wins", {intel, nvidia}, "geforce", PowerPreference::low_power, none,
       {nvidia.name, intel.name}},
      {"a filter matching nothing changes nothing", {nvidia, intel}, "radeon", PowerPreference::low_power, none,
       {intel.name, nvidia.name}},
      {"the display's processor before the power rank", {intel, nvidia}, "", PowerPreference::low_power,
       {{0x10de, 0x1b80, false}}, {nvidia.name, intel.name}},
      {"the primary display's before another display's", {intel, nvidia}, "", PowerPreference::high_performance,
       {{0x10de, 0x1b80, false}, {0x8086, 0x3e92, true}}, {intel.name, nvidia.name}},
      {"OpenGL after the others", {nvidia, vk_nvidia}, "", PowerPreference::none, none, {vk_nvidia.name, nvidia.name}},
      {"Vulkan after Metal of equal rank", {vk_nvidia, metal_nvidia}, "", PowerPreference::low_power, none,
       {metal_nvidia.name, vk_nvidia.name}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(names(adapter_order(c.in, c.filter, c.pref, c.displays)), c.out);
  }
}

TEST(GpuAdaptersTest, SelectionLogsEveryStepAndRecordsTheChoice) {
  // The first NVIDIA entry is ruled out by its label in the skip list, the second offered adapter
  // because it can't show the window. Intel is then the best of what is left.
  auto startup = startup_with({"Gl:10de:1b80"});
  const std::vector<AdapterInfo> offered{k_nvidia, adapter("Hidden", 0x1002, 0x67df, DeviceType::discrete, LayerBackend::gl, false),
                                         k_intel, k_llvmpipe};
  base::ScopedLogCapture capture;
  auto chosen = selector_with_filter(PowerPreference::low_power, {{0x8086, 0x3e92, true}}, startup, "")(offered);
  ASSERT_TRUE(chosen) << chosen.error();
  // The answer is an index into the offered list, not into the sorted candidates: Intel stands
  // third, so 2.
  EXPECT_EQ(*chosen, 2u);
  EXPECT_EQ(startup->chosen_adapter(), "Gl:8086:3e92");
  EXPECT_FALSE(startup->software_passed_over());
  // The first record lists each offered adapter, with the reason beside those ruled out. It is
  // compared before the second selection below, which logs into the same capture.
  EXPECT_EQ(messages(capture),
            (std::vector<std::string>{
                "graphics adapters: NVIDIA GeForce GTX 1080 (OpenGL, discrete, Gl:10de:1b80, failed before); Hidden "
                "(OpenGL, discrete, Gl:1002:67df, can't show the window); Intel UHD 630 (OpenGL, integrated, "
                "Gl:8086:3e92, drives the primary display); llvmpipe (OpenGL, CPU, Gl:llvmpipe)",
                "drawing on Intel UHD 630 (OpenGL, integrated): it drives the primary display"}));
  // Only the first success counts.
  auto again = selector_with_filter(PowerPreference::low_power, {}, startup, "llvm")(offered);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, 3u);
  EXPECT_EQ(startup->chosen_adapter(), "Gl:8086:3e92");
}

TEST(GpuAdaptersTest, ReasonsForTheChoice) {
  struct Case {
    std::vector<DisplayGpu> displays;
    std::string reason;
  };
  // The last case has a display GPU whose ids belong to no offered adapter. The reason then says
  // so and falls back to the power preference, so a log shows why the display had no say.
  const Case cases[] = {
      {{}, "power preference low power"},
      {{{0x8086, 0x3e92, true}}, "it drives the primary display"},
      {{{0x8086, 0x3e92, false}}, "it drives a display"},
      {{{0x1234, 0x1111, true}}, "no adapter matches a display GPU, so power preference low power"},
  };
  for (const Case& c : cases) {
    auto startup = startup_with({});
    base::ScopedLogCapture capture;
    ASSERT_TRUE(selector_with_filter(PowerPreference::low_power, c.displays, startup, "")(std::vector{k_intel}));
    EXPECT_EQ(messages(capture).back(), "drawing on Intel UHD 630 (OpenGL, integrated): " + c.reason);
  }
}

TEST(GpuAdaptersTest, NoAdapterLeft) {
  auto startup = startup_with({"Gl:llvmpipe"});
  base::ScopedLogCapture capture;
  // The skipped adapter still counts in the error text, hence "1 adapters", which tells this
  // failure from an empty offer with 0 below.
  auto chosen = selector_with_filter(PowerPreference::high_performance, {}, startup, "")(std::vector{k_llvmpipe});
  ASSERT_FALSE(chosen);
  EXPECT_EQ(chosen.error(), "no graphics adapter can show the window (power preference high performance, 1 adapters)");
  EXPECT_EQ(startup->chosen_adapter(), std::nullopt);
  auto nothing = selector_with_filter(PowerPreference::low_power, {}, startup_with({}), "")({});
  ASSERT_FALSE(nothing);
  EXPECT_EQ(nothing.error(), "no graphics adapter can show the window (power preference low power, 0 adapters)");
  // With nothing offered the list record is still written, and being the last one it shows that no
  // "drawing on" record followed.
  EXPECT_EQ(messages(capture).back(), "graphics adapters: none");
}

// Software renderers are passed over only while another backend is left to try. With this build's
// one backend, llvmpipe alone (every CI machine) is chosen, not dropped.
TEST(GpuAdaptersTest, SoftwareIsPassedOverOnlyWithAnotherBackendLeft) {
  struct Case {
    std::string_view what;
    std::vector<Backend> platform;
    std::vector<std::string> skip;
    bool passed_over;
  };
  // What counts is a backend that is neither in the started set nor skipped. With DirectX 12
  // started, Vulkan is left and llvmpipe is refused; skipping Vulkan leaves nothing, and the word
  // "software" in the skip list allows software outright.
  const Case cases[] = {
      {"one backend", {Backend::gl}, {}, false},
      {"two backends", {Backend::dx12, Backend::vulkan}, {}, true},
      {"two backends, the other skipped", {Backend::dx12, Backend::vulkan}, {"Vulkan"}, false},
      {"two backends, software allowed", {Backend::dx12, Backend::vulkan}, {"software"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto startup = startup_with(c.skip, c.platform);
    base::ScopedLogCapture capture;
    auto chosen = selector_with_filter(PowerPreference::low_power, {}, startup, "")(std::vector{k_llvmpipe});
    // The flag and the log line have to agree, since the flag is what later lets a failed start
    // decide to try again with software allowed.
    EXPECT_EQ(startup->software_passed_over(), c.passed_over);
    const std::vector<std::string> logged = messages(capture);
    const bool said = std::find(logged.begin(), logged.end(),
                                "software renderers passed over while another backend is left to try") != logged.end();
    EXPECT_EQ(said, c.passed_over);
    if (c.passed_over) {
      ASSERT_FALSE(chosen);
      EXPECT_TRUE(chosen.error().starts_with("no graphics adapter can show the window")) << chosen.error();
    } else {
      ASSERT_TRUE(chosen) << chosen.error();
      EXPECT_EQ(startup->chosen_adapter(), "Gl:llvmpipe");
    }
  }
  // Without a fallback (the backend variable set) nothing is passed over either.
  auto forced = std::make_shared<Startup>(std::nullopt, std::vector<std::string>{});
  EXPECT_TRUE(selector_with_filter(PowerPreference::low_power, {}, forced, "")(std::vector{k_llvmpipe}));
}

// Makes the missing folders first, since an output stream doesn't. The stream is a temporary, so
// the file is flushed and closed before the next statement reads it.
void put(const std::filesystem::path& p, std::string_view text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

TEST(GpuAdaptersTest, LinuxCandidatesFromTheDrmTree) {
  TempDir tmp;
  const std::filesystem::path drm = tmp.path() / "drm";
  // card0: Intel, boot VGA, no connector connected; card1: NVIDIA with a connected output; card2: a
  // firmware framebuffer without PCI ids; card10 sorts after card2.
  put(drm / "card0" / "device" / "vendor", "0x8086\n");
  put(drm / "card0" / "device" / "device", "0x3e92\n");
  put(drm / "card0" / "device" / "boot_vga", "1\n");
  put(drm / "card0-eDP-1" / "status", "disconnected\n");
  put(drm / "card1" / "device" / "vendor", "0x10de\n");
  // Upper-case hex digits and the line end have to be accepted: this text is expected to read as
  // 0x1b80.
  put(drm / "card1" / "device" / "device", "0x1B80\n");
  put(drm / "card1" / "device" / "boot_vga", "0\n");
  put(drm / "card1-HDMI-A-1" / "status", "connected\n");
  put(drm / "card2" / "dev", "226:2\n");
  put(drm / "card10" / "device" / "vendor", "0x1af4\n");
  put(drm / "card10" / "device" / "device", "0x1050\n");
  // A render node and the version file stand beside the cards and must not be taken for cards,
  // though the node has a vendor file like theirs.
  put(drm / "renderD128" / "device" / "vendor", "0x8086\n");
  put(drm / "version", "drm 1.1.0\n");
  const std::vector<DrmCard> cards = drm_cards(drm);
  ASSERT_EQ(cards.size(), 3u);
  EXPECT_EQ(cards[0].card, "card0");
  EXPECT_TRUE(cards[0].boot_vga);
  EXPECT_FALSE(cards[0].connected);
  EXPECT_EQ(cards[1].device, 0x1b80u);
  EXPECT_TRUE(cards[1].connected);
  EXPECT_EQ(cards[2].card, "card10");
  // card0 comes first as primary because of boot_vga, even with its connector disconnected; card1
  // follows for its connected output. card10 has neither and is left out.
  const std::vector<DisplayGpu> displays = preferred_displays(cards);
  ASSERT_EQ(displays.size(), 2u);
  EXPECT_EQ(displays[0].text(), "8086:3e92 (primary)");
  EXPECT_EQ(displays[1].text(), "10de:1b80");
  // The tree holds no device type, so it has to be worked out from what the card files do hold.
  // The software renderer is added after the three cards.
  const std::vector<AdapterInfo> offered = linux_adapters(cards);
  ASSERT_EQ(offered.size(), 4u);
  EXPECT_EQ(offered[0].type, DeviceType::integrated);
  EXPECT_EQ(offered[1].type, DeviceType::discrete);
  EXPECT_EQ(offered[2].type, DeviceType::virtual_gpu);
  EXPECT_EQ(offered[3].name, "llvmpipe");
  EXPECT_EQ(offered[3].type, DeviceType::cpu);
  // No DRM tree at all (a container): the software renderer alone.
  const std::vector<AdapterInfo> bare = linux_adapters(drm_cards(tmp.path() / "missing"));
  ASSERT_EQ(bare.size(), 1u);
  EXPECT_EQ(Candidate::make(bare[0]).label, "Gl:llvmpipe");
}

TEST(GpuAdaptersTest, DisplayChoiceRecord) {
  base::ScopedLogCapture capture;
  // No display GPU found is logged as "unknown". With false as the first argument the record names
  // the power variable instead, and the displays play no part.
  log_display_choice(true, PowerPreference::low_power, {});
  log_display_choice(true, PowerPreference::low_power, std::vector<DisplayGpu>{{0x10de, 0x1b80, true}, {1, 2, false}});
  log_display_choice(false, PowerPreference::high_performance, {});
  std::vector<std::string> got;
  for (const auto& r : capture.records()) got.push_back(r.target + " " + r.message);
  EXPECT_EQ(got, (std::vector<std::string>{
                     "vellumtrove display GPUs (PCI vendor:device): unknown",
                     "vellumtrove display GPUs (PCI vendor:device): 10de:1b80 (primary), 0001:0002",
                     "vellumtrove graphics processor chosen by VELLUMTROVE_GPU_POWER (high performance): which GPU "
                     "drives the display isn't considered"}));
}

}  // namespace
}  // namespace vt::shell::gpu
