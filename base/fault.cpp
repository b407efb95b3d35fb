#include "base/fault.h"

#include <fmt/format.h>

namespace vt::base {

namespace {
std::string describe(std::string_view message, const std::source_location& where) {
  return fmt::format("{} ({}:{})", message, where.file_name(), where.line());
}
}  // namespace

Fault::Fault(std::string_view message, std::source_location where)
    : std::logic_error(describe(message, where)), where_(where) {}

void throw_fault(std::string_view condition, std::string_view message, std::source_location where) {
  throw Fault(fmt::format("{} [{}]", message, condition), where);
}

}  // namespace vt::base
