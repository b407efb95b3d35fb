/*
 * Tallies what a conversion reads in one log behind one mutex. Each recording method hands a small
 * lambda to `record`, which takes the lock and runs it, or skips it once an earlier one has
 * thrown. The query methods take the same lock, so another thread can call them meanwhile.
 */
#include "indd/audit.h"

namespace vt::indd::audit {

template <class F>
void Recorder::record(F&& f) {
  const std::lock_guard guard(lock_);
  if (poisoned_) return;
  // A recording that cannot allocate leaves the log as it was and ends the audit, never the
  // conversion.
  try {
    f(log_);
  } catch (...) {
    poisoned_ = true;
  }
}

void Recorder::object_read(std::uint32_t uid) {
  record([&](Log& l) { l.objects.insert(uid); });
}

void Recorder::chunk_read(std::uint32_t uid, std::uint32_t tag) {
  record([&](Log& l) {
    l.objects.insert(uid);
    ++l.chunks[{uid, tag}];
  });
}

void Recorder::attrs_parsed(List list, std::uint32_t code) {
  record([&](Log& l) { ++l.parsed[{list, code}]; });
}

void Recorder::attr_read(List list, std::uint32_t code) {
  record([&](Log& l) { l.looked_up.emplace(list, code); });
}

void Recorder::unknown_code(List list, std::uint32_t code, std::uint64_t raw) {
  record([&](Log& l) { ++l.unknown_codes[{list, code, raw}]; });
}

void Recorder::unknown_strand_kind(std::uint32_t kind) {
  record([&](Log& l) { ++l.unknown_strand_kinds[kind]; });
}

Log Recorder::log() const {
  const std::lock_guard guard(lock_);
  return log_;
}

bool Recorder::poisoned() const {
  const std::lock_guard guard(lock_);
  return poisoned_;
}

}  // namespace vt::indd::audit

namespace vt::indd::audit {

std::uint64_t Recorder::chunk_lookups(std::uint32_t tag) const {
  const std::lock_guard guard(lock_);
  std::uint64_t n = 0;
  // Keys sort by uid before tag, so the entries of one tag are scattered and the whole map is
  // scanned: counts 2 and 3 under two uids give 5.
  for (const auto& [key, count] : log_.chunks)
    if (key.second == tag) n += count;
  return n;
}

}  // namespace vt::indd::audit
