// The class-object dispatcher over kit documents of 2,500, 5,000 and 10,000 paragraph and
// character styles (each with a based-on and next style, an attribute list and export settings)
// in a twentieth as many groups under two roots, and a fifth as many object styles with a text
// frame record, anchor settings and categories. "swatches": 5,000, 10,000 and 20,000 colours and
// tints (half each, the tints spread over the colours) with a tenth as many gradients, through the
// dispatcher and the tints' naming. "hyperlinks": 5,000 and 20,000 hyperlinks, each with a text
// source and a text destination, a bookmark per tenth, and twice as many tints over a fifth as
// many colours, through the dispatcher and the tints' naming, then a story's range tree of as many
// nodes on pages of 500, read by `source_ranges` ("tree ms"), beside the same objects fetched
// alone ("hyperlinks_fetch"). "fonts": 2,000, 4,000, 8,000 and 16,000 font families of 8 fonts
// each (every tenth a reference to the family before it) and a tenth as many composite fonts of
// four entries, through the whole document assembly, which joins the composite fonts to their
// entries (the model and the reader freed apart, "free ms"), beside the same objects fetched
// alone ("fonts_fetch"). Reported: the heap held at the peak over the file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>

#include "base/tests/alloc_counts.h"
#include "indd/document.h"
#include "indd/tests/kit/document.h"
#include "indd/tests/kit/fonts.h"
#include "indd/tests/kit/hyperlinks.h"
#include "indd/tests/kit/styles.h"
#include "indd/tests/kit/swatches.h"

namespace vt::indd {
namespace {

// One built document with what was parsed from it. Members are destroyed in reverse order, so the
// database goes first, then the container, then the bytes both came from; keep this order when
// adding a field.
struct Doc {
  kit::Bytes bytes;
  std::optional<container::Container> container;
  std::optional<database::Database> db;
};

// Builds the styles document once per size and hands out the same one afterwards, so the build
// stays outside the timed loops. A std::map never moves its elements, so references returned
// earlier stay valid when another size is added.
Doc& doc(std::uint32_t styles) {
  static std::map<std::uint32_t, Doc> docs;
  Doc& d = docs[styles];
  // The database is filled in last, so its presence marks an entry as fully built.
  if (d.db) return d;
  const kit::Order o = kit::Order::little;
  // The attribute list and the export settings are encoded once and copied into each style, so
  // styles differ only in uid, name, links and the paragraph flag.
  const kit::Bytes attrs = kit::attr_list({{0x5A4, {{1, {7, 0, 0, 0}}}}, {0x5A5, {{1, {8, 0, 0, 0}}}}}, o, true);
  const kit::Bytes tag_maps = kit::export_settings({{u"p", u"h1", u"body", {{u"id", u"x"}}}}, {1, 0, 1}, o);
  kit::Description desc;
  const std::uint32_t groups = styles / 20;
  // The uids run in consecutive blocks, and the extra 2 leaves room for the two roots. With 2,500
  // styles there are 125 groups: styles take 1000 to 3499, groups 3500 to 3624, roots 3625 and
  // 3626, and object styles start at 3627.
  const std::uint32_t first_style = 1000, first_group = first_style + styles, first_object = first_group + groups + 2;
  std::vector<std::vector<std::uint32_t>> members(groups);
  for (std::uint32_t i = 0; i < styles; ++i) {
    const std::uint32_t uid = first_style + i;
    // Each style is based on the one before it and names the one after it as next, with 0 at
    // either end. The based-on chain is thus as long as the document has styles: style 3499
    // reaches 1000 only after 2,499 steps.
    kit::StyleRecord s{.next = uid + 1 < first_group ? uid + 1 : 0, .based_on = i > 0 ? uid - 1 : 0,
                       .name = kit::utf16("Style " + std::to_string(i)), .paragraph = std::uint16_t(i % 2)};
    desc.objects.push_back({uid, 0x205, {{0x230, kit::style_record(s, o)}, {0x23F, attrs}, {0x28F0, tag_maps}}, {}});
    // Dealt round-robin, so a group's members lie far apart in uid order: with 125 groups, group 0
    // gets styles 1000, 1125, 1250 and so on, 20 in all.
    members[i % groups].push_back(uid);
  }
  std::vector<std::uint32_t> roots[2];
  for (std::uint32_t g = 0; g < groups; ++g) {
    desc.objects.push_back({first_group + g, 0xCA8B,
                            {{0x28D2, kit::flagged(kit::utf16("Group " + std::to_string(g)), 0, o)},
                             {0x28D3, kit::u32_list(members[g], o)}},
                            {}});
    // Groups alternate between the roots, so 125 groups split into 63 and 62.
    roots[g % 2].push_back(first_group + g);
  }
  // The roots take the two uids kept free after the groups, and differ in their kind value and in
  // the groups they list.
  for (std::uint32_t r = 0; r < 2; ++r) {
    kit::Bytes kind;
    kit::append32(kind, r == 0 ? 0xCA0Cu : 0xCA0Du, o);
    desc.objects.push_back({first_group + groups + r, 0xCA8C, {{0x28C2, kind}, {0x28DC, kit::u32_list(roots[r], o)}}, {}});
  }
  for (std::uint32_t i = 0; i < styles / 5; ++i)
    desc.objects.push_back({first_object + i, 0x1B901,
                            {{0x1B907, kit::object_style_name(0, kit::utf16("Object " + std::to_string(i)), false, 7, o)},
                             {0x1B924, kit::Bytes(222, 0)},
                             {0x2800, kit::Bytes(58, 0)},
                             {0x1B92E, kit::u32_list({112947, 112948}, o)}},
                            {}});
  d.bytes = kit::document(desc).bytes;
  d.container = *container::Container::parse(d.bytes);
  // This must stay the last step, because the check at the top takes a set database to mean the
  // whole entry is ready.
  d.db.emplace(std::move(*d.container->database()));
  return d;
}

// Times the dispatcher together with the pruning of style groups. A new reader is made in each
// iteration, so no objects cached by an earlier pass shorten a later one.
void Styles(benchmark::State& state) {
  Doc& d = doc(static_cast<std::uint32_t>(state.range(0)));
  std::size_t peak = 0, read = 0;
  for (auto _ : state) {
    test_tools::AllocPeak heap;
    model::reader::Reader r(*d.db);
    auto co = r.class_objects();
    if (!co) state.SkipWithError("the dispatcher failed");
    model::style::prune_style_groups(co->style_groups, r);
    // Assigned rather than added, so the counter shows one pass and doesn't grow with the number
    // of iterations.
    read = co->styles.size() + co->object_styles.size();
    benchmark::DoNotOptimize(co);
    // Taken while the reader and its result are both still alive, and kept as the largest value
    // over the iterations.
    peak = std::max(peak, heap.peak());
  }
  state.counters["styles read"] = static_cast<double>(read);
  state.counters["peak/file"] = static_cast<double>(peak) / static_cast<double>(d.bytes.size());
  state.counters["file MB"] = static_cast<double>(d.bytes.size()) / 1e6;
}
BENCHMARK(Styles)->Name("styles")->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

Doc& swatch_doc(std::uint32_t swatches) {
  static std::map<std::uint32_t, Doc> docs;
  Doc& d = docs[swatches];
  if (d.db) return d;
  const kit::Order o = kit::Order::little;
  kit::Description desc;
  // Half the swatches are colours and half tints, in adjoining uid blocks. For 5,000 swatches,
  // colours take 1000 to 3499, tints 3500 to 5999, and 500 gradients start at 6000. Since 7919 is
  // prime and doesn't divide the colour count, the tints' bases visit each colour once: tint 3501
  // is based on colour 1000 + 7919 % 2500 = 1419.
  const std::uint32_t colours = swatches / 2, first_colour = 1000, first_tint = first_colour + colours;
  const std::uint32_t first_gradient = first_tint + colours;
  for (std::uint32_t i = 0; i < colours; ++i)
    desc.objects.push_back(kit::color_object(first_colour + i,
                                             {.name = kit::utf16("Colour " + std::to_string(i)), .values = {0.25, 0.5, 1}}, o));
  // Each tint's base a colour far from it in uid order, so that a scan per tint would show.
  for (std::uint32_t i = 0; i < colours; ++i)
    desc.objects.push_back(kit::tint_object(first_tint + i, first_colour + (i * 7919) % colours, 10 + i % 90, 0, o));
  // Each gradient refers to one colour and one tint at the same index, so gradient 7 of the
  // smallest document uses 1007 and 3507.
  for (std::uint32_t i = 0; i < swatches / 10; ++i)
    desc.objects.push_back(kit::gradient_object(first_gradient + i, kit::utf16("Gradient " + std::to_string(i)),
                                                {{first_colour + i % colours, 0, 0.5}, {first_tint + i % colours, 1, 0}}, 0, o));
  d.bytes = kit::document(desc).bytes;
  d.container = *container::Container::parse(d.bytes);
  d.db.emplace(std::move(*d.container->database()));
  return d;
}

void Swatches(benchmark::State& state) {
  Doc& d = swatch_doc(static_cast<std::uint32_t>(state.range(0)));
  std::size_t peak = 0, named = 0;
  for (auto _ : state) {
    test_tools::AllocPeak heap;
    model::reader::Reader r(*d.db);
    auto co = r.class_objects();
    if (!co) state.SkipWithError("the dispatcher failed");
    // Tints are named in a second step that takes the dispatcher's result, so it has to follow the
    // check of that result.
    const auto tints = r.tints(*co);
    named = co->colors.size() + tints.size() + co->gradients.size();
    benchmark::DoNotOptimize(tints);
    peak = std::max(peak, heap.peak());
  }
  state.counters["swatches read"] = static_cast<double>(named);
  state.counters["peak/file"] = static_cast<double>(peak) / static_cast<double>(d.bytes.size());
  state.counters["file MB"] = static_cast<double>(d.bytes.size()) / 1e6;
}
BENCHMARK(Swatches)->Name("swatches")->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

Doc& hyperlink_doc(std::uint32_t links) {
  static std::map<std::uint32_t, Doc> docs;
  Doc& d = docs[links];
  if (d.db) return d;
  const kit::Order o = kit::Order::little;
  kit::Description desc;
  const std::uint32_t colours = links / 5, tints = 2 * links;
  // Blocks follow one another without gaps. For 5,000 links: colours from 1000, tints from 2000,
  // links from 12000, sources from 17000, destinations from 22000, bookmarks from 27000 and tree
  // pages from 27500. The benchmark recomputes the last of these, so a change to the layout must
  // be made there too.
  const std::uint32_t first_colour = 1000, first_tint = first_colour + colours, first_link = first_tint + tints;
  const std::uint32_t first_source = first_link + links, first_dest = first_source + links, first_mark = first_dest + links;
  const std::uint32_t first_page = first_mark + links / 10;
  for (std::uint32_t i = 0; i < colours; ++i)
    desc.objects.push_back(kit::color_object(first_colour + i,
                                             {.name = kit::utf16("Colour " + std::to_string(i)), .values = {0.25, 0.5, 1}}, o));
  // Ten tints share each colour here. The product stays within 32 bits: at 20,000 links the
  // largest index is 39,999, giving about 317 million.
  for (std::uint32_t i = 0; i < tints; ++i)
    desc.objects.push_back(kit::tint_object(first_tint + i, first_colour + (i * 7919) % colours, 10 + i % 90, 0, o));
  const auto ob = [](std::uint32_t uid, std::uint32_t cls, std::vector<kit::Chunk> chunks) {
    return kit::DocObject{.uid = uid, .class_id = cls, .chunks = std::move(chunks), .placement = {}};
  };
  for (std::uint32_t i = 0; i < links; ++i) {
    const std::u16string name = kit::utf16("Link " + std::to_string(i));
    // The link names its source by uid, but for the destination it carries the number i + 1, which
    // the destination's own name chunk is given as well. Change both together or the pair no
    // longer matches.
    desc.objects.push_back(ob(first_link + i, 0x13501, {{0x13502, kit::hyperlink_record(first_source + i, i + 1, 0, name, true, o)}}));
    desc.objects.push_back(ob(first_source + i, 0x13502, {{0x13504, kit::source_record(name, o)}}));
    desc.objects.push_back(ob(first_dest + i, 0x13504, {{0x13508, kit::destination_name(name, o, i + 1)}, {0x13526, kit::Bytes(6, 0)}}));
  }
  // Bookmarks point at the first tenth of the destinations, by uid and not by number.
  for (std::uint32_t i = 0; i < links / 10; ++i)
    desc.objects.push_back(ob(first_mark + i, 0x1354C, {{0x13547, kit::bookmark_record(u"Mark", 0, {}, std::int32_t(first_dest + i), o)}}));
  // A chain of right children, each one character after its parent.
  constexpr std::uint32_t k_per_page = 500;
  // Rounded up, so a partly filled last page still counts: 5,000 nodes need 10 pages, 5,001 would
  // need 11.
  const std::uint32_t pages = (links + k_per_page - 1) / k_per_page;
  // Node ids start at 1, since 0 stands for no parent or no child. Page 0 holds 1 to 500 and page
  // 1 holds 501 to 1000, so the right child of node 500 is on the next page. The tree is as deep
  // as it has nodes, so reading it by recursion would cost a call level per node.
  for (std::uint32_t p = 0; p < pages; ++p) {
    std::vector<kit::TreeNode> nodes;
    for (std::uint32_t id = p * k_per_page + 1; id <= std::min(links, (p + 1) * k_per_page); ++id)
      nodes.push_back({.id = id, .parent = id - 1, .left = 0, .right = id < links ? id + 1 : 0, .offset = 1, .length = 1,
                       .source = std::int32_t(first_source + id - 1)});
    // Pages form a list through the uid of the next one, and the last page ends it with 0.
    desc.objects.push_back(ob(first_page + p, 0xCA1D, {{0x16127, kit::tree_page(p + 1 < pages ? first_page + p + 1 : 0, nodes, o)}}));
  }
  d.bytes = kit::document(desc).bytes;
  d.container = *container::Container::parse(d.bytes);
  d.db.emplace(std::move(*d.container->database()));
  return d;
}

void Hyperlinks(benchmark::State& state) {
  const auto links = static_cast<std::uint32_t>(state.range(0));
  Doc& d = hyperlink_doc(links);
  // Repeats the uid sums of `hyperlink_doc`: colours, tints, then links, sources and destinations
  // together, then bookmarks. For 5,000 links this is 1000 + 1000 + 10000 + 15000 + 500 = 27500.
  const std::uint32_t first_page = 1000 + links / 5 + 2 * links + 3 * links + links / 10;
  std::size_t peak = 0, read = 0, ranges = 0;
  double tree_ms = 0;
  for (auto _ : state) {
    test_tools::AllocPeak heap;
    model::reader::Reader r(*d.db);
    // Set before the first read, so the dispatcher, the tints and the range tree all run with the
    // same value.
    r.major = 8;
    auto co = r.class_objects();
    if (!co) state.SkipWithError("the dispatcher failed");
    const auto tints = r.tints(*co);
    // This clock runs inside the timed iteration, so the tree's share is also part of the
    // benchmark's total. The counter keeps the last iteration's value, not a mean.
    const auto tree_start = std::chrono::steady_clock::now();
    // Only the first page's uid is passed in; the later pages are reachable through the links
    // between pages.
    auto tree = model::hyperlink::source_ranges({}, first_page, r);
    tree_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - tree_start).count();
    if (!tree) state.SkipWithError("the range tree failed");
    // Colours are left out of this sum, though the dispatcher meets them and the tints are based
    // on them.
    read = co->hyperlinks.size() + co->text_sources.size() + co->destinations.size() + co->bookmarks.size() + tints.size();
    ranges = tree->size();
    benchmark::DoNotOptimize(tints);
    peak = std::max(peak, heap.peak());
  }
  state.counters["objects read"] = static_cast<double>(read);
  state.counters["ranges"] = static_cast<double>(ranges);
  state.counters["tree ms"] = tree_ms;
  state.counters["peak/file"] = static_cast<double>(peak) / static_cast<double>(d.bytes.size());
  state.counters["file MB"] = static_cast<double>(d.bytes.size()) / 1e6;
}
BENCHMARK(Hyperlinks)->Name("hyperlinks")->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// A document's objects fetched through a reader's cache and nothing decoded: what the
// dispatcher's walk costs before any decoder runs.
void fetch_all(benchmark::State& state, const Doc& d) {
  std::size_t fetched = 0;
  for (auto _ : state) {
    model::reader::Reader r(*d.db);
    // Reset for each pass, so the counter gives the objects of one walk.
    fetched = 0;
    // Walks the database's own class list, not the uids the builder handed out. An object counts
    // only if the fetch succeeded and also yielded an object.
    for (const database::ClassEntry& e : d.db->classes())
      if (auto o = r.object_if_listed(e.uid); o && *o) ++fetched;
    benchmark::DoNotOptimize(fetched);
  }
  state.counters["objects"] = static_cast<double>(fetched);
}

// Uses the same cached document as the full benchmark at that size, so the two times can be
// compared directly.
void HyperlinksFetch(benchmark::State& state) { fetch_all(state, hyperlink_doc(static_cast<std::uint32_t>(state.range(0)))); }
BENCHMARK(HyperlinksFetch)->Name("hyperlinks_fetch")->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

Doc& font_doc(std::uint32_t families) {
  static std::map<std::uint32_t, Doc> docs;
  Doc& d = docs[families];
  if (d.db) return d;
  const kit::Order o = kit::Order::little;
  kit::Description desc;
  // `first_font` begins the composite fonts; the ordinary fonts have no uids, being stored inside
  // their family's record. For 2,000 families: families from 1000, 200 composite fonts from 3000
  // and their entries from 3200.
  const std::uint32_t first_family = 1000, first_font = first_family + families;
  const std::uint32_t composites = families / 10, first_entry = first_font + composites;
  std::vector<kit::KitFont> fonts;
  for (const char16_t* style : {u"Regular", u"Italic", u"Bold", u"Bold Italic", u"Light", u"Light Italic", u"Black", u"Black Italic"})
    fonts.push_back({style, std::u16string(u"Family-") + style, std::u16string(u"Family ") + style, style, u"", false, 6, u"1.000"});
  for (std::uint32_t i = 0; i < families; ++i) {
    const std::uint32_t uid = first_family + i;
    // A reference points at the family just before it, whose index ends in 8 and so has a full
    // record; references never chain. Of 2,000 families, 1,800 carry the 8 fonts and 200 are
    // references.
    const kit::Bytes record = i % 10 == 9 ? kit::reference_record(uid - 1, 0, o)
                                          : kit::family_record(kit::utf16("Family " + std::to_string(i)), false, u"", fonts, 0, 0, o);
    desc.objects.push_back({uid, 0x3E03, {{0x3E05, record}}, {}});
  }
  for (std::uint32_t c = 0; c < composites; ++c) {
    std::vector<std::uint32_t> entries;
    for (std::uint32_t k = 0; k < 4; ++k) {
      // Four consecutive uids per composite font: composite 1 of the smallest document owns 3204
      // to 3207. Its entries name families 1007 to 1010, and 1009 is a reference, so the join
      // meets references as well as full records.
      const std::uint32_t uid = first_entry + 4 * c + k;
      entries.push_back(uid);
      desc.objects.push_back({uid, 0xCB03,
                              {{0xCB03, kit::composite_entry(u"Entry", first_family + (c * 7 + k) % families, u"Regular",
                                                             {100, 100, 100, 0}, 0, {{0x3041, 0x3096}, {0x4E00, 0x9FFF}},
                                                             {1, 1, 0, 0}, o)}},
                              {}});
    }
    desc.objects.push_back(
        {first_font + c, 0xCB02, {{0xCB02, kit::composite_font(kit::utf16("Composite " + std::to_string(c)), entries, o)}}, {}});
  }
  d.bytes = kit::document(desc).bytes;
  d.container = *container::Container::parse(d.bytes);
  d.db.emplace(std::move(*d.container->database()));
  return d;
}

// The time is the assembly's; freeing the model and the reader's objects afterwards, which the
// allocator's free-list work makes grow faster than the families, is counted apart ("free ms").
void Fonts(benchmark::State& state) {
  Doc& d = font_doc(static_cast<std::uint32_t>(state.range(0)));
  std::size_t peak = 0, fonts = 0, entries = 0;
  double freeing = 0;
  for (auto _ : state) {
    test_tools::AllocPeak heap;
    // The reader and the model are held by pointer so that each can be freed at a chosen moment
    // below, instead of at the end of the scope.
    auto r = std::make_unique<model::reader::Reader>(*d.db);
    auto doc = std::make_unique<Result<model::document::Document>>(r->document(8, 0));
    if (!*doc) {
      state.SkipWithError("the assembly failed");
      // Leaves before the failed result is dereferenced and before the timer is paused.
      break;
    }
    benchmark::DoNotOptimize(doc);
    // Counting and freeing from here on are kept out of the reported time.
    state.PauseTiming();
    peak = std::max(peak, heap.peak());
    fonts = 0;
    for (const auto& [uid, family] : (*doc)->fonts) fonts += family.fonts.size();
    entries = 0;
    for (const auto& c : (*doc)->composite_fonts) entries += c.entries.size();
    const auto start = std::chrono::steady_clock::now();
    // The model is freed first, while the reader that produced it still exists; both fall within
    // the separate measurement.
    doc.reset();
    r.reset();
    // Summed over the iterations, unlike the counts, and turned into a mean after the loop.
    freeing += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.ResumeTiming();
  }
  // The lower bound of 1 prevents a division by zero when the first assembly fails and no
  // iteration completes.
  state.counters["free ms"] = freeing / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["fonts read"] = static_cast<double>(fonts);
  state.counters["entries joined"] = static_cast<double>(entries);
  state.counters["peak/file"] = static_cast<double>(peak) / static_cast<double>(d.bytes.size());
  state.counters["file MB"] = static_cast<double>(d.bytes.size()) / 1e6;
}
BENCHMARK(Fonts)->Name("fonts")->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMillisecond);

void FontsFetch(benchmark::State& state) { fetch_all(state, font_doc(static_cast<std::uint32_t>(state.range(0)))); }
// Stops at 8,000 families, so the largest size of the full benchmark has no fetch time beside it.
BENCHMARK(FontsFetch)->Name("fonts_fetch")->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::indd
