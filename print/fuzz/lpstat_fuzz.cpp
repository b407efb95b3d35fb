// The two listings of `lpstat` (split at the first NUL byte) and `lp`'s reply, as `printers` and
// `submit` read them after making the text UTF-8. No fault; no more printers than lines; every
// name a non-empty word listed once after the long listing; descriptions within their cap; only
// the default destination marked; the reply no longer than what was read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/fault.h"
#include "base/utf8.h"
#include "print/print.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace print = vt::print;
  namespace utf8 = vt::base::utf8;
  const std::string text = utf8::sanitize(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::size_t nul = text.find('\0');
  const std::string_view whole(text);
  const std::string_view long_listing = whole.substr(0, nul);
  const std::optional<std::string_view> names =
      nul == std::string_view::npos ? std::nullopt : std::optional(whole.substr(nul + 1));

  const auto parsed = print::parse_lpstat(long_listing);
  const auto all = print::printers_parsed(long_listing, names);
  const auto default_name = print::default_destination(long_listing);
  std::size_t lines = names ? 2 : 1;  // the split starts a line of its own
  for (const char c : text) lines += c == '\n';
  VT_CHECK(all.size() <= lines, "no more printers than lines");
  VT_CHECK(all.size() >= parsed.size(), "the name listing only appends");
  for (std::size_t i = 0; i < all.size(); ++i) {
    const print::Printer& p = all[i];
    VT_CHECK(!p.name.empty() && utf8::is_valid(p.name), "a printer has a name");
    VT_CHECK(utf8::count_chars(p.description) <= print::k_max_description, "descriptions are capped");
    VT_CHECK(!p.is_default || (default_name && *default_name == p.name), "only the default is marked");
    if (i >= parsed.size()) {
      VT_CHECK(p.description.empty(), "a name-listing printer has no description");
      for (std::size_t j = 0; j < i; ++j) VT_CHECK(all[j].name != p.name, "appended names are new");
    }
  }
  const std::string reply = print::job_message(text);
  VT_CHECK(reply.size() <= text.size() && utf8::is_valid(reply), "the reply is a trimmed part of the output");
  return 0;
}
