// The decoders that are not built yet, each with its final signature. Per-object decoders answer a
// record of their object's uid alone; list readers answer empty lists, optional readers none. None of them is finished.
#include <fmt/format.h>

#include "indd/document.h"

namespace vt::indd::model {

namespace reader {

Result<std::vector<settings::NumberingList>> Reader::numbering_lists() { return std::vector<settings::NumberingList>{}; }
Result<std::vector<settings::Bullet>> Reader::bullets() { return std::vector<settings::Bullet>{}; }

}  // namespace reader


}  // namespace vt::indd::model
