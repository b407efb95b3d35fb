/*
 * Renders a PDF with Ghostscript so that a test has a second result to compare plates with.
 * `tiffsep` writes the PDF and the output profile into a `Dir`, runs `gs` on them and collects the
 * files named after inks, each decoded by `read_tiff`. A failed run gives an empty map, and a file
 * that can't be decoded is left out.
 */
#pragma once
// Ghostscript's separation device on a PDF, for the tests that hold plates against it: its TIFF
// files read back in the plates' convention (0 no ink, 255 full ink; its files hold 255 for none).

#include <tiffio.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "prepress/conversion.h"

namespace vt::prepress::testing {

namespace fs = std::filesystem;

// Named by process id, so test processes running side by side keep apart. The plates on disk last
// as long as this object.
struct Dir {
  fs::path path = fs::temp_directory_path() / ("vt_tiffsep_" + std::to_string(::getpid()));
  Dir() { fs::create_directories(path); }
  ~Dir() { fs::remove_all(path); }
};

inline void write(const fs::path& p, std::span<const std::uint8_t> bytes) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct Tiff {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> ink;  // 0 no ink … 255 full ink
};

inline std::optional<Tiff> read_tiff(const fs::path& p) {
  TIFF* t = TIFFOpen(p.c_str(), "r");
  if (!t) return std::nullopt;
  Tiff out;
  std::uint16_t bits = 0, spp = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &out.width);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &out.height);
  TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bits);
  // SamplesPerPixel may be absent, and libtiff then gives the default of 1; an absent
  // BitsPerSample leaves 0 and is refused below.
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
  if (bits != 8 || spp != 1) {
    TIFFClose(t);
    return std::nullopt;
  }
  out.ink.resize(std::size_t{out.width} * out.height);
  for (std::uint32_t y = 0; y < out.height; ++y) TIFFReadScanline(t, out.ink.data() + std::size_t{y} * out.width, y);
  TIFFClose(t);
  for (auto& v : out.ink) v = static_cast<std::uint8_t>(255 - v);
  return out;
}

/// Ghostscript's plates of the page at `dpi`, by ink name, simulated with the built-in FOGRA39.
inline std::map<std::string, Tiff> tiffsep(const std::string& pdf, const Dir& dir, int dpi = 72) {
  write(dir.path / "in.pdf", {reinterpret_cast<const std::uint8_t*>(pdf.data()), pdf.size()});
  write(dir.path / "out.icc", CmsConversion::fogra39_bytes());
  const std::string icc = (dir.path / "out.icc").string();
  // One alpha bit turns antialiasing off, so edges get no in-between values. The read permission
  // lets `gs` open the profile under -dSAFER.
  const std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=tiffsep -r" + std::to_string(dpi) + " -dMaxSpots=40 -dGraphicsAlphaBits=1 "
                          "-dTextAlphaBits=1 --permit-file-read=" + dir.path.string() + "/ -sOutputICCProfile=" + icc +
                          " -sDefaultCMYKProfile=" + icc + " -sOutputFile=" + (dir.path / "out.tif").string() + " " +
                          (dir.path / "in.pdf").string() + " > /dev/null 2>&1";
  std::map<std::string, Tiff> out;
  if (std::system(cmd.c_str()) != 0) return out;
  for (const auto& e : fs::directory_iterator(dir.path)) {
    const std::string name = e.path().filename().string();
    if (!name.starts_with("out(") || !name.ends_with(").tif")) continue;
    // "out(Cyan).tif" has 13 characters, 4 before the ink name and 5 after it, so 13 - 9 = 4 are
    // kept: "Cyan".
    if (auto t = read_tiff(e.path())) out.emplace(name.substr(4, name.size() - 9), std::move(*t));
  }
  return out;
}

}  // namespace vt::prepress::testing
