/*
 * Builds small PDFs with optional content and takes them through two stages: `prepare` finds the
 * hidden layers and marks them in an appended update, and `register_layers` turns those marks into
 * the catalog's optional content properties. The tests feed the bytes of the first stage into the
 * second, then read the result as raw object text, as qpdf's view of the properties and as
 * rendered pixels. Further tests drive the layer under `prepare` directly: appending an update,
 * following the chain of cross-reference sections, and reading one trailer within its limits. The
 * last test covers the helpers for warnings, references and dictionary edits.
 */
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>

#include <nlohmann/json.hpp>

#include "pdf/export/layers.h"
#include "pdf/tests/update_fixtures.h"
#include "pdf/transitions.h"

namespace vt::pdf::optional_content {
namespace {

using test_update::bytes;
using test_update::layers_pdf;
using test_update::oc_properties;
using test_update::text;
using test_update::tool_complaints;

std::string message(const PdfError& e) { return e.detail; }

// Leaving `hide` out lets the file's own default configuration decide what is hidden. A given list
// of names takes the place of that configuration.
std::expected<Variant, PdfError> prepared(const std::string& pdf,
                                          const std::optional<std::vector<std::string>>& hide = std::nullopt) {
  return prepare(base::Shared<doc::Bytes>(bytes(pdf)), hide);
}

// Cuts the object's text out of the file by its offsets. A missing object gives a marker text
// instead, so a comparison with an expected body fails and prints the reason.
std::string body_of(const std::string& pdf, std::uint64_t num) {
  const auto at = transitions::object(pdf, num);
  return at ? pdf.substr(at->start, at->end - at->start) : std::string("(missing)");
}

// Which of the three marks show at 72 dpi, by a tool.
struct Shown {
  bool red, blue, green;
  friend bool operator==(const Shown&, const Shown&) = default;
};
// Renders page 1 to a binary PPM and samples one pixel inside each mark. At 72 dpi a point is a
// pixel, so the 200 by 100 point page gives 200 by 100 pixels of three bytes.
Shown shown(const std::string& pdf, const std::string& tool) {
  test_pdf::TempFile file(pdf), out;
  const std::string cmd =
      tool == "mutool" ? fmt::format("mutool draw -q -r 72 -c rgb -F pnm -o {} {} 1 2>/dev/null", out.path(), file.path())
                       : fmt::format("pdftoppm -r 72 -f 1 -l 1 {} > {} 2>/dev/null", file.path(), out.path());
  (void)test_tools::run_command(cmd);
  const std::string ppm = out.read();
  const auto header = ppm.find("255\n");
  // The tool's exit status is dropped, so a failed run shows up here as too little output. It then
  // reports no mark at all, which differs from each expectation in these tests, since they all
  // want at least one mark. The size floor also keeps the sampling in bounds: the farthest sample,
  // (100, 95), starts 57300 bytes into the pixels.
  if (ppm.size() < 200 * 100 * 3 || header == std::string::npos) return {false, false, false};
  const auto px = [&](int x, int y) {
    // The pixels begin after the four bytes of "255\n", in rows from the top. Pixel (50, 40)
    // starts (40 * 200 + 50) * 3 = 24150 bytes into them.
    const std::size_t at = header + 4 + (static_cast<std::size_t>(y) * 200 + static_cast<std::size_t>(x)) * 3;
    return std::array<int, 3>{static_cast<unsigned char>(ppm[at]), static_cast<unsigned char>(ppm[at + 1]),
                              static_cast<unsigned char>(ppm[at + 2])};
  };
  return {px(50, 40) == std::array<int, 3>{255, 0, 0}, px(150, 40) == std::array<int, 3>{0, 0, 255},
          px(100, 95) == std::array<int, 3>{0, 255, 0}};
}

// [SECTION] preparing and registering

TEST(Layers, DefaultOffIsMarkedThenRegisteredAndLeftOutByTheTools) {
  const std::string pdf = layers_pdf("<< /OFF [6 0 R] >>");
  const auto v = prepared(pdf);
  ASSERT_TRUE(v) << message(v.error());
  EXPECT_EQ(v->hidden, (std::vector<Id>{{6, 0}}));
  EXPECT_FALSE(v->note);
  EXPECT_TRUE(v->needs_registration);
  const std::string marked = text(*v->bytes);
  // The update must be purely appended: the offsets in the old cross-reference section hold only
  // while the bytes before it stay where they were.
  EXPECT_EQ(marked.substr(0, pdf.size()), pdf);
  EXPECT_EQ(body_of(marked, 6), "\n<<\n/Name (Blue)\n/Type /OCG\n/VellumtroveHiddenOCG true\n>>\n");
  EXPECT_EQ(body_of(marked, 5), body_of(pdf, 5));  // visible with a readable name: not edited
  EXPECT_EQ(tool_complaints(marked), "");

  const auto out = register_layers(*v->bytes);
  ASSERT_TRUE(out) << message(out.error());
  const std::string reg = text(*out);
  EXPECT_EQ(tool_complaints(reg), "");
  // The search starts behind the marked input because the first update, with its marker, remains
  // in the file. Just the newly appended part has to be free of it.
  EXPECT_EQ(reg.find("VellumtroveHiddenOCG", marked.size()), std::string::npos);
  const auto oc = oc_properties(reg);
  EXPECT_EQ(oc["/D"]["/OFF"], (nlohmann::json{"6 0 R"})) << oc;
  EXPECT_EQ(oc["/D"]["/BaseState"], "/ON");
  EXPECT_EQ(oc["/OCGs"], (nlohmann::json{"5 0 R", "6 0 R", "7 0 R"}));
  EXPECT_EQ(shown(reg, "mutool"), (Shown{true, false, true}));
  EXPECT_EQ(shown(reg, "pdftoppm"), (Shown{true, false, true}));
}

TEST(Layers, BaseStateOffHidesAllButTheOnList) {
  const auto v = prepared(layers_pdf("<< /BaseState /OFF /ON [5 0 R] >>"));
  ASSERT_TRUE(v) << message(v.error());
  // With the base state off, all three layers start hidden and the ON list takes out layer 5,
  // which leaves 6 and 7. Registration then writes the same result as a plain OFF list.
  EXPECT_EQ(v->hidden, (std::vector<Id>{{6, 0}, {7, 0}}));
  const auto out = register_layers(*v->bytes);
  ASSERT_TRUE(out);
  EXPECT_EQ(oc_properties(text(*out))["/D"]["/OFF"], (nlohmann::json{"6 0 R", "7 0 R"}));
  EXPECT_EQ(shown(text(*out), "pdftoppm"), (Shown{true, false, false}));
}

TEST(Layers, ANameChoiceHidesByNameAndEditsEveryLayer) {
  // The file hides layer 6, but the choice of "Red" replaces that, so 5 is hidden and 6 shows.
  // Naming "Red" twice still gives one entry.
  const auto v = prepared(layers_pdf("<< /OFF [6 0 R] >>"), std::vector<std::string>{"Red", "Red"});
  ASSERT_TRUE(v) << message(v.error());
  EXPECT_EQ(v->hidden, (std::vector<Id>{{5, 0}}));
  const std::string marked = text(*v->bytes);
  EXPECT_NE(body_of(marked, 5).find("/VellumtroveHiddenOCG true"), std::string::npos);
  // Layer 6 gets an explicit false, which records that the choice overrules the file's own OFF
  // list. The rendering below shows blue again and red gone.
  EXPECT_NE(body_of(marked, 6).find("/VellumtroveHiddenOCG false"), std::string::npos);
  const auto out = register_layers(*v->bytes);
  ASSERT_TRUE(out);
  EXPECT_EQ(shown(text(*out), "mutool"), (Shown{false, true, true}));

  // A name the file does not have, with and without optional content.
  for (const auto& pdf : {layers_pdf(""), test_update::pages_pdf(1)}) {
    // A single unmatched name refuses the whole request instead of being skipped, whether or not
    // the file has layers.
    const auto missing = prepared(pdf, std::vector<std::string>{"Yellow"});
    ASSERT_FALSE(missing);
    EXPECT_EQ(message(missing.error()), kMissingLayer);
  }
}

TEST(Layers, OnOnlyLayersAndUnreadableNamesGiveTheirNotes) {
  // Layer 7 is named only by the configuration, not in the group list.
  const auto v = prepared(layers_pdf("<< /ON [7 0 R] /OFF [6 0 R] >>", "(Green)", "[5 0 R 6 0 R]"));
  ASSERT_TRUE(v) << message(v.error());
  EXPECT_EQ(v->note, std::string(kListIncomplete));
  // Layer 7 is reported through the note but is not counted as hidden; the OFF list still applies
  // to layer 6.
  EXPECT_EQ(v->hidden, (std::vector<Id>{{6, 0}}));
  // A name that is no string gets a generated one; visibility stays.
  const auto named = prepared(layers_pdf("<< >>", "12"));
  ASSERT_TRUE(named) << message(named.error());
  EXPECT_EQ(named->note, std::string(kNameGenerated));
  // The generated name holds the object and generation numbers, here 7 and 0. Layer 7 is therefore
  // edited although it is visible, and its marker says false.
  const std::string marked = text(*named->bytes);
  EXPECT_NE(body_of(marked, 7).find("/Name (Placed PDF layer 7 0)"), std::string::npos) << body_of(marked, 7);
  EXPECT_NE(body_of(marked, 7).find("/VellumtroveHiddenOCG false"), std::string::npos);
  // Looks for a second /Name after the first: the unusable value must be replaced, since a
  // dictionary may hold a key just once.
  EXPECT_EQ(body_of(marked, 7).find("/Name", body_of(marked, 7).find("/Name") + 1), std::string::npos);
  // An unreadable base state shows every layer.
  const auto odd = prepared(layers_pdf("<< /BaseState /Unchanged /OFF [6 0 R] >>"));
  ASSERT_TRUE(odd);
  // The OFF list names layer 6, yet it is ignored together with the base state. With nothing to
  // mark, no update is appended and the bytes equal the input.
  EXPECT_TRUE(odd->hidden.empty());
  EXPECT_EQ(odd->note, std::string(kStateUnreadable));
  EXPECT_EQ(odd->bytes, base::Shared<doc::Bytes>(bytes(layers_pdf("<< /BaseState /Unchanged /OFF [6 0 R] >>"))));
}

TEST(Layers, RefusedStates) {
  struct Case {
    std::string_view what;
    std::string pdf;
    std::string_view error;
  };
  // Contradictions and wrong types are refused, not repaired. `/OFF 6 0 R` leads to the layer's
  // dictionary where an array is needed, and `[6]` holds a number where a reference is needed.
  const Case cases[] = {
      {"on and off", layers_pdf("<< /ON [6 0 R] /OFF [6 0 R] >>"), kInvalidState},
      {"OFF not an array", layers_pdf("<< /OFF 6 0 R >>"), kInvalidState},
      {"a direct element", layers_pdf("<< /OFF [6] >>"), kInvalidState},
      {"OCGs not an array", layers_pdf("<< >>", "(Green)", "5 0 R"), kInvalidState},
      {"not a PDF", "junk", kInvalidState},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what));
    const auto v = prepared(c.pdf);
    ASSERT_FALSE(v);
    EXPECT_EQ(message(v.error()), c.error);
  }
  // Encrypted files cannot be edited.
  const std::string encrypted = test_pdf::qpdf(layers_pdf("<< /OFF [6 0 R] >>"), "--encrypt u o 256 --");
  // Without this check a failed qpdf run would hand over an empty file, whose refusal could pass
  // for the refusal of an encrypted one.
  ASSERT_FALSE(encrypted.empty());
  const auto e = prepared(encrypted);
  ASSERT_FALSE(e);
  EXPECT_EQ(message(e.error()), kInvalidState);
}

TEST(Layers, AnOutputWithoutLayersIsReturnedAsItIs) {
  const std::string pdf = test_update::pages_pdf(1);
  const auto out = register_layers(bytes(pdf));
  ASSERT_TRUE(out);
  EXPECT_EQ(text(*out), pdf);
  const auto v = prepared(pdf);
  ASSERT_TRUE(v);
  // Tells the caller that this placed file brings no layers to register.
  EXPECT_FALSE(v->needs_registration);
}

// [SECTION] the update over other kinds of sections

TEST(Layers, ALastSectionThatIsAStreamGetsAPlainTrailer) {
  // Object streams and a cross-reference stream: the layers have no offset of their own.
  const std::string streams = test_pdf::qpdf(layers_pdf("<< /OFF [6 0 R] >>"), "--object-streams=generate");
  ASSERT_FALSE(streams.empty());
  const auto v = prepared(streams);
  ASSERT_TRUE(v) << message(v.error());
  const std::string out = text(*v->bytes);
  // Ghostscript cannot follow a table's Prev to a stream, but only our writer reads this file, and
  // it writes the placed objects into a table of its own.
  EXPECT_TRUE(test_pdf::qpdf_check(out));
  // The last startxref gives the offset of the appended section, whose trailer dictionary is then
  // read back.
  const auto t = trailer_at(out, transitions::int_after(out.substr(out.rfind("startxref")), "startxref").value());
  ASSERT_TRUE(t);
  // These keys describe the old cross-reference stream itself. Copied into a plain trailer they
  // would claim a stream, a length or a filter that the table does not have.
  for (const auto* gone : {"Type", "W", "Index", "Length", "Filter", "DecodeParms", "XRefStm"})
    EXPECT_FALSE(syntax::dict_value(*t, gone)) << gone;
  EXPECT_TRUE(syntax::dict_value(*t, "Root"));
  // Prev must be the offset that the source's own last startxref gave, or the objects of the
  // original would be out of reach.
  EXPECT_EQ(syntax::dict_value(*t, "Prev"),
            transitions::int_after(streams.substr(streams.rfind("startxref")), "startxref").transform([](auto n) {
              return fmt::format("{}", n);
            }));
  // What the reader's serialisation gives for a dictionary that was inside an object stream.
  const auto layer = body_of(out, 6);
  EXPECT_EQ(layer, "\n<<\n/Name (Blue)\n/Type /OCG\n/VellumtroveHiddenOCG true\n>>\n");
  const auto reg = register_layers(*v->bytes);
  ASSERT_TRUE(reg);
  EXPECT_EQ(shown(text(*reg), "pdftoppm"), (Shown{true, false, true}));
}

// A file whose chain of sections is `n` long; with `loop`, the newest section's Prev points at
// the section after the first, which leads back to the newest.
std::string chain(int n, bool loop = false) {
  std::string pdf = test_update::pages_pdf(1);
  std::vector<std::size_t> offsets = {transitions::last_trailer(pdf)->startxref};
  // The base file is the first section, so n - 1 more are appended; each is an empty table that
  // costs no objects.
  for (int i = 1; i < n; ++i) {
    const std::size_t own = pdf.size();
    // With `loop`, the newest section names its own offset as Prev, so following the chain comes
    // back to the same section without end.
    const std::size_t prev = loop && i == n - 1 ? own : offsets.back();
    offsets.push_back(own);
    pdf += fmt::format("xref\n0 0\ntrailer\n<</Size 5/Root 1 0 R/Prev {}>>\nstartxref\n{}\n%%EOF\n", prev, own);
  }
  return pdf;
}

TEST(Layers, TheChainOfSectionsIsBoundedAndLoopsAreRefused) {
  const ObjectEdit edit{{1, 0}, "<</Type/Catalog/Pages 2 0 R>>"};
  const auto run = [&](const std::string& pdf) { return append(bytes(pdf), std::span(&edit, 1), Id{1, 0}); };
  // A chain of exactly kMaxSections is still accepted, and one more is refused below. The bound is
  // thus inclusive.
  const auto ok = run(chain(static_cast<int>(kMaxSections)));
  ASSERT_TRUE(ok) << message(ok.error());
  EXPECT_EQ(tool_complaints(text(*ok)), "");
  // Cuts away the input by its length, which leaves just what `append` wrote.
  const std::string tail = text(*ok).substr(chain(static_cast<int>(kMaxSections)).size());
  EXPECT_EQ(tail.substr(0, 9), "\n1 0 obj\n");
  // A table entry must be exactly 20 bytes, so "n" is followed by a two-byte line end.
  EXPECT_NE(tail.find(" 00000 n\r\ntrailer\n"), std::string::npos);
  for (const auto& bad : {chain(static_cast<int>(kMaxSections) + 1), chain(4, true)}) {
    const auto refused = run(bad);
    ASSERT_FALSE(refused);
    EXPECT_EQ(message(refused.error()), kDamagedXref);
  }
  // An offset that reaches no section, an Encrypt entry, a Size that is not positive.
  std::string pdf = test_update::pages_pdf(1);
  // Offset 3 falls inside the file's header line, where no section starts.
  EXPECT_EQ(message(run(pdf.substr(0, pdf.rfind("startxref")) + "startxref\n3\n%%EOF\n").error()), kDamagedXref);
  std::string enc = pdf;
  enc.replace(enc.find("/Root 1 0 R"), 11, "/Root 1 0 R /Encrypt 9 0 R");
  EXPECT_EQ(message(run(enc).error()), kInvalidState);
  std::string zero = pdf;
  // Both texts are seven bytes long, so the offsets stay right and the Size alone is at fault.
  zero.replace(zero.find("/Size 5"), 7, "/Size 0");
  EXPECT_EQ(message(run(zero).error()), kDamagedXref);
}

TEST(Layers, TheSharedTrailerReaderKeepsToItsWindowAndCounts) {
  // A subsection of kMaxSubsectionEntries entries is read; one more is refused.
  const auto table = [](std::uint32_t entries, std::size_t padding) {
    std::string t = fmt::format("xref\n0 {}\n", entries);
    for (std::uint32_t i = 0; i < entries; ++i) t += "0 0 n\n";
    return t + std::string(padding, ' ') + "trailer\n<</Size 1>>";
  };
  EXPECT_EQ(trailer_at(table(syntax::kMaxSubsectionEntries, 0), 0), "<</Size 1>>");
  EXPECT_FALSE(trailer_at(table(syntax::kMaxSubsectionEntries + 1, 0), 0));
  // The dictionary must end inside the window from the offset.
  const std::string head = "%\n" + table(1, 0);
  // Leaves the two leading bytes out of the count. The unpadded table is 34 bytes, so the fill is
  // the window less 34: the dictionary's last byte is the window's last, and one more space pushes
  // it out.
  const std::size_t fill = syntax::kSectionWindow - (head.size() - 2);
  EXPECT_EQ(trailer_at("%\n" + table(1, fill), 2), "<</Size 1>>");
  EXPECT_FALSE(trailer_at("%\n" + table(1, fill + 1), 2));
  // A stream section only when it says it is one.
  EXPECT_EQ(trailer_at("7 0 obj <</Type/XRef/Size 8>> stream\n", 0), "<</Type/XRef/Size 8>>");
  EXPECT_FALSE(trailer_at("7 0 obj <</Type/Catalog/Size 8>> stream\n", 0));
  // The right Type is not enough; the dictionary must also be followed by the stream keyword.
  EXPECT_FALSE(trailer_at("7 0 obj <</Type/XRef/Size 8>> endobj", 0));
}

// [SECTION] the small pieces

TEST(Layers, WarningsReferencesAndNames) {
  EXPECT_EQ(layer_warning(false, false, false), std::nullopt);
  // The flags stand for state, list and name in that order, and the notes that apply are joined by
  // semicolons.
  EXPECT_EQ(layer_warning(true, false, true), fmt::format("{}; {}", kStateUnreadable, kNameGenerated));
  EXPECT_EQ(layer_warning(true, true, true), fmt::format("{}; {}; {}", kStateUnreadable, kListIncomplete, kNameGenerated));
  const std::vector<std::string> names = {"A", "B", "A"};
  std::vector<bool> found(3, false);
  // Marks each layer of that name, here the first and third, and returns whether there was a
  // match.
  EXPECT_TRUE(matches_hidden(names, found, "A"));
  EXPECT_EQ(found, (std::vector<bool>{true, false, true}));
  EXPECT_FALSE(matches_hidden(names, found, "C"));

  QPDF q;
  q.emptyPDF();
  auto d = QPDFObjectHandle::parse(&q, "<< /A [ 1 0 R 2 0 R ] /B 3 /C [ 4 ] /D null /E (x) >>");
  EXPECT_EQ(references(d, "A").value(), (std::vector<Id>{{1, 0}, {2, 0}}));
  // A missing key and a null both count as an empty list. A value of another type, or an array
  // with a direct element, gives no value, so callers can tell damage from absence.
  EXPECT_TRUE(references(d, "Z").value().empty());
  EXPECT_TRUE(references(d, "D").value().empty());
  EXPECT_FALSE(references(d, "B"));
  EXPECT_FALSE(references(d, "C"));
  // An empty text removes the key, an existing key gets the new text, and an unknown key is added.
  // The null entry /D vanishes as well, as null means absent in a PDF dictionary.
  const EntryEdit edits[] = {{"B", ""}, {"E", "(y)"}, {"F", "/G"}};
  EXPECT_EQ(edited(d, edits).value(), "<<\n/A [ 1 0 R 2 0 R ]\n/C [ 4 ]\n/E (y)\n/F /G\n>>");
  EXPECT_FALSE(edited(QPDFObjectHandle::newInteger(3), edits));
}

}  // namespace
}  // namespace vt::pdf::optional_content
