// "file.exportEpub", "file.exportFixedEpub", "document.epubSplit" and "file.exportHtml": what the
// writer is handed (options, cover, fonts, generic families, EPS previews, rasterised items, fixed
// pages), the split choice stored as one step, and the results; through a writer that records.

#include <chrono>
#include <cstring>
#include <filesystem>
#include <tuple>

#include "engine/cmd/export/epub.h"
#include "engine/tests/export/export_kit.h"
#include "fonts/db.h"
#include "fonts/kind.h"
#include "images/codec.h"
#include "render/renderer.h"

namespace vt::engine::export_kit {
namespace {

namespace formats = cmd::export_::formats;
using formats::EpubOptions;
using formats::FixedPage;

/// Records what each call is handed; packages are "epub", pages "<html/>".
struct Recorder {
  // Each call overwrites what it records and leaves the rest: both EPUB functions set `options`,
  // the HTML one sets `html_options`. Values from an earlier export therefore stay until the next
  // call that sets them.
  std::optional<EpubOptions> options;
  std::optional<formats::HtmlOptions> html_options;
  std::vector<FixedPage> pages;
  // A copy of the document, so a test can look into it after the export has dropped its own.
  std::optional<doc::Document> handed;
  // An answer the test sets, not a record: the reading order query returns it, as the style sheet
  // query returns `fonts`.
  std::vector<formats::ReadingBlock> order;
  std::vector<std::pair<std::string, std::string>> fonts;
  /// What the package's own pass reports.
  std::vector<std::string> without_alt, left_out;
  // Counts the three functions that build output. The queries don't add to it, so an unchanged
  // count means that no package or page was asked for.
  int calls = 0;

  // The functions are given by position and capture `this`, so the recorder must outlive the
  // writer. The last one answers the alt text query with "asked again", a marker that would turn
  // up in a command's warnings if it asked instead of using the package's own report.
  formats::EpubWriter writer() {
    return {[this](const doc::Document& d, const EpubOptions& o) -> std::expected<formats::EpubPackage, std::string> {
              ++calls;
              options = o;
              handed = d;
              return formats::EpubPackage{{'e', 'p', 'u', 'b'}, without_alt, left_out};
            },
            [this](const doc::Document& d, std::span<const FixedPage> p,
                   const EpubOptions& o) -> std::expected<std::vector<std::uint8_t>, std::string> {
              ++calls;
              options = o;
              handed = d;
              // The span only views the caller's pages, so they are copied to be readable after
              // the call.
              pages.assign(p.begin(), p.end());
              return std::vector<std::uint8_t>{'f', 'i', 'x', 'e', 'd'};
            },
            [this](const doc::Document& d, const formats::HtmlOptions& o) -> std::expected<std::string, std::string> {
              ++calls;
              html_options = o;
              handed = d;
              return std::string("<html/>");
            },
            [this](const doc::Document&) { return order; }, [this](const doc::Document&) { return fonts; },
            [](const doc::Document&) { return std::vector<std::string>{"asked again"}; }};
  }
};

std::string text_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

/// Width and height from a PNG's header.
std::pair<std::uint32_t, std::uint32_t> png_size(std::span<const std::uint8_t> png) {
  // Reads four bytes, highest first. Each is widened before its shift: 00 00 02 58 gives 2 × 256 +
  // 88 = 600.
  const auto be32 = [&](std::size_t at) {
    return std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 | std::uint32_t{png[at + 2]} << 8 | png[at + 3];
  };
  // The signature takes 8 bytes and the first chunk's length and type another 8, so the width
  // starts at 16 and the height ends at 24. Shorter data gives 0 × 0, which no expected size
  // matches.
  if (png.size() < 24) return {0, 0};
  return {be32(16), be32(20)};
}

// Three kinds of input: nothing given, everything given, and values of the wrong type, which count
// as not given instead of being refused. An empty `tocTitle` is a value of its own and reaches the
// writer as an empty string.
TEST(ExportEpub, ParametersAsTheWriterGetsThem) {
  Stage stage(1);
  Recorder rec;
  struct Case {
    Value params;
    std::optional<std::string> title, author, identifier, toc;
    std::string language;
  };
  const std::vector<Case> cases{
      {Value::object(), {}, {}, {}, {}, "en"},
      {Value{{"title", "T"}, {"author", "A"}, {"identifier", "urn:x"}, {"tocTitle", ""}, {"language", "fr"}},
       "T", "A", "urn:x", "", "fr"},
      {Value{{"title", 5}, {"author", nullptr}, {"identifier", true}, {"tocTitle", Value::array()}, {"language", 7}},
       {}, {}, {}, {}, "en"},
  };
  // One recorder serves all the cases. A field left over from the previous case would fail the
  // comparison, as the third case expects the second's values to be gone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params.dump());
    const auto before = std::chrono::system_clock::now();
    const auto r = formats::export_epub_with(stage.session, c.params, rec.writer());
    const auto after = std::chrono::system_clock::now();
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(*r, (Value{{"base64", "ZXB1Yg=="}, {"bytes", 4}, {"warnings", Value::array()}}));
    const EpubOptions& o = *rec.options;
    EXPECT_EQ(o.title, c.title);
    EXPECT_EQ(o.author, c.author);
    EXPECT_EQ(o.identifier, c.identifier);
    EXPECT_EQ(o.toc_title, c.toc);
    EXPECT_EQ(o.language, c.language);
    EXPECT_EQ(o.split, std::nullopt) << "the stored choice applies";
    EXPECT_EQ(o.cover, std::nullopt);
    EXPECT_TRUE(o.fonts.empty());
    ASSERT_TRUE(o.modified);
    // Both bounds are cut to whole seconds like the time they enclose. With a start at 10.9 s and
    // a stamp taken at 10.95 s the stamp is 10, which would be below an uncut start.
    EXPECT_GE(*o.modified, std::chrono::duration_cast<std::chrono::seconds>(before.time_since_epoch()).count());
    EXPECT_LE(*o.modified, std::chrono::duration_cast<std::chrono::seconds>(after.time_since_epoch()).count());
  }
  // A split for this export only: the document keeps its own.
  const auto r = formats::export_epub_with(stage.session, Value{{"split", Value{{"style", "[Basic Paragraph]"}}}}, rec.writer());
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(rec.options->split, (doc::EpubSplit{doc::EpubSplit::Style{"[Basic Paragraph]"}}));
  // The split was handed to the writer, yet the document's setting is still off.
  EXPECT_TRUE(stage.doc().settings.epub_split.is_off());
}

TEST(EpubSplit, RefusedValuesNameTheCommand) {
  Stage stage(1);
  Recorder rec;
  const std::string forms = R"(`split`: "off", "exportTags" or {"style": name})";
  // The forms are matched exactly: another case, a bare "style", an array and an extra key beside
  // `style` are all refused. A null is refused too, so it isn't the same as leaving the parameter
  // out. An unknown style name has the right form and gets a message of its own.
  const std::vector<std::pair<Value, std::string>> cases{
      {Value(nullptr), forms},
      {Value(5), forms},
      {Value("Off"), forms},
      {Value("style"), forms},
      {Value::array({"off"}), forms},
      {Value::object(), forms},
      {Value{{"style", 5}}, forms},
      {Value{{"style", "[Basic Paragraph]"}, {"also", 1}}, forms},
      {Value{{"style", "Chapter"}}, "no paragraph style `Chapter`"},
  };
  for (const auto& [split, reason] : cases) {
    SCOPED_TRACE(split.dump());
    // The export and the storing command must give the same reason, each under its own command
    // name.
    const auto exported = formats::export_epub_with(stage.session, Value{{"split", split}}, rec.writer());
    ASSERT_FALSE(exported);
    EXPECT_EQ(exported.error().text(), "invalid parameters for `file.exportEpub`: " + reason);
    stage.step("document.epubSplit", Value{{"split", split}},
               Value{{"error", "invalid parameters for `document.epubSplit`: " + reason}});
  }
  // Every refusal came before the writer was called.
  EXPECT_EQ(rec.calls, 0);
}

TEST(EpubSplit, StoredAsOneStepOnlyWhenItChanges) {
  Stage stage(1);
  // A failed command gives a null value, so the comparison at the call fails with a message
  // instead of reading a result that isn't there.
  const auto run = [&](const Value& params) {
    const auto r = stage.session.execute("document.epubSplit", params);
    EXPECT_TRUE(r) << r.error().text();
    return r ? *r : Value();
  };
  // Without `split` the command just answers the current choice. The undo counts below show that
  // such calls add no step.
  EXPECT_EQ(run(Value::object()), (Value{{"split", "off"}}));
  EXPECT_EQ(run(Value{{"split", "exportTags"}}), (Value{{"split", "exportTags"}}));
  const std::uint64_t revision = stage.state().revision;
  EXPECT_EQ(run(Value{{"split", "exportTags"}}), (Value{{"split", "exportTags"}}));
  // Setting the stored value again must leave both the revision and the undo history alone, or a
  // repeated choice would need a second undo.
  EXPECT_EQ(stage.state().revision, revision) << "the same choice changes nothing";
  ASSERT_EQ(stage.state().history.undo.size(), 1u);
  EXPECT_EQ(stage.state().history.undo.back().label, "EPUB Split Document");
  const Value style{{"style", "[Basic Paragraph]"}};
  EXPECT_EQ(run(Value{{"split", style}}), (Value{{"split", style}}));
  EXPECT_EQ(stage.state().history.undo.size(), 2u);
  EXPECT_EQ(run(Value::object()), (Value{{"split", style}}));
  EXPECT_EQ(run(Value{{"split", "off"}}), (Value{{"split", "off"}}));
  // Three real changes by now: export tags, the style and off. The queries between them left no
  // trace.
  EXPECT_EQ(stage.state().history.undo.size(), 3u);
  ASSERT_TRUE(stage.session.execute("edit.undo", Value::object()));
  // One undo takes back the change to off, so the style is the choice again.
  EXPECT_EQ(run(Value::object()), (Value{{"split", style}}));
}

TEST(ExportEpub, CoverFromAFileOrTheFirstPage) {
  Stage stage(2);
  Recorder rec;
  // Just the signature is real; "rest" is no image data. The command accepts the file and hands
  // its bytes on unchanged, so the cover is recognised by its start and not decoded.
  const std::string png("\x89PNG\r\n\x1a\nrest", 12);
  const TempFile png_file("cover.png", png);
  const TempFile jpeg_file("cover.jpg", std::string("\xFF\xD8\xFF\xE0", 4));
  const TempFile gif_file("cover.gif", "GIF89a....");
  const TempFile absent("absent.png");
  // Exports with these parameters and returns the cover the writer got, or nothing. The result is
  // tested before the recorded options, which after a failure would still be those of an earlier
  // export.
  const auto cover = [&](const Value& params) -> std::optional<std::string> {
    const auto r = formats::export_epub_with(stage.session, params, rec.writer());
    EXPECT_TRUE(r) << r.error().text();
    if (!r || !rec.options->cover) return std::nullopt;
    return std::string(rec.options->cover->begin(), rec.options->cover->end());
  };
  EXPECT_EQ(cover(Value{{"coverImage", png_file.path().string()}}), png);
  EXPECT_EQ(cover(Value{{"coverImage", jpeg_file.path().string()}, {"cover", true}}), "\xFF\xD8\xFF\xE0")
      << "the file wins over the first page";
  // Both values have the wrong type and count as not given, so the export succeeds without a
  // cover.
  EXPECT_EQ(cover(Value{{"coverImage", 3}, {"cover", "yes"}}), std::nullopt);
  // The first page at 144 ppi: 300 × 400 pt gives 600 × 800 pixels.
  const auto page = cover(Value{{"cover", true}});
  ASSERT_TRUE(page);
  EXPECT_EQ(png_size({reinterpret_cast<const std::uint8_t*>(page->data()), page->size()}),
            (std::pair<std::uint32_t, std::uint32_t>{600, 800}));
  // With a fixed layout the file is not even read.
  const auto fixed = formats::export_epub_with(
      stage.session, Value{{"coverImage", absent.path().string()}, {"fixedLayout", true}}, rec.writer());
  // The path names a missing file, which fails a reflowable export below. Success here shows that
  // the fixed layout doesn't look at it.
  ASSERT_TRUE(fixed) << fixed.error().text();
  EXPECT_EQ(rec.options->cover, std::nullopt);

  const int calls = rec.calls;
  // The GIF is refused for its content. The second path doesn't exist, and the third is the folder
  // around it, which can't be read as a file.
  for (const auto& [params, message] : std::vector<std::pair<Value, std::string>>{
           {Value{{"coverImage", gif_file.path().string()}}, "the cover image must be a PNG or JPEG file"},
           {Value{{"coverImage", absent.path().string()}}, absent.path().string() + ": the file is missing"},
           {Value{{"coverImage", absent.path().parent_path().string()}},
            absent.path().parent_path().string() + ": Is a directory"}}) {
    SCOPED_TRACE(params.dump());
    const auto r = formats::export_epub_with(stage.session, params, rec.writer());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), message);
  }
  EXPECT_EQ(rec.calls, calls) << "a refused cover stops before the writer";

  // A document without pages has no first page to show.
  stage.change([](doc::Document& d) { d.spreads = base::Shared<doc::SpreadList>(doc::SpreadList{}); });
  // The request for a cover is dropped without an error, since the helper also expects the export
  // to succeed.
  EXPECT_EQ(cover(Value{{"cover", true}}), std::nullopt);
}

TEST(ExportEpub, CoverFileUpToItsCap) {
  Stage stage(1);
  // Sparse files: the PNG signature, then zeros up to the size.
  const auto sized = [](const TempFile& f, std::uint64_t size) {
    // The stream is a temporary, closed and flushed at the end of this statement. The resize on
    // the next line therefore works on a file whose four bytes are already written.
    std::ofstream(f.path(), std::ios::binary).write("\x89PNG", 4);
    std::filesystem::resize_file(f.path(), size);
  };
  const TempFile at_cap("cap.png"), past_cap("past.png");
  // The limit is inclusive: a file of exactly this size goes through and one byte more is refused.
  sized(at_cap, formats::k_max_cover_bytes);
  sized(past_cap, formats::k_max_cover_bytes + 1);
  std::size_t seen = 0;
  Recorder rec;
  formats::EpubWriter writer = rec.writer();
  // Takes the place of the recording function and keeps just the cover's size, so the large cover
  // isn't copied into the recorder.
  writer.epub = [&](const doc::Document&, const EpubOptions& o) -> std::expected<formats::EpubPackage, std::string> {
    seen = o.cover ? o.cover->size() : 0;
    return formats::EpubPackage{};
  };
  ASSERT_TRUE(formats::export_epub_with(stage.session, Value{{"coverImage", at_cap.path().string()}}, writer));
  EXPECT_EQ(seen, formats::k_max_cover_bytes);
  const auto r = formats::export_epub_with(stage.session, Value{{"coverImage", past_cap.path().string()}}, writer);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), past_cap.path().string() + ": the file is larger than 256 MiB");
}

/// A copy of the face's file with the OS/2 embedding permissions set to `fs_type`.
std::vector<std::byte> with_fs_type(std::span<const std::byte> font, std::uint16_t fs_type) {
  std::vector<std::byte> out(font.begin(), font.end());
  const auto at = [&](std::size_t i) { return std::to_integer<std::uint32_t>(out[i]); };
  // An OpenType file has its table count at byte 4, high byte first, and the table records start
  // at byte 12, 16 bytes each. The record for t = 3 is at 12 + 48 = 60.
  const std::uint32_t tables = at(4) << 8 | at(5);
  for (std::uint32_t t = 0; t < tables; ++t) {
    const std::size_t record = 12 + 16 * std::size_t{t};
    if (std::memcmp(&out[record], "OS/2", 4) != 0) continue;
    // A record holds its table's position from the start of the file in the four bytes at offset
    // 8.
    const std::size_t os2 = at(record + 8) << 24 | at(record + 9) << 16 | at(record + 10) << 8 | at(record + 11);
    // The permissions are the 16-bit field 8 bytes into the OS/2 table, high byte first: 0x0200 is
    // written as 02 00. The length of the file doesn't change, so no other table moves.
    out[os2 + 8] = std::byte(fs_type >> 8);
    out[os2 + 9] = std::byte(fs_type & 0xFF);
  }
  return out;
}

/// The face's file as the only member of a font collection.
std::vector<std::byte> as_collection(std::span<const std::byte> font) {
  // The header is 16 bytes long, so the font that follows starts at byte 16, and every position
  // inside it moves by that much.
  constexpr std::uint8_t header[] = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 16};
  std::vector<std::byte> out;
  for (std::uint8_t b : header) out.push_back(std::byte(b));
  out.insert(out.end(), font.begin(), font.end());
  const auto at = [&](std::size_t i) { return std::to_integer<std::uint32_t>(out[i]); };
  const std::uint32_t tables = at(16 + 4) << 8 | at(16 + 5);
  for (std::uint32_t t = 0; t < tables; ++t) {
    // The collection header, the font's own 12-byte header, t records of 16 bytes and 8 bytes into
    // the record: 36 for the first table, 52 for the second.
    const std::size_t field = 16 + 12 + 16 * std::size_t{t} + 8;
    // Table positions in a collection count from the start of the whole file, so 300 becomes 316.
    // Without this the records would point 16 bytes before their tables.
    const std::uint32_t offset = (at(field) << 24 | at(field + 1) << 16 | at(field + 2) << 8 | at(field + 3)) + 16;
    // Writes the position back with its highest byte first, shifting by 24, 16, 8 and 0; the
    // conversion to a byte keeps the low 8 bits.
    for (int k = 0; k < 4; ++k) out[field + k] = std::byte(offset >> (24 - 8 * k));
  }
  return out;
}

// The bytes move into a shared vector, so they are not tied to a local of this function. The
// family name is the caller's and needn't match the one inside the font file.
fonts::SharedFace face_of(std::vector<std::byte> bytes, std::string family) {
  return fonts::make_face(fonts::FontData::shared(std::make_shared<const std::vector<std::byte>>(std::move(bytes))), {},
                          0, std::move(family), "Regular", {});
}

TEST(EpubFonts, EmbeddedWholeOrLeftOutWithTheReason) {
  const fonts::SharedFace serif = fonts::FontDb::global().face("Source Serif 4", "Regular");
  ASSERT_TRUE(serif);
  ASSERT_EQ(serif->family(), "Source Serif 4");
  // The installed font has to allow embedding, or the copies with other permissions would prove
  // nothing.
  ASSERT_FALSE(serif->restricted_licence());
  const std::span<const std::byte> file = serif->data();
  // What the lookup finds for each name asked for. "SOURCE serif 4" differs from the face's family
  // just in case and still counts as that family, while "Substituted" gets a face of another
  // family and must be treated as not available. The transparent comparison lets the map be
  // searched with a string view.
  const std::map<std::string, fonts::SharedFace, std::less<>> faces{
      {"Source Serif 4", serif},
      {"SOURCE serif 4", serif},
      {"Restricted", face_of(with_fs_type(file, 0x0002), "Restricted")},
      {"Bitmap", face_of(with_fs_type(file, 0x0200), "Bitmap")},
      {"Editable", face_of(with_fs_type(file, 0x0008), "Editable")},
      {"Collected", face_of(as_collection(file), "Collected")},
      {"Substituted", serif},
  };
  for (const auto& [name, face] : faces) ASSERT_TRUE(face) << name;
  // Nine requests end as three fonts, five warnings and one repeat: "Roman" finds the face that
  // "Book" already brought in. The other spelling of the family is embedded again, because the
  // style sheet uses that name too. Fonts and warnings keep the order of the requests.
  const std::vector<std::pair<std::string, std::string>> pairs{
      {"Source Serif 4", "Book"}, {"Restricted", "Regular"}, {"Bitmap", "Regular"}, {"Editable", "Regular"},
      {"Collected", "Regular"},   {"Substituted", "Bold"},   {"Missing", "Italic"},  {"SOURCE serif 4", "Regular"},
      {"Source Serif 4", "Roman"}};
  const formats::FontChoice chosen = formats::fonts_to_embed(pairs, [&](std::string_view family, std::string_view) {
    const auto it = faces.find(family);
    return it == faces.end() ? nullptr : it->second;
  });
  // The messages name the family and style asked for, not those of the face found.
  EXPECT_EQ(chosen.warnings, (std::vector<std::string>{
                                 "font `Restricted Regular`: its licence doesn't allow embedding; not embedded",
                                 "font `Bitmap Regular`: its licence doesn't allow embedding; not embedded",
                                 "font `Collected Regular` is part of a font collection; not embedded",
                                 "font `Substituted Bold` is not available; not embedded",
                                 "font `Missing Italic` is not available; not embedded",
                             }));
  ASSERT_EQ(chosen.fonts.size(), 3u);
  // The family as the style sheet names it, the style of the face found, the whole file.
  EXPECT_EQ(chosen.fonts[0].family, "Source Serif 4");
  // "Book" was asked for, but the lookup ignores the style and found the Regular face.
  EXPECT_EQ(chosen.fonts[0].style, "Regular");
  EXPECT_EQ(chosen.fonts[0].data.size(), file.size());
  EXPECT_EQ(std::memcmp(chosen.fonts[0].data.data(), file.data(), file.size()), 0);
  EXPECT_EQ(chosen.fonts[1].family, "Editable");
  EXPECT_EQ(chosen.fonts[2].family, "SOURCE serif 4");
}

TEST(EpubFonts, AFaceFoundForTwoStylesGoesInOnce) {
  // Every style of a family lacks finds its nearest face; a copy of the file each time would put
  // the same font into the package once for every style name the style sheet uses.
  const fonts::SharedFace serif = fonts::FontDb::global().face("Source Serif 4", "Regular");
  ASSERT_TRUE(serif);
  std::vector<std::pair<std::string, std::string>> pairs;
  for (int i = 0; i < 50; ++i) pairs.emplace_back("Source Serif 4", fmt::format("Style {}", i));
  const formats::FontChoice chosen =
      formats::fonts_to_embed(pairs, [&](std::string_view, std::string_view) { return serif; });
  ASSERT_EQ(chosen.fonts.size(), 1u);
  EXPECT_EQ(chosen.fonts[0].style, "Regular");
  EXPECT_TRUE(chosen.warnings.empty());
}

TEST(EpubFonts, TheCommandEmbedsOnlyForAReflowableExport) {
  Stage stage(1);
  Recorder rec;
  // The command gets its list of fonts from the writer's query and looks them up itself: the first
  // is installed, the second isn't.
  rec.fonts = {{"Source Serif 4", "Regular"}, {"Nowhere Grotesk", "Bold"}};
  const auto r = formats::export_epub_with(stage.session, Value{{"embedFonts", true}}, rec.writer());
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ((*r)["warnings"], (Value{"font `Nowhere Grotesk Bold` is not available; not embedded"}));
  ASSERT_EQ(rec.options->fonts.size(), 1u);
  EXPECT_EQ(rec.options->fonts[0].family, "Source Serif 4");
  EXPECT_EQ(rec.options->fonts[0].data.size(), fonts::FontDb::global().face("Source Serif 4", "Regular")->data().size());
  // The string "true" is not the boolean and turns nothing on. With a fixed layout the real
  // boolean has no effect either.
  for (const Value& params : {Value{{"embedFonts", "true"}}, Value{{"embedFonts", true}, {"fixedLayout", true}}}) {
    SCOPED_TRACE(params.dump());
    const auto other = formats::export_epub_with(stage.session, params, rec.writer());
    ASSERT_TRUE(other) << other.error().text();
    EXPECT_TRUE(rec.options->fonts.empty());
    // The two results differ in shape: the fixed layout has no `warnings` key, while the
    // reflowable one has an empty list. Both pass.
    EXPECT_FALSE(other->contains("warnings") && !(*other)["warnings"].empty());
  }
}

TEST(EpubFonts, GenericFamiliesFromTheFontClass) {
  using fonts::FontClass;
  // Slab serif shares the generic name of serif. Symbol and other have none, so no entry is made
  // up for them.
  const std::vector<std::pair<FontClass, std::optional<std::string_view>>> classes{
      {FontClass::serif, "serif"},          {FontClass::slab_serif, "serif"},  {FontClass::sans_serif, "sans-serif"},
      {FontClass::script, "cursive"},       {FontClass::monospaced, "monospace"}, {FontClass::decorative, "fantasy"},
      {FontClass::symbol, std::nullopt},    {FontClass::other, std::nullopt}};
  for (const auto& [font_class, generic] : classes) EXPECT_EQ(formats::generic_family(font_class), generic);

  Stage stage(1);
  Recorder rec;
  // Source Serif 4 comes in two styles but is expected once, and the family that isn't installed
  // has no class and so no entry.
  rec.fonts = {{"Source Serif 4", "Regular"}, {"JetBrains Mono", "Regular"}, {"Source Serif 4", "Bold"},
               {"Source Sans 3", "Regular"},  {"Nowhere Grotesk", "Regular"}};
  const formats::GenericFamilies expected{
      {"JetBrains Mono", "monospace"}, {"Source Sans 3", "sans-serif"}, {"Source Serif 4", "serif"}};
  // No embedding is asked for, yet the generic names are filled in, as the HTML export below does
  // as well.
  ASSERT_TRUE(formats::export_epub_with(stage.session, Value::object(), rec.writer()));
  EXPECT_EQ(rec.options->generic_families, expected);
  ASSERT_TRUE(formats::export_html_with(stage.session, Value::object(), rec.writer()));
  EXPECT_EQ(rec.html_options->generic_families, expected);
}

// Has a bounding box of 20 × 10 and draws into it, which is enough for a preview. The EPS after it
// has no box and can't be previewed.
constexpr std::string_view k_drawn_eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 20 10\n0 0 20 10 rectfill\n";
constexpr std::string_view k_boxless_eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%Title: no box\n";

struct EpsPreviews : ::testing::Test {
  Stage stage{1};
  Recorder rec;

  // Adds an asset without placing it, so a test decides which ones a frame shows.
  doc::AssetId asset(std::string name, std::string mime, std::string_view bytes) {
    doc::AssetId id;
    stage.change([&](doc::Document& d) {
      doc::Asset a;
      a.id = doc::AssetId{d.alloc()};
      a.name = std::move(name);
      a.mime = std::move(mime);
      a.bytes = base::Shared<doc::Bytes>(doc::Bytes(bytes.begin(), bytes.end()));
      id = d.add_asset(std::move(a));
    });
    return id;
  }
  // Places the asset in a 50 × 50 pt frame and also lists the frame in the recorder's reading
  // order, which is where the preview pass looks for graphics.
  doc::ItemId frame(doc::AssetId asset, std::optional<doc::AssetId> poster = std::nullopt) {
    const doc::ItemId id = stage.rect(0, {10, 10, 60, 60}, [&](doc::Item& item) {
      doc::Graphic g;
      g.asset = asset;
      g.size = {50, 50};
      item.content.kind = g;
      if (poster) item.extras.make_mut().media = doc::MediaOptions{.poster = poster};
    });
    rec.order.emplace_back(id);
    return id;
  }
  // An asset of the document the writer was last given. It needs an export to have run, and the
  // reference holds until the next one replaces the recorded document.
  const doc::Asset& handed(doc::AssetId id) const { return *rec.handed->assets->at(id); }
};

TEST_F(EpsPreviews, GoInPlaceOfTheGraphics) {
  const doc::AssetId drawn = asset("drawn.eps", "application/postscript", k_drawn_eps);
  const doc::AssetId boxless = asset("boxless.eps", "application/postscript", k_boxless_eps);
  const doc::AssetId photo = asset("photo.jpg", "image/jpeg", "\xFF\xD8\xFF\xE0");
  const doc::AssetId video = asset("clip.mp4", "video/mp4", "....ftypmp42");
  const doc::AssetId poster = asset("poster.eps", "application/postscript",
                                    "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 8 8\n");
  // In the document but in no frame, so the reading order doesn't lead to it. It must keep its EPS
  // bytes although they could be drawn.
  const doc::AssetId unlisted = asset("unlisted.eps", "application/postscript", std::string(k_drawn_eps) + "%%EOF\n");
  frame(drawn);
  // A second frame for the same asset, which needs just one preview.
  frame(drawn);
  frame(boxless);
  frame(photo);
  frame(video, poster);
  // These two blocks, one at each end of the order, name a story and an item the document doesn't
  // have. The pass must step over them and still reach the frames between.
  rec.order.insert(rec.order.begin(), doc::StoryId{999});
  rec.order.emplace_back(doc::ItemId{999'999});
  const formats::Previewed previewed = formats::eps_previews(stage.doc(), rec.writer());
  EXPECT_EQ(previewed.warnings, (std::vector<std::string>{"boxless.eps: unusable EPS preview; graphic omitted"}))
      << "each asset once";
  ASSERT_TRUE(previewed.doc);
  const auto& assets = *previewed.doc->assets;
  // The poster is no graphic of a frame but part of the video's media options, and it is converted
  // all the same. The bytes are checked too, as a new type alone would prove nothing.
  for (const doc::AssetId id : {drawn, poster}) {
    EXPECT_EQ(assets.at(id)->mime, "image/png");
    EXPECT_EQ(images::codec::guess_format(*assets.at(id)->bytes), images::codec::Format::png);
  }
  EXPECT_EQ(assets.at(boxless)->mime, "image/png");
  // The unusable EPS stays in the list as an empty PNG instead of being removed, so the frame's
  // link to it still finds an asset.
  EXPECT_TRUE(assets.at(boxless)->bytes->empty());
  for (const doc::AssetId id : {photo, video, unlisted}) EXPECT_EQ(*assets.at(id), *stage.doc().assets->at(id));
  EXPECT_EQ(stage.doc().assets->at(drawn)->mime, "application/postscript") << "the document is left as it was";

  // Through both commands, the warning after the fonts' and before the alt texts'.
  rec.fonts = {{"Nowhere Grotesk", "Bold"}};
  // Stands for what the package writer itself found. The command turns each name into a full alt
  // text warning and passes the `left_out` messages on as they are.
  rec.without_alt = {"photo.jpg"};
  rec.left_out = {"image odd.xyz could not be converted and was left out"};
  const auto epub = formats::export_epub_with(stage.session, Value{{"embedFonts", true}}, rec.writer());
  ASSERT_TRUE(epub) << epub.error().text();
  // The alt texts are the package's own pass's: the query is not asked again.
  EXPECT_EQ((*epub)["warnings"], (Value{"font `Nowhere Grotesk Bold` is not available; not embedded",
                                        "boxless.eps: unusable EPS preview; graphic omitted",
                                        "image odd.xyz could not be converted and was left out",
                                        "photo.jpg: no alt text (Object Export Options); exported as decorative (alt=\"\")"}));
  EXPECT_EQ(handed(drawn).mime, "image/png");
  const auto html = formats::export_html_with(stage.session, Value::object(), rec.writer());
  ASSERT_TRUE(html) << html.error().text();
  // The HTML result has neither font nor alt text warnings, although the recorder still holds the
  // names for both.
  EXPECT_EQ((*html)["warnings"], (Value{"boxless.eps: unusable EPS preview; graphic omitted"}));
  EXPECT_EQ(handed(drawn).mime, "image/png");
}

TEST_F(EpsPreviews, WithoutEpsTheDocumentIsNotCopied) {
  frame(asset("photo.jpg", "image/jpeg", "\xFF\xD8\xFF\xE0"));
  frame(asset("clip.mp4", "video/mp4", "....ftypmp42"), asset("poster.jpg", "image/jpeg", "\xFF\xD8\xFF\xE0"));
  const formats::Previewed previewed = formats::eps_previews(stage.doc(), rec.writer());
  // No copied document means that the caller goes on with the one it has. Neither the JPEG nor the
  // video with a JPEG poster calls for a preview.
  EXPECT_FALSE(previewed.doc);
  EXPECT_TRUE(previewed.warnings.empty());
}

TEST(ExportEpub, MarkedItemsGoInAsImagesAt144Ppi) {
  Stage stage(2);
  Recorder rec;
  const auto mark = [](doc::Item& i) { i.extras.make_mut().export_options.make_mut().rasterize = true; };
  const doc::ItemId marked = stage.rect(0, {10, 10, 60, 60}, mark);
  // Marked like the first square but hidden, so there is nothing to show as a picture and the item
  // stays as it is.
  const doc::ItemId hidden = stage.rect(0, {70, 10, 120, 60}, [&](doc::Item& i) {
    mark(i);
    i.hidden = true;
  });
  const doc::ItemId plain = stage.rect(0, {10, 70, 60, 120});
  std::string words;
  // Long enough, at 40 sentences, to overflow the 260 × 60 pt frame, so the story really runs on
  // into the second frame threaded below.
  for (int i = 0; i < 40; ++i) words += "Words that run on into the next frame. ";
  const auto [first, story] = stage.text(0, {20, 200, 280, 260}, words);
  ASSERT_TRUE(stage.session.execute("text.thread", Value{{"from", first.value}, {"rect", Value::array({20, 20, 280, 380})},
                                                         {"spread", 1}}));
  // Marked, but one of two frames of its story. Turning it into a picture would take its part out
  // of the running text, and the check below expects it to be kept.
  stage.change([&](doc::Document& d) { d.update_item(first, mark); });
  const auto [single, lone] = stage.text(1, {20, 390, 100, 399}, "Alone");
  stage.change([&](doc::Document& d) { d.update_item(single, mark); });

  ASSERT_TRUE(formats::export_epub_with(stage.session, Value::object(), rec.writer()));
  const doc::Document& d = *rec.handed;
  // A replaced item is gone under its old id, and the picture in its place is a new item.
  EXPECT_EQ(d.item(marked), nullptr);
  EXPECT_EQ(d.item(single), nullptr) << "a story in one frame is not threaded";
  for (const doc::ItemId kept : {hidden, plain, first}) EXPECT_NE(d.item(kept), nullptr) << kept.value;
  // The raster of the square's region (its reach and 2 pt around it) at 144 ppi.
  const doc::Item& square = *stage.doc().item(marked);
  // The margin is added on both sides of the 50 pt square. With no effects and a stroke reaching
  // 0.5 pt it would be 50 + 2 × 2.5 = 55 pt.
  const double side = 50 + 2 * (render::effect_outset(square) + square.stroke->extent() + 2);
  // 144 ppi is two pixels to a point, rounded up so that the edge isn't cut off: 55 pt would give
  // 110 pixels.
  const auto px = static_cast<std::uint32_t>(std::ceil(side * 144 / 72));
  const doc::Item* picture = nullptr;
  for (const auto& item : (*d.spreads)[0]->items)
    if (item->graphic() && d.assets->at(item->graphic()->asset)->name == fmt::format("effects-{}.png", marked.value))
      picture = &*item;
  ASSERT_TRUE(picture);
  EXPECT_EQ(d.assets->at(picture->graphic()->asset)->pixels, (std::array<std::uint32_t, 2>{px, px}));
  EXPECT_TRUE(stage.doc().item(marked)) << "the document is left as it was";
  // A fixed layout shows the pages as they are.
  ASSERT_TRUE(formats::export_epub_with(stage.session, Value{{"fixedLayout", true}}, rec.writer()));
  EXPECT_NE(rec.handed->item(marked), nullptr);
}

TEST(ExportEpub, FixedLayoutPagesWithTheirText) {
  Stage stage(3);
  Recorder rec;
  // The character in the middle is from the private use area and has no meaning as text, so it is
  // dropped and the word closes up to "Alpha".
  stage.text(0, {20, 20, 280, 120}, "Al\uF8FFpha");
  // The empty line and the one of spaces are left out of the page's text, so "Gamma" follows
  // "Beta" directly.
  stage.text(0, {20, 200, 280, 300}, "Beta\n\n  \nGamma");
  // A no-break space counts as blank here, so this page has a text frame and still gets an empty
  // text.
  stage.text(1, {20, 20, 280, 120}, " \u00A0 ");
  stage.text(2, {20, 20, 280, 120}, "Delta");
  rec.fonts = {{"Nowhere Grotesk", "Bold"}};
  const auto r = formats::export_epub_with(stage.session, Value{{"fixedLayout", true}, {"embedFonts", true}}, rec.writer());
  ASSERT_TRUE(r) << r.error().text();
  // The fixed layout answers with `pages` in place of `warnings`. Embedding was asked for with a
  // missing font, but no fonts are considered and so nothing is reported.
  EXPECT_EQ(*r, (Value{{"base64", "Zml4ZWQ="}, {"bytes", 5}, {"pages", 3}}));
  ASSERT_EQ(rec.pages.size(), 3u);
  // Both frames of the page in reading order, every line ended by a newline, the last one too.
  EXPECT_EQ(rec.pages[0].text, "Alpha\nBeta\nGamma\n");
  EXPECT_EQ(rec.pages[1].text, "");
  EXPECT_EQ(rec.pages[2].text, "Delta\n");
  for (const FixedPage& p : rec.pages) {
    EXPECT_EQ(p.width, 300);
    EXPECT_EQ(p.height, 400);
    EXPECT_EQ(png_size(p.png), (std::pair<std::uint32_t, std::uint32_t>{600, 800}));
  }
  EXPECT_TRUE(rec.options->fonts.empty());

  // A page too large to render is left out; "fixedLayout" false does not stop the fixed variant.
  stage.change([](doc::Document& d) {
    // Spreads are shared, so a copy is changed and put back in place of the old one.
    doc::Spread spread = *(*d.spreads)[1];
    // At 144 ppi 20,000 pt would be 40,000 pixels a side, 1.6 billion in all.
    spread.pages[0].width = spread.pages[0].height = 20'000;
    d.spreads.make_mut()[1] = base::Shared<doc::Spread>(std::move(spread));
  });
  const auto fewer = formats::export_fixed_epub_with(stage.session, Value{{"fixedLayout", false}}, rec.writer());
  ASSERT_TRUE(fewer) << fewer.error().text();
  // The count is of the pages written, not of those in the document, and the export succeeds
  // without the middle one.
  EXPECT_EQ((*fewer)["pages"], 2);
  ASSERT_EQ(rec.pages.size(), 2u);
  // The pages after the one left out move up: the third page's text is now at index 1.
  EXPECT_EQ(rec.pages[1].text, "Delta\n");
}

TEST(ExportEpub, PathResultAndTheWriterError) {
  Stage stage(1);
  Recorder rec;
  const TempFile out("book.epub");
  const auto r = formats::export_epub_with(stage.session, Value{{"path", out.path().string()}}, rec.writer());
  ASSERT_TRUE(r) << r.error().text();
  // With a path the answer names the file and leaves out the Base64 text, while the byte count
  // stays.
  EXPECT_EQ(*r, (Value{{"path", out.path().string()}, {"bytes", 4}, {"warnings", Value::array()}}));
  EXPECT_EQ(text_of(out.path()), "epub");
  formats::EpubWriter failing = rec.writer();
  failing.epub = [](const doc::Document&, const EpubOptions&) -> std::expected<formats::EpubPackage, std::string> {
    return std::unexpected(std::string("the package is broken"));
  };
  // Holds old content that a failed export must not touch, so the package has to be complete
  // before the file is opened for writing.
  const TempFile untouched("kept.epub", "old");
  const auto failed = formats::export_epub_with(stage.session, Value{{"path", untouched.path().string()}}, failing);
  ASSERT_FALSE(failed);
  // The writer's message is the command's error, word for word.
  EXPECT_EQ(failed.error().text(), "the package is broken");
  EXPECT_EQ(text_of(untouched.path()), "old");
}

TEST(ExportEpub, TheCommandsWriteThroughTheSessionsSeam) {
  Stage stage(1);
  Recorder rec;
  // From here the commands, run by name, reach the recorder. One more call for each shows that
  // none of them goes round the session's writer or asks it for a package twice.
  stage.session.seams().epub = rec.writer();
  for (const char* id : {"file.exportEpub", "file.exportFixedEpub", "file.exportHtml"}) {
    SCOPED_TRACE(id);
    const int before = rec.calls;
    const auto r = stage.session.execute(id, Value::object());
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(rec.calls, before + 1);
  }
}

TEST(ExportEpub, TheProgramsWriterListsTheStyleSheetFonts) {
  Stage stage(1);
  stage.change([](doc::Document& d) {
    doc::Styles& styles = d.styles_mut();
    // "Again" repeats the font of "Sans", so the list must name that pair once although two styles
    // use it.
    for (const auto& [name, family, style] :
         {std::tuple{"Sans", "Source Sans 3", "Regular"}, std::tuple{"Lost", "Nowhere Grotesk", "Bold"},
          std::tuple{"Again", "Source Sans 3", "Regular"}}) {
      doc::ParagraphStyle p;
      p.name = name;
      p.chars.set_font_family(family).set_font_style(style);
      styles.paragraph.push_back(std::move(p));
    }
  });
  formats::EpubWriter& seam = stage.session.seams().epub;
  // The first pair comes from the styles the new document already had. The added ones follow in
  // the order of the styles, with the missing font still listed: whether a font is installed is
  // decided later, by the command.
  EXPECT_EQ(seam.stylesheet_fonts(stage.doc()), (std::vector<std::pair<std::string, std::string>>{
                                                    {"Source Serif 4", "Regular"},
                                                    {"Source Sans 3", "Regular"},
                                                    {"Nowhere Grotesk", "Bold"}}));
  // The fonts the command chooses from that list, handed to a package writer.
  Recorder rec;
  formats::EpubWriter writer = rec.writer();
  // Takes the program's font query over into the recording writer before `seam`, a reference into
  // the session, is overwritten. The command then works on the real list while the package goes to
  // the recorder.
  writer.stylesheet_fonts = seam.stylesheet_fonts;
  seam = writer;
  const auto r = stage.session.execute("file.exportEpub", Value{{"embedFonts", true}});
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ((*r)["warnings"], (Value{"font `Nowhere Grotesk Bold` is not available; not embedded"}));
  std::vector<std::string> families;
  for (const formats::EmbeddedFont& f : rec.options->fonts) families.push_back(f.family);
  // The fonts follow the order of the list, without the one that isn't installed.
  EXPECT_EQ(families, (std::vector<std::string>{"Source Serif 4", "Source Sans 3"}));
  EXPECT_EQ(rec.options->generic_families,
            (formats::GenericFamilies{{"Source Sans 3", "sans-serif"}, {"Source Serif 4", "serif"}}));
}

TEST(ExportHtml, ParametersAndResult) {
  Stage stage(1);
  Recorder rec;
  struct Case {
    Value params;
    std::optional<std::string> title, language;
  };
  // Values of the wrong type count as not given and an empty title is kept, as for the EPUB. A
  // missing language stays unset here, where the EPUB export fills in "en".
  const std::vector<Case> cases{
      {Value::object(), std::nullopt, std::nullopt},
      {Value{{"title", ""}, {"language", "de"}}, "", "de"},
      {Value{{"title", 3}, {"language", false}}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params.dump());
    const auto r = formats::export_html_with(stage.session, c.params, rec.writer());
    ASSERT_TRUE(r) << r.error().text();
    // `bytes` is the length of the text, 7 for "<html/>".
    EXPECT_EQ(*r, (Value{{"text", "<html/>"}, {"bytes", 7}, {"warnings", Value::array()}}));
    EXPECT_EQ(rec.html_options->title, c.title);
    EXPECT_EQ(rec.html_options->language, c.language);
  }
  const TempFile out("page.html");
  const auto written = formats::export_html_with(stage.session, Value{{"path", out.path().string()}}, rec.writer());
  ASSERT_TRUE(written) << written.error().text();
  // A path takes the place of `text` in the answer, and the file holds exactly what would have
  // been answered.
  EXPECT_EQ(*written, (Value{{"path", out.path().string()}, {"bytes", 7}, {"warnings", Value::array()}}));
  EXPECT_EQ(text_of(out.path()), "<html/>");
}

}  // namespace
}  // namespace vt::engine::export_kit
