// Fits the FOGRA39 profile to its characterisation data and writes it twice: as an ICC file and as
// a C++ source that embeds the same bytes in the library.
//   vt_cms_fogra39_gen <FOGRA39L.ti3> <out.icc> <out.cpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <fmt/format.h>

#include "cms/fit.h"

namespace {

bool write_atomically(const std::filesystem::path& path, const std::string& content) {
  const std::filesystem::path part = path.string() + ".part";
  {
    std::ofstream f(part, std::ios::binary | std::ios::trunc);
    f.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!f.flush()) return false;
  }
  std::error_code ec;
  std::filesystem::rename(part, path, ec);
  return !ec;
}

std::string embedding_source(const vt::cms::Bytes& bytes) {
  std::string out =
      "// Generated at build time from the FOGRA39 characterisation data; do not edit.\n"
      "#include \"cms/fogra39_data.h\"\n\n"
      "namespace vt::cms::internal {\n\nnamespace {\n\nalignas(16) constexpr unsigned char k_bytes[] = {";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 24 == 0) out += "\n   ";
    out += fmt::format(" {},", static_cast<unsigned>(bytes[i]));
  }
  out +=
      "\n};\n\n}  // namespace\n\n"
      "std::span<const std::byte> fogra39_icc() { return std::as_bytes(std::span(k_bytes)); }\n\n"
      "}  // namespace vt::cms::internal\n";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <characterisation.ti3> <out.icc> <out.cpp>\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  if (!in.good() && !in.eof()) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  auto data = vt::cms::fit::read_ti3(text);
  if (!data) {
    std::fprintf(stderr, "%s: %s\n", argv[1], data.error().display().c_str());
    return 1;
  }
  auto profile = vt::cms::fit::fogra39_profile(*data);
  if (!profile) {
    std::fprintf(stderr, "fitting failed: %s\n", profile.error().display().c_str());
    return 1;
  }
  const auto bytes = profile->to_bytes();
  const std::string icc(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (!write_atomically(argv[2], icc) || !write_atomically(argv[3], embedding_source(*bytes))) {
    std::fprintf(stderr, "cannot write the outputs\n");
    return 1;
  }
  return 0;
}
