#pragma once
// The session's link caches: the hashes of linked text files by their stored path, and the
// verdicts of linked graphics by resolved path. A verdict stands while the file's fingerprint and
// what it was compared against (the asset's shared bytes) are unchanged; it is stored only once its fingerprint is settled, so a file rewritten within the
// same second is compared again. The Links and Preflight panels read through these (stat calls
// only) and leave the reading to `verify_pending`, which runs on the caches' own worker thread.
//
// Threads: every member is guarded by `lock`; the worker reads only the document value and the
// shared buffers it was handed, which never change.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "base/shared.h"
#include "doc/data_merge.h"
#include "doc/document.h"
#include "engine/cmd/links/links.h"

namespace vt::engine::cmd::links {

struct Verdict {
  doc::Fingerprint file;
  /// The asset's bytes the file was compared with.
  std::weak_ptr<const doc::Bytes> bytes;
  std::string_view status;
};

struct TextHash {
  doc::Fingerprint file;
  std::string hash;
};

/// What the worker verifies: one document value and the path it was saved under.
struct Snapshot {
  base::Shared<doc::Document> doc;
  DocPath path;
};

struct Caches {
  Caches() = default;
  Caches(const Caches&) = delete;
  Caches& operator=(const Caches&) = delete;
  /// Stops the worker and waits for it (a pass in progress finishes).
  ~Caches();

  std::mutex lock;
  std::map<std::string, Verdict, std::less<>> verdicts;
  /// The session's `link_hashes`: entries are added or replaced, never removed.
  std::map<std::string, TextHash, std::less<>> link_hashes;
  /// Link texts resolved against a document's path (a pure function of the two, kept because
  /// resolving costs more than the stat call it precedes), keyed by the path, NUL, the link.
  std::unordered_map<std::string, std::expected<std::filesystem::path, std::string_view>> resolutions;
  /// Raised each time a stored verdict differs from the one before it.
  std::atomic<std::uint64_t> generation{0};

  // The worker: started by the first `request_verify`, fed the latest snapshot.
  std::thread worker;
  std::condition_variable wake;
  std::optional<Snapshot> pending;
  std::function<void()> changed;
  bool stopping = false;
  bool running = false;
};

/// The session's caches, made on first use.
[[nodiscard]] Caches& caches_of(Session& session);
[[nodiscard]] std::shared_ptr<Caches> shared_caches(Session& session);

/// The cached status of the file at `key` compared against `bytes`, when one stands for `file`.
[[nodiscard]] std::optional<std::string_view> cached(Caches& caches, std::string_view key, const doc::Fingerprint& file,
                                                     const doc::Bytes& bytes);
/// Stores the verdict when `file` is settled; raises the generation when it changed.
void store(Caches& caches, std::string_view key, const doc::Fingerprint& file, const base::Shared<doc::Bytes>& bytes,
           std::string_view status);

/// The most resolutions kept; past it they are dropped and made again.
inline constexpr std::size_t k_max_resolutions = 1u << 16;
/// `resolved`, through the caches' resolutions.
[[nodiscard]] std::expected<std::filesystem::path, std::string_view> resolved_in(Caches& caches, std::string_view link,
                                                                                 const DocPath& document);

/// Drops the verdict kept for a file found gone, raising the generation when there was one.
void forget(Caches& caches, std::string_view key);

/// Decides, exactly, every used linked asset and linked text file of the snapshot whose verdict
/// does not stand, filling the caches; true when a stored verdict changed. Reads the document
/// value and its shared buffers only: safe on any thread.
bool verify_pending(Caches& caches, const Snapshot& snapshot);

/// Hands the snapshot to the caches' worker (replacing one it has not begun), starting it when
/// needed; `changed` runs on the worker after a pass that changed a verdict. False when the
/// thread could not be started.
bool request_verify(Caches& caches, Snapshot snapshot, std::function<void()> changed);
/// Waits until the worker has nothing pending or running (tests and benchmarks).
void wait_idle(Caches& caches);

namespace testing {
/// Takes any stored verdict for its key whatever the file's fingerprint: the fault the cache's
/// tests must catch.
inline std::atomic<bool> ignore_fingerprints{false};
}  // namespace testing

}  // namespace vt::engine::cmd::links
