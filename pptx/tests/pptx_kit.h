#pragma once
// What the presentation tests share: an export with a cache of its own, one part of the package
// read back, and the package checker's verdict.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "base/json.h"
#include "compose/cache.h"
#include "compose/entry.h"
#include "format/archive.h"
#include "pptx/export.h"
#include "pptx/tests/deck.h"

namespace vt::pptx::kit {

namespace fs = std::filesystem;
using Json = base::json::Value;

inline std::expected<PptxOutput, PptxError> run(const doc::Document& d, const PptxOptions& options = {}) {
  compose::cache::Cache cache(compose::cache_seams());
  return export_pptx(d, cache, options);
}

/// The text of the package's part; empty when missing.
inline std::string part(const doc::Bytes& package, std::string_view name) {
  auto archive = format::Archive::open(package);
  if (!archive) return {};
  const auto index = archive->find(name);
  format::Bytes out;
  if (!index || archive->read(*index, 1 << 26, out) != format::Archive::ReadOutcome::ok) return {};
  return std::string(out.begin(), out.end());
}

/// The slide's shape tree content: what lies between the root group's properties and its end.
inline std::string shapes(const doc::Bytes& package, int slide = 1) {
  const std::string s = part(package, "ppt/slides/slide" + std::to_string(slide) + ".xml");
  const std::size_t from = s.find("</p:grpSpPr>"), to = s.rfind("</p:spTree>");
  return from == std::string::npos || to == std::string::npos ? std::string() : s.substr(from + 12, to - from - 12);
}

/// A folder removed with what it holds.
struct Folder {
  fs::path path = fs::temp_directory_path() / ("vt-pptx-" + std::to_string(::getpid()) + "-" +
                                               std::to_string(reinterpret_cast<std::uintptr_t>(this)));
  Folder() { fs::create_directories(path); }
  ~Folder() { fs::remove_all(path); }
};

inline void save(const fs::path& path, const doc::Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string output_of(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> out(::popen(command.c_str(), "r"), ::pclose);
  std::string text;
  char buf[4096];
  while (out && std::fgets(buf, sizeof buf, out.get()) != nullptr) text += buf;
  return text;
}

/// The checker's verdict on a package: {problems, entries, slides}; null when it could not run.
inline Json checked(const doc::Bytes& package) {
  Folder f;
  save(f.path / "deck.pptx", package);
  const std::string text = output_of("/usr/bin/python3 '" VT_PPTX_CHECKER "' '" + (f.path / "deck.pptx").string() + "'");
  auto parsed = base::json::parse(text);
  return parsed ? std::move(*parsed) : Json(nullptr);
}

}  // namespace vt::pptx::kit
