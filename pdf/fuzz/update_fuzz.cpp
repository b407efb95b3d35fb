// The byte searches of the incremental updates and the shared trailer reader on arbitrary bytes:
// every answer lies inside the input, an update keeps the input as its first bytes and gives the
// same bytes from a given-up buffer, and a cut-out dictionary never grows.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdfread/syntax.h"
#include "pdf/transitions.h"
#include "pdf/transitions_internal.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "update fuzz check failed: %s\n", what);
    std::abort();
  }
}

bool inside(std::string_view part, std::string_view whole) {
  return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace tr = vt::pdf::transitions;
  namespace syntax = vt::pdf::syntax;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // The searches.
  for (const std::string_view needle : {std::string_view("obj"), std::string_view("trailer"), std::string_view("\n")}) {
    if (const auto at = tr::rfind(text, needle)) check(text.substr(*at, needle.size()) == needle, "rfind");
    if (const auto at = tr::find(text, needle, size / 3)) check(*at >= size / 3 && text.substr(*at).starts_with(needle), "find");
  }
  if (const auto b = tr::bracketed(text)) check(inside(*b, text), "bracketed");
  (void)tr::int_after(text, "/Size");
  for (const std::uint64_t num : {std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{12}}) {
    if (const auto at = tr::object(text, num))
      check(at->start <= at->end && text.substr(at->end).starts_with("endobj"), "object");
  }
  const std::uint64_t wanted[] = {0, 1, 2, 3, 12};
  if (const auto starts = tr::object_starts(text, wanted)) {
    for (const auto& [num, start] : *starts)
      check(start >= 6 && start <= size && text.substr(start - 6, 6) == " 0 obj", "object_starts");
  } else {
    check(false, "object_starts refused five numbers");
  }

  // The trailer readers, at the start, the middle and the last startxref.
  std::vector<std::uint64_t> offsets = {0, size / 2};
  if (const auto at = tr::rfind(text, "startxref"))
    if (const auto off = tr::int_after(text.substr(*at), "startxref")) offsets.push_back(*off);
  for (const auto offset : offsets) {
    if (const auto t = syntax::trailer_at(text, offset)) {
      check(inside(*t, text) && t->size() <= syntax::kSectionWindow, "trailer_at outside its window");
      (void)syntax::dict_value(*t, "Prev");
    }
  }

  // The updates.
  const auto trailer = tr::last_trailer(text);
  if (!trailer) return 0;
  const auto pages = tr::detail::page_numbers(text, *trailer);
  if (pages) {
    std::vector<std::optional<std::string>> entries(std::min<std::size_t>(pages->size(), 64), std::string("/Dur 1.00"));
    const std::span<const std::uint8_t> bytes(data, size);
    const auto out = tr::add_page_entries(bytes, entries);
    if (out) {
      // No page, no entry: the input as it is; otherwise the input and more.
      check(out->size() >= size && std::equal(bytes.begin(), bytes.end(), out->begin()), "the input was not kept");
      check(entries.empty() || out->size() > size, "entries added nothing");
      tr::Bytes given(bytes.begin(), bytes.end());
      check(tr::add_page_entries(std::move(given), entries) == out, "a given-up buffer gave other bytes");
    }
  }
  if (const auto catalog = tr::object(text, trailer->root)) {
    const std::string_view body = text.substr(catalog->start, catalog->end - catalog->start);
    const std::string_view keys[] = {"PageMode", "Type"};
    if (const auto cut = tr::detail::without_keys(body, keys)) check(cut->size() <= body.size(), "a cut body grew");
    const std::span<const std::uint8_t> bytes(data, size);
    if (const auto out = tr::add_catalog_entries(bytes, "/PageMode/UseOutlines"))
      check(out->size() > size && std::equal(bytes.begin(), bytes.end(), out->begin()), "the input was not kept");
  }
  return 0;
}
