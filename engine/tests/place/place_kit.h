#pragma once
// Placing files on the program's session: a letter-sized document, files made by the field's tools
// or written here (PDF pages with distinct boxes, EPS, SVG, TIFF headers over sparse files), the
// tools' own answers, and buffers whose unread parts cannot be touched.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/json.h"
#include "doc/document.h"
#include "doc/item.h"
#include "doc/pagination.h"
#include "doc/styles.h"
#include "engine/cmd/file/place.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/place_text/place_text_kit.h"
#include "engine/tests/scenario.h"
#include "format/package.h"
#include "geom/shapes.h"

namespace vt::engine::place_kit {

namespace json = base::json;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

inline constexpr doc::PageRules k_letter{.facing_pages = false, .right_to_left_binding = false, .page_width = 612.0,
                                         .page_height = 792.0};

/// One letter page with margins of 36, the built-in styles, one layer; optionally a second spread
/// without pages.
inline doc::Document letter(bool empty_spread = false) {
  doc::Document d = cmd::place_text::kit::document(k_letter, 1, 1, 36.0);
  if (empty_spread) {
    doc::Spread bare;
    bare.id = doc::SpreadId{d.alloc()};
    d.spreads.make_mut().emplace_back(std::move(bare));
  }
  return d;
}

/// An empty frame over the rectangle on spread 0; its id.
inline doc::ItemId empty_frame(doc::Document& d, const geom::Rect& r) {
  doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                   geom::shapes::rectangle(r));
  return *d.insert_item(doc::SpreadRef::doc_spread(0), std::move(item));
}

/// An empty frame over the rectangle on the document spread; its id.
inline doc::ItemId frame_on(doc::Document& d, std::size_t spread, const geom::Rect& r) {
  doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                   geom::shapes::rectangle(r));
  return *d.insert_item(doc::SpreadRef::doc_spread(spread), std::move(item));
}

/// The document as the package writer saves it.
inline Bytes package_of(const doc::Document& d) {
  auto saved = format::save(d);
  if (!saved) throw std::runtime_error("the fixture does not save: " + saved.error().message());
  return std::move(*saved);
}

/// A paragraph style based on "[Basic Paragraph]" with its own size.
inline doc::ParagraphStyle para_style(std::string name, double size) {
  doc::ParagraphStyle s;
  s.name = std::move(name);
  s.based_on = "[Basic Paragraph]";
  s.chars.set<doc::CharAttr::size>(size);
  return s;
}

/// How many entries of the list (swatches, styles) carry the name.
inline std::size_t named(const auto& list, std::string_view name) {
  return static_cast<std::size_t>(std::ranges::count_if(list, [&](const auto& e) { return e.name == name; }));
}

/// A group of two empty frames on spread 0; its id.
inline doc::ItemId group_of_two(doc::Document& d) {
  doc::Item group = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::group, {});
  doc::Content::Group members;
  for (double x : {0.0, 50.0})
    members.items.push_back(doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                            geom::shapes::rectangle({x, 0, x + 40, 40})));
  group.content.kind = std::move(members);
  return *d.insert_item(doc::SpreadRef::doc_spread(0), std::move(group));
}

/// The program's registry and seams with one document open.
struct Stage {
  Session session{command_registry(), program_seams()};
  explicit Stage(doc::Document d = letter()) { session.add_document(DocState(std::move(d))); }
  [[nodiscard]] const doc::Document& doc() const { return *session.active()->doc; }
  CmdResult run(std::string_view id, const json::Value& params) { return session.execute(id, params); }
  CmdResult run(std::string_view id, const char* params) { return session.execute(id, *json::parse(params)); }
  [[nodiscard]] const doc::Item& item(std::uint64_t id) const { return *doc().item(doc::ItemId{id}); }
  [[nodiscard]] const doc::Graphic& graphic(std::uint64_t id) const { return *item(id).graphic(); }
  [[nodiscard]] const doc::Asset& asset(std::uint64_t id) const { return *doc().assets->at(doc::AssetId{id}); }
};

/// Runs one step through the scenario runner (its invariants: one undo step, a consistent
/// document that saves and reopens the same, failures changing nothing), expecting `expect`.
inline void step(Session& session, std::string_view id, const json::Value& params, const json::Value& expect) {
  json::Value p = params;
  p["$expect"] = expect;
  const json::Value script = json::Value::array({json::Value{{"command", std::string(id)}, {"params", p}}});
  const auto ran = scenario::run(session, script.dump());
  ASSERT_TRUE(ran) << ran.error();
}

/// {"base64": …, "name": …} with more members merged in.
inline json::Value inline_file(const Bytes& bytes, std::string_view name, std::string_view more = "{}") {
  json::Value p = *json::parse(more);
  p["base64"] = base::base64::encode(bytes);
  p["name"] = std::string(name);
  return p;
}

// [SECTION] Files and the field's tools

/// A folder for this process, removed at exit.
inline const fs::path& scratch() {
  static const fs::path dir = [] {
    std::string pattern = (fs::temp_directory_path() / "vt-place-XXXXXX").string();
    return fs::path(::mkdtemp(pattern.data()));
  }();
  static const struct Remove {
    ~Remove() { fs::remove_all(dir); }
  } remove;
  return dir;
}

inline Bytes read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline fs::path write_file(std::string_view name, const Bytes& bytes) {
  const fs::path at = scratch() / name;
  std::ofstream(at, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<std::streamsize>(bytes.size()));
  return at;
}

inline fs::path write_text(std::string_view name, std::string_view text) { return write_file(name, Bytes(text.begin(), text.end())); }

inline std::string quote(const fs::path& p) { return "'" + p.string() + "'"; }

/// A shell command's standard output; none when it exits non-zero.
inline std::optional<std::string> run_tool(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  if (::pclose(pipe) != 0) return std::nullopt;
  return out;
}

/// A file written by ImageMagick ("convert ARGS NAME"), with a "FORMAT:" prefix when given.
inline fs::path magick(const std::string& args, std::string_view name, std::string_view format = "") {
  const fs::path at = scratch() / name;
  const std::string target = format.empty() ? quote(at) : "'" + std::string(format) + ":" + at.string() + "'";
  if (!run_tool("convert " + args + " " + target + " 2>&1 >/dev/null")) throw std::runtime_error("convert " + args);
  return at;
}

/// `identify -ping` (headers only): width and height.
inline std::pair<std::uint32_t, std::uint32_t> identify(const fs::path& p) {
  const auto out = run_tool("identify -ping -format '%w %h\\n' " + quote(p) + "'[0]'");
  if (!out) throw std::runtime_error("identify " + p.string());
  unsigned w = 0, h = 0;
  std::sscanf(out->c_str(), "%u %u", &w, &h);
  return {w, h};
}

/// A PDF page's box as pdfinfo prints it: x0, y0, x1, y1.
inline std::array<double, 4> pdfinfo_box(const fs::path& p, std::uint32_t page, std::string_view box) {
  const auto out = run_tool(fmt::format("pdfinfo -f {0} -l {0} -box {1}", page, quote(p)));
  if (!out) throw std::runtime_error("pdfinfo " + p.string());
  const std::string key = fmt::format("Page {:>4} {}:", page, box);
  const std::size_t at = out->find(key);
  if (at == std::string::npos) throw std::runtime_error("pdfinfo printed no " + key);
  std::array<double, 4> r{};
  std::sscanf(out->c_str() + at + key.size(), "%lf %lf %lf %lf", &r[0], &r[1], &r[2], &r[3]);
  return r;
}

/// Ghostscript's bounding box of what the file draws (its first page): x0, y0, x1, y1.
inline std::array<double, 4> gs_bbox(const fs::path& p) {
  const auto out = run_tool("gs -q -dSAFER -dNOPAUSE -dBATCH -dEPSCrop -sDEVICE=bbox " + quote(p) + " 2>&1");
  if (!out) throw std::runtime_error("gs " + p.string());
  const std::size_t at = out->find("%%HiResBoundingBox:");
  if (at == std::string::npos) throw std::runtime_error("gs printed no bounding box");
  std::array<double, 4> r{};
  std::sscanf(out->c_str() + at + 19, "%lf %lf %lf %lf", &r[0], &r[1], &r[2], &r[3]);
  return r;
}

// [SECTION] PDF files written here

/// One page of a PDF written by `pdf`: its boxes (media first) and content. Made by `page_of`.
struct PdfPage {
  std::array<double, 4> media{0, 0, 200, 100};
  std::optional<std::array<double, 4>> crop, trim, bleed, art;
  std::string content;
  /// Bytes of padding after the content, inside its stream.
  std::size_t padding = 0;
};

/// A page of the media box with that content, padded by `padding` bytes, and no other box.
inline PdfPage page_of(std::array<double, 4> media, std::string content = "", std::size_t padding = 0) {
  PdfPage p;
  p.media = media;
  p.content = std::move(content);
  p.padding = padding;
  return p;
}

/// Where a PDF's parts lie: its dictionaries before `streams_begin`, the content streams up to
/// `streams_end`, the cross-reference table and trailer after.
struct PdfLayout {
  Bytes bytes;
  std::size_t streams_begin = 0, streams_end = 0;
};

/// A PDF of the pages, with a correct cross-reference table: catalog, page tree, page
/// dictionaries, then every content stream, then the table.
inline PdfLayout pdf(const std::vector<PdfPage>& pages) {
  std::string out = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
  std::vector<std::size_t> offsets;
  const auto object = [&](const std::string& body) {
    offsets.push_back(out.size());
    out += fmt::format("{} 0 obj\n{}\nendobj\n", offsets.size(), body);
  };
  const std::size_t n = pages.size();
  const auto box = [](std::string_view name, const std::array<double, 4>& b) {
    return fmt::format("/{} [{} {} {} {}]", name, b[0], b[1], b[2], b[3]);
  };
  object("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (std::size_t k = 0; k < n; ++k) kids += fmt::format("{} 0 R ", 3 + k);
  object(fmt::format("<< /Type /Pages /Count {} /Kids [{}] >>", n, kids));
  for (std::size_t k = 0; k < n; ++k) {
    const PdfPage& p = pages[k];
    std::string boxes = box("MediaBox", p.media);
    if (p.crop) boxes += " " + box("CropBox", *p.crop);
    if (p.trim) boxes += " " + box("TrimBox", *p.trim);
    if (p.bleed) boxes += " " + box("BleedBox", *p.bleed);
    if (p.art) boxes += " " + box("ArtBox", *p.art);
    object(fmt::format("<< /Type /Page /Parent 2 0 R {} /Resources << >> /Contents {} 0 R >>", boxes, 3 + n + k));
  }
  PdfLayout layout;
  layout.streams_begin = out.size();
  for (const PdfPage& p : pages) {
    const std::string data = p.content + "\n" + std::string(p.padding, '%');
    object(fmt::format("<< /Length {} >>\nstream\n{}\nendstream", data.size(), data));
  }
  layout.streams_end = out.size();
  const std::size_t xref = out.size();
  out += fmt::format("xref\n0 {}\n0000000000 65535 f \n", offsets.size() + 1);
  for (const std::size_t at : offsets) out += fmt::format("{:010} 00000 n \n", at);
  out += fmt::format("trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n", offsets.size() + 1, xref);
  layout.bytes.assign(out.begin(), out.end());
  return layout;
}

// [SECTION] TIFF headers

/// An uncompressed 8-bit RGB TIFF header of one strip, the strip starting at `data_at`; the pixel
/// bytes themselves are not written.
inline Bytes tiff_header(std::uint32_t w, std::uint32_t h, std::uint32_t data_at) {
  Bytes b;
  const auto u16 = [&](std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  const auto u32 = [&](std::uint32_t v) {
    u16(v & 0xffff);
    u16(v >> 16);
  };
  b = {'I', 'I', 42, 0};
  u32(8);
  constexpr std::uint16_t entries = 10;
  const std::uint32_t bits_at = 8 + 2 + entries * 12 + 4;
  u16(entries);
  const auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
    u16(tag);
    u16(type);
    u32(count);
    u32(value);
  };
  entry(256, 4, 1, w);                      // ImageWidth
  entry(257, 4, 1, h);                      // ImageLength
  entry(258, 3, 3, bits_at);                // BitsPerSample
  entry(259, 3, 1, 1);                      // Compression: none
  entry(262, 3, 1, 2);                      // Photometric: RGB
  entry(273, 4, 1, data_at);                // StripOffsets
  entry(277, 3, 1, 3);                      // SamplesPerPixel
  entry(278, 4, 1, h);                      // RowsPerStrip
  entry(279, 4, 1, w * h * 3);              // StripByteCounts
  entry(284, 3, 1, 1);                      // PlanarConfiguration: contiguous
  u32(0);
  u16(8);
  u16(8);
  u16(8);
  return b;
}

// [SECTION] Buffers with parts that cannot be read

/// A copy of `bytes` as an asset holds them, in which the whole pages inside [from, to) can't be
/// touched: reading them ends the process.
class GuardedBytes {
 public:
  GuardedBytes(const Bytes& bytes, std::size_t from, std::size_t to) : bytes_(Bytes(bytes)) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto at = reinterpret_cast<std::uintptr_t>(bytes_->data());
    const std::uintptr_t first = (at + from + page - 1) / page * page, last = (at + to) / page * page;
    if (last > first && ::mprotect(reinterpret_cast<void*>(first), last - first, PROT_NONE) == 0) {
      guarded_at_ = reinterpret_cast<void*>(first);
      guarded_ = last - first;
    }
  }
  ~GuardedBytes() {
    if (guarded_) ::mprotect(guarded_at_, guarded_, PROT_READ | PROT_WRITE);
  }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;
  [[nodiscard]] const base::Shared<doc::Bytes>& bytes() const { return bytes_; }
  /// How many bytes can't be touched.
  [[nodiscard]] std::size_t guarded() const { return guarded_; }

 private:
  base::Shared<doc::Bytes> bytes_;
  void* guarded_at_ = nullptr;
  std::size_t guarded_ = 0;
};

}  // namespace vt::engine::place_kit
