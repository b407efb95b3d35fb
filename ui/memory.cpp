#include "ui/memory.h"

#include "base/hash_mix.h"

namespace vt::ui {

MemoryId MemoryId::of(std::string_view key) noexcept {
  // FNV-1a over the bytes, then the shared finaliser: ids of neighbouring keys spread over the table.
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (const char c : key) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  return {base::hash_finish(h)};
}

MemoryId MemoryId::with(std::uint64_t salt) const noexcept { return {base::hash_mix(value, salt)}; }

void Memory::clear_temporary() {
  const std::lock_guard hold(mutex_);
  std::erase_if(entries_, [](const auto& kv) { return !kv.second.persisted; });
}

}  // namespace vt::ui
