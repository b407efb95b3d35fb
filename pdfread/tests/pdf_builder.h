#pragma once
// A small PDF written as text with a correct cross-reference table, for tests and benchmarks (no
// test framework needed).

#include <string>
#include <vector>

#include <fmt/format.h>

namespace vt::test_pdf {

/// Objects numbered from 1 in the order added.
class Builder {
 public:
  int add(std::string body) {
    objects_.push_back(std::move(body));
    return static_cast<int>(objects_.size());
  }
  /// Adds a stream object with its Length.
  int add_stream(const std::string& dict_entries, const std::string& data) {
    return add(fmt::format("<< {} /Length {} >>\nstream\n{}\nendstream", dict_entries, data.size(), data));
  }
  void set(int num, std::string body) { objects_.at(static_cast<std::size_t>(num - 1)) = std::move(body); }
  [[nodiscard]] std::string build(int root, const std::string& trailer_extra = "") const {
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects_.size(); ++i) {
      offsets.push_back(out.size());
      out += fmt::format("{} 0 obj\n{}\nendobj\n", i + 1, objects_[i]);
    }
    const std::size_t xref = out.size();
    out += fmt::format("xref\n0 {}\n0000000000 65535 f\r\n", objects_.size() + 1);
    for (auto o : offsets) out += fmt::format("{:010} 00000 n\r\n", o);
    out += fmt::format("trailer\n<< /Size {} /Root {} 0 R {} >>\nstartxref\n{}\n%%EOF\n", objects_.size() + 1, root,
                       trailer_extra, xref);
    return out;
  }

 private:
  std::vector<std::string> objects_;
};

}  // namespace vt::test_pdf
