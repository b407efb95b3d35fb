// The book file reader on arbitrary text. A book it reads is written, and the text written reads
// back as the same book.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/fault.h"
#include "base/utf8.h"
#include "engine/cmd/book/book_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace book = vt::engine::cmd::book;
  auto read = book::parse_book(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!read) return 0;
  for (const auto& d : read->documents) VT_CHECK(vt::base::utf8::is_valid(d), "chapter paths read are UTF-8");
  auto again = book::parse_book(book::book_text(*read));
  VT_CHECK(again.has_value() && *again == *read, "the written text reads back as the same book");
  return 0;
}
