/*
 * Drives the IDML import from byte vectors built in memory, plus one archive made on disk by a
 * Python script, and checks results, error texts and report lines. Data takes the import's own
 * path: a package is opened, `gather` parses the designmap and the parts it lists into a flat
 * element list, `Importer::run` reads that list pass by pass, and `finish` or `complete` turns the
 * importer into a document. The tests enter at different points on that path, so a failure points
 * to a stage. Node and memory budgets are passed in and read back afterwards, which pins where a
 * refusal happens as well as that it does.
 */
#include "idml/import/entry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "base/memory_budget.h"
#include "base/tests/tool_run.h"
#include "doc/parents.h"
#include "idml/tests/kit/package_kit.h"

namespace vt::idml::import {
namespace {

using kit::Entry;
using Bytes = std::vector<std::uint8_t>;
using xml::El;

const std::string k_media(k_media_type);

// Folds both outcomes into one string, so that a single table can hold packages that import and
// packages that are refused. The import's report is dropped here; a case that needs it must call
// the import itself.
std::string error_of(const Bytes& bytes, const ImportLimits& limits = {}) {
  auto got = import_idml_report_with_previews(bytes, {}, {}, limits);
  return got ? "(imported)" : got.error().text();
}

// Puts the mimetype first and uncompressed, then the designmap, then `more` in the order given. A
// `mimetype` of nullopt leaves the entry out altogether, which differs from passing an empty
// string.
Bytes with_designmap(std::string designmap, std::vector<Entry> more = {}, std::optional<std::string> mimetype = k_media) {
  std::vector<Entry> entries;
  if (mimetype) entries.push_back({"mimetype", *mimetype, Entry::Method::stored});
  entries.push_back({"designmap.xml", std::move(designmap)});
  for (Entry& e : more) entries.push_back(std::move(e));
  return kit::zip(entries);
}

// Doubles as the mark of a package that got through each earlier check: most packages here have no
// spread, so reaching this error shows that the mimetype, designmap and parts were accepted.
const std::string k_no_spreads = "invalid IDML document: document has no spreads";

TEST(IdmlImportEntry, PackageChecksInOrder) {
  const std::string empty_doc = "<Document/>";
  // A missing mimetype and one with a trailing line break both pass; a different type does not.
  // The offsets in the XML errors point at the start of the offending end tag within its own part:
  // `<Document><a>` is 10 + 3 characters, so `</b>` stands at 13, and `<x><y>` puts `</x>` at 6.
  const std::vector<std::pair<Bytes, std::string>> cases = {
      {with_designmap(empty_doc, {}, std::nullopt), k_no_spreads},
      {with_designmap(empty_doc, {}, k_media + "\r\n"), k_no_spreads},
      {with_designmap(empty_doc, {}, "application/zip"), "not an IDML package: unexpected mimetype `application/zip`"},
      {kit::zip({{"mimetype", k_media, Entry::Method::stored}}), "not an IDML package: missing designmap.xml"},
      {with_designmap("<Doc/>"), "not an IDML package: designmap root is <Doc>"},
      {with_designmap("<idPkg:Document/>"), k_no_spreads},
      {with_designmap("<Document><a></b></Document>"),
       "IDML part designmap.xml: XML error at 13: end tag </b> does not close <a>"},
      {with_designmap("<Document><idPkg:Story src=\"Stories/s.xml\"/></Document>", {{"Stories/s.xml", "<x><y></x>"}}),
       "IDML part Stories/s.xml: XML error at 6: end tag </x> does not close <y>"},
      // An `idPkg:` element without `src` is passed over without a report entry.
      {with_designmap("<Document><idPkg:Story/></Document>"), k_no_spreads},
      {with_designmap("<Document><idPkg:Story src=\"Stories/gone.xml\"/></Document>"),
       k_no_spreads + " (Stories/gone.xml: listed in designmap.xml but missing from the package; its contents were not "
                      "imported)"},
      {kit::small_package(), "(imported)"},
  };
  for (const auto& [bytes, want] : cases) {
    SCOPED_TRACE(want);
    // Empty bytes have an error of their own ("the file is empty"), so a package that failed to
    // build is caught here and not mistaken for a wrong message.
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(error_of(bytes), want);
  }
}

// Bytes that are no ZIP archive, or an archive without the designmap, are no package, in words
// that say which.
TEST(IdmlImportEntry, FilesThatAreNoPackageSaySo) {
  // The smallest valid ZIP is a lone end-of-central-directory record: its four-byte signature and
  // 18 more bytes, 22 in all. With those left at zero the archive has no entries, so it opens and
  // then fails for want of a designmap.
  Bytes empty_archive = {'P', 'K', 5, 6};
  empty_archive.resize(22, 0);
  const std::string text = "a page of text";
  // The 100 zero bytes are longer than the 22-byte record, so they show that it is the missing
  // signature, not the length, that makes a file no archive.
  const std::vector<std::pair<Bytes, std::string>> cases = {
      {{}, "not an IDML package: the file is empty"},
      {Bytes(text.begin(), text.end()), "not an IDML package: Not a zip archive"},
      {Bytes(100, 0), "not an IDML package: Not a zip archive"},
      {empty_archive, "not an IDML package: missing designmap.xml"},
  };
  for (const auto& [bytes, want] : cases) {
    SCOPED_TRACE(want);
    EXPECT_EQ(error_of(bytes), want);
  }
}

TEST(IdmlImportEntry, GatherMovesEveryListedPartsElementsInDesignmapOrder) {
  // Elements that stand directly in the designmap are mixed with part references, so the expected
  // order shows each part's elements landing where its reference stood. The story's `src` is
  // written with a backslash, while the archive entry uses a slash; the two must still match.
  const std::string designmap =
      "<Document Name=\"x\"><Language Self=\"l\"/><idPkg:Styles src=\"Resources/Styles.xml\"/>"
      "<Layer Self=\"ly\"/><idPkg:Story src=\"Stories\\s.xml\"/></Document>";
  // The loose `text` between elements is there to be left out: only elements are gathered, and the
  // `idPkg:` root around them is dropped.
  const Bytes bytes = with_designmap(designmap, {{"Resources/Styles.xml", "<idPkg:Styles><A/><B/>text<C/></idPkg:Styles>"},
                                                 {"Stories/s.xml", "<idPkg:Story><Story Self=\"s\"/></idPkg:Story>"}});
  auto package = Package::open(bytes);
  ASSERT_TRUE(package);
  xml::NodeBudget nodes;
  Report report;
  auto gathered = gather(*package, nodes, report);
  ASSERT_TRUE(gathered) << gathered.error().text();
  std::vector<std::string> names;
  for (const El& e : gathered->elements) names.emplace_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Language", "A", "B", "C", "Layer", "Story"}));
  // The designmap's root is kept apart from the list with its attributes, because `finish` later
  // reads the title and the zero point from it.
  EXPECT_EQ(gathered->root.get("Name"), "x");
  EXPECT_TRUE(report.empty());
}

// The bytes a tree holds: its lists' capacities, the strings too long to be kept in place, and
// once each the names its elements and attributes share.
std::size_t held_bytes(const El& e, std::unordered_set<const char*>& names) {
  // An empty string's capacity is what fits inside the object itself. Only a larger capacity means
  // a heap block, and that block has one more byte for the terminator.
  const auto text = [](const std::string& s) { return s.capacity() > std::string().capacity() ? s.capacity() + 1 : 0; };
  // Names are told apart by the address of their characters, not by their spelling, so a name
  // shared by many elements counts once, at its first sight.
  const auto name = [&](const xml::Name& n) { return names.insert(n.data()).second ? n.held() : 0; };
  // Capacity is used and not size, since spare room in a list is held memory too. The `sizeof`
  // operand is not evaluated, so an element without attributes is no problem.
  std::size_t n = name(e.name) + e.attrs.capacity() * sizeof(e.attrs[0]) + e.children.capacity() * sizeof(xml::Node);
  for (const auto& [key, value] : e.attrs) n += name(key) + text(value);
  for (const xml::Node& c : e.children) {
    // A child's own node is already in its parent's `children` capacity, so the recursion adds
    // only what the child owns. The outermost element is in no list; the caller has to add its
    // `sizeof(El)`.
    if (const El* child = c.el()) n += held_bytes(*child, names);
    else if (const auto* t = std::get_if<xml::Text>(&c.value)) n += text(t->text);
    else if (const auto* d = std::get_if<xml::CData>(&c.value)) n += text(d->text);
    else if (const auto* pi = std::get_if<xml::Pi>(&c.value)) n += text(pi->target) + text(pi->data);
  }
  return n;
}

// Counts text nodes with nothing but blanks, tabs and line breaks. An empty text node counts as
// well, because the search finds no other character in it either.
std::size_t white_space_texts(const El& e) {
  std::size_t n = 0;
  for (const xml::Node& c : e.children) {
    if (const El* child = c.el()) n += white_space_texts(*child);
    else if (const auto* t = std::get_if<xml::Text>(&c.value))
      n += t->text.find_first_not_of(" \t\r\n") == std::string::npos;
  }
  return n;
}

TEST(IdmlImportEntry, TreesOfTheBenchmarksPackageHoldUnderTwoAndAQuarterBytesAnXmlByte) {
  // The benchmark's package at a tenth. Its parts are indented; the indentation is dropped.
  const Bytes bytes = kit::large_package(20, 5, 20);
  auto package = Package::open(bytes);
  ASSERT_TRUE(package);
  std::size_t xml_bytes = 0, held = 0, texts = 0;
  // The memory budget's count of the same trees.
  base::MemoryBudget memory("x");
  for (std::uint64_t i = 0; i < package->archive().entry_count(); ++i) {
    const auto name = package->archive().entry_name(i);
    // The mimetype and other entries that are not XML would not parse, so they are passed over and
    // add nothing to either side of the ratio.
    if (!name || !name->ends_with(".xml")) continue;
    auto part = package->part(*name);
    ASSERT_TRUE(part && *part) << *name;
    const std::string_view text(reinterpret_cast<const char*>((*part)->data()), (*part)->size());
    // The node count starts afresh for each part, but the memory budget is shared, so
    // `memory.used()` adds up over the package in step with `held`. The budget does not fall when
    // a tree is destroyed at the end of its turn.
    xml::NodeBudget nodes{.memory = &memory};
    const auto tree = xml::parse(text, nodes);
    ASSERT_TRUE(tree) << *name << ": " << tree.error();
    xml_bytes += text.size();
    // The set must not outlive its tree: once the tree is gone, a later one may get the same
    // addresses for its names, and these would be taken for names already counted.
    std::unordered_set<const char*> names;
    held += sizeof(El) + held_bytes(*tree, names);
    texts += white_space_texts(*tree);
  }
  // The budget keeps an estimate, so it is held to a band of ten per cent on either side of the
  // measured bytes. An estimate too low would let imports overrun their limit, and one too high
  // would refuse packages that fit.
  EXPECT_GT(static_cast<double>(memory.used()), 0.9 * static_cast<double>(held)) << "the budget counts what the trees hold";
  EXPECT_LT(static_cast<double>(memory.used()), 1.1 * static_cast<double>(held));
  // Guards the ratio below: in a tiny package the fixed costs of each tree would outweigh the
  // text, and the figure would say little.
  EXPECT_GT(xml_bytes, 500'000u);
  EXPECT_EQ(texts, 0u);
  const double per_byte = static_cast<double>(held) / static_cast<double>(xml_bytes);
  // With a copy of every name in every element and attribute it was 2.68.
  EXPECT_LT(per_byte, 2.25) << held << " bytes for " << xml_bytes;
}

TEST(IdmlImportEntry, MissingPartsReportTwentyThenACount) {
  std::string designmap = "<Document>";
  // The same missing path is repeated on purpose: repeats are not merged, so 10,000 listings make
  // 20 written entries and one line for the other 9,980, which is 21 in all.
  for (int i = 0; i < 10'000; ++i) designmap += "<idPkg:Story src=\"Stories/gone.xml\"/>";
  designmap += "</Document>";
  const Bytes bytes = with_designmap(designmap);
  auto package = Package::open(bytes);
  ASSERT_TRUE(package);
  xml::NodeBudget nodes;
  Report report;
  // A missing part is a matter for the report and not an error, so gathering still succeeds with
  // nothing gathered.
  ASSERT_TRUE(gather(*package, nodes, report));
  const auto entries = report.entries();
  ASSERT_EQ(entries.size(), 21u);
  EXPECT_EQ(entries[19], "Stories/gone.xml: listed in designmap.xml but missing from the package; its contents were not imported");
  EXPECT_EQ(entries[20], "… and 9980 more");
}

// One present part listed 10,000 times: each listing is read and parsed again, so the node budget
// bounds the whole gathering.
TEST(IdmlImportEntry, OnePartListedTenThousandTimesSpendsTheNodeBudget) {
  std::string part = "<idPkg:Story>";
  for (int i = 0; i < 100; ++i) part += "<a/>";
  part += "</idPkg:Story>";
  std::string designmap = "<Document>";
  for (int i = 0; i < 10'000; ++i) designmap += "<idPkg:Story src=\"Stories/s.xml\"/>";
  designmap += "</Document>";
  const Bytes bytes = with_designmap(designmap, {{"Stories/s.xml", part}});
  // Opens the package anew for each limit, so neither run sees state left by the other. The count
  // is returned with the result because the budget itself ends with the call.
  const auto run = [&](std::uint64_t limit) {
    auto package = Package::open(bytes);
    EXPECT_TRUE(package);
    xml::NodeBudget nodes{.limit = limit};
    Report report;
    auto gathered = gather(*package, nodes, report);
    return std::pair(std::move(gathered), nodes.used);
  };
  // 10,001 nodes of the designmap and 101 of each listing.
  const std::uint64_t whole = 10'001 + 10'000 * 101;
  const auto [all, used] = run(whole);
  ASSERT_TRUE(all) << all.error().text();
  EXPECT_EQ(used, whole);
  // 10,000 listings of 100 children each. The part's root is charged to the budget every time but
  // is never gathered, hence fewer elements than nodes.
  EXPECT_EQ(all->elements.size(), 1'000'000u);
  // One node short, the very last element of the last listing is refused, so the whole gathering
  // fails and the error names the part being read at that moment.
  const auto [cut, cut_used] = run(whole - 1);
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().text(), fmt::format("IDML part Stories/s.xml: more than {} XML nodes in the package", whole - 1));
}

TEST(IdmlImportEntry, EntitiesInsidePartsAreNeverExpanded) {
  // An entity that refers to a file outside the package: were it resolved, the file's contents
  // would show up as the story's text.
  const std::string xxe =
      "<!DOCTYPE s [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><idPkg:Story><Story Self=\"a\">&x;</Story></idPkg:Story>";
  // Each of the nine levels names the one below ten times, so `&l9;` would grow to 10^9 copies of
  // a three-letter word, some 3 GB of text out of a part of a few hundred bytes.
  std::string laughs = "<!DOCTYPE s [<!ENTITY l0 \"lol\">";
  for (int i = 1; i < 10; ++i) laughs += fmt::format("<!ENTITY l{} \"&l{};&l{};&l{};&l{};&l{};&l{};&l{};&l{};&l{};&l{};\">", i, i - 1, i - 1, i - 1, i - 1, i - 1, i - 1, i - 1, i - 1, i - 1, i - 1);
  laughs += "]><idPkg:Story><Story Self=\"b\">&l9;</Story></idPkg:Story>";
  const Bytes bytes = with_designmap("<Document><idPkg:Story src=\"a.xml\"/><idPkg:Story src=\"b.xml\"/></Document>",
                                     {{"a.xml", xxe}, {"b.xml", laughs}});
  auto package = Package::open(bytes);
  ASSERT_TRUE(package);
  xml::NodeBudget nodes;
  Report report;
  auto gathered = gather(*package, nodes, report);
  ASSERT_TRUE(gathered) << gathered.error().text();
  ASSERT_EQ(gathered->elements.size(), 2u);
  // An unknown reference adds no text and is no error: both parts still gather with their story
  // elements in place.
  EXPECT_EQ(gathered->elements[0].text_content(), "");
  EXPECT_EQ(gathered->elements[1].text_content(), "");
  EXPECT_LT(nodes.used, 100u);
}

// A part's elements are moved whole, however deep: 256 open elements gather, 257 are refused.
TEST(IdmlImportEntry, DeepPartsGatherUpToTheParsersDepth) {
  // The limit counts the elements open at one time in a part, with the part's root among them.
  for (const std::size_t depth : {std::size_t{256}, std::size_t{257}}) {
    std::string part;
    for (std::size_t i = 0; i < depth; ++i) part += "<e a=\"1\">";
    for (std::size_t i = 0; i < depth; ++i) part += "</e>";
    const Bytes bytes = with_designmap("<Document><idPkg:Story src=\"deep.xml\"/></Document>", {{"deep.xml", part}});
    auto package = Package::open(bytes);
    ASSERT_TRUE(package);
    xml::NodeBudget nodes;
    Report report;
    auto gathered = gather(*package, nodes, report);
    if (depth == 256) {
      ASSERT_TRUE(gathered) << gathered.error().text();
      ASSERT_EQ(gathered->elements.size(), 1u);
      // Starts at one for the gathered element itself and follows the single child downwards. Of
      // 256 nested elements the root is dropped, which leaves 255.
      std::size_t levels = 1;
      for (const El* e = &gathered->elements[0]; e->find("e"); e = e->find("e")) ++levels;
      EXPECT_EQ(levels, 255u) << "the part's root is not gathered";
    } else {
      ASSERT_FALSE(gathered);
      EXPECT_TRUE(gathered.error().text().starts_with("IDML part deep.xml: XML elements nested deeper than 256 levels"))
          << gathered.error().text();
    }
  }
}

// 2 GiB of `<a/>` in four parts, each within the part limit: the node budget stops the first part's
// parse, and no later part is read.
TEST(IdmlImportEntry, TwoGibibytesOfEmptyElementsStopAtTheNodeBudget) {
  // The process id keeps test runs that share the temporary directory from writing over each
  // other's archive.
  const std::string path = (std::filesystem::temp_directory_path() / fmt::format("idml-nodes-{}.zip", ::getpid())).string();
  // Python streams the archive to disk, so the 2 GiB never exist in memory at once. A block is
  // 2^18 copies of a four-byte element, exactly 1 MiB, and 511 of them with the root's tags make a
  // part 7 bytes over 511 MiB.
  const std::string program = R"(import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED, compresslevel=1) as z:
    z.writestr(zipfile.ZipInfo('mimetype'), 'application/vnd.adobe.indesign-idml-package')
    z.writestr('designmap.xml', '<Document>' + ''.join('<idPkg:Story src="s%d.xml"/>' % i for i in range(4)) + '</Document>')
    block = b'<a/>' * (1 << 18)
    for i in range(4):
        with z.open('s%d.xml' % i, 'w', force_zip64=True) as f:
            f.write(b'<r>')
            for _ in range(511):
                f.write(block)
            f.write(b'</r>')
)";
  ASSERT_EQ(test_tools::run_command("/usr/bin/python3 -c " + test_tools::shell_quote(program) + " " + path).status, 0);
  std::ifstream in(path, std::ios::binary);
  const Bytes bytes{std::istreambuf_iterator<char>(in), {}};
  // The archive is in memory by now, so the file is removed before an assertion below can end the
  // test and leave it behind.
  std::filesystem::remove(path);
  auto package = Package::open(bytes);
  ASSERT_TRUE(package);
  // At four bytes an element the limit is reached about 4 MB into the first part, less than a
  // hundredth of it.
  xml::NodeBudget nodes{.limit = 1'000'000};
  Report report;
  auto gathered = gather(*package, nodes, report);
  ASSERT_FALSE(gathered);
  EXPECT_EQ(gathered.error().text(), "IDML part s0.xml: more than 1000000 XML nodes in the package");
  // The opening tag `<r>`, 511 blocks of 1 MiB and the closing tag `</r>`. A part is unpacked
  // whole before it is parsed, so all of these bytes are pulled even though the parse stops early.
  const std::uint64_t part = 3 + 511ull * 4 * (1 << 18) + 4;
  EXPECT_LE(package->archive().bytes_pulled(), part + 1024) << "only the designmap, mimetype and the first part";
  EXPECT_GE(package->archive().bytes_pulled(), part);
  // The count stops at the limit exactly: the node that would pass it is refused without being
  // counted.
  EXPECT_EQ(nodes.used, nodes.limit);
}

/// A package of one story part: `open`, `element` `n` times, `close`, inside the story.
Bytes repeated_story(std::string_view open, std::string_view element, int n, std::string_view close) {
  std::string story = fmt::format("<idPkg:Story><Story Self=\"st\">{}", open);
  for (int i = 0; i < n; ++i) story += element;
  story += fmt::format("{}</Story></idPkg:Story>", close);
  // The package has no spread, so an import that stays within its budget ends in `k_no_spreads`.
  // The tests below take that error as the sign that the story was read to its end.
  return with_designmap(R"(<Document><idPkg:Story src="Stories/Story_st.xml"/></Document>)", {{"Stories/Story_st.xml", story}});
}

// The import's memory budget, on both sides of what a whole import takes (found by halving): one
// byte short, the import is refused in words naming the package and the limit.
TEST(IdmlImportEntry, TheMemoryBudgetHoldsOnBothSidesOfWhatAnImportTakes) {
  const Bytes bytes = kit::threaded_package(2000);
  // Each probe is a complete import under its own limit, so what it needs is measured from start
  // to finish and not for one stage alone.
  const auto imports = [&](std::uint64_t memory) {
    ImportLimits limits;
    limits.memory = memory;
    return import_idml_report_with_previews(bytes, {}, {}, limits);
  };
  // Makes sure the upper end of the search really imports; the halving means nothing unless one
  // end fails and the other succeeds.
  ASSERT_TRUE(imports(base::k_import_memory));
  std::uint64_t low = 0, high = base::k_import_memory;  // low fails, high imports
  while (high - low > 1) {
    // Each turn keeps `low` failing and `high` importing, so the loop ends with the two one byte
    // apart. This takes it that an import needs the same amount each time and that more memory
    // never makes it fail.
    const std::uint64_t mid = low + (high - low) / 2;
    (imports(mid) ? high : low) = mid;
  }
  auto refused = imports(low);
  ASSERT_FALSE(refused);
  // Only the end of the message is compared, because a budget that runs out while a part is being
  // parsed puts that part's name in front.
  EXPECT_TRUE(refused.error().text().ends_with(
      fmt::format("the IDML package needs more memory to import than the {} one import may use", base::byte_size_text(low))))
      << refused.error().text();
  EXPECT_GT(high, bytes.size());
}

// A line break costs a paragraph: 100,000 of them in a few kilobytes take far more as a story
// than as a tree. The story stops growing once the budget is spent and the import is refused.
TEST(IdmlImportEntry, BreaksPastTheMemoryBudgetAreRefusedAsTheStoryGrows) {
  const Bytes bytes = repeated_story("<ParagraphStyleRange><CharacterStyleRange>", "<Br/>", 100'000,
                                     "</CharacterStyleRange></ParagraphStyleRange>");
  ImportLimits limits;
  // Room for 1,000 paragraph formats and 16 MiB besides: enough for the tree of 100,000 breaks,
  // far too little for a paragraph each. The error below names no part, which shows that the parse
  // had finished and the refusal came while the story was built.
  limits.memory = std::uint64_t{1000} * sizeof(doc::ParaFormat) + (16u << 20);
  EXPECT_EQ(error_of(bytes, limits), fmt::format("the IDML package needs more memory to import than the {} one import may use",
                                                 base::byte_size_text(limits.memory)));
  // Four formats' worth for each break, which leaves room for what else a paragraph holds and for
  // lists that grow ahead of their size.
  limits.memory = std::uint64_t{400'000} * sizeof(doc::ParaFormat) + (16u << 20);
  EXPECT_EQ(error_of(bytes, limits), k_no_spreads) << "within the budget the import goes on";
}

// Millions of empty elements in a few kilobytes: the tree is refused once it would hold more than
// the budget, inside the part, with the part named.
TEST(IdmlImportEntry, EmptyElementsPastTheMemoryBudgetAreRefusedInThePart) {
  const Bytes bytes = repeated_story("", "<a/>", 400'000, "");
  // 1.6 MB of repeated elements shrink to less than 40 kB in the archive, so the size of the file
  // gives no warning of what its tree will take.
  EXPECT_LT(bytes.size(), 40'000u);
  ImportLimits small;
  // 4 MiB over 400,000 elements is about 10 bytes for each, less than a node needs; the 64 MiB
  // further down give about 167.
  small.memory = 4u << 20;
  EXPECT_EQ(error_of(bytes, small),
            "IDML part Stories/Story_st.xml: the IDML package needs more memory to import than the 4 MiB (4194304 bytes) one "
            "import may use");
  ImportLimits roomy;
  roomy.memory = 64u << 20;
  EXPECT_EQ(error_of(bytes, roomy), k_no_spreads) << "within the budget the import goes on";
}

TEST(IdmlImportEntry, MetadataDates) {
  // Both times are in UTC, so the expected seconds since 1970 do not depend on the machine's time
  // zone: 1577836800 for the start of 2020, one day of 86400 and 7445 seconds for 02:04:05 make
  // 1577930645.
  const std::string packet = "<x:xmpmeta><xmp:CreateDate>2020-01-02T02:04:05Z</xmp:CreateDate>"
                             "<xmp:ModifyDate>2021-03-04T00:00:00Z</xmp:ModifyDate></x:xmpmeta>";
  for (const bool present : {true, false}) {
    std::vector<Entry> entries = {{"designmap.xml", "<Document/>"}};
    if (present) entries.push_back({"META-INF/metadata.xml", packet});
    const Bytes bytes = kit::zip(entries);
    auto package = Package::open(bytes);
    ASSERT_TRUE(package);
    // The clock's 42 must not appear in the results: a package without metadata leaves both times
    // unset here, and the clock fills in for the creation time only when the document is
    // completed.
    Importer importer({}, {}, [] { return std::int64_t{42}; });
    ASSERT_TRUE(read_metadata(*package, importer));
    EXPECT_EQ(importer.created, present ? std::optional<std::int64_t>(1577930645) : std::nullopt);
    EXPECT_EQ(importer.modified, present ? std::optional<std::int64_t>(1614816000) : std::nullopt);
  }
}

// Ids are drawn in pass order: stories before parent spreads, parent spreads before spreads, each
// kind before any of it is read.
TEST(IdmlImporter, IdsFollowThePasses) {
  // The list is out of pass order on purpose, with the spread in front, so ids given in list order
  // would differ. The layer takes 1, the three stories 2 to 4, the parents 5 and 6, the spread 7;
  // the unknown element draws none.
  std::vector<El> list;
  list.push_back(El::make("Spread").attr("Self", "sp"));
  list.push_back(El::make("Story").attr("Self", "a"));
  list.push_back(El::make("MasterSpread").attr("Self", "m1"));
  list.push_back(El::make("Story").attr("Self", "a"));
  list.push_back(El::make("Story"));
  list.push_back(El::make("MasterSpread").attr("Self", "m2"));
  list.push_back(El::make("Unknown"));
  Importer importer({}, {});
  ASSERT_TRUE(importer.run(list));
  ASSERT_EQ(importer.layers.size(), 1u);
  EXPECT_EQ(importer.layers[0].id, doc::LayerId{1}) << "the default layer, in the layer pass before the stories";
  EXPECT_EQ(importer.story_refs.at("a"), doc::StoryId{3}) << "the later story of a Self wins";
  // The story without a `Self` is read and keeps its id 4, but nothing can refer to it, so it has
  // no entry here.
  EXPECT_EQ(importer.story_refs.size(), 1u);
  EXPECT_EQ(importer.parent_refs.at("m1"), doc::SpreadId{5});
  EXPECT_EQ(importer.parent_refs.at("m2"), doc::SpreadId{6});
  ASSERT_EQ(importer.spreads.size(), 1u);
  EXPECT_EQ(importer.spreads[0].id, doc::SpreadId{7});
  EXPECT_EQ(importer.id_counter, 7u);
  EXPECT_EQ(importer.stories.size(), 3u) << "every story is read, under the id it drew";
  EXPECT_EQ(importer.links("/any/path"), std::nullopt) << "no reader given reads nothing";
}

doc::Page letter_page(doc::PageId id) {
  doc::Page page;
  page.id = id;
  page.width = 612;
  page.height = 792;
  return page;
}

/// An importer as the passes would leave it: one layer, a parent spread and a spread of one page.
Importer filled(Importer importer) {
  // Draws ids in a fixed order: layer 1, parent 2, its page 3, spread 4, its page 5. Tests that
  // check `next_id` or draw more ids afterwards rely on this.
  importer.layers.push_back({.id = doc::LayerId{importer.next_id()}, .name = "Layer 1"});
  doc::Spread parent;
  parent.id = doc::SpreadId{importer.next_id()};
  // The parent is based on itself, the shortest cycle there can be. Finishing has to break it and
  // report it, so each importer filled here brings that one report line.
  parent.parent = doc::ParentInfo{.prefix = "A", .name = "Parent", .based_on = parent.id};
  parent.pages.push_back(letter_page(doc::PageId{importer.next_id()}));
  importer.parents.push_back(std::move(parent));
  doc::Spread spread;
  spread.id = doc::SpreadId{importer.next_id()};
  spread.pages.push_back(letter_page(doc::PageId{importer.next_id()}));
  importer.spreads.push_back(std::move(spread));
  return importer;
}

TEST(IdmlImportFinish, ReportInItsOrderEndToEnd) {
  Importer importer = filled(Importer({}, {}, [] { return std::int64_t{1234}; }));
  importer.repaired_tab_lists = 3;
  importer.rotated_cells = 2;
  std::vector<El> none;
  // Runs the passes over no elements. The layer added by `filled` is already there, so no default
  // layer is made and the id counter stays at 5.
  ASSERT_TRUE(importer.run(none));
  importer.warn("reader", "a reader's warning");
  Report report;
  // Stands in for what `gather` reports. `complete` puts these entries ahead of the importer's
  // own, while the parent's cycle, found only during finishing, comes last.
  report.add("missing part", "p.xml: listed in designmap.xml but missing from the package; its contents were not imported");
  auto done = complete(std::move(importer), El::make("Document").attr("Name", "Brochure.indd.indd"), std::move(report));
  ASSERT_TRUE(done) << done.error().text();
  EXPECT_EQ(done->report,
            (std::vector<std::string>{
                "p.xml: listed in designmap.xml but missing from the package; its contents were not imported",
                "tab lists repaired to fit the limits (at most 100 stops, finite positions up to 216 in, leaders of at "
                "most 8 characters, one stop per position): 3",
                "2 table cell(s) have rotated text (Cell Options › Text › Rotation): the angle is kept and written back, "
                "but the text is composed horizontally",
                "a reader's warning",
                "parent A-Parent: Based on Parent makes a cycle; it was set to [None]",
            }));
  const doc::Document& d = done->document;
  // The suffix is taken off as often as it is repeated, so `Brochure.indd.indd` does not become
  // `Brochure.indd`.
  EXPECT_EQ(d.title, "Brochure");
  EXPECT_EQ(d.created, 1234) << "no creation time in the package: the clock's";
  EXPECT_EQ(d.modified, 0);
  // The document takes over the last id drawn, not the next free one: five were drawn, so it is 5.
  EXPECT_EQ(d.next_id, 5u);
  EXPECT_EQ(d.text_variables->size(), doc::vars::defaults().size());
  EXPECT_EQ(d.spreads->size(), 1u);
  EXPECT_EQ(d.parents->size(), 1u);
}

TEST(IdmlImportFinish, TitleZeroPointAndNoSpreads) {
  // The suffix is matched by case, so `a.INDD` stays as it is. A name that is nothing but the
  // suffix leaves an empty title and falls back to the same default as no name.
  const std::vector<std::pair<std::optional<std::string>, std::string>> titles = {
      {"Brochure.indd", "Brochure"}, {".indd", "Untitled"}, {std::nullopt, "Untitled"}, {"a.INDD", "a.INDD"}};
  for (const auto& [name, want] : titles) {
    El root = El::make("Document");
    if (name) root.set("Name", *name);
    auto d = std::move(filled(Importer({}, {}))).finish(root);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->title, want);
  }
  // The value counts only if it is exactly two finite numbers. One number, three numbers, or
  // `1e999`, which is too large for a double, all leave the zero point at the origin instead of
  // failing the import.
  const std::vector<std::pair<std::string, std::array<double, 2>>> zeros = {
      {"10 20", {10, 20}}, {"10", {0, 0}}, {"1 2 3", {0, 0}}, {"1e999 2", {0, 0}}};
  for (const auto& [text, want] : zeros) {
    SCOPED_TRACE(text);
    auto d = std::move(filled(Importer({}, {}))).finish(El::make("Document").attr("ZeroPoint", text));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->settings.zero_point, want);
  }
  Importer parents_only({}, {});
  // Only the parents are taken from the filled importer: a parent spread does not count as a
  // spread, so the document is still refused.
  parents_only.parents = filled(Importer({}, {})).parents;
  auto refused = std::move(parents_only).finish(El::make("Document"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), k_no_spreads);
}

TEST(IdmlImportFinish, InheritedDropCapStylesCleared) {
  // `drop` tells a style that sets nothing (nullopt) from one that sets an empty or "[None]"
  // value. `nested` sets an empty list of nested styles, which is enough: what matters is that the
  // style has a list of its own, not what is in it.
  const auto style = [](std::string name, std::optional<std::string> based_on, std::optional<std::string> drop,
                        bool nested) {
    doc::ParagraphStyle s;
    s.name = std::move(name);
    s.based_on = std::move(based_on);
    if (drop) s.para.set_drop_cap_style(*drop);
    if (nested) s.para.set_nested_styles({});
    return s;
  };
  Importer importer = filled(Importer({}, {}));
  // The rule under test: a style with nested styles of its own and no drop cap style of its own is
  // given "[None]" if it would inherit a real one through its bases. Grandchild and Stopped come
  // before the styles they are based on, so the walk has to go by name and not by list order.
  auto& list = importer.styles.paragraph.mut();
  list.push_back(style("Initial parent", std::nullopt, "Initial", false));
  list.push_back(style("Child", "Initial parent", std::nullopt, true));
  list.push_back(style("Grandchild", "Middle", std::nullopt, true));
  list.push_back(style("Middle", "Initial parent", std::nullopt, false));
  list.push_back(style("None parent", std::nullopt, "[None]", false));
  list.push_back(style("Child of none", "None parent", std::nullopt, true));
  list.push_back(style("Empty parent", std::nullopt, "", false));
  list.push_back(style("Child of empty", "Empty parent", std::nullopt, true));
  list.push_back(style("Loop a", "Loop b", std::nullopt, true));
  list.push_back(style("Loop b", "Loop a", std::nullopt, false));
  list.push_back(style("Own", "Initial parent", "Mine", true));
  list.push_back(style("Stopped", "Nested parent", std::nullopt, true));
  list.push_back(style("Nested parent", "Initial parent", std::nullopt, true));
  const doc::StoryId story_id{importer.next_id()};
  doc::ParaFormat format;
  format.style = "Initial parent";
  // The same rule for a paragraph: its own nested styles over a style that sets a drop cap, with
  // no drop cap style set in the paragraph.
  format.para.set_nested_styles({});
  importer.stories.emplace(story_id, doc::Story::with_text(story_id, "drop", format));
  auto d = std::move(importer).finish(El::make("Document"));
  ASSERT_TRUE(d) << d.error().text();
  // Reads what the style itself sets, without its bases, so nullopt means that finishing left the
  // style alone.
  const auto drop = [&](std::string_view name) -> std::optional<std::string> {
    const std::string* v = d->styles->para(name)->para.drop_cap_style();
    return v ? std::optional(*v) : std::nullopt;
  };
  EXPECT_EQ(drop("Child"), "[None]");
  EXPECT_EQ(drop("Grandchild"), "[None]");
  EXPECT_EQ(drop("Middle"), std::nullopt) << "no nested styles of its own";
  EXPECT_EQ(drop("Child of none"), std::nullopt);
  EXPECT_EQ(drop("Child of empty"), std::nullopt);
  EXPECT_EQ(drop("Loop a"), std::nullopt) << "the cycle ends the walk";
  EXPECT_EQ(drop("Own"), "Mine");
  EXPECT_EQ(drop("Stopped"), std::nullopt) << "a base with nested styles and no drop cap answers no";
  const doc::Story& story = *d->stories->at(story_id);
  ASSERT_NE(story.para_format(0).para.drop_cap_style(), nullptr);
  EXPECT_EQ(*story.para_format(0).para.drop_cap_style(), "[None]");
}

TEST(IdmlImportReport, TwentyOfAKindThenACount) {
  Report report;
  for (int i = 0; i < 25; ++i) report.add("a", fmt::format("a{}", i));
  report.add("b", "b0");
  Report more;
  for (int i = 25; i < 30; ++i) more.add("a", fmt::format("a{}", i));
  more.add("b", "b1");
  // Appending joins entries by kind: the 25 and 5 of kind `a` make 30, of which 20 are written and
  // 10 counted, and the count stands before the first `b`. That gives 20 + 1 + 2 = 23 lines.
  report.append(more);
  auto entries = report.entries();
  ASSERT_EQ(entries.size(), 23u);
  EXPECT_EQ(entries[19], "a19");
  EXPECT_EQ(entries[20], "… and 10 more");
  EXPECT_EQ(entries[21], "b0");
  EXPECT_EQ(entries[22], "b1");
  Report exactly;
  // Twenty entries of one text fill the limit exactly: repeats count singly, and no line for the
  // rest is added until there is a twenty-first.
  for (int i = 0; i < 20; ++i) exactly.add("a", "x");
  EXPECT_EQ(exactly.entries().size(), 20u);
  std::vector<std::string> many(21, "e");
  EXPECT_EQ(join_entries(many), std::string("e; e; e; e; e; e; e; e; e; e; e; e; e; e; e; e; e; e; e; e; … and 1 more"));
  // Down to 20 entries, the joined text has no closing count, the same limit as in the report.
  many.pop_back();
  EXPECT_EQ(join_entries(many).find("more"), std::string::npos);
}

}  // namespace
}  // namespace vt::idml::import
