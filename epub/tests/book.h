#pragma once
// Documents for the package tests and the benchmark, and the readers the packages are checked by:
// epubcheck, xmllint, pandoc and Python's ZIP reader.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "base/shared.h"
#include "base/tests/tool_run.h"
#include "doc/anchored.h"
#include "doc/document.h"
#include "doc/graphic.h"
#include "doc/item.h"
#include "doc/new_document.h"
#include "doc/story.h"
#include "doc/styles.h"
#include "geom/shapes.h"
#include "images/codec.h"
#include "images/images.h"

namespace vt::epub::book {

inline doc::Document pages(std::uint64_t count, double width = 612, double height = 792) {
  doc::NewDocument nd;
  nd.pages = count;
  nd.width = width;
  nd.height = height;
  nd.facing_pages = false;
  return doc::make_document(nd);
}

/// A text frame over `r` on the spread flowing `story` (its id and frames are the frame's).
inline doc::StoryId frame(doc::Document& d, std::size_t spread, geom::Rect r, doc::Story story) {
  const auto made =
      d.add_text_frame(doc::SpreadRef::doc_spread(spread), {r.x0, r.y0}, {r.x1, r.y1}, d.default_layer(), "x", {});
  EXPECT_TRUE(made.has_value());
  const doc::StoryId id = made->second;
  story.id = id;
  story.frames = d.story(id)->frames;
  d.stories.make_mut().insert_or_assign(id, base::Shared<doc::Story>(std::move(story)));
  return id;
}

/// A paragraph style based on "[Basic Paragraph]" exported as `tag`, starting a chapter when
/// `split`.
inline void tagged_style(doc::Document& d, std::string name, std::string tag, bool split) {
  doc::Styles& s = d.styles_mut();
  doc::ParagraphStyle style;
  style.name = name;
  style.based_on = "[Basic Paragraph]";
  s.paragraph.push_back(std::move(style));
  s.export_tags["p:" + name] = {std::move(tag), "", split};
}

/// The text in paragraphs (line feeds between them), every one in `style`.
inline doc::Story story(doc::Document& d, std::string_view text, std::string style = "[Basic Paragraph]") {
  doc::ParaFormat f;
  f.style = std::move(style);
  return doc::Story::with_text(doc::StoryId{d.alloc()}, doc::MarkedText{text}, f);
}

inline doc::StoryId text(doc::Document& d, std::size_t spread, geom::Rect r, std::string_view t,
                         std::string style = "[Basic Paragraph]") {
  return frame(d, spread, r, story(d, t, std::move(style)));
}

inline doc::AssetId asset(doc::Document& d, std::string name, std::string mime, doc::Bytes bytes) {
  doc::Asset a;
  a.id = doc::AssetId{d.alloc()};
  a.name = std::move(name);
  a.mime = std::move(mime);
  a.bytes = base::Shared<doc::Bytes>(std::move(bytes));
  return d.add_asset(std::move(a));
}

/// A graphic frame over `r` placing the asset.
inline doc::ItemId picture(doc::Document& d, std::size_t spread, geom::Rect r, doc::AssetId id, std::string alt = "") {
  doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                   geom::shapes::rectangle(r));
  doc::Graphic g;
  g.asset = id;
  item.content.kind = g;
  item.extras.make_mut().alt_text = std::move(alt);
  return *d.insert_item(doc::SpreadRef::doc_spread(spread), std::move(item));
}

/// A w × h PNG of one colour.
inline doc::Bytes png(std::uint32_t w = 4, std::uint32_t h = 3, std::uint8_t red = 200) {
  images::RgbaImage image{w, h, {}};
  for (std::uint32_t i = 0; i < w * h; ++i) image.pixels.insert(image.pixels.end(), {red, 40, 90, 255});
  return *images::codec::encode_png(image);
}

inline doc::Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

/// A 3 × 2 picture written by Pillow in `format` ("TIFF", "WEBP", "JPEG").
inline doc::Bytes pillow(std::string_view format) {
  // Tests run as parallel processes sharing the temporary folder: the name is this process's own.
  const std::string path = ::testing::TempDir() + "epub_pillow_" + std::to_string(::getpid()) + "_" + std::string(format);
  test_tools::run_command("/usr/bin/python3 -c " + test_tools::shell_quote(
      "import sys\nfrom PIL import Image\nim = Image.new('RGB', (3, 2), (30, 160, 90))\n"
      "im.save(sys.argv[1], sys.argv[2])\n") + " " + test_tools::shell_quote(path) + " " + std::string(format));
  doc::Bytes bytes = read_file(path);
  std::remove(path.c_str());
  return bytes;
}

/// The converter the program hands in, without the renderer: rasters decoded and written as PNG.
inline std::optional<doc::Bytes> to_png(const doc::Asset& a) {
  const std::optional<images::RgbaImage> image = images::decode_rgba(*a.bytes);
  if (!image) return std::nullopt;
  return images::codec::encode_png(*image);
}

/// A file of the test's own, removed with it.
class TempFile {
 public:
  explicit TempFile(std::string_view name)
      : path_(std::filesystem::path(::testing::TempDir()) /
              (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + std::string(name))) {}
  TempFile(std::string_view name, std::span<const std::uint8_t> bytes) : TempFile(name) { write(bytes); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  void write(std::span<const std::uint8_t> bytes) const {
    std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
  }
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  [[nodiscard]] std::string quoted() const { return test_tools::shell_quote(path_.string()); }

 private:
  std::filesystem::path path_;
};

/// epubcheck's report of the file; `status` 0 only when it found no error and no warning.
inline test_tools::ToolRun epubcheck(const TempFile& file) {
  return test_tools::run_command("java -jar /usr/share/java/epubcheck.jar --failonwarnings " + file.quoted() +
                                 " 2>&1");
}

/// Every entry of the archive as "name method extra-length" lines, in order, by Python's reader.
inline std::string zip_layout(const TempFile& file) {
  return test_tools::command_output(
      "/usr/bin/python3 -c " +
      test_tools::shell_quote("import sys, zipfile\nfor i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                              "  print(i.filename, 'stored' if i.compress_type == 0 else 'deflated', len(i.extra), "
                              "i.date_time[0])\n") +
      " " + file.quoted());
}

/// One entry's bytes as text, by unzip.
inline std::string entry(const TempFile& file, std::string_view name) {
  return test_tools::command_output("unzip -p " + file.quoted() + " " + test_tools::shell_quote(name));
}

/// Whether xmllint reads every XHTML, OPF and navigation entry of the package as well-formed XML.
inline bool entries_well_formed(const TempFile& file) {
  const TempFile dir("unpacked");
  if (test_tools::run_command("unzip -qo " + file.quoted() + " -d " + dir.quoted()).status != 0) return false;
  const std::string files = test_tools::command_output("cd " + dir.quoted() +
                                                       " && find . -name '*.xhtml' -o -name '*.opf' -o -name '*.xml'");
  if (files.empty()) return false;
  for (const std::string& name : test_tools::lines_of(files))
    if (test_tools::run_command("xmllint --noout " + test_tools::shell_quote((dir.path() / name).string()) + " 2>&1")
            .status != 0) {
      ADD_FAILURE() << name << " is not well formed";
      return false;
    }
  return true;
}

}  // namespace vt::epub::book
