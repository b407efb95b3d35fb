#pragma once
// Loading the fixture and system fonts the tests use.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fonts/face.h"
#include "fonts/names.h"

namespace vt::fonts::testing {

inline std::shared_ptr<const std::vector<std::byte>> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot read " << path;
  std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto bytes = std::make_shared<std::vector<std::byte>>(chars.size());
  std::memcpy(bytes->data(), chars.data(), chars.size());
  return bytes;
}

inline std::string fixture(const std::string& name) { return std::string(VT_FONT_FIXTURES) + "/" + name; }

/// A face of a font file named as the file's own name table says (or `family` when given).
inline SharedFace load_face(const std::string& path, std::uint32_t index = 0, std::vector<Variation> variations = {},
                            std::string family = {}) {
  FontData data = FontData::shared(read_file(path));
  std::string style = "Regular";
  if (auto t = FontTables::open(data, index)) {
    if (auto n = names::face_names(*t)) {
      if (family.empty()) family = n->first;
      style = n->second;
    }
  }
  return make_face(std::move(data), FontSource{FontSourceKind::installed, path}, index, family, style,
                   std::move(variations));
}

}  // namespace vt::fonts::testing
