// SVG parsing and drawing through librsvg, with text laid out on our faces only: a fontconfig
// configuration per parse that holds the built-in faces, the families the document names and the
// fallback faces its characters need, behind a Pango font map set as the thread's default while
// librsvg works (librsvg asks Pango for the default map).
#include <cairo.h>
#include <cairo-pdf.h>
#include <fontconfig/fontconfig.h>
#include <librsvg/rsvg.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>

#include "base/kept_for_good.h"
#include "base/ascii.h"
#include "fonts/builtin.h"
#include "fonts/db.h"
#include "fonts/fallback.h"
#include "images/codec.h"
#include "images/images.h"
#include "images/svg.h"

namespace vt::images {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view k_default_css = ":root { font-family: \"Source Sans 3\" }";

// The generic families, and the serif family every request ends with.
constexpr std::string_view k_generic_config = R"(<?xml version="1.0"?>
<fontconfig>
  <alias binding="same"><family>serif</family><prefer><family>Source Serif 4</family></prefer></alias>
  <alias binding="same"><family>sans-serif</family><prefer><family>Source Sans 3</family></prefer></alias>
  <alias binding="same"><family>sans</family><prefer><family>Source Sans 3</family></prefer></alias>
  <alias binding="same"><family>monospace</family><prefer><family>JetBrains Mono</family></prefer></alias>
  <alias binding="same"><family>cursive</family><prefer><family>Comic Sans MS</family></prefer></alias>
  <alias binding="same"><family>fantasy</family><prefer><family>Papyrus</family></prefer></alias>
  <match target="pattern"><edit name="family" mode="append_last"><string>Source Serif 4</string></edit></match>
</fontconfig>
)";

bool is_generic(std::string_view family) {
  static constexpr std::array<std::string_view, 9> generic{"serif",     "sans-serif", "sans",    "monospace", "mono",
                                                           "cursive",   "fantasy",    "system-ui", "emoji"};
  return std::ranges::find(generic, base::ascii_lowered(family)) != generic.end();
}

std::string xml_text(std::string_view s) {
  std::string out;
  for (const char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

struct PatternUnref {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternUnref>;

/// Font files as fontconfig and Pango want them (they open FC_FILE): the bytes of our faces
/// written once per process into a private folder, and each face's pattern queried once. Entries
/// hold the face they were made from, so its bytes' address cannot stand for other bytes.
class FontFiles {
 public:
  static FontFiles& get() {
    static auto* files = new FontFiles;  // never destroyed; its patterns are released at exit
    return *files;
  }

  /// The pattern of face `index` of the file `bytes`, with its PostScript name as a further family.
  FcPattern* pattern(std::span<const std::byte> bytes, unsigned index, fonts::SharedFace keep) {
    std::lock_guard lock(mutex_);
    const Key key{bytes.data(), bytes.size(), index};
    if (const auto it = patterns_.find(key); it != patterns_.end()) return it->second.pattern.get();
    if (!made_dir()) return nullptr;
    auto& path = files_[{bytes.data(), bytes.size(), 0}];
    if (path.empty()) {
      const fs::path p = dir_ / ("face" + std::to_string(files_.size()) + ".otf");
      std::ofstream out(p, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      if (!out) return nullptr;
      path = p.string();
    }
    int count = 0;
    // Kept until exit, its parts where a leak check between inputs cannot see them held.
    const base::KeptForGood kept;
    FcPattern* p = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), static_cast<int>(index), nullptr, &count);
    if (!p) return nullptr;
    FcChar8* ps = nullptr;
    if (FcPatternGetString(p, FC_POSTSCRIPT_NAME, 0, &ps) == FcResultMatch && ps) {
      const std::string name(reinterpret_cast<const char*>(ps));
      FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    }
    auto& entry = patterns_[key];
    entry.pattern.reset(p);
    entry.keep = std::move(keep);
    return p;
  }

  /// An empty folder for the application set, and fontconfig's cache folder (without one it
  /// complains on standard error at every configuration); empty paths when the folder cannot be made.
  [[nodiscard]] std::pair<fs::path, fs::path> config_dirs() {
    std::lock_guard lock(mutex_);
    if (!made_dir()) return {};
    return {dir_ / "empty", dir_ / "cache"};
  }

 private:
  // The private folder, made on first use and removed at exit. Called with the mutex held.
  bool made_dir() {
    if (!dir_.empty()) return true;
    std::string t = (fs::temp_directory_path() / "vt-svg-fonts-XXXXXX").string();
    if (!mkdtemp(t.data())) return false;
    dir_ = t;
    std::error_code ec;
    fs::create_directory(dir_ / "empty", ec);
    fs::create_directory(dir_ / "cache", ec);
    std::atexit([] {
      auto& self = FontFiles::get();
      std::error_code ec;
      fs::remove_all(self.dir_, ec);
      // fontconfig keeps a pattern's parts at offsets from it, where a leak check cannot follow
      // them from the pattern: they are released here, as nothing parses at exit.
      std::lock_guard lock(self.mutex_);
      self.patterns_.clear();
      // No FcFini here: another thread or a static font map may still hold fontconfig's caches,
      // and FcFini then aborts the process on its own assertion.
    });
    return true;
  }

  using Key = std::tuple<const void*, std::size_t, unsigned>;
  struct Entry {
    PatternPtr pattern;
    fonts::SharedFace keep;
  };
  std::mutex mutex_;
  fs::path dir_;
  std::map<Key, std::string> files_;
  std::map<Key, Entry> patterns_;
};

/// The faces every parse starts from: the built-in files and the fonts for Japanese documents.
struct BaseFaces {
  std::vector<FcPattern*> patterns;
  std::set<std::string> families;  ///< lower case, PostScript names included
};

void family_names(FcPattern* p, std::set<std::string>& out) {
  FcChar8* f = nullptr;
  for (int i = 0; FcPatternGetString(p, FC_FAMILY, i, &f) == FcResultMatch; ++i)
    out.insert(base::ascii_lowered(reinterpret_cast<const char*>(f)));
}

const BaseFaces& base_faces() {
  static const BaseFaces base = [] {
    BaseFaces b;
    auto& files = FontFiles::get();
    for (const auto& bytes : fonts::built_in_fonts())
      if (FcPattern* p = files.pattern(bytes, 0, nullptr)) b.patterns.push_back(p);
    for (const auto& f : fonts::japanese_document_fonts())
      if (FcPattern* p = files.pattern(f.data, 0, nullptr)) b.patterns.push_back(p);
    for (FcPattern* p : b.patterns) family_names(p, b.families);
    return b;
  }();
  return base;
}

/// One parse's configuration: the base faces, then the ones it needs.
class ParseFonts {
 public:
  ParseFonts() : config_(FcConfigCreate()) {
    FcConfigSetRescanInterval(config_, 0);
    FcConfigParseAndLoadFromMemory(config_, reinterpret_cast<const FcChar8*>(k_generic_config.data()), FcFalse);
    const auto [empty, cache] = FontFiles::get().config_dirs();
    if (!cache.empty()) {
      const std::string dirs = "<fontconfig><cachedir>" + xml_text(cache.string()) + "</cachedir></fontconfig>";
      FcConfigParseAndLoadFromMemory(config_, reinterpret_cast<const FcChar8*>(dirs.c_str()), FcFalse);
    }
    // The application set exists only once a folder or file was added to it.
    FcConfigAppFontAddDir(config_, reinterpret_cast<const FcChar8*>(empty.c_str()));
    set_ = FcConfigGetFonts(config_, FcSetApplication);
    for (FcPattern* p : base_faces().patterns) add(p);
    families_ = base_faces().families;
  }
  ~ParseFonts() { FcConfigDestroy(config_); }
  ParseFonts(const ParseFonts&) = delete;
  ParseFonts& operator=(const ParseFonts&) = delete;

  [[nodiscard]] bool has_family(std::string_view name) const { return families_.contains(base::ascii_lowered(name)); }

  void add_face(const fonts::SharedFace& face) {
    if (!face) return;
    const auto key = std::pair{static_cast<const void*>(face->data().data()), face->index()};
    if (!added_.insert(key).second) return;
    if (FcPattern* p = FontFiles::get().pattern(face->data(), face->index(), face)) {
      add(p);
      family_names(p, families_);
    }
  }

  [[nodiscard]] bool covers(char32_t c) const {
    for (FcPattern* p : patterns_) {
      FcCharSet* cs = nullptr;
      if (FcPatternGetCharSet(p, FC_CHARSET, 0, &cs) == FcResultMatch && FcCharSetHasChar(cs, c)) return true;
    }
    return false;
  }

  /// A font map on this configuration (which it keeps a reference to).
  [[nodiscard]] PangoFontMap* font_map() const {
    PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (!map) return nullptr;
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config_);
    return map;
  }

 private:
  // Each configuration gets its own copies: the cached patterns then go at exit with the cache.
  void add(FcPattern* p) {
    if (!set_) return;
    FcPattern* copy = FcPatternDuplicate(p);
    if (!copy) return;
    if (!FcFontSetAdd(set_, copy)) {
      FcPatternDestroy(copy);
      return;
    }
    patterns_.push_back(copy);
  }

  FcConfig* config_;
  FcFontSet* set_ = nullptr;
  std::vector<FcPattern*> patterns_;
  std::set<std::string> families_;
  std::set<std::pair<const void*, unsigned>> added_;
};

/// The families a document names, loaded from the font database by family or PostScript name, and
/// the database's fallback faces for the characters none of the faces covers.
void load_document_fonts(ParseFonts& fonts, const SvgPreflight& seen) {
  auto& db = fonts::FontDb::global();
  for (const auto& family : seen.families) {
    if (is_generic(family) || fonts.has_family(family)) continue;
    if (db.has_family(family)) {
      for (const auto& style : db.styles(family)) fonts.add_face(db.face(family, style));
    } else if (const auto ps = db.postscript_face(family)) {
      fonts.add_face(db.face(ps->first, ps->second));
    }
  }
  for (const char32_t c : seen.characters) {
    if (c < 0x20 || c == 0x7F || fonts.covers(c)) continue;
    fonts.add_face(db.fallback_for(c, std::numeric_limits<std::uint32_t>::max()));
  }
}

/// Makes `map` the thread's default Pango font map while it lives; librsvg lays text out on it.
class DefaultFontMap {
 public:
  explicit DefaultFontMap(PangoFontMap* map) { pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(map)); }
  ~DefaultFontMap() { pango_cairo_font_map_set_default(nullptr); }
  DefaultFontMap(const DefaultFontMap&) = delete;
  DefaultFontMap& operator=(const DefaultFontMap&) = delete;
};

std::optional<std::pair<double, double>> document_size(RsvgHandle* handle) {
  double w = 0, h = 0;
  if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h)) return std::pair{w, h};
  // Width and height in percent (or absent): the viewBox gives the size.
  gboolean has_w = FALSE, has_h = FALSE, has_vb = FALSE;
  RsvgLength lw{}, lh{};
  RsvgRectangle vb{};
  rsvg_handle_get_intrinsic_dimensions(handle, &has_w, &lw, &has_h, &lh, &has_vb, &vb);
  if (has_vb && vb.width > 0 && vb.height > 0) return std::pair{vb.width, vb.height};
  return std::nullopt;
}

}  // namespace

struct SvgTree::Impl {
  RsvgHandle* handle = nullptr;
  PangoFontMap* map = nullptr;
  double width = 0, height = 0;
  ~Impl() {
    if (handle) g_object_unref(handle);
    if (map) {
      // The font map does not give its configuration back when it goes; it does when it is replaced.
      pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), nullptr);
      g_object_unref(map);
    }
  }
};

double SvgTree::width() const { return impl_->width; }
double SvgTree::height() const { return impl_->height; }

bool SvgTree::render(std::uint32_t w, std::uint32_t h, float s, std::vector<std::uint8_t>& rgba) const {
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, static_cast<int>(w));
  if (stride <= 0 || w > 32767 || h > 32767) return false;
  std::vector<std::uint8_t> bgra;
  if (!codec::reserve_pixels(bgra, std::uint64_t(stride) * h, {})) return false;
  bgra.assign(std::size_t(stride) * h, 0);
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(bgra.data(), CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h), stride);
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface_guard(surface, cairo_surface_destroy);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return false;
  cairo_t* cr = cairo_create(surface);
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr_guard(cr, cairo_destroy);
  cairo_scale(cr, s, s);
  const RsvgRectangle viewport{0, 0, impl_->width, impl_->height};
  GError* error = nullptr;
  bool ok = false;
  {
    DefaultFontMap fonts(impl_->map);
    ok = rsvg_handle_render_document(impl_->handle, cr, &viewport, &error);
  }
  if (error) g_error_free(error);
  cairo_surface_flush(surface);
  if (!ok) return false;
  rgba.resize(std::size_t{w} * h * 4);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint32_t v;
      std::memcpy(&v, bgra.data() + std::size_t(y) * stride + x * 4, 4);
      std::uint8_t* o = rgba.data() + (std::size_t{y} * w + x) * 4;
      o[0] = static_cast<std::uint8_t>(v >> 16), o[1] = static_cast<std::uint8_t>(v >> 8), o[2] = static_cast<std::uint8_t>(v),
      o[3] = static_cast<std::uint8_t>(v >> 24);
    }
  return true;
}

namespace {

cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
  try {
    auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
  } catch (...) {
    return CAIRO_STATUS_WRITE_ERROR;
  }
}

}  // namespace

std::optional<SvgTree::Pdf> SvgTree::render_pdf(double w, double h) const {
  if (!(w > 0) || !(h > 0) || !(w <= 14400) || !(h <= 14400)) return std::nullopt;
  Pdf out;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(append_bytes, &out.bytes, w, h);
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface_guard(surface, cairo_surface_destroy);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  // Filters become images at four times a point's 72 pixels.
  cairo_surface_set_fallback_resolution(surface, 288, 288);
  cairo_t* cr = cairo_create(surface);
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr_guard(cr, cairo_destroy);
  cairo_scale(cr, w / std::max(impl_->width, 1e-6), h / std::max(impl_->height, 1e-6));
  const RsvgRectangle viewport{0, 0, impl_->width, impl_->height};
  GError* error = nullptr;
  {
    DefaultFontMap fonts(impl_->map);
    out.complete = rsvg_handle_render_document(impl_->handle, cr, &viewport, &error);
  }
  if (error) g_error_free(error);
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) out.complete = false;
  cr_guard.reset();
  cairo_surface_finish(surface);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS || out.bytes.empty()) return std::nullopt;
  return out;
}

std::optional<SvgTree> svg_tree(SvgBytesView data) {
  const auto doc = svg_data(data);
  if (!doc) return std::nullopt;
  const SvgPreflight seen = svg_preflight_report(doc->bytes());
  if (!seen.ok) return std::nullopt;
  SvgBytesView bytes = doc->bytes();
  std::vector<std::uint8_t> copy;
  if (!seen.left_out.empty()) {
    // The images that failed their check lose their reference: librsvg draws nothing for them.
    auto rewritten = svg_without(bytes, seen.left_out);
    if (!rewritten) return std::nullopt;
    copy = std::move(*rewritten);
    bytes = copy;
  }
  ParseFonts fonts;
  load_document_fonts(fonts, seen);
  auto impl = std::make_shared<SvgTree::Impl>();
  impl->map = fonts.font_map();
  if (!impl->map) return std::nullopt;

  GInputStream* in = g_memory_input_stream_new_from_data(bytes.data(), static_cast<gssize>(bytes.size()), nullptr);
  GError* error = nullptr;
  // No base file: references to files resolve to nothing. The parser's own limits stay on.
  impl->handle = rsvg_handle_new_from_stream_sync(in, nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr, &error);
  g_object_unref(in);
  if (error) g_error_free(error), error = nullptr;
  if (!impl->handle) return std::nullopt;
  if (!rsvg_handle_set_stylesheet(impl->handle, reinterpret_cast<const guint8*>(k_default_css.data()), k_default_css.size(),
                                  &error)) {
    if (error) g_error_free(error);
    return std::nullopt;
  }
  const auto size = document_size(impl->handle);
  if (!size || !std::isfinite(size->first) || !std::isfinite(size->second)) return std::nullopt;
  impl->width = size->first;
  impl->height = size->second;
  return SvgTree(std::move(impl));
}

std::optional<SvgPixmap> render_svg(SvgBytesView data, std::uint32_t target) {
  const auto tree = svg_tree(data);
  if (!tree) return std::nullopt;
  const float w = static_cast<float>(tree->width()), h = static_cast<float>(tree->height());
  const float s = static_cast<float>(target) / std::max({w, h, 0.001f});
  auto side = [](float v) { return std::max(std::round(v), 1.0f); };
  const float pw = side(w * s), ph = side(h * s);
  if (!(pw <= 32767 && ph <= 32767)) return std::nullopt;
  SvgPixmap out{static_cast<std::uint32_t>(pw), static_cast<std::uint32_t>(ph), {}};
  if (!tree->render(out.width, out.height, s, out.rgba)) return std::nullopt;
  return out;
}

std::optional<NaturalSize> svg_natural_size(SvgBytesView data) {
  const auto tree = svg_tree(data);
  if (!tree) return std::nullopt;
  return NaturalSize{tree->width() * 0.75, tree->height() * 0.75};
}

}  // namespace vt::images
