#pragma once
// For this folder only: the transform cache with its hashes given, so that tests can make two
// different profiles collide.

#include <cstdint>
#include <memory>

#include "cms/transform.h"

namespace vt::cms::internal {

[[nodiscard]] CmsResult<std::shared_ptr<const Transform>> cached_with_hashes(const Profile& src, std::uint64_t src_hash,
                                                                             const Profile& dst, std::uint64_t dst_hash,
                                                                             TransformOptions options);

}  // namespace vt::cms::internal
