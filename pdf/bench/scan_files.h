#pragma once
// The files the scan benchmarks read: objects numbered from 1 serialised with one classic
// cross-reference table, and each size's file made once, kept in memory and on disk for the tools
// that run beside the scans, and removed at exit.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace vt::pdf::bench {

/// `header`, the objects, the table and a trailer holding /Size, /Root 1 0 R and `trailer_extra`.
inline std::string serialised(const std::vector<std::string>& objects, std::string_view header,
                              std::string_view trailer_extra = "") {
  std::string out = std::string(header) + "\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += fmt::format("{} 0 obj\n{}\nendobj\n", i + 1, objects[i]);
  }
  const std::size_t xref = out.size();
  out += fmt::format("xref\n0 {}\n0000000000 65535 f\r\n", objects.size() + 1);
  for (auto o : offsets) out += fmt::format("{:010} 00000 n\r\n", o);
  out += fmt::format("trailer\n<</Size {}/Root 1 0 R{}>>\nstartxref\n{}\n%%EOF\n", objects.size() + 1, trailer_extra,
                     xref);
  return out;
}

struct ScanFile {
  std::vector<std::uint8_t> bytes;
  std::string path;
};

/// The file of each page count, made by `make` on first use.
class ScanFiles {
 public:
  ScanFiles(std::string name, std::function<std::string(int pages)> make) : name_(std::move(name)), make_(std::move(make)) {}
  ~ScanFiles() {
    for (const auto& [pages, f] : made_) std::remove(f.path.c_str());
  }
  const ScanFile& get(int pages) {
    auto [it, added] = made_.try_emplace(pages);
    if (added) {
      const std::string text = make_(pages);
      it->second.bytes.assign(text.begin(), text.end());
      it->second.path = fmt::format("/tmp/vt_{}_bench_{}_{}.pdf", name_, ::getpid(), pages);
      std::ofstream(it->second.path, std::ios::binary) << text;
    }
    return it->second;
  }

 private:
  std::string name_;
  std::function<std::string(int)> make_;
  std::map<int, ScanFile> made_;
};

}  // namespace vt::pdf::bench
