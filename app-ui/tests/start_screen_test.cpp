// The start screen. Pure: card names, name wrapping by Unicode line breaks, the print presets,
// where cards flow. The recent files' checks on a fake clock and a fake file system: when a state
// is read again, a folder as missing, a preview made once per modification time, a bad byte count,
// textures released with their cards, and the worker as the only caller of the file system. The
// preview's bound on real packages. On the desktop toolkit over a headless context: the buttons,
// the recent and preset cards through the access tree, and the right-to-left column.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app-ui/app/chrome_seams.h"
#include "app-ui/app/app.h"
#include "base/utf8.h"
#include "app-ui/chrome/app_bar.h"
#include "app-ui/chrome/recent_checks.h"
#include "app-ui/chrome/start_screen.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/tests/chrome_kit.h"
#include "format/package.h"
#include "shell/tests/temp_env.h"
#include "ui/access.h"
#include "ui/imgui_toolkit.h"
#include "ui/interact.h"
#include "ui/tests/harness.h"
#include "ui/textures.h"

namespace vt::app_ui::chrome {
namespace {

using Ran = std::pair<std::string, base::json::Value>;
using Json = base::json::Value;
using engine::cmd::file::open::PreviewBox;
using menus::testing::ran;
using menus::testing::spy;
namespace fs = std::filesystem;

// [SECTION] Pure

TEST(StartScreenModel, ANativeDocumentLosesItsExtensionAndOtherFilesKeepTheirs) {
  EXPECT_EQ(card_name("report.vellumtrove"), "report");
  EXPECT_EQ(card_name("notes.txt"), "notes.txt");
  EXPECT_EQ(card_name(".vellumtrove"), ".vellumtrove") << "nothing would be left";
  EXPECT_EQ(card_name("a.vellumtrove.bak"), "a.vellumtrove.bak");
}

TEST(StartScreenModel, NamesWrapAtLineBreaksIntoTwoRowsEndingInAnEllipsis) {
  // Every character is 10 points wide: a 128-point row holds 12.
  const std::function<float(std::string_view)> measure = [](std::string_view s) {
    return 10.0f * float(base::utf8::count_chars(s));
  };
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"fits on one row", "short name", {"short name"}},
      {"breaks between words", "annual report draft", {"annual", "report draft"}},
      {"CJK breaks between characters", "年次報告書の最終版です原稿二〇二六年版",
       {"年次報告書の最終版です原", "稿二〇二六年版"}},
      {"a word wider than a row is cut", "abcdefghijklmnopq", {"abcdefghijkl", "mnopq"}},
      {"what is left is cut with an ellipsis", "one two three four five six seven",
       {"one two", "three four…"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(wrap_name(c.text, 128.0f, 2, measure), c.rows);
  }
  EXPECT_TRUE(wrap_name("", 128.0f, 2, measure).empty());
}

TEST(StartScreenModel, ThePrintPresetsAppearInListOrderWithTheirSilhouettes) {
  const std::vector<doc::Preset> presets = print_presets();
  ASSERT_EQ(presets.size(), 14u);
  EXPECT_EQ(presets.front().name, "Letter");
  EXPECT_EQ(presets.back().name, "Postcard");
  for (const doc::Preset& p : presets) EXPECT_EQ(p.intent, doc::Intent::print) << p.name;
  EXPECT_EQ(preset_silhouette(presets.front()), (ui::Vec2{80.0f * 612 / 792, 80.0f}));
  EXPECT_EQ(preset_silhouette(presets.back()), (ui::Vec2{80.0f, 80.0f * 288 / 432}));
  EXPECT_EQ(preset_size_text(presets.front()), "51p0 × 66p0");
}

TEST(StartScreenModel, CardsFlowIntoRowsAndRightToLeftFromTheRightEdge) {
  const std::vector<ui::Vec2> ltr = flow_cards(3, {140, 170}, 8, {10, 20}, 300, false);
  EXPECT_EQ(ltr, (std::vector<ui::Vec2>{{10, 20}, {158, 20}, {10, 198}}));
  const std::vector<ui::Vec2> rtl = flow_cards(3, {140, 170}, 8, {10, 20}, 300, true);
  EXPECT_EQ(rtl, (std::vector<ui::Vec2>{{170, 20}, {22, 20}, {170, 198}}));
  EXPECT_EQ(preview_rect({{0, 0}, {100, 108}}, {320, 160}), (ui::Rect{{0, 29}, {100, 79}}));
}

// [SECTION] The checks on a fake clock and file system

struct FakeDisk final : RecentProbe {
  std::optional<FileFacts> stat(const std::string& path) override {
    const std::lock_guard lock(m);
    ++stats;
    threads.insert(std::this_thread::get_id());
    const auto it = files.find(path);
    return it == files.end() ? std::nullopt : it->second;
  }
  std::optional<images::RgbaImage> preview(const std::string& path, PreviewBox) override {
    const std::lock_guard lock(m);
    ++decodes;
    threads.insert(std::this_thread::get_id());
    const auto it = previews.find(path);
    return it == previews.end() ? std::nullopt : it->second;
  }
  void touch(const std::string& path, std::int64_t seconds) {
    const std::lock_guard lock(m);
    files[path] = FileFacts{true, FileTime{seconds, 0}};
  }
  std::mutex m;
  std::map<std::string, std::optional<FileFacts>> files;
  std::map<std::string, std::optional<images::RgbaImage>> previews;
  int stats = 0, decodes = 0;
  std::set<std::thread::id> threads;
};

images::RgbaImage picture(std::uint32_t w, std::uint32_t h) {
  return {w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4, 0x80)};
}

struct Checks {
  Checks() {
    disk->touch("/d/a.vellumtrove", 100);
    disk->previews["/d/a.vellumtrove"] = picture(32, 16);
  }
  /// Runs what was asked and takes the answers.
  void settle() {
    (void)checks->run_queued();
    cache.absorb(&store);
  }
  std::shared_ptr<FakeDisk> disk = std::make_shared<FakeDisk>();
  std::shared_ptr<RecentChecks> checks = std::make_shared<RecentChecks>(disk, false);
  RecentCache cache{checks};
  ui::FakeTextures store;
};

TEST(RecentChecks, AStateStandsForThreeSecondsAndOneReadInTheFutureIsReadAgain) {
  Checks c;
  const std::string a = "/d/a.vellumtrove";
  EXPECT_EQ(c.cache.recent_file_stat(a, 1000), std::nullopt) << "nothing known before the first answer";
  c.settle();
  const std::optional<RecentState> first = c.cache.recent_file_stat(a, 1000);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, (RecentState{FileTime{100, 0}, 1000, true}));
  struct Case {
    double now;
    bool read;
  };
  // Each case from a state read at 1000.
  for (const Case k : {Case{1000, false}, Case{3999.9, false}, Case{4000, true}, Case{999, true}}) {
    SCOPED_TRACE(k.now);
    Checks fresh;
    (void)fresh.cache.recent_file_stat(a, 1000);
    fresh.settle();
    const int before = fresh.disk->stats;
    (void)fresh.cache.recent_file_stat(a, k.now);
    fresh.settle();
    EXPECT_EQ(fresh.disk->stats - before, k.read ? 1 : 0);
    if (k.read) {
      EXPECT_EQ(fresh.cache.recent_file_stat(a, k.now)->read_at, k.now);
    }
  }
  // Asked every frame while the read is out, the path is read once.
  Checks many;
  for (int i = 0; i < 5; ++i) (void)many.cache.recent_file_stat(a, 10);
  many.settle();
  EXPECT_EQ(many.disk->stats, 1);
}

TEST(RecentChecks, AFolderAndAnUnreadablePathAreMissing) {
  Checks c;
  c.disk->files["/d/folder"] = FileFacts{false, FileTime{5, 0}};
  for (const std::string path : {"/d/folder", "/d/gone"}) {
    SCOPED_TRACE(path);
    (void)c.cache.recent_file_stat(path, 0);
    c.settle();
    EXPECT_EQ(c.cache.recent_file_stat(path, 0), (RecentState{std::nullopt, 0, false}));
  }
}

TEST(RecentChecks, APreviewIsDecodedOncePerModificationTimeAndATouchShowsWithinThreeSeconds) {
  Checks c;
  const std::string a = "/d/a.vellumtrove";
  const auto texture = [&](double now) -> std::optional<RecentCache::Texture> {
    const std::optional<RecentState> s = c.cache.recent_file_stat(a, now);
    return s ? c.cache.recent_preview_texture(a, s->modified, {200, 216}) : std::nullopt;
  };
  (void)texture(0);
  c.settle();
  EXPECT_EQ(texture(0), std::nullopt) << "the decode is out";
  c.settle();
  const std::optional<RecentCache::Texture> made = texture(0);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->size, (ui::Vec2{32, 16}));
  ASSERT_NE(c.store.image(made->id), nullptr);
  for (int i = 0; i < 5; ++i) {
    (void)texture(100.0 * i);
    c.settle();
  }
  EXPECT_EQ(c.disk->decodes, 1) << "the same modification time decodes nothing again";
  EXPECT_EQ(texture(500)->id, made->id);

  // Touched on disk at 600: the state read at 0 stands until 3000, then the preview is made again.
  c.disk->touch(a, 200);
  c.disk->previews[a] = picture(8, 8);
  (void)texture(2999);
  c.settle();
  EXPECT_EQ(c.disk->decodes, 1);
  (void)texture(3000);
  c.settle();
  (void)texture(3000);
  c.settle();
  const std::optional<RecentCache::Texture> again = texture(3000);
  ASSERT_TRUE(again);
  EXPECT_EQ(c.disk->decodes, 2);
  EXPECT_EQ(again->size, (ui::Vec2{8, 8}));
  EXPECT_EQ(c.store.count(), 1u) << "the old texture was released";
  EXPECT_EQ(c.store.image(made->id), nullptr);

  // The card goes: its texture goes with it.
  c.cache.keep_only({});
  EXPECT_EQ(c.store.count(), 0u);
}

TEST(RecentChecks, PixelsThatDoNotMatchTheirSizeGiveNoTexture) {
  Checks c;
  const std::string a = "/d/a.vellumtrove";
  images::RgbaImage bad = picture(4, 4);
  bad.pixels.pop_back();
  c.disk->previews[a] = bad;
  (void)c.cache.recent_file_stat(a, 0);
  c.settle();
  (void)c.cache.recent_preview_texture(a, FileTime{100, 0}, {200, 216});
  c.settle();
  EXPECT_EQ(c.cache.recent_preview_texture(a, FileTime{100, 0}, {200, 216}), std::nullopt);
  EXPECT_EQ(c.store.count(), 0u);
  EXPECT_EQ(c.disk->decodes, 1) << "and the answer is kept for that time";
}

TEST(RecentChecks, OnlyTheWorkerTouchesTheFileSystem) {
  auto disk = std::make_shared<FakeDisk>();
  disk->touch("/d/a.vellumtrove", 1);
  disk->previews["/d/a.vellumtrove"] = picture(4, 4);
  auto checks = std::make_shared<RecentChecks>(disk, true);
  RecentCache cache(checks);
  ui::FakeTextures store;
  std::optional<RecentCache::Texture> texture;
  // A state, then a preview, then its texture: each round waits for the worker to finish what it
  // was asked, however loaded the machine, so the count of rounds is exact.
  for (int round = 0; round < 3 && !texture; ++round) {
    cache.absorb(&store);
    if (const std::optional<RecentState> s = cache.recent_file_stat("/d/a.vellumtrove", 0))
      texture = cache.recent_preview_texture("/d/a.vellumtrove", s->modified, {200, 216});
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!checks->idle() && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(texture);
  const std::lock_guard lock(disk->m);
  EXPECT_EQ(disk->stats, 1);
  EXPECT_EQ(disk->decodes, 1);
  EXPECT_EQ(disk->threads.size(), 1u);
  EXPECT_FALSE(disk->threads.contains(std::this_thread::get_id()));
}

// [SECTION] The preview's bound on packages

/// A grey 8-bit PNG of w × h black pixels: small on disk however large.
std::vector<std::uint8_t> grey_png(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  const auto be32 = [](std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(std::uint8_t(x >> s));
  };
  const auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
    be32(out, std::uint32_t(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    be32(out, std::uint32_t(crc32(0, body.data(), uInt(body.size()))));
  };
  std::vector<std::uint8_t> ihdr;
  be32(ihdr, w);
  be32(ihdr, h);
  ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});
  chunk("IHDR", ihdr);
  z_stream z{};
  deflateInit(&z, 9);
  const std::vector<std::uint8_t> row(std::size_t{w} + 1, 0);
  std::vector<std::uint8_t> idat, buf(1 << 16);
  for (std::uint32_t y = 0; y <= h; ++y) {
    z.next_in = const_cast<Bytef*>(row.data());
    z.avail_in = y < h ? uInt(row.size()) : 0;
    const int flush = y < h ? Z_NO_FLUSH : Z_FINISH;
    do {
      z.next_out = buf.data();
      z.avail_out = uInt(buf.size());
      deflate(&z, flush);
      idat.insert(idat.end(), buf.data(), buf.data() + (buf.size() - z.avail_out));
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  chunk("IDAT", idat);
  chunk("IEND", {});
  return out;
}

struct Packages {
  fs::path write(const std::string& name, std::uint32_t w, std::uint32_t h) {
    const std::vector<std::uint8_t> png = grey_png(w, h);
    EXPECT_LT(png.size(), std::size_t{4} << 20);
    const auto bytes = format::save_with_preview(doc::Document{}, std::span<const std::uint8_t>(png));
    EXPECT_TRUE(bytes);
    const fs::path path = dir.path() / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
    return path;
  }
  shell::testing::TempDir dir;
};

TEST(RecentPreview, AnOversizedHeaderGivesNoPreviewAndALargeOneIsSampledToTheBox) {
  namespace open = engine::cmd::file::open;
  Packages p;
  struct Case {
    std::uint32_t w, h;
    bool shown;
  };
  // 4,000,000 pixels and 8,192 a side, on both sides of each.
  const Case cases[] = {{5000, 5000, false}, {2000, 2000, true}, {2001, 2000, false},
                        {8192, 400, true},   {8193, 400, false}, {400, 8193, false}};
  for (const Case c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
    const fs::path path = p.write("big.vellumtrove", c.w, c.h);
    EXPECT_EQ(open::recent_preview(path, preview_box(1.0f)).has_value(), c.shown);
  }
  const fs::path wide = p.write("wide.vellumtrove", 3000, 1000);
  for (const float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    const PreviewBox box = preview_box(scale);
    EXPECT_EQ(box.width, std::uint32_t(200 * scale));
    EXPECT_EQ(box.height, std::uint32_t(216 * scale));
    const std::optional<images::RgbaImage> image = open::recent_preview(wide, box);
    ASSERT_TRUE(image);
    EXPECT_LE(image->width, box.width);
    EXPECT_LE(image->height, box.height);
    EXPECT_EQ(image->width, box.width) << "the wide side fills the box";
    EXPECT_EQ(image->pixels.size(), std::size_t{image->width} * image->height * 4);
  }
}

// [SECTION] On the desktop toolkit

constexpr char k_new[] = "file.new";
constexpr char k_open_recent[] = "file.openRecent";
constexpr char k_sample[] = "file.newSample";

const engine::Registry& commands() {
  static const engine::Registry r({
      {.id = k_new, .label = "New", .params = "{preset}", .run = spy<k_new>},
      {.id = k_open_recent, .label = "Open Recent", .params = "{index}", .run = spy<k_open_recent>},
      {.id = k_sample, .label = "New Sample", .params = "{}", .run = spy<k_sample>},
  });
  return r;
}

/// Made before the window, whose seams take it.
struct WithDisk {
  std::shared_ptr<FakeDisk> disk = std::make_shared<FakeDisk>();
};

struct Screen : WithDisk, testing::ChromeWindow {
  explicit Screen(std::string language = "")
      : ChromeWindow(commands(), [this](AppSeams& s) { connect(s, {}, disk); }, 1400, 1000) {
    app().state.language = std::move(language);
    for (int i = 0; i < 9; ++i) {
      const std::string path = "/d/doc" + std::to_string(i) + ".vellumtrove";
      app().session.prefs.recent_files.push_back(path);
      disk->touch(path, 1);
    }
    disk->files["/d/doc1.vellumtrove"] = FileFacts{false, std::nullopt};
    disk->previews["/d/doc0.vellumtrove"] = picture(64, 32);
  }
  /// Frames until the first card shows its preview; the worker's pace is the machine's, so the
  /// bound is only there to end a run that would otherwise hang.
  bool settle() {
    for (const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
         std::chrono::steady_clock::now() < give_up;) {
      frame();
      for (const ShownCard& c : shown_cards(tk))
        if (c.kind == "recent" && c.preview) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  std::optional<ShownCard> card(std::string_view label) {
    for (const ShownCard& c : shown_cards(tk))
      if (c.label == label) return c;
    return std::nullopt;
  }
  void click(const ShownCard& c) { click_at(centre(c.rect)); }
};

TEST(StartScreen, EightRecentCardsWithTheirPreviewsAndPresetCardsThatCreateADocument) {
  Screen s;
  ASSERT_TRUE(s.settle());
  for (const char* b : {"New file", "Open", "Open sample magazine"}) EXPECT_TRUE(s.card(b)) << b;
  EXPECT_TRUE(s.node("Recent files", ui::access::Role::label));
  std::vector<std::string> recent;
  for (const ShownCard& c : shown_cards(s.tk))
    if (c.kind == "recent") recent.push_back(c.label);
  EXPECT_EQ(recent, (std::vector<std::string>{"doc0", "doc1", "doc2", "doc3", "doc4", "doc5", "doc6", "doc7"}));
  const ShownCard first = *s.card("doc0");
  ASSERT_TRUE(first.preview);
  // 64 × 32 fitted to the 100 × 108 box at (20, 12) in the card.
  EXPECT_EQ(*first.preview, (ui::Rect{{first.rect.min.x + 20, first.rect.min.y + 41},
                                      {first.rect.min.x + 120, first.rect.min.y + 91}}));
  EXPECT_FALSE(s.card("doc1")->preview) << "a folder shows as missing";
  EXPECT_EQ(s.store.count(), 1u);

  s.click(*s.card("doc7"));
  ASSERT_FALSE(ran().empty());
  EXPECT_EQ(ran().back(), (Ran(k_open_recent, Json{{"index", 7}})));
  s.click(*s.card("Letter"));
  EXPECT_EQ(ran().back(), (Ran(k_new, Json{{"preset", "Letter"}})));
  s.click(*s.card("Open sample magazine"));
  EXPECT_EQ(ran().back(), (Ran(k_sample, Json::object())));

  // The first card leaves the list: its texture is released.
  s.app().session.prefs.recent_files.erase(s.app().session.prefs.recent_files.begin());
  s.frame();
  EXPECT_EQ(s.store.count(), 0u);
  const std::lock_guard lock(s.disk->m);
  EXPECT_FALSE(s.disk->threads.contains(std::this_thread::get_id())) << "a frame touched the file system";
}

TEST(StartScreen, WithoutRecentFilesThereIsNoHeadingAndRightToLeftTheColumnHugsTheRightEdge) {
  Screen ltr;
  ltr.app().session.prefs.recent_files.clear();
  ltr.frame();
  ltr.frame();
  EXPECT_FALSE(ltr.node("Recent files", ui::access::Role::label));
  EXPECT_FALSE(ltr.card("doc0"));
  const ShownCard letter = *ltr.card("Letter");
  Screen rtl("ar");
  rtl.app().session.prefs.recent_files.clear();
  rtl.frame();
  rtl.frame();
  const ShownCard mirrored = *rtl.card("Letter");
  // Nothing stands left of the start screen in this window, and no canvas is laid out without a
  // document: its area begins at the window's left edge.
  constexpr float k_area_left = 0.0f;
  EXPECT_NEAR(letter.rect.min.x - k_area_left, 48.0f, 1.0f) << "left-aligned 48 points in";
  EXPECT_GT(mirrored.rect.min.x, letter.rect.min.x + 200.0f) << "right to left, the first card is on the right";
  // The button shows its Arabic label, trimmed of the padding the English text carries.
  std::string_view new_file = i18n::tr("ar", "  New file  ");
  new_file = new_file.substr(new_file.find_first_not_of(' '));
  new_file = new_file.substr(0, new_file.find_last_not_of(' ') + 1);
  const std::optional<ShownCard> mirrored_button = rtl.card(new_file);
  ASSERT_TRUE(mirrored_button) << new_file;
  EXPECT_GT(mirrored_button->rect.max.x, ltr.card("New file")->rect.max.x + 200.0f);
}

}  // namespace
}  // namespace vt::app_ui::chrome
