#pragma once
// The print and booklet print records: fixed blocks decoded at fixed offsets, typed properties and
// the two raw byte properties the writer stores as they are.

#include <string>
#include <string_view>
#include <vector>

#include "indd/model/prefs.h"
#include "indd/prefs/reader.h"

namespace vt::indd::model::prefs {

/// One print record's entries, in the order read.
struct PrintLists {
  std::vector<PrefValue> values;
  std::vector<Property> properties;
  std::vector<RawValue> raw;
};

/// Decodes a print record filed under `element` ("PrintPreference" or
/// "PrintBookletPrintPreference", a constant that outlives the lists) into `out`. The first read
/// that runs past the data ends it with the cursor's error; what was appended until then stays.
[[nodiscard]] Result<void> print_prefs(object::Encoding e, Data d, std::string_view element, PrintLists& out);

/// The number as a plain decimal without an exponent, whatever its magnitude (NaN, the infinities
/// and zeros as `num` writes them).
[[nodiscard]] std::string plain_decimal(double v);

}  // namespace vt::indd::model::prefs
