// Serialising a large object graph: our compact serialiser beside qpdf's own writer on the same
// graph (no object streams, stream data kept as it is, a fixed identifier), at 2,500 to 20,000
// pages of ten objects each, so that the cost of a doubling shows.

#include <benchmark/benchmark.h>
#include <zlib.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>
#include <string>

#include <fmt/format.h>

#include "pdf/write/write_internal.h"

namespace {

// Builds a synthetic PDF in memory as a qpdf object graph and times two serialisers over it. Both
// benchmarks call graph once before their loop, so construction and the compression of page
// contents stay out of the measured time. Every iteration then writes that same graph again into
// memory, and the counters give the object count and the last output's length.
std::string deflate(const std::string& data) {
  // compressBound gives the worst-case length for the buffer; compress2 then overwrites size with
  // the length really used, which the resize below trims to.
  uLongf size = compressBound(uLong(data.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
            uLong(data.size()), Z_DEFAULT_COMPRESSION);
  out.resize(size);
  return out;
}

/// Pages of ten indirect objects: the page, its content, its resources, three graphics states and
/// four link annotations.
std::unique_ptr<QPDF> graph(int pages) {
  auto q = std::make_unique<QPDF>();
  q->setSuppressWarnings(true);
  q->emptyPDF();
  auto tree = q->getRoot().getKey("/Pages");
  auto kids = QPDFObjectHandle::newArray();
  for (int i = 0; i < pages; ++i) {
    auto page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>");
    // The tree is an indirect object, so this stores a reference; the /Kids and /Count set on it
    // after the loop are seen through every page's /Parent.
    page.replaceKey("/Parent", tree);
    auto content = QPDFObjectHandle::newStream(q.get());
    // The data is already deflated, so the filter is declared with it and null stands for no
    // decode parameters. The modulo keeps the rectangle on the 612-wide page: x is at most 499,
    // and the right edge 599.
    content.replaceStreamData(
        deflate(fmt::format("q 1 0 0 rg {} 10 100 100 re f Q\nBT /F1 12 Tf (Page {}) Tj ET\n", i % 500, i)),
        QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
    page.replaceKey("/Contents", content);
    auto states = QPDFObjectHandle::newDictionary();
    for (int g = 0; g < 3; ++g) {
      // Making each state indirect is what gives it an object number of its own; a direct
      // dictionary would be written inside its parent and the page would fall short of ten
      // objects.
      states.replaceKey(fmt::format("/GS{}", g),
                        q->makeIndirectObject(QPDFObjectHandle::parse(fmt::format(
                            "<< /Type /ExtGState /CA {} /ca {} >>", 0.25 * (g + 1), 0.25 * (g + 1)))));
    }
    auto resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/ExtGState", states);
    page.replaceKey("/Resources", q->makeIndirectObject(resources));
    auto annots = QPDFObjectHandle::newArray();
    for (int a = 0; a < 4; ++a) {
      annots.appendItem(q->makeIndirectObject(QPDFObjectHandle::parse(
          fmt::format("<< /Type /Annot /Subtype /Link /F 4 /Rect [{} 10 {} 30] /Border [0 0 0] "
                      "/A << /S /URI /URI (https://example.org/{}/{}) >> >>",
                      a * 100, a * 100 + 80, i, a))));
    }
    page.replaceKey("/Annots", annots);
    kids.appendItem(q->makeIndirectObject(page));
  }
  // A flat tree: every page hangs directly from the root node, so /Count equals the length of
  // /Kids.
  tree.replaceKey("/Kids", kids);
  tree.replaceKey("/Count", QPDFObjectHandle::newInteger(pages));
  return q;
}

void BM_Serialise(benchmark::State& state) {
  auto q = graph(int(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Starts from the catalog, from which all the pages can be reached; q must outlive the call
    // because it owns the objects.
    auto out = vt::pdf::write::detail::serialise("1.7", q->getRoot(), QPDFObjectHandle::newNull());
    bytes = out.bytes.size();
    benchmark::DoNotOptimize(out.bytes.data());
  }
  // Ten for each page, so 2,500 pages give 25,000; the catalog and the page tree node are left
  // out.
  state.counters["objects"] = double(state.range(0) * 10);
  state.counters["bytes"] = double(bytes);
}

void BM_QpdfWriter(benchmark::State& state) {
  auto q = graph(int(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    // A writer serves for one write, so each iteration sets up its own.
    QPDFWriter w(*q);
    w.setOutputMemory();
    // Keeps every object written out separately instead of packed into compressed streams.
    w.setObjectStreamMode(qpdf_o_disable);
    w.setStreamDataMode(qpdf_s_preserve);
    w.setDecodeLevel(qpdf_dl_none);
    w.setStaticID(true);
    w.write();
    // The buffer is available only after write(), and the caller owns it, hence the unique_ptr.
    auto buffer = std::unique_ptr<Buffer>(w.getBuffer());
    bytes = buffer->getSize();
    benchmark::DoNotOptimize(buffer->getBuffer());
  }
  state.counters["objects"] = double(state.range(0) * 10);
  state.counters["bytes"] = double(bytes);
}

BENCHMARK(BM_Serialise)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QpdfWriter)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
