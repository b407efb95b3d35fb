/*
 * Checks the JSON form of the option records an item can carry: what gets written for a given
 * text, which inputs are refused and with what exact message. The tests hand literal JSON to one
 * shared round-trip helper, which reads it, writes it back compactly and reads the result again.
 * Texts are compared character by character, so key order, omitted defaults and number formatting
 * are pinned too.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "doc/item_options.h"
#include "doc/tests/json_helpers.h"

namespace vt::doc {
namespace {

using test_json::compact;
using test_json::read;

// Reads `text` as T and expects the written-back text, or, with `written` empty, the refusal.
template <class T>
void expect_round(std::string_view text, std::string_view written, std::string_view message = {}) {
  // The helper runs many times per test, so the trace adds the input to a failure message; the
  // failing line alone would point in here.
  SCOPED_TRACE(text);
  auto r = read<T>(text);
  // A written record is never an empty text, so an empty `written` can mark an expected refusal.
  if (written.empty()) {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, message);
    return;
  }
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(compact(*r), written);
  // Comparing values after a second read shows that nothing was lost in writing, which the text
  // comparison alone would not prove.
  auto again = read<T>(compact(*r));
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *r);
}

TEST(ItemOptions, ExportAndLiquidWriteEveryKey) {
  EXPECT_TRUE(ExportOptions{}.is_default());
  expect_round<ExportOptions>("{}", R"({"artifact":false,"rasterize":false,"align":"","pageBreakBefore":false})");
  expect_round<ExportOptions>(R"({"align":"middle"})",
                              R"({"artifact":false,"rasterize":false,"align":"middle","pageBreakBefore":false})");
  // The unary plus turns each captureless lambda into a plain function pointer, giving the braced
  // list one element type. Changing any one of these fields must end the default state, so a new
  // field needs its own lambda here.
  for (auto change : {+[](ExportOptions& e) { e.artifact = true; }, +[](ExportOptions& e) { e.align = "left"; },
                      +[](ExportOptions& e) { e.page_break_before = true; },
                      +[](ExportOptions& e) { e.rasterize = true; }}) {
    ExportOptions e;
    change(e);
    EXPECT_FALSE(e.is_default());
  }
  expect_round<ObjectLiquid>("{}", R"({"resizeWidth":false,"resizeHeight":false,"pinTop":false,"pinBottom":false,)"
                                   R"("pinLeft":false,"pinRight":false})");
  expect_round<ObjectLiquid>("7", "", "invalid type: integer `7`, expected struct ObjectLiquid");
}

TEST(ItemOptions, FormFields) {
  // `fontSize` is written even at 0, while the value, options and flags are left out at their
  // defaults.
  expect_round<FormField>(R"({"kind":"checkBox","name":"agree"})", R"({"kind":"checkBox","name":"agree","fontSize":0.0})");
  expect_round<FormField>(
      R"({"kind":"comboBox","name":"c","value":"b","options":["a","b"],"multiline":true,"required":true,"fontSize":9})",
      R"({"kind":"comboBox","name":"c","value":"b","options":["a","b"],"multiline":true,"required":true,"fontSize":9.0})");
  expect_round<FormField>(R"({"kind":"checkBox"})", "", "missing field `name`");
  expect_round<FormField>(R"({"name":"x"})", "", "missing field `kind`");
  expect_round<FormField>(R"({"kind":"radio","name":"x"})", "",
                          "unknown variant `radio`, expected one of `textField`, `checkBox`, `comboBox`, `listBox`, "
                          "`signature`");
}

TEST(ItemOptions, ButtonActions) {
  // A `page` on an action that takes none is ignored on reading and so vanishes from the written
  // text.
  expect_round<ButtonAction>(R"({"kind":"goToNextPage","page":3})", R"({"kind":"goToNextPage"})");
  expect_round<ButtonAction>(R"({"page":2,"kind":"goToPage"})", R"({"kind":"goToPage","page":2})");
  expect_round<ButtonAction>(R"({"url":"https://example.org/","kind":"goToUrl"})",
                             R"({"kind":"goToUrl","url":"https://example.org/"})");
  expect_round<ButtonAction>(R"({"kind":"goToUrl"})", "", "missing field `url`");
  expect_round<ButtonAction>(R"({"kind":"goToPage"})", "", "missing field `page`");
  expect_round<ButtonAction>(R"({"kind":"goToPage","page":-1})", "", "invalid value: integer `-1`, expected u64");
  expect_round<ButtonAction>(R"({"kind":"goToPage","page":1.5})", "",
                             "invalid type: floating point `1.5`, expected u64");
  expect_round<ButtonAction>(R"({"page":1})", "", "missing field `kind`");
  expect_round<ButtonAction>(R"({"kind":"goHome"})", "",
                             "unknown variant `goHome`, expected one of `goToPage`, `goToFirstPage`, `goToLastPage`, "
                             "`goToNextPage`, `goToPreviousPage`, `goToUrl`");
  // The bare string is refused even for an action that carries no payload.
  expect_round<ButtonAction>(R"("goToLastPage")", "",
                             "invalid type: string \"goToLastPage\", expected internally tagged enum ButtonAction");
}

TEST(ItemOptions, MediaAndLiveCaptions) {
  expect_round<MediaOptions>("{}", R"({"playOnPageLoad":false,"loop":false,"controls":false})");
  // The unknown key `poster2` is skipped, and `poster` is written only when it was given.
  expect_round<MediaOptions>(R"({"loop":true,"poster":12,"poster2":1})",
                             R"({"playOnPageLoad":false,"loop":true,"controls":false,"poster":12})");
  expect_round<LiveCaption>(R"({"template":"{name}","source":4})", R"({"source":4,"template":"{name}"})");
  expect_round<LiveCaption>(R"({"source":4})", "", "missing field `template`");
  // An empty template counts as present, so the error names `source`.
  expect_round<LiveCaption>(R"({"template":""})", "", "missing field `source`");
}

}  // namespace
}  // namespace vt::doc
