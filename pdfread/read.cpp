/*
 * Wraps the shim's C calls in values that own their memory. Opening goes from open_slice, which
 * copies the caller's bytes, to open_with_options, which hands them to the shim and puts the
 * resulting handle into a Document with a share of the buffer. The queries pass that handle back,
 * turn a failing status into an empty optional and copy the answer out of the shim's structures.
 * The handle has one owner at a time, moved but not copied, and is closed before its buffer is
 * released.
 */
#include "pdfread/read.h"

#include <fmt/format.h>

#include <cstdlib>
#include <new>

#include "pdfread/device.h"
#include "pdfread/shim.h"

namespace vt::pdf::read {
namespace {

vt_pdf* pdf_of(void* handle) { return static_cast<vt_pdf*>(handle); }

geom::Rect rect_of(const vt_rect& r) { return {r.x0, r.y0, r.x1, r.y1}; }
geom::Affine affine_of(const vt_matrix& m) { return {m.a, m.b, m.c, m.d, m.e, m.f}; }
// Negative numbers become 0, since a plain cast would turn -1 into 4294967295.
ObjRef ref_of(const vt_ref& r) {
  return {static_cast<std::uint32_t>(r.num < 0 ? 0 : r.num), static_cast<std::uint32_t>(r.gen < 0 ? 0 : r.gen)};
}

struct Freed {
  void operator()(void* p) const { std::free(p); }
};

}  // namespace

std::string OpenError::text() const {
  switch (kind) {
    case OpenErrorKind::too_large: return fmt::format("PDF exceeds the {}-byte input limit", limit);
    case OpenErrorKind::alloc: return "PDF input could not be allocated";
    case OpenErrorKind::rejected: return fmt::format("PDF parser rejected the document: {}", reason);
    case OpenErrorKind::internal: break;
  }
  return "PDF parser failed internally";
}

// Clearing the source's handle leaves one owner; otherwise both destructors would close the same
// vt_pdf.
Document::Document(Document&& o) noexcept : handle_(o.handle_), bytes_(std::move(o.bytes_)) { o.handle_ = nullptr; }
Document& Document::operator=(Document&& o) noexcept {
  if (this != &o) {
    // Closed while bytes_ still holds the buffer the handle was opened on; replacing bytes_ first
    // could free that buffer under an open handle.
    vt_pdf_close(pdf_of(handle_));
    handle_ = o.handle_;
    bytes_ = std::move(o.bytes_);
    o.handle_ = nullptr;
  }
  return *this;
}
Document::~Document() { vt_pdf_close(pdf_of(handle_)); }

std::optional<std::uint32_t> Document::page_count() const {
  int count = 0;
  if (vt_pdf_page_count(pdf_of(handle_), &count) != VT_OK || count < 0) return std::nullopt;
  return static_cast<std::uint32_t>(count);
}

std::optional<PageInfo> Document::page(std::uint32_t index) const {
  const auto count = page_count();
  // Since the count came from an int, an index that passes this check also fits the cast to int
  // below.
  if (!count || index >= *count) return std::nullopt;
  vt_page_info info{};
  if (vt_pdf_page_info(pdf_of(handle_), static_cast<int>(index), &info) != VT_OK) return std::nullopt;
  PageInfo out;
  // The rendered size as the reader keeps it, in single precision.
  out.width = static_cast<float>(info.bounds.x1) - static_cast<float>(info.bounds.x0);
  out.height = static_cast<float>(info.bounds.y1) - static_cast<float>(info.bounds.y0);
  out.ctm = affine_of(info.ctm);
  out.media = rect_of(info.media);
  out.crop = rect_of(info.crop);
  // A box is copied only when its flag is set, so an absent box stays empty and is not mistaken
  // for a real rectangle.
  if (info.has_art) out.art = rect_of(info.art);
  if (info.has_trim) out.trim = rect_of(info.trim);
  if (info.has_bleed) out.bleed = rect_of(info.bleed);
  return out;
}

std::optional<ObjRef> Document::catalog() const {
  vt_ref root{};
  // Negative numbers are refused here, before ref_of could turn them into a plausible reference to
  // object 0.
  if (vt_pdf_root(pdf_of(handle_), &root) != VT_OK || root.num < 0 || root.gen < 0) return std::nullopt;
  return ref_of(root);
}

std::optional<OptionalContent> Document::optional_content() const {
  vt_oc oc{};
  if (vt_pdf_optional_content(pdf_of(handle_), &oc) != VT_OK) return std::nullopt;
  OptionalContent out;
  // The copies below allocate and may throw, so the shim's lists are freed on that path too before
  // the exception goes on.
  try {
    out.has_properties = oc.has_ocprops != 0;
    out.has_groups_array = oc.has_ocgs != 0;
    out.groups_array_length = oc.ocgs_len;
    out.has_default = oc.has_d != 0;
    out.base_state_off = oc.base_off != 0;
    for (std::size_t i = 0; i < oc.group_count; ++i)
      out.groups.push_back({ref_of(oc.groups[i].ref), std::string(oc.groups[i].name, oc.groups[i].name_len)});
    for (std::size_t i = 0; i < oc.on_count; ++i) out.on.push_back(ref_of(oc.on[i]));
    for (std::size_t i = 0; i < oc.off_count; ++i) out.off.push_back(ref_of(oc.off[i]));
  } catch (...) {
    vt_oc_free(&oc);
    throw;
  }
  vt_oc_free(&oc);
  return out;
}

std::optional<ObjectSource> Document::object_source(std::uint32_t num) const {
  // Object 0 heads the free list of a PDF and is no real object; a number above 0x7fffffff would
  // not fit the shim's int.
  if (num == 0 || num > 0x7fffffffu) return std::nullopt;
  int type = 0;
  std::int64_t offset = 0;
  char* text = nullptr;
  std::size_t len = 0;
  if (vt_pdf_object_source(pdf_of(handle_), static_cast<int>(num), &type, &offset, &text, &len) != VT_OK)
    return std::nullopt;
  // Owned before the type is looked at, so the text is freed on each return below.
  std::unique_ptr<char, Freed> owned(text);
  // Type 'n' at offset 1200 gives offset 1200 and no text; type 'o' gives text and no offset.
  // Another type, or 'n' with a negative offset, gives none.
  if (type == 'n' && offset >= 0) return ObjectSource{static_cast<std::uint64_t>(offset), {}};
  if (type == 'o') return ObjectSource{std::nullopt, std::string(text, len)};
  return std::nullopt;
}

std::pair<std::size_t, std::size_t> Document::memory() const {
  std::size_t used = 0, peak = 0;
  vt_pdf_memory(pdf_of(handle_), &used, &peak);
  return {used, peak};
}

std::expected<Document, OpenError> open_slice(std::span<const std::uint8_t> bytes,
                                              std::optional<std::string_view> password) {
  return open_slice_with_options(bytes, password, OpenOptions{});
}

std::expected<Document, OpenError> open_slice_with_options(std::span<const std::uint8_t> bytes,
                                                           std::optional<std::string_view> password,
                                                           const OpenOptions& options) {
  // Checked before the copy, so oversized input costs no allocation. Input of exactly max_input
  // bytes passes.
  if (bytes.size() > options.max_input) return std::unexpected(OpenError{OpenErrorKind::too_large, options.max_input, {}});
  SharedBytes shared;
  try {
    shared = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
  } catch (const std::bad_alloc&) {
    return std::unexpected(OpenError{OpenErrorKind::alloc, 0, {}});
  }
  return open_with_options(std::move(shared), password, options);
}

std::expected<Document, OpenError> open_with_options(SharedBytes bytes, std::optional<std::string_view> password,
                                                     const OpenOptions& options) {
  if (!bytes) return std::unexpected(OpenError{OpenErrorKind::internal, 0, {}});
  if (bytes->size() > options.max_input)
    return std::unexpected(OpenError{OpenErrorKind::too_large, options.max_input, {}});
  // A string_view need not end in a zero byte, which c_str() guarantees for the C call.
  const std::string pw(password.value_or(std::string_view{}));
  vt_pdf* pdf = nullptr;
  char* message = nullptr;
  const auto limit = static_cast<std::size_t>(options.resource_limit);
  const int status = vt_pdf_open(bytes->data(), bytes->size(), pw.c_str(), limit, &pdf, &message);
  std::unique_ptr<char, Freed> owned(message);
  if (status == VT_REJECTED)
    return std::unexpected(OpenError{OpenErrorKind::rejected, 0, message ? std::string(message) : std::string()});
  if (status == VT_ALLOC) return std::unexpected(OpenError{OpenErrorKind::alloc, 0, {}});
  // Success without a handle counts as a fault, so a Document made here starts with a non-null
  // one.
  if (status != VT_OK || pdf == nullptr) return std::unexpected(OpenError{OpenErrorKind::internal, 0, {}});
  // Moving the shared pointer does not move the buffer, so the address given to vt_pdf_open stays
  // valid while the Document holds its share.
  return Document(pdf, std::move(bytes));
}

}  // namespace vt::pdf::read
