// Right-to-left labels: the quick test against ICU's classes for every code point, display order
// against fribidi, truncation, the layout cache (eviction, font changes, collisions) and its
// results against layouts made afresh.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/tests/text_target.h"
#include "base/utf8.h"
#include "ui/combo.h"
#include "ui/null_toolkit.h"
#include "ui/response.h"
#include "ui/scopes.h"
#include "ui/tests/harness.h"

#include <imgui_internal.h>

namespace vt::app_ui::rtl {
namespace {

bool icu_says_rtl(char32_t c) {
  switch (u_charDirection(static_cast<UChar32>(c))) {
    case U_RIGHT_TO_LEFT: case U_RIGHT_TO_LEFT_ARABIC: case U_ARABIC_NUMBER:
    case U_LEFT_TO_RIGHT_EMBEDDING: case U_LEFT_TO_RIGHT_OVERRIDE: case U_RIGHT_TO_LEFT_EMBEDDING:
    case U_RIGHT_TO_LEFT_OVERRIDE: case U_POP_DIRECTIONAL_FORMAT: case U_LEFT_TO_RIGHT_ISOLATE:
    case U_RIGHT_TO_LEFT_ISOLATE: case U_FIRST_STRONG_ISOLATE: case U_POP_DIRECTIONAL_ISOLATE: return true;
    default: return false;
  }
}

TEST(MayHaveRtl, EveryCodePointAtEveryAlignmentAgreesWithIcu) {
  // ASCII before the character moves it through the word-at-a-time scan; ASCII after it checks
  // that the scan does not stop early.
  const std::string prefix = "Label: x";
  std::size_t rtl = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string text = prefix.substr(0, c % 9);
    base::utf8::encode(c, text);
    text += " ok";
    const bool expected = icu_says_rtl(c);
    rtl += expected;
    if (may_have_rtl(text) != expected) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<std::uint32_t>(c);
      break;
    }
  }
  EXPECT_GT(rtl, 1000u);  // the right-to-left scripts are there at all
}

TEST(MayHaveRtl, QuickAnswers) {
  EXPECT_FALSE(may_have_rtl(""));
  EXPECT_FALSE(may_have_rtl("Keep In Frame with a long ASCII text past a word or two"));
  EXPECT_FALSE(may_have_rtl("Größe ändern"));
  EXPECT_TRUE(may_have_rtl("\u200F"));         // only an invisible right-to-left mark
  EXPECT_TRUE(may_have_rtl("Titel \u2068x"));  // a direction control
  EXPECT_TRUE(may_have_rtl("Bericht ١٢"));     // Arabic-Indic digits (AN)
  EXPECT_FALSE(may_have_rtl("\u200E\u200D"));  // LRM and ZWJ are neither
}

TEST(Isolate, WrapsStronglyRightToLeftNamesOnly) {
  EXPECT_EQ(isolate("تقرير 2024"), "\u2068تقرير 2024\u2069");
  EXPECT_EQ(isolate("דוח"), "\u2068דוח\u2069");
  EXPECT_EQ(isolate("Annual Report 2024"), "Annual Report 2024");
  EXPECT_EQ(isolate("Größe"), "Größe");
  EXPECT_EQ(isolate("١٢٣"), "١٢٣");  // digits alone are not strong
  EXPECT_EQ(isolate(""), "");
}

// Fixed measures: every character 5 points wide, rows 10 high.
class FixedMetrics final : public Metrics {
 public:
  float advance(const TextFormat&, char32_t) override { return 5.0f; }
  float row_height(const TextFormat& f) override { return f.size; }
  bool has_glyph(const TextFormat&, char32_t c) override { return c != missing; }
  char32_t missing = 0xFFFFFFFF;
};

TextFormat format10() {
  TextFormat f;
  f.size = 10.0f;
  return f;
}

std::string nfkc(const std::string& s) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* n = icu::Normalizer2::getNFKCInstance(status);
  std::string out;
  n->normalize(icu::UnicodeString::fromUTF8(s), status).toUTF8String(out);
  return out;
}

std::string fribidi_visual(const std::string& logical) {
  char path[] = "/tmp/vt-rtl-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  FILE* f = fdopen(fd, "w");
  std::fputs((logical + "\n").c_str(), f);
  std::fclose(f);
  const std::string cmd = std::string("fribidi --nopad --nobreak --clean --charset UTF-8 ") + path;
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    while (const std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  std::remove(path);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

TEST(Layout, DisplayOrderAgreesWithFribidi) {
  if (std::system("command -v fribidi >/dev/null 2>&1") != 0) GTEST_SKIP() << "fribidi (libfribidi-bin) is not installed";
  const std::string k_labels[] = {
      "ملف",
      "فتح الملف",
      "File: تقرير",
      "تقرير 2024",
      "تقرير (مسودة)",
      "abc عربي 12 def",
      "Page 3 of صفحات",
      "שלום עולם",
      "مرحبا \u2068Report\u2069 اليوم",
      "الأبعاد: 210 × 297 mm",
      "لا إله",
  };
  FixedMetrics m;
  for (const std::string& label : k_labels) {
    SCOPED_TRACE(label);
    const Galley g = lay_out(LayoutJob::single(label, format10()), m, 1.0f);
    ASSERT_EQ(g.rows.size(), 1u);
    // Both shape Arabic into presentation forms; compatibility-normalised, only the order is left
    // to compare.
    EXPECT_EQ(nfkc(g.visual_text()), nfkc(fribidi_visual(label)));
  }
}

TEST(Layout, ShapesArabicAndDropsDefaultIgnorables) {
  FixedMetrics m;
  const Galley g = lay_out(LayoutJob::single("ب\u200Dب x\u2068y\u2069\u200F", format10()), m, 1.0f);
  const std::string shown = g.visual_text();
  for (std::string_view gone : {"\u200D", "\u2068", "\u2069", "\u200F"}) EXPECT_EQ(shown.find(gone), std::string::npos);
  // Joined forms, not the isolated letter.
  EXPECT_EQ(shown.find("ب"), std::string::npos);
  EXPECT_NE(shown.find("x"), std::string::npos);
  // Dropped characters take no room: "x", "y", a space and two letters.
  EXPECT_FLOAT_EQ(g.size.x, 5 * 5.0f);
  // Left to right texts lose them too.
  const Galley ltr = lay_out(LayoutJob::single("a\u200Db\u00ADc", format10()), m, 1.0f);
  EXPECT_EQ(ltr.visual_text(), "abc");
}

TEST(Layout, SectionsKeepTheirFormatsAcrossReordering) {
  FixedMetrics m;
  LayoutJob job;
  job.text = "abc تقرير";
  TextFormat red = format10();
  red.color = {255, 0, 0, 255};
  job.sections = {{0, 4, format10()}, {4, static_cast<std::uint32_t>(job.text.size()), red}};
  const Galley g = lay_out(job, m, 1.0f);
  ASSERT_EQ(g.rows.size(), 1u);
  ASSERT_EQ(g.rows[0].runs.size(), 2u);
  EXPECT_EQ(g.rows[0].runs[0].section, 0u);
  EXPECT_EQ(g.rows[0].runs[0].text, "abc ");
  EXPECT_EQ(g.rows[0].runs[1].section, 1u);
  EXPECT_FLOAT_EQ(g.rows[0].runs[1].x, 20.0f);
  EXPECT_FALSE(g.rows[0].runs[1].text.empty());
}

TEST(Layout, WrapsAtSpacesAndLimitsRows) {
  FixedMetrics m;
  LayoutJob job = LayoutJob::single("one two three", format10());
  job.wrap.max_width = 40.0f;  // eight characters
  Galley g = lay_out(job, m, 1.0f);
  ASSERT_EQ(g.rows.size(), 2u);
  EXPECT_EQ(g.visual_text(), "one two \nthree");
  EXPECT_FLOAT_EQ(g.size.y, 20.0f);
  EXPECT_FALSE(g.elided);
  job.wrap.max_rows = 1;
  g = lay_out(job, m, 1.0f);
  EXPECT_EQ(g.visual_text(), "one two…");
  EXPECT_TRUE(g.elided);
  job = LayoutJob::single("a\nb", format10());
  EXPECT_EQ(lay_out(job, m, 1.0f).rows.size(), 2u);
  job.first_row_min_height = 25.0f;
  EXPECT_FLOAT_EQ(lay_out(job, m, 1.0f).size.y, 35.0f);
}

// Truncation keeps the logical start: the shown text is the display form of a prefix and "…".
TEST(Truncated, KeepsTheLogicalStartWithinTheWidth) {
  ui::NullToolkit tk;
  const TextFormat f = format10();  // estimated measures: 5 points a character
  for (const std::string text : {"Annual Report 2024.vellumtrove", "تقرير السنة المالية ٢٠٢٤", "abc تقرير def"}) {
    for (const float width : {0.0f, 12.0f, 47.0f, 60.0f, 1000.0f}) {
      SCOPED_TRACE(text + " at " + std::to_string(width));
      const GalleyRef g = truncated(tk, text, f, width);
      ASSERT_EQ(g->rows.size(), 1u);
      const std::size_t chars = base::utf8::count_chars(text);
      if (chars * 5.0f <= width) {
        EXPECT_FALSE(g->elided);
        continue;
      }
      EXPECT_TRUE(g->elided);
      EXPECT_LE(g->size.x, std::max(width, 5.0f));
      // The same number of logical characters, laid out alone with the mark, looks the same.
      const std::size_t kept = static_cast<std::size_t>(g->size.x / 5.0f + 0.5f) - 1;
      std::size_t end = 0;
      for (std::size_t i = 0; i < kept; ++i) end = base::utf8::next_boundary(text, end);
      const GalleyRef alone = plain(tk, text.substr(0, end) + "…", f);
      EXPECT_EQ(g->visual_text(), alone->visual_text());
    }
  }
  EXPECT_EQ(truncated(tk, "Report", f, std::nanf(""))->visual_text(), "…");
  EXPECT_EQ(truncated(tk, "Report", f, -3.0f)->visual_text(), "…");
}

TEST(Paint, AnchorsAndEmptyText) {
  const ui::Vec2 size{40.0f, 10.0f};
  EXPECT_EQ(anchored({0, 0}, size, {100, 50}), (ui::Vec2{100, 50}));
  EXPECT_EQ(anchored({1, 1}, size, {100, 50}), (ui::Vec2{80, 45}));
  EXPECT_EQ(anchored({2, 2}, size, {100, 50}), (ui::Vec2{60, 40}));
  EXPECT_EQ(anchored({2, 0}, size, {100, 50}), (ui::Vec2{60, 50}));

  app_ui::testing::Texts target;
  ui::NullToolkit tk;
  ui::Painter painter(target, 1.0f, {{0, 0}, {500, 500}});
  const ui::Rect r = paint(tk, painter, {2, 1}, "abc", format10(), {100, 50});
  ASSERT_EQ(target.drawn.size(), 1u);
  EXPECT_EQ(target.drawn[0].first, (ui::Vec2{85, 45}));
  EXPECT_EQ(target.drawn[0].second, "abc");
  EXPECT_EQ(r, (ui::Rect{{85, 45}, {100, 55}}));
  (void)paint(tk, painter, {1, 1}, "", format10(), {100, 50});
  EXPECT_EQ(target.drawn.size(), 1u);
}

TEST(LayoutCache, AsciiAndOversizedTextsNeverTouchIt) {
  ui::NullToolkit tk;
  const GalleyRef a = plain(tk, "Keep In Frame", format10());
  EXPECT_EQ(a->visual_text(), "Keep In Frame");
  (void)plain(tk, "Größe", format10());
  const LayoutCache& cache = cache_of(tk);
  EXPECT_EQ(cache.hits + cache.misses, 0u);
  EXPECT_TRUE(cache.entries.empty());

  std::string big;
  while (big.size() < k_max_cached_bytes + 1) big += "ب";
  big.resize(k_max_cached_bytes + 1, 'x');
  const GalleyRef b1 = plain(tk, big, format10());
  const GalleyRef b2 = plain(tk, big, format10());
  EXPECT_NE(b1, b2);
  EXPECT_TRUE(cache.entries.empty());
  big.pop_back();  // 4,096 bytes are kept
  EXPECT_EQ(plain(tk, big, format10()), plain(tk, big, format10()));

  LayoutJob many = LayoutJob::single("ب" + std::string(k_max_cached_sections, 'x'), format10());
  many.sections.clear();
  for (std::uint32_t i = 0; i <= k_max_cached_sections; ++i) many.sections.push_back({i, i + 1, format10()});
  const std::size_t before = cache.entries.size();
  EXPECT_NE(layout(tk, many), layout(tk, many));
  EXPECT_EQ(cache.entries.size(), before);
  many.sections.pop_back();  // 256 sections are kept
  EXPECT_EQ(layout(tk, many), layout(tk, many));
  EXPECT_EQ(cache.entries.size(), before + 1);
}

TEST(LayoutCache, HitsShareAndLeastRecentlyUsedGoesFirst) {
  ui::NullToolkit tk;
  auto name = [](std::size_t i) { return "ملف " + std::to_string(i); };
  const GalleyRef first = plain(tk, name(0), format10());
  EXPECT_EQ(plain(tk, name(0), format10()), first);
  for (std::size_t i = 1; i < k_cache_entries; ++i) (void)plain(tk, name(i), format10());
  const LayoutCache& cache = cache_of(tk);
  EXPECT_EQ(cache.entries.size(), k_cache_entries);
  // Used again, the first entry is no longer the oldest: the second goes when the 257th comes.
  EXPECT_EQ(plain(tk, name(0), format10()), first);
  const GalleyRef second = cache.entries.at(layout_key(LayoutJob::single(name(1), format10()), 1.0f)).galley;
  (void)plain(tk, name(k_cache_entries), format10());
  EXPECT_EQ(cache.entries.size(), k_cache_entries);
  EXPECT_EQ(plain(tk, name(0), format10()), first);
  EXPECT_FALSE(cache.entries.contains(layout_key(LayoutJob::single(name(1), format10()), 1.0f)));
  EXPECT_NE(plain(tk, name(1), format10()), second);
  // The 257th insertion of the sequence evicted exactly one entry.
  EXPECT_EQ(cache.entries.size(), k_cache_entries);
}

TEST(LayoutCache, NewFontsOrDensityEmptyIt) {
  ui::NullToolkit tk;
  const GalleyRef a = plain(tk, "ملف", format10());
  tk.set_fonts(std::make_shared<ui::FontDefinitions>(), {});
  const GalleyRef b = plain(tk, "ملف", format10());
  EXPECT_NE(a, b);
  EXPECT_EQ(cache_of(tk).entries.size(), 1u);
  EXPECT_EQ(plain(tk, "ملف", format10()), b);
  tk.window().pixels_per_point = 2.0f;
  const GalleyRef c = plain(tk, "ملف", format10());
  EXPECT_NE(c, b);
  EXPECT_EQ(c->pixels_per_point, 2.0f);
}

TEST(LayoutCache, ACollidingKeyNeverAnswersAnotherJob) {
  ui::NullToolkit tk;
  const LayoutJob a = LayoutJob::single("ملف", format10());
  LayoutJob b = a;
  b.language = "ar";
  const GalleyRef ga = layout(tk, a);
  // Plant a's layout under b's key, as a collision would.
  LayoutCache& cache = cache_of(tk);
  cache.entries[layout_key(b, 1.0f)] = CacheEntry{ga, cache.uses};
  const GalleyRef gb = layout(tk, b);
  EXPECT_NE(gb, ga);
  EXPECT_EQ(gb->job, b);
}

TEST(LayoutCache, LayoutsWithGlyphsStillToBakeAreNotKept) {
  // The Null toolkit bakes nothing, so every glyph counts as there; measure through a context
  // whose metrics miss one by laying out directly.
  FixedMetrics m;
  m.missing = U'x';
  EXPECT_FALSE(lay_out(LayoutJob::single("ب x", format10()), m, 1.0f).complete);
  EXPECT_TRUE(lay_out(LayoutJob::single("ب y", format10()), m, 1.0f).complete);
}

TEST(Widget, PlainTextsPassAndOthersBecomeLayouts) {
  ui::NullToolkit tk;
  WidgetArea area{tk, 30.0f, format10(), WrapMode::truncate, "ar"};
  const WidgetText plain_text = widget(area, std::string("Keep In Frame"));
  ASSERT_TRUE(std::holds_alternative<std::string>(plain_text));
  const WidgetText laid = widget(area, std::string("تقرير السنة المالية"));
  ASSERT_TRUE(std::holds_alternative<GalleyRef>(laid));
  const GalleyRef& g = std::get<GalleyRef>(laid);
  EXPECT_EQ(g->job.language, "ar");
  EXPECT_EQ(g->job.wrap.max_rows, 1u);
  EXPECT_TRUE(g->job.wrap.break_anywhere);
  EXPECT_TRUE(g->elided);
  EXPECT_LE(g->size.x, 30.0f);
  area.wrap = WrapMode::wrap;
  const GalleyRef wrapped = std::get<GalleyRef>(widget(area, std::string("تقرير السنة المالية")));
  EXPECT_GT(wrapped->rows.size(), 1u);
  EXPECT_FALSE(wrapped->elided);
  area.wrap = WrapMode::extend;
  LayoutJob job = LayoutJob::single("تقرير السنة المالية", format10());
  job.language = "fa";
  const GalleyRef extended = std::get<GalleyRef>(widget(area, job));
  EXPECT_EQ(extended->rows.size(), 1u);
  EXPECT_EQ(extended->job.language, "fa");
  // Outside a toolkit pass a label draws nothing.
  EXPECT_EQ(label(area, std::string("ملف")).rect, ui::Rect{});
}

TEST(Shown, ToolkitLabelsGetTheDisplayFormAndKeepTheirIdentity) {
  ui::NullToolkit tk;
  FixedMetrics m;
  const std::string cancel = "إلغاء الأمر";
  const std::string display = lay_out(LayoutJob::single(cancel, TextFormat{}), m, 1.0f).visual_text();
  ASSERT_NE(display, cancel);
  EXPECT_EQ(shown(tk, cancel), display);
  // The identity after "##" is neither reordered nor shaped, even when it holds Arabic.
  EXPECT_EQ(shown(tk, cancel + "##ملف"), display + "##ملف");
  EXPECT_EQ(shown(tk, "##" + cancel), "##" + cancel);
  // Texts without right-to-left script come back byte for byte, and never reach the cache.
  for (const std::string plain_text : {"  OK  ", "Größe##units", "", "a##b##c"}) EXPECT_EQ(shown(tk, plain_text), plain_text);
  const LayoutCache& cache = cache_of(tk);
  EXPECT_EQ(cache.misses, 1u);
  // Drawn each frame, a label is laid out once.
  for (int i = 0; i < 3; ++i) (void)shown(tk, cancel);
  EXPECT_EQ(cache.misses, 1u);
  EXPECT_GE(cache.hits, 3u);
}

TEST(Shown, AsACStringItCopiesNothingUnlessTheTextChanges) {
  ui::NullToolkit tk;
  const std::string ascii = "Keep In Frame with a label past the short-string room";
  EXPECT_EQ(Shown(tk, ascii).c_str(), ascii.c_str());
  const char* literal = "Größe ändern";
  EXPECT_EQ(Shown(tk, literal).c_str(), literal);
  EXPECT_STREQ(Shown(tk, static_cast<const char*>(nullptr)).c_str(), "");
  // A string moved in is kept, not copied: its buffer is the one shown.
  std::string moved = ascii;
  const char* buffer = moved.c_str();
  const Shown kept(tk, std::move(moved));
  EXPECT_EQ(kept.c_str(), buffer);
  EXPECT_EQ(kept.view(), ascii);
  // A view is shown where it lies, and copied only to end it for a C string.
  const std::string_view part = std::string_view(ascii).substr(0, 4);
  const Shown viewed(tk, part);
  EXPECT_EQ(viewed.view().data(), part.data());
  EXPECT_STREQ(viewed.c_str(), "Keep");
  EXPECT_STREQ(Shown(tk, std::string_view()).c_str(), "");
  // Right-to-left script: the form `shown` gives, whichever way it came in.
  const std::string cancel = "إلغاء الأمر##cancel";
  const std::string display = shown(tk, cancel);
  ASSERT_NE(display, cancel);
  EXPECT_EQ(Shown(tk, cancel).view(), display);
  EXPECT_EQ(Shown(tk, cancel.c_str()).view(), display);
  EXPECT_EQ(Shown(tk, std::string(cancel)).view(), display);
  EXPECT_EQ(Shown(tk, std::string_view(cancel)).view(), display);
  // Without a toolkit context (outside a frame) a text is left as it is.
  EXPECT_EQ(shown(static_cast<ui::Context*>(nullptr), cancel), cancel);
  EXPECT_EQ(shown(&tk, cancel), display);
  EXPECT_EQ(shown(&tk, "  OK  "), "  OK  ");
}

// What the toolkit draws itself, as its text log records it.
template <class Draw>
std::string logged(ui::testing::Harness& h, Draw draw) {
  std::string log;
  h.frame({}, [&] {
    ImGui::LogToBuffer();
    draw();
    log.assign(GImGui->LogBuffer.c_str(), static_cast<std::size_t>(GImGui->LogBuffer.size()));
    ImGui::LogFinish();
  });
  return log;
}

TEST(ToolkitTexts, ReachTheToolkitInDisplayFormAndEnglishAsWritten) {
  // "لا" becomes one letter when shaped, so the two forms differ in width as well.
  const std::string arabic = "لا شيء في التقرير";
  for (const std::string& text : {arabic, std::string("Keep In Frame")}) {
    SCOPED_TRACE(text);
    ui::testing::Harness h;
    const std::string form = shown(h.tk, text);
    EXPECT_EQ(text == arabic, form != text);
    // The plain text, the tool tip and the wrapped text; the tool tip shows in the next frame.
    EXPECT_EQ(logged(h, [&] { rtl::text(h.tk, text); }), form);
    // The tool tip's window ends the log, so its content is measured instead: as wide as the form.
    float tip_width = 0.0f, form_width = 0.0f, text_width = 0.0f;
    for (int i = 0; i < 2; ++i)
      h.frame({}, [&] {
        tooltip(h.tk, text);
        form_width = ImGui::CalcTextSize(form.c_str()).x;
        text_width = ImGui::CalcTextSize(text.c_str()).x;
        const ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
        tip_width = tip ? tip->ContentSize.x : -1.0f;
      });
    EXPECT_EQ(tip_width, form_width);
    EXPECT_EQ(text == arabic, form_width != text_width);
    // A right-to-left text wraps as a laid-out label, which the toolkit does not draw itself.
    EXPECT_EQ(logged(h, [&] { wrapped(h.tk, text); }), text == arabic ? "" : text);
    // A widget's label, identity kept.
    const std::string log = logged(h, [&] { (void)ImGui::Button(Shown(h.tk, text + "##b").c_str()); });
    EXPECT_NE(log.find(form), std::string::npos) << log;
  }
}

TEST(ToolkitTexts, WrappedRightToLeftTextIsLaidOutInRowsWithinTheRoom) {
  ui::testing::Harness h;
  ui::Response whole;
  h.frame({}, [&] {
    const ui::scope::Child narrow("narrow", {60.0f, 200.0f});
    wrapped(h.tk, "تقرير السنة المالية الأولى");
    whole = ui::last_item(h.tk);
  });
  // Several rows, none wider than the room.
  EXPECT_GT(whole.rect.height(), 20.0f);
  EXPECT_LE(whole.rect.width(), 60.0f);
}

TEST(FieldFace, ShowsTheDisplayFormUntilTheFieldIsEditedAndTheLogicalTextWhileItIs) {
  const std::string arabic = "لا شيء في التقرير";
  for (const std::string& start : {arabic, std::string("Keep In Frame")}) {
    SCOPED_TRACE(start);
    ui::testing::Harness h;
    const std::string form = shown(h.tk, start);
    std::string text = start;
    ui::Rect field;
    bool editing = false;
    const auto draw = [&] {
      ImGui::SetNextItemWidth(300.0f);
      (void)text_field(h.tk, "##name", text);
      field = ui::last_item(h.tk).rect;
      editing = ImGui::IsItemActive();
    };
    // The toolkit logs a field's text between braces.
    const auto in_field = [](const std::string& t) { return "{ " + t + " }"; };
    EXPECT_EQ(logged(h, draw), in_field(form));
    // Clicked, the toolkit edits the text as stored: it never takes in the display form.
    const ui::Vec2 inside{field.min.x + 5.0f, (field.min.y + field.max.y) * 0.5f};
    h.frame({ui::testing::move_to(inside), ui::testing::press(inside)}, draw);
    h.frame({ui::testing::release(inside)}, draw);
    ASSERT_TRUE(editing);
    EXPECT_EQ(logged(h, draw), in_field(start));
    EXPECT_EQ(text, start);
    // Typing (at the logical start, where the click put the caret) changes the logical text; once
    // let go, the field shows the display form again.
    h.frame({ui::event::Text{"x "}}, draw);
    EXPECT_EQ(text, "x " + start);
    h.frame({ui::testing::move_to({700, 500}), ui::testing::press({700, 500})}, draw);
    h.frame({ui::testing::release({700, 500})}, draw);
    EXPECT_FALSE(editing);
    EXPECT_EQ(logged(h, draw), in_field(shown(h.tk, text)));
  }
  // The face is cut at the field's width, its logical start kept.
  ui::testing::Harness h;
  std::string text = "تقرير السنة المالية الأولى للشركة";
  ui::Rect field;
  const std::string log = logged(h, [&] {
    ImGui::SetNextItemWidth(60.0f);
    (void)text_field(h.tk, "##narrow", text);
    field = ui::last_item(h.tk).rect;
  });
  ASSERT_GT(log.size(), 4u);
  const std::string face = log.substr(2, log.size() - 4);
  // In display order the cut (logical) end of a right-to-left text is at the left.
  EXPECT_TRUE(face.starts_with("\u2026")) << log;
  h.frame({}, [&] { EXPECT_LE(ImGui::CalcTextSize(face.c_str()).x, field.width()); });
}

TEST(ComboFace, ArabicOrAnyTextInARightToLeftInterfaceIsPainted) {
  ui::testing::Harness h;
  // English in a left-to-right interface keeps the toolkit's own text.
  const auto painted = [&](const std::string& text, bool right_to_left) {
    std::string log;
    h.frame({}, [&] {
      ImGui::LogToBuffer();
      (void)with_face(ui::combo::ComboBox::from_id_salt("face"), h.tk, text, right_to_left)
          .width(200.0f)
          .show_ui(h.tk, [] {});
      log.assign(GImGui->LogBuffer.c_str(), static_cast<std::size_t>(GImGui->LogBuffer.size()));
      ImGui::LogFinish();
    });
    return log;
  };
  EXPECT_NE(painted("Left to Right", false).find("Left to Right"), std::string::npos);
  EXPECT_EQ(painted("من اليمين إلى اليسار", false).find("اليسار"), std::string::npos);
  // The face's painter: none for English in a left-to-right interface; any text in a right-to-left
  // one stands at the right of its room, and Arabic is shaped in either.
  EXPECT_FALSE(combo_text(h.tk, "Left to Right", false));
  const ui::Rect room{{10, 0}, {210, 20}};
  for (const auto& [text, right_to_left] : {std::pair<std::string, bool>{"Left to Right", true},
                                            {"من اليمين إلى اليسار", true}, {"من اليمين إلى اليسار", false}}) {
    SCOPED_TRACE(text + (right_to_left ? " right to left" : " left to right"));
    const ui::combo::TextPainter face = combo_text(h.tk, text, right_to_left);
    ASSERT_TRUE(face);
    testing::Texts target;
    ui::Painter painter(target, 1.0f, {{0, 0}, {800, 600}});
    face(painter, room, ui::Premul{0, 0, 0, 255}, 11.0f);
    ASSERT_EQ(target.drawn.size(), 1u);
    EXPECT_EQ(target.drawn[0].second, shown(h.tk, text));
    const float width = truncated(h.tk, text, TextFormat{.size = 11.0f}, 200.0f)->size.x;
    EXPECT_FLOAT_EQ(target.drawn[0].first.x, right_to_left ? room.max.x - width : room.min.x);
  }
}

TEST(Label, ACutLabelShowsItsWholeTextOnHoverOnlyWhileEnabled) {
  for (const bool enabled : {true, false}) {
    SCOPED_TRACE(enabled);
    ui::testing::Harness h;
    ui::Response shown;
    bool tooltip = false;
    auto layout = [&] {
      const WidgetArea area{h.tk, 30.0f, format10(), WrapMode::truncate, "ar"};
      shown = label(area, std::string("تقرير السنة المالية"), enabled);
      const ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
      tooltip = tip && tip->Active;
    };
    h.frame({}, layout);
    EXPECT_GT(shown.rect.width(), 0.0f);
    EXPECT_LE(shown.rect.width(), 30.0f);
    const ui::Vec2 centre{(shown.rect.min.x + shown.rect.max.x) / 2, (shown.rect.min.y + shown.rect.max.y) / 2};
    h.frame({ui::testing::move_to(centre)}, layout);
    h.frame({}, layout);
    EXPECT_TRUE(shown.hovered);
    EXPECT_EQ(tooltip, enabled);
  }
  // A label that was not cut has no tooltip, and a plain text is the toolkit's own label.
  ui::testing::Harness h;
  ui::Response whole, plain_label;
  bool tooltip = true;
  auto layout = [&] {
    const WidgetArea area{h.tk, 500.0f, format10(), WrapMode::truncate, "ar"};
    whole = label(area, std::string("ملف"));
    const ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
    tooltip = tip && tip->Active;
    plain_label = label(area, std::string("Keep In Frame"));
  };
  h.frame({}, layout);
  h.frame({ui::testing::move_to({whole.rect.min.x + 2, whole.rect.min.y + 2})}, layout);
  h.frame({}, layout);
  EXPECT_TRUE(whole.hovered);
  EXPECT_FALSE(tooltip);
  EXPECT_GT(plain_label.rect.width(), 0.0f);
  EXPECT_GT(plain_label.rect.min.y, whole.rect.min.y);
}

// Whatever the sequence of jobs, font changes and density changes, a layout from the cache is the
// layout made afresh.
RC_GTEST_PROP(LayoutCache, AnswersWhatAFreshLayoutGives, ()) {
  ui::NullToolkit tk;
  const auto pool = *rc::gen::inRange<std::size_t>(1, 300);
  const auto steps = *rc::gen::container<std::vector<std::pair<std::size_t, int>>>(
      *rc::gen::inRange<std::size_t>(1, 700),
      rc::gen::pair(rc::gen::inRange<std::size_t>(0, pool), rc::gen::weightedOneOf<int>({{20, rc::gen::just(0)},
                                                                                           {1, rc::gen::just(1)},
                                                                                           {1, rc::gen::just(2)}})));
  for (const auto& [which, event] : steps) {
    if (event == 1) tk.set_fonts(std::make_shared<ui::FontDefinitions>(), {});
    if (event == 2) tk.window().pixels_per_point = tk.window().pixels_per_point == 1.0f ? 2.0f : 1.0f;
    LayoutJob job = LayoutJob::single("ملف " + std::to_string(which % 150) + (which % 3 == 0 ? " abc" : ""), format10());
    job.wrap.max_width = which >= 150 ? 20.0f : std::numeric_limits<float>::infinity();
    const GalleyRef got = layout(tk, job);
    const auto metrics = metrics_of(tk);
    const Galley fresh = lay_out(job, *metrics, tk.window().pixels_per_point);
    RC_ASSERT(got->job == fresh.job);
    RC_ASSERT(got->rows == fresh.rows);
    RC_ASSERT(got->pixels_per_point == fresh.pixels_per_point);
    RC_ASSERT(cache_of(tk).entries.size() <= k_cache_entries);
  }
}

}  // namespace
}  // namespace vt::app_ui::rtl
