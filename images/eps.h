#pragma once
// The EPS content test; the native writer shares it, so it lives with the file format.

#include "format/eps.h"

namespace vt::images::eps {

using format::is_eps;

}  // namespace vt::images::eps
