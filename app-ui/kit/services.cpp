/*
 * Puts the thread's file-access policy in front of the host's reader and writer: a refusal returns
 * its text and the host's function is not called.
 */
#include "app-ui/kit/services.h"

#include <utility>

#include "engine/file_access.h"

namespace vt::app_ui {

Services confine(Services services) {
  if (services.read_file) {
    // The capture takes the old function before the assignment replaces the member, so `read` is
    // the host's reader and not this wrapper.
    services.read_file = [read = std::move(services.read_file)](
                             const std::string& path) -> std::expected<std::vector<std::byte>, std::string> {
      if (std::optional<std::string> refused = engine::file_access::check_read(path))
        return std::unexpected(std::move(*refused));
      return read(path);
    };
  }
  if (services.write_file) {
    services.write_file = [write = std::move(services.write_file)](
                              const std::string& path, const std::vector<std::byte>& bytes) -> std::expected<void, std::string> {
      if (std::optional<std::string> refused = engine::file_access::check_write(path))
        return std::unexpected(std::move(*refused));
      return write(path, bytes);
    };
  }
  return services;
}

}  // namespace vt::app_ui
