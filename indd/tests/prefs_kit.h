#pragma once
// Preference test documents: a preference object of chunks beside an interface colour, and the
// tables of cases that list what some (element, name) pairs then hold.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "indd/prefs/reader.h"
#include "indd/tests/kit/settings.h"
#include "indd/tests/model_kit.h"

namespace vt::indd::model::prefs::prefs_kit {

using kit::Bytes;
using kit::Order;
using reader::Reader;
using tests::cat;
using tests::f64s;
using tests::ob;
using tests::u16s;
using tests::words;

inline constexpr object::Encoding k_le{header::ByteOrder::little, 2};
inline constexpr std::uint32_t k_pref_uid = 50;
inline constexpr std::uint32_t k_ui_color_uid = 70;

using Listed = std::vector<std::tuple<std::string, std::string, std::string>>;

inline Listed listed(const Prefs& p) {
  Listed out;
  for (const PrefValue& v : p.values) out.emplace_back(v.element, v.name, v.value);
  return out;
}

/// Every value filed under (element, name), in order.
inline std::vector<std::string> values(const Prefs& p, std::string_view element, std::string_view name) {
  std::vector<std::string> out;
  for (const PrefValue& v : p.values)
    if (v.element == element && v.name == name) out.push_back(v.value);
  return out;
}

template <class T>
std::optional<T> ok(const Result<T>& r) {
  return r ? std::optional<T>(*r) : std::nullopt;
}

/// `n` zero bytes with `parts` written at their offsets.
inline Bytes at(std::size_t n, std::initializer_list<std::pair<std::size_t, Bytes>> parts) {
  Bytes b(n, 0);
  for (const auto& [offset, bytes] : parts) std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(offset));
  return b;
}

inline Bytes units_text(std::u16string_view text) {
  return cat({words({static_cast<std::uint32_t>(text.size())}),
              kit::segments({{true, std::vector<std::uint16_t>(text.begin(), text.end())}}, Order::little)});
}

inline kit::DocObject ui_color_object(std::uint32_t uid, double r, double g, double b) {
  return ob(uid, 0x1F11, {{0x1F01, cat({words({5}), u16s({3}), f64s({r, g, b})})}});
}

struct Read {
  std::unique_ptr<tests::Opened> file;
  std::unique_ptr<Reader> reader;
  Result<Prefs> prefs;
};

/// Where a test document differs from a bare one beside its preference chunks.
struct Doc {
  std::uint32_t major = 8, minor = 0;
  std::vector<kit::DocObject> extra;
  Order order = Order::little;
  /// Chunks of the root object (the save records among them).
  std::vector<kit::Chunk> root;
};

/// The preferences of a document whose preference object holds `chunks`, beside an interface
/// colour object of uid `k_ui_color_uid`.
inline Read read_doc(std::vector<kit::Chunk> chunks, Doc d) {
  d.extra.push_back(ob(k_pref_uid, k_prefs_class, std::move(chunks)));
  d.extra.push_back(ui_color_object(k_ui_color_uid, 1, 0.5, 0));
  kit::Description desc;
  desc.order = d.order;
  desc.objects = std::move(d.extra);
  desc.root_chunks = std::move(d.root);
  Read r{tests::open(desc), nullptr, Prefs{}};
  r.reader = std::make_unique<Reader>(*r.file->db);
  r.prefs = r.reader->prefs(d.major, d.minor);
  return r;
}

/// A document of major version 8 whose last save record has the value.
inline Doc saved_with(std::uint16_t record_value, std::uint32_t major = 8) {
  Doc d;
  d.major = major;
  d.root = {{0x1D8, kit::save_records({{3, record_value, u"16.0"}}, Order::little)}};
  return d;
}

inline Read read(std::vector<kit::Chunk> chunks, std::uint32_t major = 8, std::vector<kit::DocObject> extra = {},
                 Order order = Order::little) {
  Doc d;
  d.major = major;
  d.extra = std::move(extra);
  d.order = order;
  return read_doc(std::move(chunks), std::move(d));
}



// One case: the preference object's chunks and what some (element, name) pairs then hold (an
// empty list: the pair is absent).
struct Case {
  const char* label;
  std::vector<kit::Chunk> chunks;
  std::vector<std::tuple<std::string_view, std::string_view, std::vector<std::string>>> expect;
};

inline void run(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Read r = read(c.chunks);
    ASSERT_TRUE(r.prefs) << r.prefs.error().text();
    for (const auto& [element, name, want] : c.expect)
      EXPECT_EQ(values(*r.prefs, element, name), want) << element << " " << name;
  }
}

using V = std::vector<std::string>;

/// The lists one after another.
inline Listed spliced(std::initializer_list<Listed> parts) {
  Listed out;
  for (const Listed& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

/// The first fourteen EPUB settings of a file without its EPUB record; the version and the image
/// size option depend on the file's version.
inline Listed epub_default_rows(std::string version, std::string image_size) {
  return {{"EPubExportPreference", "Version", std::move(version)},
          {"EPubExportPreference", "Id", "urn:uuid:29d919dd-24f5-4384-be78-b447c9dc299b"},
          {"EPubExportPreference", "TocStyleName", "$ID/"},
          {"EPubExportPreference", "UseTocStyle", "false"},
          {"EPubExportPreference", "ExportOrder", "LayoutOrder"},
          {"EPubExportPreference", "EpubCover", "FirstPage"},
          {"EPubExportPreference", "CoverImageFile", ""},
          {"EPubExportPreference", "BreakDocument", "false"},
          {"EPubExportPreference", "ParagraphStyleName", "$ID/NormalParagraphStyle"},
          {"EPubExportPreference", "EpubPublisher", ""},
          {"EPubExportPreference", "PreserveLayoutAppearence", "true"},
          {"EPubExportPreference", "ImageExportResolution", "Ppi150"},
          {"EPubExportPreference", "CustomImageSizeOption", std::move(image_size)},
          {"EPubExportPreference", "EmbedFont", "true"}};
}

/// What the booklet-margin and grid-record steps file without their chunks, from version 8 on.
inline const Listed k_booklet_grid_defaults = {
    {"PrintBookletOption", "TopMargin", "36"},
    {"PrintBookletOption", "BottomMargin", "36"},
    {"PrintBookletOption", "LeftMargin", "36"},
    {"PrintBookletOption", "RightMargin", "36"},
    {"DocumentPreference", "MasterTextFrame", "false"},
    {"DocumentPreference", "CreatePrimaryTextFrame", "false"},
    {"TransparencyPreference", "BlendingSpace", "CMYK"},
};

/// The HTML settings of a file without its HTML record.
inline const Listed k_html_default_rows = {{"HTMLExportPreference", "ExportOrder", "LayoutOrder"},
                                           {"HTMLExportPreference", "ViewDocumentAfterExport", "true"},
                                           {"HTMLExportPreference", "PreserveLayoutAppearence", "false"},
                                           {"HTMLExportPreference", "PreserveLocalOverride", "true"}};

}  // namespace vt::indd::model::prefs::prefs_kit
