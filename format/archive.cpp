#include "format/archive.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fmt/format.h>

#include "format/limits.h"

namespace vt::format {

namespace {

std::string error_text(zip_error_t* e) {
  std::string text = zip_error_strerror(e);
  return text;
}

}  // namespace

struct Archive::Handle {
  zip_t* zip = nullptr;
  ~Handle() {
    if (zip) zip_discard(zip);
  }
};

std::expected<Archive, std::string> Archive::open_source(zip_source* source, zip_error& error,
                                                        std::uint64_t input_bytes) {
  zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (!zip) {
    zip_source_free(source);
    std::string text = error_text(&error);
    zip_error_fini(&error);
    return std::unexpected(std::move(text));
  }
  zip_error_fini(&error);
  auto handle = std::make_unique<Handle>();
  handle->zip = zip;
  return Archive(std::move(handle), input_bytes);
}

Archive::Archive(std::unique_ptr<Handle> handle, std::uint64_t input_bytes)
    : handle_(std::move(handle)), input_bytes_(input_bytes) {}
Archive::Archive(Archive&&) noexcept = default;
Archive& Archive::operator=(Archive&&) noexcept = default;
Archive::~Archive() = default;

std::expected<Archive, std::string> Archive::open(std::span<const std::uint8_t> bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) {
    std::string text = error_text(&error);
    zip_error_fini(&error);
    return std::unexpected(std::move(text));
  }
  return open_source(source, error, bytes.size());
}

std::expected<Archive, std::string> Archive::open(const File& file) {
  struct stat st {};
  if (::fstat(file.fd(), &st) != 0) return std::unexpected(io_error(errno).message);
  const int fd = ::dup(file.fd());
  if (fd < 0) return std::unexpected(io_error(errno).message);
  FILE* stream = ::fdopen(fd, "rb");
  if (!stream) {
    const int e = errno;
    ::close(fd);
    return std::unexpected(io_error(e).message);
  }
  zip_error_t error;
  zip_error_init(&error);
  // From here on the source owns the stream and closes it when freed.
  zip_source_t* source = zip_source_filep_create(stream, 0, -1, &error);
  if (!source) {
    std::fclose(stream);
    std::string text = error_text(&error);
    zip_error_fini(&error);
    return std::unexpected(std::move(text));
  }
  return open_source(source, error, static_cast<std::uint64_t>(st.st_size));
}

std::uint64_t Archive::entry_count() const {
  const zip_int64_t n = zip_get_num_entries(handle_->zip, 0);
  return n < 0 ? 0 : static_cast<std::uint64_t>(n);
}

std::optional<std::string_view> Archive::entry_name(std::uint64_t index) const {
  const char* name = zip_get_name(handle_->zip, index, ZIP_FL_ENC_RAW);
  if (!name) return std::nullopt;
  return std::string_view(name);
}

std::optional<std::uint64_t> Archive::find(std::string_view name) const {
  // The library looks names up as C strings: a name with a NUL in it names no entry.
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string z(name);
  const zip_int64_t i = zip_name_locate(handle_->zip, z.c_str(), 0);
  if (i < 0) return std::nullopt;
  return static_cast<std::uint64_t>(i);
}

Archive::ReadOutcome Archive::read(std::uint64_t index, std::uint64_t cap, Bytes& out) {
  out.clear();
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(handle_->zip, index, 0, &st) != 0) return ReadOutcome::unreadable;
  if (!(st.valid & ZIP_STAT_COMP_METHOD) || (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE))
    return ReadOutcome::unreadable;
  if ((st.valid & ZIP_STAT_SIZE) && st.size > cap) return ReadOutcome::too_large;
  zip_file_t* file = zip_fopen_index(handle_->zip, index, 0);
  if (!file) return ReadOutcome::unreadable;

  // The declared size is only a hint: the library hands out what the data holds, so the count
  // stops at cap + 1, and reading goes on until the library reports the end, as only the read past
  // the last byte checks the CRC.
  // Nor is it a reason to allocate: DEFLATE expands at most 1032 to 1, so a small archive that
  // declares a huge entry gets a small buffer, grown only as bytes actually arrive.
  const std::uint64_t declared = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
  const std::uint64_t possible = input_bytes_ > cap ? cap : input_bytes_ * 1032 + 1024;
  out.resize(static_cast<std::size_t>(std::min({declared, cap, possible})) + 1);
  std::size_t got = 0;
  ReadOutcome outcome = ReadOutcome::ok;
  for (;;) {
    if (got == out.size()) {
      const std::uint64_t grown = std::min<std::uint64_t>(cap + 1, std::max<std::uint64_t>(got * 2, 1 << 16));
      out.resize(static_cast<std::size_t>(grown));
    }
    largest_buffer_ = std::max<std::uint64_t>(largest_buffer_, out.size());
    const zip_int64_t n = zip_fread(file, out.data() + got, out.size() - got);
    if (n < 0) {
      outcome = ReadOutcome::unreadable;
      break;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
    pulled_ += static_cast<std::uint64_t>(n);
    if (got > cap) {
      outcome = ReadOutcome::too_large;
      break;
    }
  }
  zip_fclose(file);
  if (outcome != ReadOutcome::ok) {
    Bytes().swap(out);
    return outcome;
  }
  out.resize(got);
  // Keep the buffer when it is nearly full; a declared size far below the content left slack.
  if (out.capacity() - got > got / 4 + 1) out.shrink_to_fit();
  return ReadOutcome::ok;
}

namespace {
std::string too_large_text(std::string_view name, std::uint64_t limit) {
  return fmt::format("{} is larger than the {}-byte limit (or the archive is larger than {} bytes)", name, limit,
                     limits::k_max_load_bytes);
}
}  // namespace

std::expected<std::optional<Bytes>, FormatError> read_entry_at(Archive& archive, std::uint64_t index,
                                                               std::string_view name, std::uint64_t limit,
                                                               std::uint64_t& budget) {
  const std::uint64_t cap = std::min(limit, budget);
  Bytes bytes;
  switch (archive.read(index, cap, bytes)) {
    case Archive::ReadOutcome::unreadable: return std::optional<Bytes>();
    case Archive::ReadOutcome::too_large: return std::unexpected(FormatError::archive_failure(too_large_text(name, limit)));
    case Archive::ReadOutcome::ok: break;
  }
  budget -= bytes.size();
  return std::optional<Bytes>(std::move(bytes));
}

std::expected<std::optional<Bytes>, FormatError> read_entry(Archive& archive, std::string_view name,
                                                            std::uint64_t limit, std::uint64_t& budget) {
  const auto index = archive.find(name);
  if (!index) return std::optional<Bytes>();
  return read_entry_at(archive, *index, name, limit, budget);
}

}  // namespace vt::format
