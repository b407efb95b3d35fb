#pragma once
// The read audit: an optional recorder of what a conversion read (objects and chunks, attribute
// records parsed and looked up, codes the writer cannot map, strand kinds no decoder knows). The
// conversion entry installs none; without one no audit operation is performed at all. A recorder
// is shared (the database, every object fetched while it is installed and the attribute lists
// parsed from them hold it) and may be read from another thread while the conversion runs: each
// recording takes its lock once.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>
#include <utility>

namespace vt::indd::audit {

/// Which kind of attribute list a record belongs to.
enum class List : std::uint8_t { text, general, table, cell, style };

struct Log {
  std::set<std::uint32_t> objects;
  /// (uid, chunk tag), found or not → lookups (the pairs are the chunks read; the counts show
  /// how often a decoder asked).
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint64_t> chunks;
  /// (list, code) → records parsed.
  std::map<std::pair<List, std::uint32_t>, std::uint64_t> parsed;
  /// (list, code) found by a lookup.
  std::set<std::pair<List, std::uint32_t>> looked_up;
  /// (list, code, raw value or all ones) → times met without an IDML mapping.
  std::map<std::tuple<List, std::uint32_t, std::uint64_t>, std::uint64_t> unknown_codes;
  /// Strand kind → times met.
  std::map<std::uint32_t, std::uint64_t> unknown_strand_kinds;
  friend bool operator==(const Log&, const Log&) = default;
};

class Recorder {
 public:
  void object_read(std::uint32_t uid);
  /// Notes the object as read too.
  void chunk_read(std::uint32_t uid, std::uint32_t tag);
  void attrs_parsed(List list, std::uint32_t code);
  void attr_read(List list, std::uint32_t code);
  void unknown_code(List list, std::uint32_t code, std::uint64_t raw);
  void unknown_strand_kind(std::uint32_t kind);

  /// A copy of what was recorded so far.
  [[nodiscard]] Log log() const;
  /// Whether a recording failed (out of memory); nothing is recorded after it.
  [[nodiscard]] bool poisoned() const;
  /// The lookups of chunks of this tag, in every object.
  [[nodiscard]] std::uint64_t chunk_lookups(std::uint32_t tag) const;

 private:
  template <class F>
  void record(F&& f);
  mutable std::mutex lock_;
  Log log_;
  bool poisoned_ = false;
};

/// The handle the database, objects and lists share.
using Shared = std::shared_ptr<Recorder>;

}  // namespace vt::indd::audit
