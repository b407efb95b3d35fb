#pragma once
// Steps of the package writer and reader shared with this folder's tests.

#include <cstdint>
#include <exception>
#include <expected>
#include <optional>
#include <stop_token>
#include <thread>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/shared.h"
#include "doc/document_json.h"
#include "doc/ids.h"
#include "format/archive.h"
#include "format/package.h"

namespace vt::format::package_detail {

/// What a load of the package would read: `meta.json`, `document.json` and each asset entry.
struct StoredSizes {
  std::uint64_t meta = 0;
  std::uint64_t document_json = 0;
  /// Entries besides the assets' (mimetype, meta.json, document.json, preview.png).
  std::uint64_t other_entries = 3;
  struct AssetSize {
    doc::AssetId id;
    std::uint64_t bytes = 0;
  };
  /// In the order they are written.
  std::span<const AssetSize> assets;
};

/// The first reason the reader would refuse a package of these sizes: `document.json` past its
/// limit, an asset past its own, the budget of one load crossed (naming the asset that crosses
/// it), or too many entries. None when a load reads it all.
[[nodiscard]] std::optional<std::string> refuse_sizes(const StoredSizes& sizes);

/// The asset id an entry name or an "assetData" member name gives: decimal digits after an
/// optional "+", within 64 bits; none for anything else.
[[nodiscard]] std::optional<std::uint64_t> parse_asset_id(std::string_view text);

/// The id of an `assets/` entry: `parse_asset_id` of the part of the name after "assets/" up to
/// the first ".".
[[nodiscard]] std::optional<std::uint64_t> asset_entry_id(std::string_view entry_name);

/// The deepest nesting of arrays and objects in JSON text (strings skipped); the reader refuses
/// a `document.json` nested deeper than the document model's limit.
[[nodiscard]] std::size_t json_depth(std::string_view text);

/// Equal asset contents share one buffer. Candidates are found by size and a sample of the bytes,
/// which tells most distinct contents apart at once; once a sample repeats, the buffers of that
/// sample are kept by a hash of all their bytes, each hashed once, and a newcomer is compared byte
/// for byte only with buffers of its hash. A hash keeps at most `k_max_compared` buffers (later
/// ones of that hash stay unshared): whatever the input, a buffer costs one hash and a bounded
/// number of comparisons.
class BufferPool {
 public:
  /// Buffers of one whole hash compared with a newcomer before it is kept unshared; only buffers
  /// made to collide come near it.
  static constexpr std::size_t k_max_compared = 4;
  using Hash = std::uint64_t (*)(std::span<const std::uint8_t>);
  /// `whole` is the hash of all the bytes (the tests give a weak one to make buffers collide).
  explicit BufferPool(Hash whole = nullptr);

  base::Shared<Bytes> intern(Bytes bytes);
  /// The bytes hashed whole so far.
  [[nodiscard]] std::uint64_t hashed_bytes() const { return hashed_bytes_; }
  /// The byte-for-byte comparisons of two buffers so far.
  [[nodiscard]] std::uint64_t buffers_compared() const { return buffers_compared_; }

 private:
  Hash whole_;
  /// The first buffer of each sample, until a second one comes and it joins `by_whole_`.
  std::unordered_map<std::size_t, std::optional<base::Shared<Bytes>>> by_sample_;
  std::unordered_multimap<std::size_t, base::Shared<Bytes>> by_whole_;
  std::uint64_t hashed_bytes_ = 0;
  std::uint64_t buffers_compared_ = 0;
};

using EntryRead = std::expected<std::optional<Bytes>, FormatError>;

/// The asset entries a load would read (the last entry of each asset id), read ahead on a thread
/// of their own while document.json is parsed, which leaves the archive alone. They are read in
/// the load's order under the load's budget; as the reads ahead also count entries of ids the
/// document may not hold, a read is taken only where the load would give it the very cap it was
/// read with, which makes it the read the load would make. The rest the load reads itself.
class ReadAhead {
 public:
  /// Starts reading `archive`, which nothing else may use until `finish` returns.
  ReadAhead(Archive& archive, std::uint64_t budget);
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  ~ReadAhead() = default;  // the thread is told to stop and joined

  /// Waits for the thread, with `stop` as soon as it ends the entry it reads; what it threw is
  /// thrown here.
  void finish(bool stop = false);
  /// Entry `index` as read with `cap`, once; none when it was not read ahead with that cap.
  [[nodiscard]] std::optional<EntryRead> take(std::uint64_t index, std::uint64_t cap);

 private:
  struct Read {
    std::uint64_t cap = 0;
    EntryRead read;
  };
  void run(const std::stop_token& stop, std::uint64_t budget);

  Archive& archive_;
  std::unordered_map<std::uint64_t, Read> reads_;
  std::exception_ptr thrown_;
  std::jthread thread_;
};

/// The work of a load, for the tests: bytes the ZIP library inflated (or copied, for stored
/// entries), the most bytes one entry read held at once, and the asset pool's work.
struct LoadCounts {
  std::uint64_t bytes_inflated = 0;
  std::uint64_t largest_buffer = 0;
  std::uint64_t hashed_bytes = 0;
  std::uint64_t buffers_compared = 0;
};

/// `load` of a package, counting its work.
[[nodiscard]] std::expected<LoadedDocument, FormatError> load_package(std::span<const std::uint8_t> bytes,
                                                                    LoadCounts& counts);

/// `document.json` read as a package load reads it: through `doc::read_document_pieces`, with the
/// change `upgrade_json` makes to the tree made on the way, before `after_root`. The same document
/// or message as `upgrade_json` on the parsed tree, then `doc::read_document`.
[[nodiscard]] std::expected<doc::Document, doc::DocError> read_document_json(std::string_view text,
                                                                           const doc::AfterRootRead& after_root);

}  // namespace vt::format::package_detail
