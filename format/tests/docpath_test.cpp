/*
 * Checks how the text of a stored link becomes a local path or a refusal with its reason. The
 * table tests run each link, with an optional document path, through resolve and compare the exact
 * native text or the reason. Further tests pin resolve_absolute, the split into root and
 * components by parse, and the two name predicates. The same link can resolve in one table and be
 * refused in the other because only the document differs, so read each row together with its
 * document.
 */
#include "format/docpath.h"

#include <optional>
#include <string_view>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace vt::format::docpath {
namespace {

// The folder is three levels deep and climbing rows count on that: one .. reaches /Users/me, while
// four pass the root and are refused.
constexpr std::string_view k_doc = "/Users/me/Book/doc.vellumtrove";

struct ResolveCase {
  std::string_view stored;
  std::optional<std::string_view> document;
  // Compared with the native text, since path equality goes by elements and would let a doubled
  // separator through.
  std::string_view path;
};

std::optional<std::filesystem::path> doc_path(std::optional<std::string_view> doc) {
  if (!doc) return std::nullopt;
  return std::filesystem::path(std::string(*doc));
}

// Escapes are read as UTF-8 if the bytes form it and as windows-1252 otherwise, so %C3%A9 and %E9
// both give é. An incomplete escape stays as text: 100%25%2 becomes 100%%2.
TEST(Resolve, TurnsLinkFormsIntoPaths) {
  // With no document, a/../../b.png loses a to the first .. and keeps the second, giving ../b.png.
  // A drive-relative link joins the document's folder only if the drive letters match, ignoring
  // case: c:img\a.png beside C:\Docs\doc.vt gives C:\Docs\img\a.png, but D:img\a.png comes back as
  // it stands. Server and share names also match without regard to case, and the result keeps the
  // link's spelling.
  const ResolveCase cases[] = {
      // relative, against the document's folder
      {"images/a.png", k_doc, "/Users/me/Book/images/a.png"},
      {"images\\a.png", k_doc, "/Users/me/Book/images/a.png"},
      {"./images/a.png", k_doc, "/Users/me/Book/images/a.png"},
      {"../Shared/a.png", k_doc, "/Users/me/Shared/a.png"},
      {"x-custom:a/b", k_doc, "/Users/me/Book/x-custom:a/b"},
      {"images/..", k_doc, "/Users/me/Book"},
      // relative without a document stays relative
      {"images\\a.png", std::nullopt, "images/a.png"},
      {"a/../../b.png", std::nullopt, "../b.png"},
      {"a/..", std::nullopt, "."},
      // absolute
      {"/Volumes/Disk/a.png", k_doc, "/Volumes/Disk/a.png"},
      {"\\Volumes\\Disk\\a.png", k_doc, "/Volumes/Disk/a.png"},
      {"/a/./b/../c.png", std::nullopt, "/a/c.png"},
      // file: URLs
      {"file:///Users/me/My%20Pics/a.png", k_doc, "/Users/me/My Pics/a.png"},
      {"FILE://localhost/Users/me/a.png", k_doc, "/Users/me/a.png"},
      {"file:///Users/me/a.png?v=2", k_doc, "/Users/me/a.png"},
      {"file:///Users/me/a.png#top", k_doc, "/Users/me/a.png"},
      {"file:/Users/me/a.png", k_doc, "/Users/me/a.png"},
      {"file:images/a.png", k_doc, "/Users/me/Book/images/a.png"},
      {"file:///Users/me/%C3%A9t%C3%A9.png", k_doc, "/Users/me/\u00E9t\u00E9.png"},
      {"file:///Users/me/%E9t%E9.png", k_doc, "/Users/me/\u00E9t\u00E9.png"},  // windows-1252
      {"file:///Users/me/%80%93.png", k_doc, "/Users/me/\u20AC\u201C.png"},
      {"file:///Users/me/100%25%2", k_doc, "/Users/me/100%%2"},
      {"file:///Users/me/a%2Fb.png", k_doc, "/Users/me/a/b.png"},
      {"file:///C:/Users/me/a.png", k_doc, "C:\\Users\\me\\a.png"},
      {"file:///c|/x.png", k_doc, "c:\\x.png"},
      {"file://C:/x.png", k_doc, "C:\\x.png"},
      // Windows forms come back as Windows texts
      {"C:\\Users\\me\\a.png", k_doc, "C:\\Users\\me\\a.png"},
      {"C:a.png", k_doc, "C:a.png"},
      {"\\\\?\\C:\\a.png", k_doc, "\\\\?\\C:\\a.png"},
      {"\\\\?\\C:\\dir\\", std::nullopt, "\\\\?\\C:\\dir"},
      {"\\Users\\a.png", "C:\\Docs\\doc.vt", "C:\\Users\\a.png"},
      {"c:img\\a.png", "C:\\Docs\\doc.vt", "C:\\Docs\\img\\a.png"},
      {"D:img\\a.png", "C:\\Docs\\doc.vt", "D:img\\a.png"},
      {"img/a.png", "\\\\?\\C:\\Docs\\doc.vt", "\\\\?\\C:\\Docs\\img\\a.png"},
      // a share is this computer's when the document lies on it
      {"\\\\server\\share\\a.png", "\\\\SERVER\\Share\\Book\\doc.vt", "\\\\server\\share\\a.png"},
      {"//server/share/x/../a.png", "//server/share/doc.vt", "\\\\server\\share\\a.png"},
      {"pics/a.png", "\\\\server\\share\\Book\\doc.vt", "\\\\server\\share\\Book\\pics\\a.png"},
      {"\\\\?\\UNC\\server\\share\\a.png", "\\\\server\\share\\doc.vt", "\\\\?\\UNC\\server\\share\\a.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    auto path = resolve(c.stored, doc_path(c.document));
    // Fatal because the next line dereferences the result; it also ends the test, so rows after a
    // refused one are not tried.
    ASSERT_TRUE(path) << display_text(path.error());
    EXPECT_EQ(path->native(), c.path);
  }
}

struct RefusalCase {
  std::string_view stored;
  std::optional<std::string_view> document;
  Refused reason;
};

// Some rows differ little from accepted ones: x-custom:a/b resolves as a relative name, but
// x-custom: followed by nothing or by a slash is refused as a URL. A share is accepted only beside
// a document on the same server and share.
TEST(Resolve, RefusesWhatIsNotALocalFile) {
  using enum Refused;
  const RefusalCase cases[] = {
      // URLs
      {"https://example.org/a.png", k_doc, not_a_file_path},
      {"HTTP://example.org/a.png", k_doc, not_a_file_path},
      {"mailto:x", k_doc, not_a_file_path},
      {"ms-settings:display", k_doc, not_a_file_path},
      {"svn+ssh://host/a", k_doc, not_a_file_path},
      {"git+https:x", k_doc, not_a_file_path},
      {"data:image/png;base64,AAAA", k_doc, not_a_file_path},
      {"javascript:alert(1)", k_doc, not_a_file_path},
      {"x-custom:", k_doc, not_a_file_path},
      {"x-custom:/a", k_doc, not_a_file_path},
      // shares and other hosts
      {"file://server/share/a.png", k_doc, on_another_computer},
      {"\\\\server\\share\\a.png", k_doc, on_another_computer},
      {"//server/share/a.png", k_doc, on_another_computer},
      {"\\\\server\\share\\a.png", "\\\\server\\other\\doc.vt", on_another_computer},
      {"\\\\server", k_doc, on_another_computer},
      {"\\\\.\\UNC\\server\\share\\a.png", k_doc, on_another_computer},
      // The namespace's UNC component alone is a share naming no server, not a device.
      {"\\\\.\\UNC", k_doc, on_another_computer},
      {"//./UNC", k_doc, on_another_computer},
      {"//./unc/", k_doc, on_another_computer},
      {"\\\\.\\UNCX", k_doc, device},
      {"\\\\?\\UNC\\server\\share\\a.png", std::nullopt, on_another_computer},
      // devices
      {"\\\\.\\COM1", k_doc, device},
      {"\\\\.\\C:\\x", k_doc, device},
      {"\\\\?\\GLOBALROOT\\x", k_doc, device},
      {"//?/C:/x", k_doc, device},
      {"\\??\\C:\\x", k_doc, device},
      {"\\\\?", k_doc, device},
      // not valid
      {"", k_doc, not_valid},
      {"images/.../a.png", k_doc, not_valid},
      {"images/ /a.png", k_doc, not_valid},
      {"images/\ta.png", k_doc, not_valid},
      {"images/\u0085a.png", k_doc, not_valid},
      {"images\u2215a.png", k_doc, not_valid},
      {"images\uFF0Fa.png", k_doc, not_valid},
      {"images/\xFF.png", k_doc, not_valid},
      {"file:///Users/me/a%00.png", k_doc, not_valid},
      {"file:///Users/me/a%0A.png", k_doc, not_valid},
      {"file:///Users/me/%81.png", k_doc, not_valid},  // undefined in windows-1252: a control
      {"file://localhost", k_doc, not_valid},
      {"file:", k_doc, not_valid},
      {"file:?x", k_doc, not_valid},
      {"/../a.png", k_doc, not_valid},
      {"/a/../../b.png", k_doc, not_valid},
      {"../../../../a.png", k_doc, not_valid},
      {"C:\\..\\a.png", k_doc, not_valid},
      {"\\\\?\\C:\\a\\\\b", k_doc, not_valid},
      {"\\\\?\\C:\\a\\..\\b", k_doc, not_valid},
      {"\\\\?\\C:\\a/b", k_doc, not_valid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    auto path = resolve(c.stored, doc_path(c.document));
    ASSERT_FALSE(path) << path->native();
    EXPECT_EQ(path.error(), c.reason) << display_text(path.error());
  }
}

TEST(Resolve, RelativeLinkBesideADocumentWhosePathIsNotText) {
  // The bytes FF FE are not valid UTF-8. Such a byte in link text is refused, but the document's
  // folder must be carried over byte for byte.
  const std::filesystem::path doc("/data/\xFF\xFE/doc.vt");
  auto joined = resolve("pics/./x/../a.png", doc);
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->native(), "/data/\xFF\xFE/pics/a.png");
  auto up = resolve("../a.png", doc);
  ASSERT_TRUE(up);
  EXPECT_EQ(up->native(), "/data/a.png");
  // The document's folder is two levels deep, so the third .. would climb above the root.
  EXPECT_EQ(resolve("../../../a.png", doc).error(), Refused::not_valid);
  // Other roots ignore such a document.
  EXPECT_EQ(resolve("/x.png", doc)->native(), "/x.png");
}

TEST(ResolveAbsolute, KeepsOnlyPathsAbsoluteOnThisSystem) {
  EXPECT_EQ(resolve_absolute("images/a.png", std::filesystem::path(k_doc))->native(),
            "/Users/me/Book/images/a.png");
  // resolve accepts links of these forms, the first as ../b.png, but without a document the
  // relative ones have no folder to join, and drive forms are not absolute as POSIX paths.
  for (const std::string_view stored :
       {"a/../../b.png", "images/a.png", "C:\\Users\\me\\a.png", "C:a.png", "\\\\?\\C:\\a.png"}) {
    SCOPED_TRACE(stored);
    auto path = resolve_absolute(stored, std::nullopt);
    ASSERT_FALSE(path);
    EXPECT_EQ(path.error(), Refused::not_valid);
  }
  // A link refused for its form keeps that reason and does not become not_valid.
  EXPECT_EQ(resolve_absolute("https://x/a", std::nullopt).error(), Refused::not_a_file_path);
}

TEST(Parse, TakesRootsApart) {
  auto share = parse("\\\\.\\UNC\\server\\share\\a.png", true);
  ASSERT_TRUE(share);
  EXPECT_EQ(share->root.kind, RootKind::share);
  EXPECT_EQ(share->root.server, "server");
  EXPECT_EQ(share->root.share, "share");
  EXPECT_FALSE(share->root.verbatim);
  EXPECT_EQ(share->components, std::vector<std::string>{"a.png"});

  // The closing backslash adds no empty component, even in a verbatim path.
  auto verbatim = parse("\\\\?\\UNC\\srv\\sh\\x\\", true);
  ASSERT_TRUE(verbatim);
  EXPECT_TRUE(verbatim->root.verbatim);
  EXPECT_EQ(verbatim->components, std::vector<std::string>{"x"});

  auto drive = parse("d:/a//b", true);
  ASSERT_TRUE(drive);
  EXPECT_EQ(drive->root.kind, RootKind::drive);
  EXPECT_EQ(drive->root.letter, 'd');
  // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
  // inside the braces.
  EXPECT_EQ(drive->components, (std::vector<std::string>{"a", "b"}));

  // The document's own path is taken apart without the component checks.
  EXPECT_EQ(parse("/Users/me/.../doc.vt", true).error(), Refused::not_valid);
  EXPECT_TRUE(parse("/Users/me/.../doc.vt", false));
}

// Outside Windows these are ordinary file names, so the same links must resolve there. On Windows
// a folder or an extension does not hide the device: images/CON.png is refused like con.
TEST(Resolve, DeviceNamesAreDevicesOnWindowsOnly) {
  const std::string_view names[] = {"con", "images/aux.png", "images/CON.png", "images/COM1.txt"};
  for (const std::string_view stored : names) {
    SCOPED_TRACE(stored);
    auto path = resolve(stored, doc_path(k_doc));
#ifdef _WIN32
    ASSERT_FALSE(path);
    EXPECT_EQ(path.error(), Refused::device);
#else
    ASSERT_TRUE(path) << display_text(path.error());
    EXPECT_EQ(path->native(), fmt::format("/Users/me/Book/{}", stored));
#endif
  }
#ifdef _WIN32
  for (const std::string_view stored : {"CON:", "NUL.txt:", "file:///C:/lpt1"})
    EXPECT_EQ(resolve(stored, doc_path(k_doc)).error(), Refused::device) << stored;
#endif
}

// Case, blanks at the end of the stem and everything from the first dot or colon on are
// disregarded, so "aux  .png" counts as aux. A superscript two serves as a port digit, a
// superscript four does not.
TEST(DosDevice, NamesWindowsDevicesOnly) {
  for (const std::string_view name :
       {"CON", "nul.txt", "com1 ", "LPT\u00B2", "Com9.x.y", "conin$", "CONOUT$:x", "aux  .png"})
    EXPECT_TRUE(is_dos_device(name)) << name;
  // COM and LPT need exactly one digit, so com, COM10 and com¹¹ are ordinary names.
  for (const std::string_view name :
       {"COM10", "console", "auxiliary", "com", "lpt\u2074", "xcon", "", "com\u00B9\u00B9"})
    EXPECT_FALSE(is_dos_device(name)) << name;
}

// Components like these make resolve refuse a link, as in images/.../a.png. The single and double
// dot must stay outside the predicate, because links use them to move between folders.
TEST(DotName, IsDotsAndBlanksButNotTheNavigationNames) {
  for (const std::string_view name : {"...", " ", ". .", ".. "}) EXPECT_TRUE(is_dot_name(name)) << name;
  for (const std::string_view name : {".", "..", "", ".a", "a "}) EXPECT_FALSE(is_dot_name(name)) << name;
}

TEST(Refused, DisplayTexts) {
  EXPECT_EQ(display_text(Refused::on_another_computer), "the path is on another computer");
  EXPECT_EQ(display_text(Refused::device), "the path names a device, not a file");
  EXPECT_EQ(display_text(Refused::not_a_file_path), "the link is not a file path");
  EXPECT_EQ(display_text(Refused::not_valid), "the path is not valid");
}

}  // namespace
}  // namespace vt::format::docpath
