/*
 * Looks up the build's configured web addresses by link name. One constant table feeds both the
 * full JSON listing and the single lookup, so a name added there appears in both.
 */
#include "engine/links.h"

#include <array>
#include <utility>

#include <nlohmann/json.hpp>

namespace vt::engine::links {
namespace {

constexpr std::string_view k_website = VT_LINK_WEBSITE;
constexpr std::string_view k_repository = VT_LINK_REPOSITORY;
constexpr std::string_view k_issues = VT_LINK_ISSUES;

constexpr std::array<std::pair<std::string_view, std::string_view>, 5> k_links = {{
    {"discord", k_website},
    {"website", k_website},
    {"appPage", k_website},
    {"github", k_repository},
    {"issues", k_issues},
}};

}  // namespace

base::json::Value all() {
  base::json::Value out = base::json::Value::object();
  for (const auto& [name, address] : k_links) out[std::string(name)] = std::string(address);
  return out;
}

std::optional<std::string_view> get(std::string_view name) {
  for (const auto& [n, address] : k_links)
    if (n == name) return address;
  // A match returns a view of constant text that stays valid for the whole run.
  return std::nullopt;
}

}  // namespace vt::engine::links
