// Export PDF and Print in the program's own window on Xvfb, opened from their menu entries over a
// table of window sizes. In Export PDF a click on a check box (found in the screenshot as the box
// that changes with its field) ticks it and turns the preset into "Custom"; OK closes the dialog
// and asks where to save under the document's title. Print lists the printers of a substitute
// `lpstat`, and OK hands the job to a substitute `lp` whose arguments are recorded.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app-ui/dialogs/output_dialogs.h"
#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

namespace fs = std::filesystem;

struct Size {
  int width, height;
};
constexpr Size k_sizes[] = {{1280, 900}, {1000, 740}, {900, 640}};

std::optional<images::codec::Image> shot(Program& p, const std::string& name) {
  return p.settled_screenshot(name);
}

/// Opens the dialog from the menu entry of `command` in a window of `size` and gives its settled
/// rectangle.
Json open_from_menu(Program& p, const char* command, const char* id, const Size& size) {
  if (!p.resize(size.width, size.height)) return nullptr;
  EXPECT_EQ(p.result("ui.menu.invoke", Json{{"command", command}}), (Json{{"dialog", id}}));
  const Json r = dialog_rect(p);
  if (!r.is_array()) return r;
  EXPECT_GE(double(r[0]), 0.0);
  EXPECT_LE(double(r[0]) + double(r[2]), size.width);
  EXPECT_LE(double(r[1]) + double(r[3]), size.height);
  return r;
}

/// What changes in the window when the open dialog's `field` becomes `value`.
Box changed_by(Program& p, const std::string& field, Json value, const std::string& name) {
  const auto before = shot(p, name + "-before.png");
  p.result("ui.dialog.set", Json{{"field", field}, {"value", std::move(value)}});
  const auto after = shot(p, name + "-after.png");
  return before && after ? changed(*before, *after) : Box{};
}

bool inside(const Box& b, const Json& r) {
  return b.x0 > double(r[0]) && b.x1 < double(r[0]) + double(r[2]) && b.y0 > double(r[1]) &&
         b.y1 < double(r[1]) + double(r[3]);
}

TEST(PdfExportWindow, OpensFromTheFileMenuAClickMakesCustomAndOkAsksWhereToSave) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  for (const Size size : k_sizes) {
    SCOPED_TRACE(fmt::format("{}x{}", size.width, size.height));
    const Json r = open_from_menu(p, "app.exportPdf", "pdfExport", size);
    ASSERT_TRUE(r.is_array()) << p.result("ui.inspect").dump();
    const Json fields = p.result("ui.inspect")["dialog"]["fields"];
    EXPECT_EQ(fields["preset"], "Desktop Printing");
    EXPECT_EQ(fields["pages"], "all");
    // The crop marks' box is the one thing that changes when its field does.
    const Box box = changed_by(p, "marksCrop", true, fmt::format("crop-{}", size.width));
    p.result("ui.dialog.set", Json{{"field", "marksCrop"}, {"value", false}});
    ASSERT_FALSE(box.empty()) << "the Export PDF body was not drawn";
    EXPECT_TRUE(inside(box, r));
    EXPECT_LT(box.width(), 30);
    // A click on it ticks it, and an edit after a preset shows "Custom".
    click_at(p, (box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2);
    const Json clicked = p.settled([](const Json& s) { return s["dialog"]["fields"]["marksCrop"] == true; });
    EXPECT_EQ(clicked["dialog"]["fields"]["marksCrop"], true);
    EXPECT_EQ(clicked["dialog"]["fields"]["preset"], "Custom");
    p.result("ui.dialog.cancel");
    ASSERT_TRUE(p.settled([](const Json& s) { return s["dialog"].is_null(); })["dialog"].is_null());
  }
  // OK remembers the choices and hands over to the save question, which this program's host,
  // with no one to ask, cancels; the choices reach ui.json when the program ends.
  const Json r = open_from_menu(p, "app.exportPdf", "pdfExport", k_sizes[2]);
  ASSERT_TRUE(r.is_array());
  p.result("ui.dialog.set", Json{{"field", "marksCrop"}, {"value", true}});
  p.result("ui.dialog.set", Json{{"field", "marksWeight"}, {"value", "2mm"}});
  click_ok(p, r);
  const Json after = p.settled([](const Json& s) { return s["dialog"].is_null(); });
  ASSERT_TRUE(after["dialog"].is_null()) << after["status"];
  EXPECT_EQ(after["status"], "") << "the export path showed a failure";
  p.client.reset();
  p.process.signal(SIGTERM);
  ASSERT_TRUE(p.process.wait_exit(std::chrono::seconds(30)));
  std::ifstream in(p.tmp.path() / "cfg" / "ui.json", std::ios::binary);
  const auto ui = base::json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
  ASSERT_TRUE(ui && ui->is_object());
  EXPECT_EQ((*ui)["pdfExport"]["marksCrop"], true) << ui->dump();
  EXPECT_EQ((*ui)["pdfExport"]["marksWeight"], "2mm");
}

TEST(PdfExportWindow, ThePdfX1aPresetPickedInItsComboWritesAFlattenedFile) {
  shell::testing::TempDir tools;
  const fs::path target = tools.path() / "out" / "x1a.pdf";
  fs::create_directories(target.parent_path());
  Program p({}, answering_zenity(tools.path(), target));
  ASSERT_TRUE(started(p)) << p.process.err();
  const Json r = open_from_menu(p, "app.exportPdf", "pdfExport", k_sizes[0]);
  ASSERT_TRUE(r.is_array()) << p.result("ui.inspect").dump();
  // The preset combo's face is what changes with the preset; the field is put back before the click.
  const Box face = changed_by(p, "preset", "PDF/X-1a:2003", "preset-face");
  p.result("ui.dialog.set", Json{{"field", "preset"}, {"value", "Desktop Printing"}});
  ASSERT_FALSE(face.empty());
  const auto closed = shot(p, "combo-closed.png");
  click_at(p, (face.x0 + face.x1) / 2, (face.y0 + face.y1) / 2);
  const auto open = shot(p, "combo-open.png");
  ASSERT_TRUE(closed && open);
  // The list drops below the face: its entries in order, evenly spaced.
  const Box list = changed(*closed, *open);
  ASSERT_FALSE(list.empty()) << "the preset list did not open";
  const int below = std::max(list.y0, face.y1 + 1);
  const int entries = int(std::size(dialogs::k_pdf_presets));
  const int row = (list.y1 - below + 1) / entries;
  ASSERT_GT(row, 4);
  click_at(p, (face.x0 + face.x1) / 2, below + row * 3 + row / 2);
  const Json picked = p.settled([](const Json& s) { return s["dialog"]["fields"]["preset"] == "PDF/X-1a:2003"; });
  ASSERT_EQ(picked["dialog"]["fields"]["preset"], "PDF/X-1a:2003") << picked.dump();
  EXPECT_EQ(picked["dialog"]["fields"]["standard"], "x1a");
  click_ok(p, r);
  const Json after = p.settled([&](const Json& s) { return s["dialog"].is_null() && fs::exists(target); });
  ASSERT_TRUE(fs::exists(target)) << after["status"] << "\n" << p.process.err();
  EXPECT_EQ(after["status"], "") << "the export showed a failure";
  const std::string file = target.string();
  EXPECT_NE(run_text("qpdf --check '" + file + "' 2>&1").find("No syntax or stream encoding errors"), std::string::npos);
  EXPECT_EQ(run_text("gs -q -dNOPAUSE -dBATCH -dSAFER -dPDFSTOPONERROR -dPDFSTOPONWARNING -sDEVICE=nullpage '" + file +
                     "' 2>&1"),
            "");
  EXPECT_NE(run_text("pdfinfo '" + file + "' 2>&1").find("PDF version:     1.4"), std::string::npos);
  std::ifstream in(target, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  EXPECT_NE(bytes.find("/GTS_PDFXVersion(PDF/X-1:2003)"), std::string::npos);
}

TEST(EpubExportWindow, OpensFromTheFileMenuAndOkStoresTheSplitRule) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  for (const Size size : k_sizes) {
    SCOPED_TRACE(fmt::format("{}x{}", size.width, size.height));
    const Json r = open_from_menu(p, "app.exportEpub", "epubExport", size);
    ASSERT_TRUE(r.is_array()) << p.result("ui.inspect").dump();
    // Ticking Split Document draws the box ticked and the choices under it no longer greyed out.
    const Box ticked = changed_by(p, "split", true, fmt::format("split-{}", size.width));
    ASSERT_FALSE(ticked.empty()) << "the EPUB Export Options body was not drawn";
    EXPECT_TRUE(inside(ticked, r));
    EXPECT_GT(ticked.height(), 30) << "only the check box changed";
    p.result("ui.dialog.cancel");
    ASSERT_TRUE(p.settled([](const Json& s) { return s["dialog"].is_null(); })["dialog"].is_null());
  }
  EXPECT_EQ(p.command("document.epubSplit"), (Json{{"split", "off"}})) << "Cancel stores nothing";
  // OK stores the rule, then asks where to save (cancelled by this program's host).
  const Json r = open_from_menu(p, "app.exportEpub", "epubExport", k_sizes[0]);
  ASSERT_TRUE(r.is_array());
  p.result("ui.dialog.set", Json{{"field", "split"}, {"value", true}});
  p.result("ui.dialog.set", Json{{"field", "mode"}, {"value", "exportTags"}});
  click_ok(p, r);
  const Json after = p.settled([](const Json& s) { return s["dialog"].is_null(); });
  ASSERT_TRUE(after["dialog"].is_null()) << after["status"];
  EXPECT_EQ(p.command("document.epubSplit"), (Json{{"split", "exportTags"}}));
}

TEST(PrintWindow, OpensOnTheSpoolersPrintersAndOkSendsTheJob) {
  shell::testing::TempDir spool;
  const fs::path bin = spool.path() / "bin";
  fs::create_directories(bin);
  const auto tool = [&](const std::string& name, const std::string& body) {
    const fs::path path = bin / name;
    std::ofstream(path) << "#!/bin/sh\nREC='" << spool.path().string() << "'\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
  };
  tool("lpstat", "[ \"$1\" = -e ] && exit 0\nprintf 'printer Office idle\\nprinter Lab idle\\n"
                 "system default destination: Lab\\n'");
  tool("lp", "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$REC/argv\"; done\ncat > \"$REC/job.pdf\"\n"
             "echo 'request id is Lab-1 (1 file(s))'");
  Program p({}, {{"PATH", bin.string() + ":/usr/bin:/bin"}});
  ASSERT_NE(p.window, 0u) << p.process.err();
  for (const Size size : k_sizes) {
    SCOPED_TRACE(fmt::format("{}x{}", size.width, size.height));
    const Json r = open_from_menu(p, "file.print", "print", size);
    ASSERT_TRUE(r.is_array()) << p.result("ui.inspect").dump();
    const Json fields = p.result("ui.inspect")["dialog"]["fields"];
    EXPECT_EQ(fields["printers"], Json::array({"Office", "Lab"}));
    EXPECT_EQ(fields["printer"], "Lab");
    // The body is drawn: the printer combo's face changes with the printer.
    const Box face = changed_by(p, "printer", "Office", fmt::format("printer-{}", size.width));
    ASSERT_FALSE(face.empty()) << "the Print body was not drawn";
    EXPECT_TRUE(inside(face, r));
    p.result("ui.dialog.cancel");
  }
  const Json r = open_from_menu(p, "file.print", "print", k_sizes[0]);
  ASSERT_TRUE(r.is_array());
  p.result("ui.dialog.set", Json{{"field", "copies"}, {"value", "2"}});
  p.result("ui.dialog.set", Json{{"field", "range"}, {"value", "range"}});
  click_ok(p, r);
  const Json after = p.settled([](const Json& s) { return s["dialog"].is_null(); });
  ASSERT_TRUE(after["dialog"].is_null());
  EXPECT_EQ(after["status"], "Sent 1 page(s) to Lab");
  std::ifstream in(spool.path() / "argv");
  std::vector<std::string> argv;
  for (std::string line; std::getline(in, line);) argv.push_back(line);
  const auto at = std::ranges::find(argv, "-n");
  ASSERT_NE(at, argv.end());
  EXPECT_EQ(*(at + 1), "2");
  ASSERT_GE(argv.size(), 2u);
  EXPECT_EQ(argv[0], "-d");
  EXPECT_EQ(argv[1], "Lab");
}

}  // namespace
}  // namespace vt::app_ui
