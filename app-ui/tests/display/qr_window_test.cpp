// A QR code made as a person makes it in the program's window on Xvfb: Object › Generate QR
// Code…, an address typed into its field and OK; the code the canvas shows reads back with
// zbarimg (zbar-tools) as the address typed.

#include <gtest/gtest.h>

#include "app-ui/tests/display/program_kit.h"
#include "base/tests/tool_run.h"

namespace vt::app_ui {
namespace {

TEST(QrWindow, TheDialogsOkDrawsACodeThatReadsBackAsTheAddressTyped) {
  Program p;
  ASSERT_TRUE(letter_in_points(p, 1280, 800)) << p.process.err();
  const std::string address = "https://example.org/owls";
  const Json r = open_from_menu(p, "Object", "Generate QR Code\u2026");
  ASSERT_TRUE(r.is_array()) << p.result("ui.inspect").dump();
  EXPECT_EQ(p.result("ui.inspect")["dialog"]["id"], "qrCode");
  ASSERT_TRUE(type_in_dialog_field(p, r, "content", address, 1280, 800));
  click_ok(p, r);
  const Json closed = p.settled([](const Json& s) { return s["dialog"].is_null(); });
  ASSERT_TRUE(closed["dialog"].is_null()) << closed["dialog"].dump() << closed["status"];
  const Json d = p.command("document.inspect");
  EXPECT_NE(d.dump().find("QR code: " + address), std::string::npos) << d.dump();

  // The code is read as it prints: the selection's frame and the frame edges would outline each
  // run of modules, and the margin guide runs through its quiet zone.
  p.command("edit.deselectAll");
  p.command("view.screenMode", Json{{"mode", "preview"}});
  const std::filesystem::path shot = p.screenshot("qr.png");
  std::string read = test_tools::command_output("zbarimg --raw -q -Sbinary " + test_tools::shell_quote(shot.string()) +
                                                " 2>/dev/null");
  while (!read.empty() && read.back() == '\n') read.pop_back();
  EXPECT_EQ(read, address);
}

}  // namespace
}  // namespace vt::app_ui
