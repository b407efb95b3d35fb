// The interface font atlas: a build for German, Japanese and Chinese with the characters in use
// beside one with whole CJK blocks, in the same run, and a language switch de → ja → de (the
// definitions again and the atlas rebuilt), at interface scale 1 and 2. Fonts are the pinned
// Debian packages of the tests (fonts-noto-core, fonts-noto-cjk, fonts-dejavu-core).

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app-ui/bench/headless_frame.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/tests/pinned_fonts.h"
#include "app-ui/kit/theme/fonts.h"
#include "ui/font_atlas.h"
#include "ui/imgui_toolkit.h"

namespace {

using namespace vt;

// The menu and panel words of each language: what a fuller catalogue than today's few rows adds.
constexpr std::string_view k_german =
    "Datei Bearbeiten Layout Schrift Objekt Tabelle Ansicht Fenster Hilfe Neu Öffnen Speichern unter Exportieren "
    "Drucken Schließen Rückgängig Wiederholen Ausschneiden Kopieren Einfügen Löschen Alles auswählen Voreinstellungen "
    "Seiten Absatzformate Zeichenformate Farbfelder Kontur Fläche Transparenz Effekte Ausrichten Drehen Größe";
constexpr std::string_view k_japanese =
    "ファイル 編集 レイアウト 書式 オブジェクト 表 表示 ウィンドウ ヘルプ 新規 開く 保存 別名で保存 書き出し 印刷 閉じる "
    "取り消し やり直し 切り取り コピー 貼り付け 削除 すべてを選択 環境設定 ページ 段落スタイル 文字スタイル スウォッチ "
    "カラー 線 塗り 透明 効果 整列 変形 回転 拡大・縮小 ズーム ガイド グリッド 定規 フレーム テキスト 画像 配置 リンク "
    "レイヤー 見開き 文字組み 縦組み 横組み ルビ 圏点 禁則処理 字間 行送り 段組 余白 裁ち落とし 書体 太字 斜体 下線";
constexpr std::string_view k_chinese =
    "文件 编辑 版面 文字 对象 表格 视图 窗口 帮助 新建 打开 保存 另存为 导出 打印 关闭 撤销 重做 剪切 复制 粘贴 删除 "
    "全选 首选项 页面 段落样式 字符样式 色板 颜色 描边 填色 透明度 效果 对齐 变换 旋转 缩放 参考线 网格 标尺 框架 图像 "
    "置入 链接 图层 跨页 排版 直排 横排 注音 着重号 避头尾 字距 行距 分栏 边距 出血 字体 粗体 斜体 下划线";

const std::vector<app_ui::theme::SystemFont>& system_fonts() {
  static const auto fonts = app_ui::theme::installed_ui_fonts(app_ui::theme::pinned::db(), vt::fonts::k_plait_fonts);
  return fonts;
}

const app_ui::theme::ToolkitFaces& toolkit() {
  static const auto faces = app_ui::theme::pinned::toolkit();
  return faces;
}

std::vector<ui::FontSize> sizes() {
  std::vector<ui::FontSize> out;
  for (const auto& [family, points] : app_ui::theme::k_baked_sizes) out.push_back({std::string(family), points});
  return out;
}

// What the program asks for at an install: printable ASCII, the interface's own marks and every
// text of the language's translation catalogue; with `words`, the language's menu and panel words
// as well.
ui::GlyphSet glyphs_for(std::string_view language, bool words, bool whole_cjk) {
  ui::GlyphSet g;
  for (char32_t c = 0x20; c < 0x7f; ++c) g.add(c);
  g.add(app_ui::theme::interface_characters());
  g.add(app_ui::i18n::catalogue_text(language));
  if (words) g.add(language == "de" ? k_german : language == "ja" ? k_japanese : k_chinese);
  if (whole_cjk) {
    for (char32_t c = 0x3000; c <= 0x30ff; ++c) g.add(c);  // CJK punctuation, kana
    for (char32_t c = 0x4e00; c <= 0x9fff; ++c) g.add(c);  // the unified ideographs
  }
  return g;
}

constexpr std::string_view k_languages[] = {"de", "ja", "zh"};

// range(0): language; range(1): 1 whole CJK blocks, 0 the characters in use; range(2): scale;
// range(3): 1 with the menu and panel words.
void atlas_build(benchmark::State& st) {
  const std::string_view language = k_languages[st.range(0)];
  const bool whole = st.range(1) != 0;
  const float scale = float(st.range(2));
  const bool words = st.range(3) != 0;
  const ui::FontDefinitions defs = app_ui::theme::font_definitions(toolkit(), system_fonts(), language);
  const ui::GlyphSet glyphs = glyphs_for(language, words, whole);
  const std::vector<ui::FontSize> baked = sizes();
  ui::AtlasFigures figures;
  for (auto _ : st) {
    ImFontAtlas atlas;
    ui::FontAtlas fonts;
    figures = fonts.build(atlas, defs, baked, glyphs, scale);
    benchmark::DoNotOptimize(figures);
  }
  st.SetLabel(std::string(language) + (whole ? " whole CJK blocks" : " characters in use") + (words ? ", words" : ""));
  st.counters["atlas_bytes"] = double(figures.bytes);
  st.counters["atlas_w"] = figures.width;
  st.counters["atlas_h"] = figures.height;
  st.counters["glyphs"] = double(figures.glyphs);
  st.counters["characters"] = double(glyphs.size());
}
BENCHMARK(atlas_build)
    ->ArgsProduct({{0, 1, 2}, {0}, {1, 2}, {0, 1}})
    ->Args({1, 1, 1, 0})
    ->Args({2, 1, 1, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// One switch: the new language's definitions and the atlas rebuilt with its characters and words.
void language_switch(benchmark::State& st) {
  const float scale = float(st.range(0));
  const std::vector<ui::FontSize> baked = sizes();
  ImFontAtlas atlas;
  ui::FontAtlas fonts;
  int step = 0;
  for (auto _ : st) {
    // de → ja → de ...
    const std::string_view language = k_languages[(step++ % 2) == 0 ? 1 : 0];
    const ui::FontDefinitions defs = app_ui::theme::font_definitions(toolkit(), system_fonts(), language);
    const ui::GlyphSet glyphs = glyphs_for(language, true, false);
    benchmark::DoNotOptimize(fonts.build(atlas, defs, baked, glyphs, scale));
  }
}
BENCHMARK(language_switch)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(6);

// The switch as the program makes it: the installer's definitions and characters handed to the
// toolkit, which bakes them at the start of the next frame. The toolkit keeps every character
// asked for, so after the first switch the atlas holds both languages' characters.
void language_switch_in_toolkit(benchmark::State& st) {
  const float scale = float(st.range(0));
  app_ui::bench::NoPort port;
  ui::ImGuiToolkit tk(nullptr, port);
  app_ui::theme::FontInstaller installer(app_ui::theme::pinned::db(), vt::fonts::k_plait_fonts, toolkit());
  const auto frame = [&] {
    tk.begin_frame({}, ui::ViewportInfo{{800, 600}, scale, true, false, false, false, false});
    tk.begin_pass(1.0f / 60.0f);
    while (tk.end_pass()) tk.begin_pass(1.0f / 60.0f);
    tk.end_frame();
  };
  (void)installer.install(tk, "de");
  frame();
  int step = 0;
  for (auto _ : st) {
    (void)installer.install(tk, k_languages[(step++ % 2) == 0 ? 1 : 0]);
    frame();
  }
  st.counters["atlas_bytes"] = double(tk.atlas_figures().bytes);
  st.counters["characters"] = double(tk.glyphs().size());
}
BENCHMARK(language_switch_in_toolkit)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace
