#pragma once
// Small documents with placed assets, the archive readers the tests compare with, and the
// Python oracle of testdata/zip_oracle.py.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/json.h"
#include "base/tests/tool_run.h"
#include "doc/document.h"
#include "doc/item.h"
#include "doc/new_document.h"
#include "format/package.h"

namespace vt::format::testing {

inline Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }
inline std::string text_of(std::span<const std::uint8_t> b) { return std::string(b.begin(), b.end()); }

/// A new document of one page, as the New Document command builds it.
inline doc::Document sample_document() { return doc::make_document(doc::NewDocument{}); }

/// Adds an asset and, unless `unused`, a graphic frame on the first spread placing it.
inline doc::AssetId place(doc::Document& d, std::string mime, std::string_view bytes, bool unused = false) {
  doc::Asset a;
  a.id = doc::AssetId{d.alloc()};
  a.name = "file";
  a.mime = std::move(mime);
  if (!bytes.empty()) a.bytes = base::Shared<doc::Bytes>(bytes_of(bytes));
  const doc::AssetId id = d.add_asset(std::move(a));
  if (unused) return id;
  doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle, {});
  doc::Graphic g;
  g.asset = id;
  g.size = {100, 50};
  item.content.kind = g;
  EXPECT_TRUE(d.insert_item(doc::SpreadRef::doc_spread(0), std::move(item)));
  return id;
}

using Run = test_tools::ToolRun;

/// Runs a shell command, its standard error joined to its output.
inline Run run(const std::string& command) { return test_tools::run_command(command + " 2>&1"); }

inline Run oracle(const std::string& args) {
  return run(std::string("/usr/bin/python3 ") + VT_TESTDATA_DIR + "/zip_oracle.py " + args);
}

inline void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
inline Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct ZipEntry {
  std::string name;
  std::string data;
  std::string method = "deflated";  ///< "stored", "deflated" or "bzip2"
};
struct SizePatch {
  std::string name;
  std::uint32_t declared = 0;
};

/// An archive Python's zipfile writes with these entries, in `folder`, with the declared sizes
/// of some entries then patched in their local and central headers.
inline Bytes python_zip(const std::filesystem::path& folder, const std::vector<ZipEntry>& entries,
                        const std::vector<SizePatch>& patches = {}) {
  base::json::Value plan = {{"entries", base::json::Value::array()}, {"patch_sizes", base::json::Value::array()}};
  for (const auto& e : entries)
    plan["entries"].push_back({{"name", e.name}, {"data", base::base64::encode(e.data)}, {"method", e.method}});
  for (const auto& p : patches) plan["patch_sizes"].push_back({{"name", p.name}, {"size", p.declared}});
  const auto plan_path = folder / "plan.json";
  const auto out = folder / "made.zip";
  std::ofstream(plan_path) << plan.dump();
  const auto r = oracle("make " + plan_path.string() + " " + out.string());
  EXPECT_EQ(r.status, 0) << r.out;
  return read_file(out);
}

/// Where the content of the local entry `name` starts in a package without data descriptors.
inline std::size_t entry_data_offset(std::span<const std::uint8_t> zip, std::string_view name) {
  const auto u16 = [&](std::size_t at) { return std::size_t(zip[at]) | std::size_t(zip[at + 1]) << 8; };
  const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  std::size_t pos = 0;
  while (pos + 30 <= zip.size() && u32(pos) == 0x04034b50) {
    const std::size_t name_len = u16(pos + 26);
    const std::size_t extra = u16(pos + 28);
    const std::size_t data = pos + 30 + name_len + extra;
    if (text_of(zip.subspan(pos + 30, name_len)) == name) return data;
    pos = data + u32(pos + 18);
  }
  ADD_FAILURE() << "no entry " << name;
  return 0;
}

}  // namespace vt::format::testing
