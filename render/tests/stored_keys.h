#pragma once
// The top-level keys a document is stored under, its optional parts set first so that they are
// written too: what a table of the document's fields must cover.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "doc/document_json.h"

namespace vt::render::test {

inline std::vector<std::string> stored_keys(doc::Document d) {
  d.file_info.document_title = "t";
  d.endnote_story = doc::StoryId{7};
  d.toc = doc::Toc{};
  d.index = doc::IndexSpec{};
  d.created = 1;
  d.modified = 2;
  const auto text = doc::write_document(d);
  EXPECT_TRUE(text.has_value()) << text.error().text;
  std::vector<std::string> keys;
  if (!text) return keys;
  const auto tree = nlohmann::json::parse(*text);
  for (const auto& [key, value] : tree.items()) keys.push_back(key);
  return keys;
}

}  // namespace vt::render::test
