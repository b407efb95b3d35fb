// Loads of packages made to cost: many assets alike in the bytes a first look samples (time per
// entry must not grow with their number), directory records sharing one compressed kernel (refused
// before anything is inflated), and an entry declaring 10 bytes that inflates past the 1 GiB cap
// (the read's peak resident size beside the cap, measured in a process of its own).

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>

#include <unistd.h>

#include <fmt/format.h>

#include "base/tests/peak_rss.h"
#include "doc/item.h"
#include "doc/new_document.h"
#include "format/archive.h"
#include "format/limits.h"
#include "format/package.h"
#include "format/package_internal.h"

namespace vt::format {
namespace {

// A frame on the first spread showing the asset, so that a save keeps it.
void show(doc::Document& d, doc::AssetId id) {
  doc::Item frame = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle, {});
  doc::Graphic g;
  g.asset = id;
  g.size = {10, 10};
  frame.content.kind = g;
  (void)d.insert_item(doc::SpreadRef::doc_spread(0), std::move(frame));
}

doc::Asset pdf_asset(doc::Document& d, Bytes bytes) {
  doc::Asset a;
  a.id = doc::AssetId{d.alloc()};
  // Not assigned from a literal, which g++ 12 misreads here as an overlapping copy.
  a.name.assign(1, 'a');
  a.mime = "application/pdf";
  a.bytes = base::Shared<Bytes>(std::move(bytes));
  return a;
}

// Assets of 350 bytes differing only in bytes 100 to 103, outside every sampled part.
Bytes shared_sample_package(std::size_t assets) {
  doc::Document d = doc::make_document(doc::NewDocument{});
  auto& map = d.assets.make_mut();
  for (std::size_t i = 0; i < assets; ++i) {
    Bytes bytes(350, 'x');
    std::memcpy(bytes.data() + 100, &i, 4);
    doc::Asset a = pdf_asset(d, std::move(bytes));
    const doc::AssetId id = a.id;
    map.emplace(id, base::Shared<doc::Asset>(std::move(a)));
    show(d, id);
  }
  return *save(d);
}

// The argument counts entries: the assets and mimetype, meta.json and document.json.
void BM_LoadAssetsAlikeInTheirSamples(benchmark::State& state) {
  const Bytes package = shared_sample_package(static_cast<std::size_t>(state.range(0)) - 3);
  package_detail::LoadCounts counts;
  for (auto _ : state) {
    auto r = package_detail::load_package(package, counts);
    if (!r) {
      state.SkipWithError(r.error().message().c_str());
      break;
    }
    benchmark::DoNotOptimize(r->document.assets->size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["buffers_compared"] = static_cast<double>(counts.buffers_compared);
  state.counters["package_MB"] = static_cast<double>(package.size()) / 1e6;
}

std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 | std::uint32_t(b[at + 3]) << 24;
}
void put_u32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// 600 assets, one of them 10 MB of random bytes; every other record of the directory is then
// pointed at that one's data, method, sizes and checksum.
Bytes overlapping_package() {
  doc::Document d = doc::make_document(doc::NewDocument{});
  std::mt19937_64 rng(20261219);
  for (int i = 0; i < 600; ++i) {
    Bytes bytes(i == 0 ? 10'000'000 : 8, static_cast<std::uint8_t>(i));
    if (i == 0)
      for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    const doc::AssetId id = d.add_asset(pdf_asset(d, std::move(bytes)));
    show(d, id);
  }
  Bytes zip = *save(d);
  std::optional<std::size_t> kernel;
  for (std::size_t at = 0; at + 46 <= zip.size(); ++at) {
    if (u32(zip, at) != 0x02014b50) continue;
    const std::size_t name_len = zip[at + 28] | std::size_t(zip[at + 29]) << 8;
    const std::string_view name(reinterpret_cast<const char*>(zip.data()) + at + 46, name_len);
    if (!name.starts_with("assets/")) continue;
    if (!kernel) {
      kernel = at;
      continue;
    }
    // Method, checksum, both sizes and the local header's offset.
    zip[at + 10] = zip[*kernel + 10];
    for (const std::size_t field : {16u, 20u, 24u, 42u}) put_u32(zip, at + field, u32(zip, *kernel + field));
  }
  return zip;
}

void BM_LoadEntriesSharingOneKernel(benchmark::State& state) {
  const Bytes package = overlapping_package();
  package_detail::LoadCounts counts;
  for (auto _ : state) {
    auto r = package_detail::load_package(package, counts);
    if (r) {
      state.SkipWithError("the overlapping entries were read");
      break;
    }
  }
  state.counters["bytes_inflated"] = static_cast<double>(counts.bytes_inflated);
}

// A stored ZIP of one entry, "big", deflated from `content` zero bytes and declaring `declared`.
Bytes zero_bomb(std::uint64_t content, std::uint32_t declared) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  Bytes data;
  const Bytes zeros(1 << 20, 0);
  std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
  Bytes out(1 << 16);
  for (std::uint64_t left = content;;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, zeros.size()));
    crc = static_cast<std::uint32_t>(crc32(crc, zeros.data(), static_cast<uInt>(n)));
    left -= n;
    z.next_in = const_cast<Bytef*>(zeros.data());
    z.avail_in = static_cast<uInt>(n);
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int status = Z_OK;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      status = deflate(&z, flush);
      data.insert(data.end(), out.data(), out.data() + (out.size() - z.avail_out));
    } while (z.avail_out == 0);
    if (flush == Z_FINISH && status == Z_STREAM_END) break;
  }
  deflateEnd(&z);
  const std::string name = "big";
  Bytes zip;
  const auto u16 = [&zip](std::uint32_t v) {
    zip.push_back(static_cast<std::uint8_t>(v));
    zip.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  const auto u32le = [&](std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  const auto header = [&](bool central) {
    u32le(central ? 0x02014b50 : 0x04034b50);
    if (central) u16(20);
    u16(20), u16(0), u16(8), u16(0), u16(0x21);
    u32le(crc), u32le(static_cast<std::uint32_t>(data.size())), u32le(declared);
    u16(static_cast<std::uint32_t>(name.size())), u16(0);
    if (central) u16(0), u16(0), u16(0), u32le(0), u32le(0);
    zip.insert(zip.end(), name.begin(), name.end());
  };
  header(false);
  zip.insert(zip.end(), data.begin(), data.end());
  const auto directory = static_cast<std::uint32_t>(zip.size());
  header(true);
  const auto directory_size = static_cast<std::uint32_t>(zip.size()) - directory;
  u32le(0x06054b50), u16(0), u16(0), u16(1), u16(1), u32le(directory_size), u32le(directory), u16(0);
  return zip;
}

// Started again with VT_OVERSIZE_FILE set, the program reads that file's entry "big" under the asset
// cap and prints its peak resident size above the size it started from.
const bool k_is_oversize_step = [] {
  const char* path = std::getenv("VT_OVERSIZE_FILE");
  if (!path) return false;
  std::ifstream in(path, std::ios::binary);
  const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const long start = test_tools::reset_peak_rss();
  auto archive = Archive::open(bytes);
  std::uint64_t budget = limits::k_max_load_bytes;
  const bool refused = archive && !read_entry(*archive, "big", limits::k_max_asset_bytes, budget);
  std::printf("%d %ld\n", refused ? 1 : 0, (test_tools::status_kb("VmHWM:") - start) * 1024);
  std::exit(0);
}();

void BM_OversizeEntryPeak(benchmark::State& state) {
  static const std::string path = [] {
    const Bytes zip = zero_bomb(limits::k_max_asset_bytes + (std::uint64_t{1} << 20), 10);
    const std::string p = "/tmp/vt-oversize-bench-" + std::to_string(::getpid()) + ".zip";
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(zip.data()), static_cast<std::streamsize>(zip.size()));
    static char copy[128];
    std::snprintf(copy, sizeof copy, "%s", p.c_str());
    std::atexit([] { std::remove(copy); });
    return p;
  }();
  long peak = 0;
  for (auto _ : state) {
    FILE* pipe = ::popen(fmt::format("VT_OVERSIZE_FILE={} /proc/{}/exe", path, ::getpid()).c_str(), "r");
    int refused = 0;
    long above = 0;
    if (!pipe || std::fscanf(pipe, "%d %ld", &refused, &above) != 2 || ::pclose(pipe) != 0 || !refused) {
      state.SkipWithError("the oversize entry was not refused");
      break;
    }
    peak = std::max(peak, above);
  }
  state.counters["peak_above_start_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["peak_per_cap"] = static_cast<double>(peak) / static_cast<double>(limits::k_max_asset_bytes);
}

BENCHMARK(BM_LoadAssetsAlikeInTheirSamples)->Arg(12'500)->Arg(25'000)->Arg(50'000)->Arg(100'000)
    ->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LoadEntriesSharingOneKernel)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OversizeEntryPeak)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
}  // namespace vt::format
