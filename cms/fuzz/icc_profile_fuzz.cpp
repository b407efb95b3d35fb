// The ICC profile parser on arbitrary bytes. A profile it accepts must give stages that evaluate
// (a Profile is read unchecked once parsed) and must encode as bytes the parser accepts again and
// that encode again to themselves.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/fault.h"
#include "cms/pipeline.h"
#include "cms/profile.h"
#include "cms/write.h"

namespace {

using namespace vt::cms;

void evaluate(const CmsResult<PcsStages>& stages, std::size_t inputs) {
  if (!stages || inputs == 0 || inputs > Pipeline::max_channels) return;
  auto pipeline = Pipeline::create(inputs, stages->stages);
  if (!pipeline) return;
  std::array<float, Pipeline::max_channels> in{}, out{};
  for (const float v : {0.0f, 0.5f, 1.0f}) {
    in.fill(v);
    (void)pipeline->eval(std::span(in).first(inputs), std::span(out).first(pipeline->outputs()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto profile = Profile::parse(std::as_bytes(std::span(data, size)));
  if (!profile) return 0;
  for (const Intent intent : {Intent::perceptual, Intent::relative_colorimetric, Intent::saturation,
                              Intent::absolute_colorimetric}) {
    evaluate(profile->device_to_pcs(intent), profile->color_space.channels());
    evaluate(profile->pcs_to_device(intent), 3);
  }
  const auto bytes = write::encode(*profile);
  auto again = Profile::parse(bytes);
  VT_CHECK(again.has_value(), "an encoded profile parses again");
  VT_CHECK(write::encode(*again) == bytes, "an encoded profile parsed again encodes the same");
  return 0;
}
