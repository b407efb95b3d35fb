// The whole read on arbitrary bytes: container, database, document assembly and XMP, then the
// previews of the model. Page items and story text stay within the file's budgets and no preview
// is larger than the file.
#include <cstddef>
#include <cstdint>
#include <span>

#include "indd/convert.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace indd = vt::indd;
  const std::span<const std::uint8_t> bytes(data, size);
  auto c = indd::container::Container::parse(bytes);
  if (!c) return 0;
  auto db = c->database();
  if (!db) return 0;
  auto d = indd::read_model(bytes);
  if (!d) return 0;
  if (d->spreads.size() + d->master_spreads.size() + d->stories.size() > db->objects().size()) __builtin_trap();
  std::vector<std::string> warnings;
  for (const auto& p : indd::read_previews(*db, *d, warnings))
    if (p.data.size() > size) __builtin_trap();
  return 0;
}
