#pragma once
// What the export tests share: a folder of its own for each test that writes packages to files for
// outside tools (named by process and test, so that parallel runs sharing /tmp never meet), and
// readers of a written element's attributes and children, and the import's steps run over a package.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "doc/document.h"
#include "idml/import/entry.h"
#include "images/codec.h"
#include "idml/xml/tree.h"

namespace vt::idml::exporter {

/// The attribute's text, "<absent>" without it.
inline std::string attr(const xml::El& e, std::string_view name) { return std::string(e.get(name).value_or("<absent>")); }

inline std::vector<std::string> attr_names(const xml::El& e) {
  std::vector<std::string> out;
  for (const auto& [name, value] : e.attrs) out.emplace_back(name.view());
  return out;
}

inline std::vector<std::string> child_names(const xml::El& e) {
  std::vector<std::string> out;
  for (const xml::El& c : e.elements()) out.emplace_back(c.name.view());
  return out;
}

/// Whether a package checker's problem is a reference to a style: the tests' documents name
/// paragraph and character styles they do not define.
inline bool names_a_style(std::string_view problem) {
  return problem.starts_with("AppliedParagraphStyle of ") || problem.starts_with("AppliedCharacterStyle of ");
}

/// An exported package read back through the program's own import, with its report.
struct Reimported {
  doc::Document document;
  std::vector<std::string> report;
};

inline Reimported reimported(const std::vector<std::uint8_t>& bytes, import::LinkReader links = {}) {
  Reimported out;
  import::ImportLimits limits;
  limits.clock = [] { return std::int64_t{7}; };
  auto imported = import::import_idml_report_with_previews(bytes, links, {}, limits);
  EXPECT_TRUE(imported) << imported.error().text();
  if (!imported) return out;
  out.document = std::move(imported->document);
  out.report = std::move(imported->report);
  return out;
}

/// The document with its root paragraph style stated in full, as the writer states it: what it
/// does not set is the defaults'. A root style read back states every attribute and resolves as the
/// fewer it held before. No kinsoku set and a set holding nothing break lines alike and are both
/// written "Nothing", which reads back as the second.
inline doc::Document with_root_stated(doc::Document d) {
  if (doc::ParagraphStyle* root = d.styles.make_mut().para_mut("[No Paragraph Style]")) {
    doc::ParaProps para;
    para.apply(root->para);
    if (para.kinsoku == doc::Kinsoku{}) para.kinsoku.reset();
    doc::CharProps chars;
    chars.apply(root->chars);
    root->para = doc::ParaProps::common(std::array{para});
    root->chars = doc::CharProps::common(std::array{chars});
  }
  return d;
}

/// A 24 × 16 PNG of four coloured quarters, so that a misplaced or misfitted picture shows.
inline std::vector<std::uint8_t> quartered_png() {
  images::RgbaImage image;
  image.width = 24;
  image.height = 16;
  image.pixels.resize(std::size_t{24} * 16 * 4);
  for (std::uint32_t y = 0; y < 16; ++y)
    for (std::uint32_t x = 0; x < 24; ++x) {
      std::uint8_t* px = &image.pixels[(std::size_t{y} * 24 + x) * 4];
      const bool right = x >= 12, low = y >= 8;
      px[0] = right ? 230 : 20;
      px[1] = low ? 200 : 40;
      px[2] = right == low ? 180 : 10;
      px[3] = 255;
    }
  return images::codec::encode_png(image).value_or(std::vector<std::uint8_t>{});
}

/// `quartered_png` as an asset of the document, "quarters.png".
inline doc::AssetId add_quartered_png(doc::Document& d) {
  doc::Asset a;
  a.id = doc::AssetId{d.alloc()};
  a.name = "quarters.png";
  a.mime = "image/png";
  a.bytes = base::Shared<doc::Bytes>(quartered_png());
  return d.assets.make_mut().insert(std::move(a));
}

class ExportFolder : public ::testing::Test {
 protected:
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              fmt::format("vt-idml-export-{}-{}-{}", ::getpid(),
                                          ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name(),
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string save(const std::vector<std::uint8_t>& bytes, std::string_view name = "out.idml") {
    const std::filesystem::path path = dir / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }
};

}  // namespace vt::idml::exporter
