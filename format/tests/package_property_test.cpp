// Random documents with shared, empty and unused assets survive a save and a load; a package with
// bytes flipped or cut anywhere loads or fails with an error, and what loads is a sound document.

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "doc/document_json.h"
#include "format/package.h"
#include "format/tests/package_kit.h"

namespace vt::format {
namespace {

using testing::place;

constexpr const char* k_mimes[] = {"image/png", "image/jpeg", "application/pdf", "application/postscript",
                                   "image/tiff", "text/plain"};
// Contents drawn from a small pool, so that equal bytes and empty assets are common.
const std::string k_contents[] = {"", "alpha", "beta", std::string(3000, 'c'), "%!PS-Adobe-3.0 EPSF-3.0\n", "\x89PNG"};

doc::Document random_document() {
  doc::Document d = testing::sample_document();
  const auto count = *rc::gen::inRange<std::size_t>(0, 9);
  for (std::size_t i = 0; i < count; ++i) {
    const auto mime = *rc::gen::elementOf(std::vector<std::string>(std::begin(k_mimes), std::end(k_mimes)));
    const auto content = *rc::gen::elementOf(std::vector<std::string>(std::begin(k_contents), std::end(k_contents)));
    place(d, mime, content, *rc::gen::inRange(0, 4) == 0);
  }
  return d;
}

RC_GTEST_PROP(PackageProperty, SavedDocumentsLoadAsTheyWereStored, ()) {
  const doc::Document d = random_document();
  const bool with_preview = *rc::gen::arbitrary<bool>();
  auto saved = with_preview ? save_with_preview(d, testing::bytes_of("preview")) : save(d);
  RC_ASSERT(saved.has_value());
  auto loaded = load(*saved);
  RC_ASSERT(loaded.has_value());
  doc::Document expected = d;
  expected.compact_assets();
  RC_ASSERT(*doc::write_document(loaded->document) == *doc::write_document(expected));
  RC_ASSERT(loaded->unreadable_assets.empty());
  RC_ASSERT(loaded->document.assets->size() == expected.assets->size());
  for (const auto& [id, asset] : *expected.assets) RC_ASSERT(*loaded->document.assets->at(id)->bytes == *asset->bytes);
  // Saving what was loaded gives the same bytes again.
  RC_ASSERT(*save_with_preview(loaded->document, with_preview ? std::optional(std::span<const std::uint8_t>(
                                                                     testing::bytes_of("preview")))
                                                              : std::nullopt) == *saved);
}

RC_GTEST_PROP(PackageProperty, DamagedPackagesLoadOrFailCleanly, ()) {
  const doc::Document d = random_document();
  Bytes bytes = *save_with_preview(d, testing::bytes_of("preview"));
  const auto flips = *rc::gen::inRange(0, 6);
  for (int i = 0; i < flips; ++i) {
    const auto at = *rc::gen::inRange<std::size_t>(0, bytes.size());
    bytes[at] ^= *rc::gen::inRange<std::uint8_t>(1, 255);
  }
  if (*rc::gen::arbitrary<bool>()) bytes.resize(*rc::gen::inRange<std::size_t>(0, bytes.size() + 1));
  auto loaded = load(bytes);
  if (loaded) {
    RC_ASSERT(loaded->document.check().has_value());
    RC_ASSERT(save(loaded->document).has_value());
  } else {
    RC_ASSERT(!loaded.error().message().empty());
  }
}

}  // namespace
}  // namespace vt::format
