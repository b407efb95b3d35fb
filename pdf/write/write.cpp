// The writer's print settings and document: the information and XMP from one Metadata, the page
// boxes flipped to PDF space, and finish.

#include "pdf/write/write.h"

#include <zlib.h>
#include <qpdf/QPDFExc.hh>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include <fmt/format.h>

#include "base/utf8.h"
#include "cms/builtin.h"
#include "cms/profile.h"
#include "pdf/write/font.h"
#include "pdf/write/write_internal.h"

namespace vt::pdf::write {

// [SECTION] print settings

namespace print {

// Takes only a profile that parses and whose colour space is CMYK; an RGB or grey one gets the
// same `print_profile` error as unreadable bytes. The result carries the blending profile alone,
// with no output intent, so a writer using it is not `under_standard` on that account.
std::expected<Settings, WriteError> cmyk_blending(std::span<const std::uint8_t> profile) {
  return guard([&]() -> std::expected<Settings, WriteError> {
    auto parsed = cms::Profile::parse(std::as_bytes(profile));
    if (!parsed || parsed->color_space.kind != cms::ColorSpaceKind::cmyk) {
      return std::unexpected(WriteError{WriteErrorKind::print_profile, {}});
    }
    Settings settings;
    // The bytes are copied into shared ownership, so the caller's span need not outlive this call.
    settings.cmyk_profile = std::make_shared<const std::vector<std::uint8_t>>(profile.begin(), profile.end());
    return settings;
  });
}

// Builds on `cmyk_blending`, so its profile check runs first and its error is passed on unchanged.
// Setting the output intent is what makes `Writer::under_standard` true for these settings.
std::expected<Settings, WriteError> settings(const PrintSettings& print) {
  auto settings = cmyk_blending(print.profile);
  if (!settings) return settings;
  // The intent shares the blending profile's pointer instead of copying it, which lets
  // `compressed_profile` recognise the second use by address. The 4 is the component count written
  // as /N, and the CMYK check above guarantees it.
  settings->output_intent = OutputIntent{
      "GTS_PDFX", print.identifier, print.condition, print.registry, print.info, settings->cmyk_profile, 4};
  // Nothing here traps the file, and a RIP skips its own trapping for a file that says it is.
  settings->trapped = false;
  return settings;
}

}  // namespace print

// [SECTION] objects

namespace {

/// UTF-8 to code points; a malformed sequence is one U+FFFD.
std::vector<char32_t> code_points(std::string_view s) {
  // One code point takes at least one byte, so the byte count is an upper bound and the vector
  // does not grow again.
  std::vector<char32_t> out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    auto d = base::utf8::decode(s, i);
    out.push_back(d.code_point);
    i += d.length;
  }
  return out;
}

}  // namespace

// Writes a number with at most five decimals and no exponent, which PDF syntax does not allow.
// 12.5 becomes "12.50000" and then "12.5". A NaN or infinity is written as 0.
QPDFObjectHandle real(double value) {
  if (!std::isfinite(value)) value = 0;
  // The fixed five decimals guarantee a point in the text, and the point stops the zero stripping:
  // 100 gives "100.00000", then "100.", then "100", never "1".
  auto text = fmt::format("{:.5f}", value);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  // A tiny negative value rounds to "-0.00000" and strips to "-0"; it is written as plain zero.
  if (text == "-0") text = "0";
  return QPDFObjectHandle::newReal(text);
}

// `bare` comes without its slash: "Page" gives /Page.
QPDFObjectHandle name(std::string_view bare) {
  return QPDFObjectHandle::newName(fmt::format("/{}", bare));
}

// Writes the corners in the order x0, y0, x1, y1 as they stand. It neither sorts nor flips them,
// so a y-down rectangle must be converted first, as `add_page` does.
QPDFObjectHandle rect_array(const geom::Rect& r) {
  auto a = QPDFObjectHandle::newArray();
  for (double v : {r.x0, r.y0, r.x1, r.y1}) a.appendItem(real(v));
  return a;
}

// Printable ASCII goes out as it is, since those codes mean the same in PDFDocEncoding. One
// character outside 0x20 to 0x7E, a line break included, turns the whole string into UTF-16BE
// behind a byte order mark. `detail::decode_text_string` reads both forms back.
QPDFObjectHandle text_string(std::string_view utf8) {
  bool ascii = true;
  for (unsigned char c : utf8) ascii = ascii && c >= 0x20 && c < 0x7f;
  if (ascii) return QPDFObjectHandle::newString(std::string(utf8));
  std::string bytes = "\xFE\xFF";
  // Appends one UTF-16 unit, high byte first, as the FE FF mark announces.
  auto unit = [&](char32_t u) {
    bytes.push_back(char(u >> 8));
    bytes.push_back(char(u & 0xFF));
  };
  // A code point above U+FFFF becomes two units: U+1F600 is written as D83D DE00.
  for (const char32_t cp : code_points(utf8)) {
    const base::utf8::Utf16 u = base::utf8::to_utf16(cp);
    for (std::size_t i = 0; i < u.count; ++i) unit(u.units[i]);
  }
  return QPDFObjectHandle::newString(bytes);
}

namespace detail {

// The counterpart of `text_string`. With the FE FF mark the bytes are read as UTF-16BE; without it
// each byte is taken as the code point of the same number, which is exact for the ASCII that
// `text_string` writes.
std::string decode_text_string(const std::string& bytes) {
  std::string out;
  if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') {
    // Steps by whole units, so an odd byte at the end is dropped.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      char32_t u =
          (char32_t(static_cast<unsigned char>(bytes[i])) << 8) | static_cast<unsigned char>(bytes[i + 1]);
      // A high surrogate looks ahead only when two more bytes are there, which keeps the reads
      // inside the string.
      if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
        char32_t lo = (char32_t(static_cast<unsigned char>(bytes[i + 2])) << 8) |
                      static_cast<unsigned char>(bytes[i + 3]);
        if (lo >= 0xDC00 && lo < 0xE000) {
          // Joins the pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra
          // step of 2 below skips the low surrogate, which would otherwise be decoded a second
          // time.
          u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
          i += 2;
        }
      }
      base::utf8::encode(u, out);
    }
    return out;
  }
  for (unsigned char c : bytes) base::utf8::encode(c, out);
  return out;
}

// The offset is fixed at zero, so the fields are stated as UTC. With a four-digit year the text is
// 23 characters long, the length `xmp_date_of_pdf` expects: 2024-03-05 07:08:09 gives
// D:20240305070809+00'00'.
std::string pdf_date(const DateTime& d) {
  return fmt::format("D:{:04}{:02}{:02}{:02}{:02}{:02}+00'00'", d.year, d.month, d.day, d.hour, d.minute,
                     d.second);
}

// Must state the same moment as `pdf_date`, because `finish` writes one into the information
// dictionary and the other into the XMP.
std::string xmp_date(const DateTime& d) {
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}+00:00", d.year, d.month, d.day, d.hour, d.minute,
                     d.second);
}

// Accepts just the form `pdf_date` writes: 2 characters of prefix, 14 digits and 7 of zero offset.
// Other date forms PDF allows, such as shorter ones or another offset, give nullopt.
std::optional<std::string> xmp_date_of_pdf(std::string_view pdf) {
  if (pdf.size() != 23 || !pdf.starts_with("D:") || pdf.substr(16) != "+00'00'") return std::nullopt;
  int f[6];
  std::size_t pos = 2;
  // Field 0 is the year with four digits, the other five have two each. That reads positions 2 to
  // 15, all inside the length checked above.
  for (int k = 0; k < 6; ++k) {
    int width = k == 0 ? 4 : 2, v = 0;
    for (int i = 0; i < width; ++i) {
      char c = pdf[pos++];
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + (c - '0');
    }
    f[k] = v;
  }
  return xmp_date(DateTime{f[0], f[1], f[2], f[3], f[4], f[5]});
}

// The text passes through `code_points`, so malformed UTF-8 comes out as U+FFFD and cannot break
// the packet. Quotes are escaped too, which makes the result fit for attribute values as well as
// element content.
std::string xml_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : code_points(text)) {
    // XML 1.0 has no form for other control characters, nor for U+FFFE and U+FFFF.
    if ((cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') || cp == 0xFFFE || cp == 0xFFFF) continue;
    switch (cp) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        base::utf8::encode(cp, out);
    }
  }
  return out;
}

namespace {
// A language alternative with the single entry x-default, the form XMP prescribes for dc:title and
// dc:description. `tag` is inserted unescaped and must be a valid element name; only `text` is
// escaped.
std::string alt(std::string_view tag, std::string_view text) {
  return fmt::format("<{0}><rdf:Alt><rdf:li xml:lang=\"x-default\">{1}</rdf:li></rdf:Alt></{0}>", tag,
                     xml_escape(text));
}
std::string simple(std::string_view tag, std::string_view text) {
  return fmt::format("<{0}>{1}</{0}>", tag, xml_escape(text));
}
}  // namespace

std::string xmp_title(std::string_view t) {
  return alt("dc:title", t);
}
// The whole string is one list item even when it names several authors. `finish` passes the joined
// text it also writes as /Author, so the two agree character by character.
std::string xmp_author(std::string_view a) {
  return fmt::format("<dc:creator><rdf:Seq><rdf:li>{}</rdf:li></rdf:Seq></dc:creator>", xml_escape(a));
}
std::string xmp_description(std::string_view d) {
  return alt("dc:description", d);
}
std::string xmp_keywords(std::string_view k) {
  return simple("pdf:Keywords", k);
}
std::string xmp_creator_tool(std::string_view c) {
  return simple("xmp:CreatorTool", c);
}
std::string xmp_producer(std::string_view p) {
  return simple("pdf:Producer", p);
}
std::string xmp_create_date(std::string_view d) {
  return simple("xmp:CreateDate", d);
}
std::string xmp_modify_date(std::string_view d) {
  return simple("xmp:ModifyDate", d);
}
std::string xmp_trapped(std::string_view v) {
  return simple("pdf:Trapped", v);
}
std::string xmp_pdfx_version(std::string_view v) {
  return simple("pdfxid:GTS_PDFXVersion", v);
}
std::string xmp_pdfx_conformance(std::string_view v) {
  return simple("pdfxid:GTS_PDFXConformance", v);
}

// Built on the first call and shared for the life of the process; the language makes that
// initialisation thread-safe. Every caller gets the same pointer, so `compressed_profile` can
// match it without comparing bytes.
SharedBytes srgb_profile() {
  static const SharedBytes bytes = [] {
    auto icc = cms::builtin::srgb().to_bytes();
    auto* first = reinterpret_cast<const std::uint8_t*>(icc->data());
    return std::make_shared<const std::vector<std::uint8_t>>(first, first + icc->size());
  }();
  return bytes;
}

}  // namespace detail

// [SECTION] the writer

namespace {

// A separator is added only once there is text before it, so a list of empty strings joins to an
// empty string and `finish` leaves the entry out. "A" and "B" with "; " give "A; B".
std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += sep;
    out += p;
  }
  return out;
}

}  // namespace

/// One zlib stream for every stream of a document: reset between streams, it writes the bytes
/// compress2 would, without setting up its tables for each. Outside the unnamed namespace: the
/// writer's state, declared in the header, holds one.
class Deflater {
 public:
  Deflater() {
    if (deflateInit(&z_, Z_DEFAULT_COMPRESSION) != Z_OK) throw std::runtime_error("content stream compression failed");
  }
  ~Deflater() { deflateEnd(&z_); }
  // zlib's internal state points back at its `z_stream`, so the object must stay at one address.
  // `State` holds it through a unique_ptr, and moving a `Writer` leaves it in place.
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  std::string operator()(std::string_view data) {
    // Resetting at the start, not at the end, also clears whatever a failed call left behind.
    if (deflateReset(&z_) != Z_OK) throw std::runtime_error("content stream compression failed");
    // `deflateBound` is the worst case for this input, so a single `deflate` call with Z_FINISH
    // can complete the stream. Any result but Z_STREAM_END is therefore an error, not a request
    // for more room.
    std::string out(deflateBound(&z_, uLong(data.size())), '\0');
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z_.avail_in = uInt(data.size());
    z_.next_out = reinterpret_cast<Bytef*>(out.data());
    z_.avail_out = uInt(out.size());
    const int rc = ::deflate(&z_, Z_FINISH);
    if (rc != Z_STREAM_END) throw std::runtime_error(fmt::format("content stream compression failed ({})", rc));
    // `avail_out` is now the unused tail of the buffer; cutting it leaves exactly the bytes
    // written.
    out.resize(out.size() - z_.avail_out);
    return out;
  }

 private:
  z_stream z_{};
};

// Everything a `Writer` owns, on the heap so that a move passes one pointer. `pdf` is declared
// before the object handles, so they are destroyed before the graph they refer to. `page_list`
// keeps every page at its index, but those below `written` are only references to objects already
// in the file.
struct Writer::State {
  Settings settings;
  Metadata metadata;
  std::optional<std::string> language;
  std::unique_ptr<QPDF> pdf = std::make_unique<QPDF>();
  QPDFObjectHandle root, pages, cmyk, srgb;
  std::vector<QPDFObjectHandle> page_list;
  std::unique_ptr<Deflater> deflate;
  std::vector<std::shared_ptr<Font>> fonts;
  std::map<std::string, QPDFObjectHandle, std::less<>> shared;
  std::vector<std::shared_ptr<const void>> held;
  /// Per page, its link annotations in the order added.
  std::vector<std::vector<LinkAnnotation>> links;
  std::optional<std::vector<OutlineNode>> outline;
  /// The file so far, once pages were written out; the pages before `written` are in it.
  std::unique_ptr<detail::Serialiser> streamed;
  // `written` only grows and splits `page_list`: pages below it are closed to changes, pages from
  // it on are still open.
  std::size_t written = 0, expected_size = 0;
  /// Objects of the graph in the file already.
  std::size_t objects_written = 0;

  // Raises the process-wide peak of objects held in a graph but not yet in its file. Objects
  // already written still count in the graph as placeholders, so they are subtracted. A failed
  // exchange reloads `most`, and the loop ends once this count is stored or another writer has
  // stored a higher one.
  void count_unwritten() {
    const std::size_t now = pdf->getObjectCount() - objects_written;
    std::size_t most = most_unwritten.load();
    while (now > most && !most_unwritten.compare_exchange_weak(most, now)) {
    }
  }
  static inline std::atomic<std::size_t> most_unwritten{0};

  // The gate for changing a page. A page already written throws a logic_error, since a change to
  // it could no longer reach the file; an index past the end throws out_of_range from `at`.
  QPDFObjectHandle open_page(std::size_t index) const {
    if (index < written) throw std::logic_error(fmt::format("page {} was written out", index + 1));
    return page_list.at(index);
  }

  // The deflater is made on first use, so a document that compresses nothing never sets up zlib's
  // tables. It keeps state between calls, so one writer must not compress from two threads at
  // once.
  std::string flate(std::string_view data) {
    if (!deflate) deflate = std::make_unique<Deflater>();
    return (*deflate)(data);
  }

  // Makes a new stream object on each call and copies the data. The null filter in the
  // uncompressed branch means the bytes are stored as given.
  QPDFObjectHandle stream(std::string_view data, bool compress) {
    auto s = QPDFObjectHandle::newStream(pdf.get());
    if (compress) {
      s.replaceStreamData(flate(data), name("FlateDecode"), QPDFObjectHandle::newNull());
    } else {
      s.replaceStreamData(std::string(data), QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    }
    return s;
  }

  // `components` becomes /N, which a reader needs to interpret the profile, and it must match the
  // profile's colour space: 3 for sRGB, 4 for CMYK. Each call makes a separate stream, so the
  // colour spaces cache their result.
  QPDFObjectHandle icc_stream(const SharedBytes& profile, int components) {
    QPDFObjectHandle s;
    if (settings.compress) {
      s = QPDFObjectHandle::newStream(pdf.get());
      s.replaceStreamData(compressed_profile(profile, components), name("FlateDecode"), QPDFObjectHandle::newNull());
    } else {
      s = stream(std::string_view(reinterpret_cast<const char*>(profile->data()), profile->size()), false);
    }
    s.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(components));
    return s;
  }

  /// A profile's compressed bytes. Every file carries its output intent's profile (712 kB for the
  /// built-in one): the last profile of each component count is compressed once per process. The
  /// entry is found by the bytes themselves, so it cannot answer for another profile.
  std::string compressed_profile(const SharedBytes& profile, int components) {
    struct Entry {
      SharedBytes profile;
      std::string compressed;
    };
    static std::mutex lock;
    // Keyed by component count, so the sRGB and the CMYK profile of one file do not push each
    // other out.
    static std::map<int, Entry> last;
    {
      std::lock_guard held(lock);
      auto it = last.find(components);
      // Equal pointers settle it without reading the bytes. The entry keeps its profile alive, so
      // the address cannot have been reused for another one.
      if (it != last.end() && (it->second.profile == profile || *it->second.profile == *profile))
        return it->second.compressed;
    }
    // Compression runs without the lock, so other writers are not held up. Two threads may both
    // compress the same profile; the later store replaces the earlier with an equivalent entry.
    std::string out = flate(std::string_view(reinterpret_cast<const char*>(profile->data()), profile->size()));
    std::lock_guard held(lock);
    last[components] = Entry{profile, out};
    return out;
  }
};

// The constructor, moves and destructor are defined here because `State` is complete only in this
// file. A moved-from `Writer` has a null `state_`, and its methods must not be called.
Writer::Writer(std::unique_ptr<State> state) : state_(std::move(state)) {}
Writer::Writer(Writer&&) noexcept = default;
Writer& Writer::operator=(Writer&&) noexcept = default;
Writer::~Writer() = default;

Writer Writer::create(Settings settings, Metadata metadata) {
  return create_with_language(std::move(settings), std::move(metadata), std::nullopt);
}

Writer Writer::create_with_language(Settings settings, Metadata metadata,
                                    std::optional<std::string> language) {
  auto state = std::make_unique<State>();
  state->settings = std::move(settings);
  state->metadata = std::move(metadata);
  // An empty language counts as none, so `finish` writes no /Lang.
  if (language && !language->empty()) state->language = std::move(language);
  state->pdf->setSuppressWarnings(true);
  // `emptyPDF` creates the catalog and the page tree node, so it has to come before the handles to
  // them are taken.
  state->pdf->emptyPDF();
  state->root = state->pdf->getRoot();
  state->pages = state->root.getKey("/Pages");
  return Writer(std::move(state));
}

// Returns the zero-based index by which the other methods name the page. Every size and box is
// checked before the graph is touched, so a refused page leaves nothing behind.
std::expected<std::size_t, WriteError> Writer::add_page(const PageBoxes& b) {
  auto refuse = [](std::string text) {
    return std::unexpected(WriteError{WriteErrorKind::configuration, std::move(text)});
  };
  if (!std::isfinite(b.width) || !std::isfinite(b.height) || b.width <= 0 || b.height <= 0) {
    return refuse("page size must be finite and positive");
  }
  if (b.width > kMaxPageSide || b.height > kMaxPageSide) {
    return refuse(fmt::format("page size {} x {} pt exceeds the {}-pt limit of a PDF page side", b.width,
                              b.height, kMaxPageSide));
  }
  for (const auto& box : {b.trim, b.bleed, b.art}) {
    if (box && !(std::isfinite(box->x0) && std::isfinite(box->y0) && std::isfinite(box->x1) &&
                 std::isfinite(box->y1))) {
      return refuse("page box must be finite");
    }
  }
  return guard([&]() -> std::expected<std::size_t, WriteError> {
    auto& s = *state_;
    auto page = QPDFObjectHandle::newDictionary();
    page.replaceKey("/Type", name("Page"));
    // Set by hand because the tree's /Kids and /Count are filled only in `finish`.
    page.replaceKey("/Parent", s.pages);
    page.replaceKey("/MediaBox", rect_array({0, 0, b.width, b.height}));
    // Boxes come y-down from the media's top-left; PDF space has y up from its bottom-left.
    auto flip = [&](const geom::Rect& r) { return rect_array({r.x0, b.height - r.y1, r.x1, b.height - r.y0}); };
    // On a page 800 high, a trim box from y 20 down to 700 becomes 100 to 780. The flip swaps the
    // two edges, so the lower one still comes first. A box not given is left out.
    if (b.trim) page.replaceKey("/TrimBox", flip(*b.trim));
    if (b.bleed) page.replaceKey("/BleedBox", flip(*b.bleed));
    if (b.art) page.replaceKey("/ArtBox", flip(*b.art));
    page.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
    s.page_list.push_back(s.pdf->makeIndirectObject(page));
    return s.page_list.size() - 1;
  });
}

std::size_t Writer::page_count() const {
  return state_->page_list.size();
}

QPDFObjectHandle Writer::page(std::size_t index) const {
  return state_->open_page(index);
}

// Keeps the link until `finish` passes it to `write_navigation`. The rectangle stays in the
// caller's coordinates, named by left, top, right and bottom, with bottom greater than top.
std::expected<void, WriteError> Writer::add_link(std::size_t index, LinkAnnotation link) {
  auto refuse = [](std::string text) {
    return std::unexpected(WriteError{WriteErrorKind::configuration, std::move(text)});
  };
  auto& s = *state_;
  if (index >= s.page_list.size()) return refuse(fmt::format("a link on page {}, past the pages", index + 1));
  if (index < s.written) return refuse(fmt::format("a link on page {}, written out", index + 1));
  const bool finite = std::isfinite(link.left) && std::isfinite(link.top) && std::isfinite(link.right) &&
                      std::isfinite(link.bottom);
  if (!finite || !(link.right > link.left) || !(link.bottom > link.top)) {
    return refuse("a link rectangle must be finite and have an area");
  }
  if (const auto* uri = std::get_if<UriTarget>(&link.target)) {
    // An address for which `script_scheme` names a scheme is refused, and the error shows that
    // scheme.
    if (auto scheme = script_scheme(uri->uri)) return refuse(fmt::format("a link to a {}: address", *scheme));
  }
  // Grows only as far as the page linked, so `links` may be shorter than `page_list`. It comes
  // after every check: a refused link leaves the list empty, which `write_out_pages` and `finish`
  // test.
  if (s.links.size() <= index) s.links.resize(index + 1);
  s.links[index].push_back(std::move(link));
  return {};
}

// A later call replaces the outline. Even an empty one counts as set: it bars `write_out_pages`,
// and after pages were written out it makes `finish` fail.
void Writer::set_outline(std::vector<OutlineNode> outline) {
  state_->outline = std::move(outline);
}

// Replaces the page's whole /Contents, so a second call does not append. It throws for a page
// already written out.
void Writer::set_content(std::size_t index, std::string_view content) {
  auto& s = *state_;
  s.open_page(index).replaceKey("/Contents", s.stream(content, s.settings.compress));
}

QPDFObjectHandle Writer::make_stream(std::string_view data) {
  auto& s = *state_;
  return s.stream(data, s.settings.compress);
}

std::string Writer::flate(std::string_view data) {
  return state_->flate(data);
}

// Returns null when the settings hold no CMYK profile, which callers must handle. Otherwise the
// ICCBased array is made once as an indirect object, so all pages refer to a single copy of the
// profile.
QPDFObjectHandle Writer::cmyk_space() {
  auto& s = *state_;
  if (!s.settings.cmyk_profile) return QPDFObjectHandle::newNull();
  if (s.cmyk.isInitialized()) return s.cmyk;
  auto space = QPDFObjectHandle::newArray();
  space.appendItem(name("ICCBased"));
  space.appendItem(s.icc_stream(s.settings.cmyk_profile, 4));
  s.cmyk = s.pdf->makeIndirectObject(space);
  return s.cmyk;
}

// Needs no setting, since the profile is built in. It is embedded on the first call only, so a
// file that never asks for the space does not carry it for that purpose.
QPDFObjectHandle Writer::srgb_space() {
  auto& s = *state_;
  if (s.srgb.isInitialized()) return s.srgb;
  auto space = QPDFObjectHandle::newArray();
  space.appendItem(name("ICCBased"));
  space.appendItem(s.icc_stream(detail::srgb_profile(), 3));
  s.srgb = s.pdf->makeIndirectObject(space);
  return s.srgb;
}

QPDF& Writer::graph() {
  return *state_->pdf;
}

// The writer shares ownership until it is destroyed and calls the font's `embed` in `finish`. From
// the first font on, `write_out_pages` refuses.
void Writer::add_font(std::shared_ptr<Font> font) {
  state_->fonts.push_back(std::move(font));
}

const Settings& Writer::settings() const {
  return state_->settings;
}

std::map<std::string, QPDFObjectHandle, std::less<>>& Writer::shared_objects() {
  return state_->shared;
}

// Keeps an object alive for as long as the writer, or until `let_go` is called with its address.
// Held twice, it needs two calls to be released, as each removes one entry.
void Writer::hold(std::shared_ptr<const void> owner) {
  state_->held.push_back(std::move(owner));
}

void Writer::let_go(const void* owner) {
  auto& held = state_->held;
  if (auto it = std::find_if(held.begin(), held.end(), [&](const auto& h) { return h.get() == owner; });
      it != held.end())
    held.erase(it);
}

// True for PDF/A-2b or for any output intent, whatever the intent's subtype.
bool Writer::under_standard() const {
  return state_->settings.configuration.pdfa2b() || state_->settings.output_intent.has_value();
}

namespace {

/// Entries the text-built updates insert without looking: the writer must leave them out.
constexpr std::string_view kUpdatePageKeys[] = {"/Group", "/Trans", "/Dur"};
constexpr std::string_view kUpdateCatalogKeys[] = {"/PageMode", "/PageLayout", "/OpenAction", "/AcroForm"};

// Returns the text for the first conflict found, or nullopt. `first` skips pages already written
// out, whose objects in the graph are now plain integers without keys. Messages count pages from
// 1.
std::optional<std::string> page_entry(std::span<const QPDFObjectHandle> pages, std::size_t first) {
  for (std::size_t i = first; i < pages.size(); ++i) {
    QPDFObjectHandle page = pages[i];
    for (auto key : kUpdatePageKeys) {
      if (page.hasKey(std::string(key)))
        return fmt::format("page {} holds {}, which later updates add", i + 1, key);
    }
    // A page without /Annots yields a direct null here and passes.
    auto annots = page.getKey("/Annots");
    if (annots.isIndirect()) return fmt::format("page {} holds an indirect /Annots array", i + 1);
  }
  return std::nullopt;
}

// The check at `finish`: the catalog first, then the pages not yet written. `write_out_pages` has
// already checked the others before they left.
std::optional<std::string> update_entry(QPDFObjectHandle root, std::span<const QPDFObjectHandle> pages,
                                        std::size_t first) {
  for (auto key : kUpdateCatalogKeys) {
    if (root.hasKey(std::string(key)))
      return fmt::format("the catalog holds {}, which later updates add", key);
  }
  return page_entry(pages, first);
}

}  // namespace

// Moves every finished page into the file and drops its objects from the graph, so memory does not
// grow with the page count. It may be called repeatedly; without new pages it writes none. Fonts,
// links and an outline are refused because `finish` works on them when all pages are known.
std::expected<void, WriteError> Writer::write_out_pages() {
  return guard([&]() -> std::expected<void, WriteError> {
    auto& s = *state_;
    auto refuse = [](std::string_view why) {
      return std::unexpected(WriteError::internal(fmt::format("pages cannot be written out {}", why)));
    };
    if (!s.fonts.empty()) return refuse("once a font was added");
    if (s.settings.configuration.pdfa2b()) return refuse("under PDF/A-2b");
    if (!s.links.empty() || s.outline) return refuse("with links or an outline");
    if (auto entry = page_entry(s.page_list, s.written)) return std::unexpected(WriteError::internal(*entry));
    if (!s.streamed) {
      // Created on the first call, which is when the version and `expected_size` are read;
      // `expect_size` has no effect after that. The size passed is at least 65536 bytes.
      s.streamed = std::make_unique<detail::Serialiser>(s.settings.configuration.version_text(),
                                                        std::max<std::size_t>(s.expected_size, 1 << 16));
      // The pages refer to the tree node through /Parent, but it and the catalog still change in
      // `finish`, which sets /Kids, /Count and /Metadata, so they must not go out with a page.
      s.streamed->hold(s.root);
      s.streamed->hold(s.pages);
    }
    // Counted before the loop, when the graph is at its fullest.
    s.count_unwritten();
    // `written` advances after each page, so if a write throws, the pages completed before it stay
    // counted as written.
    for (; s.written < s.page_list.size(); ++s.written) {
      const auto objects = s.streamed->write(s.page_list[s.written]);
      // The smallest value that is not null: a dictionary drops an entry set to a null object,
      // and later pages may refer to these.
      for (const auto& o : objects) s.pdf->replaceObject(o.getObjGen(), QPDFObjectHandle::newInteger(0));
      s.objects_written += objects.size();
    }
    return {};
  });
}

// The peak over all writers in the process since the last reset, not the figure of one document.
std::size_t Writer::most_unwritten() {
  return State::most_unwritten.load();
}

void Writer::reset_most_unwritten() {
  State::most_unwritten.store(0);
}

void Writer::expect_size(std::size_t bytes) {
  state_->expected_size = bytes;
}

std::size_t Writer::pages_written() const {
  return state_->written;
}

// Callable only on an rvalue, since it uses up the writer: the graph is changed and the serialiser
// moved from. The order matters: checks first, then font subsets and navigation, which add
// objects, then the page tree, the metadata and the intents, and last the serialising.
std::expected<std::vector<std::uint8_t>, WriteError> Writer::finish() && {
  return guard([&]() -> std::expected<std::vector<std::uint8_t>, WriteError> {
    auto& s = *state_;
    const auto& m = s.metadata;
    for (const auto& date : {m.created, m.modified}) {
      if (date && !date->valid()) {
        return std::unexpected(WriteError{
            WriteErrorKind::document,
            fmt::format("metadata date {:04}-{:02}-{:02} {:02}:{:02}:{:02} is not a valid date", date->year,
                        date->month, date->day, date->hour, date->minute, date->second)});
      }
    }
    if (auto entry = update_entry(s.root, s.page_list, s.written)) return std::unexpected(WriteError::internal(*entry));
    if (s.streamed && (!s.links.empty() || s.outline))
      return std::unexpected(WriteError::internal("links or an outline over pages written out"));
    // 0. The fonts' subsets, now that every glyph drawn is known.
    for (auto& f : s.fonts)
      if (auto embedded = f->embed(*this); !embedded) return std::unexpected(embedded.error());

    detail::write_navigation(*s.pdf, s.root, s.page_list, s.links, s.outline);

    // 1. The flat page tree.
    auto kids = QPDFObjectHandle::newArray();
    // Pages already written out are listed too. Their handles are indirect references, so the
    // array points at the objects in the file, not at the placeholders.
    for (auto& page : s.page_list) kids.appendItem(page);
    s.pages.replaceKey("/Kids", kids);
    s.pages.replaceKey("/Count", QPDFObjectHandle::newInteger(std::int64_t(s.page_list.size())));

    // 2. The information and its XMP twin, entry by entry from the same texts.
    auto info = QPDFObjectHandle::newDictionary();
    std::string xmp;
    // Adds one entry to both places at once, so that /Info and the XMP cannot drift apart. `value`
    // is raw UTF-8, while `element` is finished XML whose text is already escaped.
    auto entry = [&](std::string_view key, std::string_view value, std::string element) {
      info.replaceKey(std::string(key), text_string(value));
      xmp += element;
      xmp += '\n';
    };
    if (!m.creator.empty()) entry("/Creator", m.creator, detail::xmp_creator_tool(m.creator));
    if (!m.producer.empty()) entry("/Producer", m.producer, detail::xmp_producer(m.producer));
    if (auto a = join(m.authors, "; "); !a.empty()) entry("/Author", a, detail::xmp_author(a));
    if (auto k = join(m.keywords, ", "); !k.empty()) entry("/Keywords", k, detail::xmp_keywords(k));
    // Title and description are optional values, so one set to an empty string is still written,
    // unlike an empty creator or producer.
    if (m.title) entry("/Title", *m.title, detail::xmp_title(*m.title));
    if (m.description) entry("/Subject", *m.description, detail::xmp_description(*m.description));
    // If only one of the two dates is given, it serves for both: a document with just `modified`
    // set gets the same /CreationDate and /ModDate. With neither, both are left out.
    if (auto created = m.created ? m.created : m.modified) {
      entry("/CreationDate", detail::pdf_date(*created), detail::xmp_create_date(detail::xmp_date(*created)));
    }
    if (auto modified = m.modified ? m.modified : m.created) {
      entry("/ModDate", detail::pdf_date(*modified), detail::xmp_modify_date(detail::xmp_date(*modified)));
    }
    if (s.settings.trapped) {
      const std::string_view trapped = *s.settings.trapped ? "True" : "False";
      // /Trapped is a name in PDF, not a string, so it cannot go through `entry`.
      info.replaceKey("/Trapped", name(trapped));
      xmp += detail::xmp_trapped(trapped) + '\n';
    }
    if (s.settings.pdfx_version) {
      entry("/GTS_PDFXVersion", *s.settings.pdfx_version, detail::xmp_pdfx_version(*s.settings.pdfx_version));
    }
    if (s.settings.pdfx_conformance) {
      entry("/GTS_PDFXConformance", *s.settings.pdfx_conformance,
            detail::xmp_pdfx_conformance(*s.settings.pdfx_conformance));
    }
    const bool pdfa = s.settings.configuration.pdfa2b();
    if (pdfa) xmp += std::string(detail::kXmpPdfaId) + '\n';
    std::string packet = fmt::format(
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
        "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" "
        "xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" xmlns:pdfxid=\"http://www.npes.org/pdfx/ns/id/\">\n"
        "<dc:format>application/pdf</dc:format>\n{}"
        "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>",
        xmp);
    // Left uncompressed whatever the settings say, so that tools which scan a file's bytes for an
    // XMP packet can find it.
    auto metadata = s.stream(packet, false);
    metadata.getDict().replaceKey("/Type", name("Metadata"));
    metadata.getDict().replaceKey("/Subtype", name("XML"));
    s.root.replaceKey("/Metadata", metadata);

    // 3. Output intents: under PDF/A-2b always the sRGB one, which device RGB and grey need.
    auto intents = QPDFObjectHandle::newArray();
    auto add_intent = [&](const OutputIntent& oi) {
      auto d = QPDFObjectHandle::newDictionary();
      d.replaceKey("/Type", name("OutputIntent"));
      d.replaceKey("/S", name(oi.subtype));
      d.replaceKey("/OutputConditionIdentifier", text_string(oi.identifier));
      if (oi.condition) d.replaceKey("/OutputCondition", text_string(*oi.condition));
      if (oi.registry) d.replaceKey("/RegistryName", text_string(*oi.registry));
      if (oi.info) d.replaceKey("/Info", text_string(*oi.info));
      // Goes through `icc_stream`, so the profile follows the compression setting and, when
      // compressed, comes from the process-wide cache.
      d.replaceKey("/DestOutputProfile", s.icc_stream(oi.profile, oi.components));
      intents.appendItem(d);
    };
    if (pdfa)
      add_intent(OutputIntent{"GTS_PDFA1", "sRGB IEC61966-2.1", "sRGB IEC61966-2.1", "http://www.color.org",
                              std::nullopt, detail::srgb_profile(), 3});
    // The caller's intent is added after the sRGB one, so a PDF/A-2b file with a print condition
    // has two.
    if (s.settings.output_intent) add_intent(*s.settings.output_intent);
    if (intents.getArrayNItems() > 0) s.root.replaceKey("/OutputIntents", intents);
    if (s.language) s.root.replaceKey("/Lang", text_string(*s.language));

    // Without any entry the information dictionary is passed on as null and not made an object.
    auto info_ref = info.getKeys().empty() ? QPDFObjectHandle::newNull() : s.pdf->makeIndirectObject(info);
    s.count_unwritten();
    auto out = s.streamed ? std::move(*s.streamed).finish(s.root, info_ref)
                          : detail::serialise(s.settings.configuration.version_text(), s.root, info_ref);
    if (pdfa) {
      // Checked on the trailer of the finished file, so it covers what the fonts, navigation and
      // metadata added. On a violation the bytes are discarded and only the error is returned.
      if (auto violation = detail::pdfa2b_violation(out.trailer)) {
        return std::unexpected(WriteError{WriteErrorKind::document, "PDF/A-2b: " + *violation});
      }
    }
    // The explicit move is needed: a member of a local is not moved implicitly, and the whole file
    // would be copied.
    return std::move(out.bytes);
  });
}

}  // namespace vt::pdf::write
