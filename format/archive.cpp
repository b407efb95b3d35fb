#include "format/archive.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <vector>

#include <fmt/format.h>

#include "base/utf8.h"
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

std::optional<std::string> Archive::entry_problem(std::uint64_t index) const {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(handle_->zip, index, 0, &st) != 0) return std::string("Entry not found");
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
    return std::string("Password required to decrypt file");
  if (!(st.valid & ZIP_STAT_COMP_METHOD) || (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE))
    return std::string("Compression method not supported");
  return std::nullopt;
}

namespace {

// An open entry, closed when it goes.
struct OpenEntry {
  zip_file_t* file;
  ~OpenEntry() {
    if (file) zip_fclose(file);
  }
};

}  // namespace

Archive::ReadOutcome Archive::read(std::uint64_t index, std::uint64_t cap, Bytes& out) {
  out.clear();
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(handle_->zip, index, 0, &st) != 0) return ReadOutcome::unreadable;
  if (!(st.valid & ZIP_STAT_COMP_METHOD) || (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE))
    return ReadOutcome::unreadable;
  if ((st.valid & ZIP_STAT_SIZE) && st.size > cap) return ReadOutcome::too_large;

  // The declared size is only a hint: the library hands out what the data holds. Nor is it a reason
  // to allocate much: DEFLATE expands at most 1032 to 1, so a small archive that declares a huge
  // entry gets a small buffer.
  const std::uint64_t declared = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
  const std::uint64_t possible = input_bytes_ > cap ? cap : input_bytes_ * 1032 + 1024;
  const auto first = read_pass(index, cap, static_cast<std::size_t>(std::min({declared, cap, possible})), out);
  if (first.outcome != ReadOutcome::ok) Bytes().swap(out);
  if (first.outcome != ReadOutcome::ok || first.size == out.size()) return first.outcome;
  // More came than the buffer held, all within the cap: counted, not kept, so a lying declaration
  // never costs more than the content. The second pass reads into a buffer of the counted size.
  Bytes().swap(out);
  const auto second = read_pass(index, cap, static_cast<std::size_t>(first.size), out);
  if (second.outcome != ReadOutcome::ok || second.size != first.size) {
    Bytes().swap(out);
    return second.outcome == ReadOutcome::ok ? ReadOutcome::unreadable : second.outcome;
  }
  return ReadOutcome::ok;
}

Archive::Pass Archive::read_pass(std::uint64_t index, std::uint64_t cap, std::size_t size, Bytes& out) {
  OpenEntry entry{zip_fopen_index(handle_->zip, index, 0)};
  if (!entry.file) return {ReadOutcome::unreadable, 0};
  out.assign(size, 0);
  std::uint64_t held = out.size();
  std::uint64_t got = 0;
  const auto pull = [&](std::uint8_t* into, std::uint64_t want) -> zip_int64_t {
    const zip_int64_t n = zip_fread(entry.file, into, want);
    if (n > 0) {
      got += static_cast<std::uint64_t>(n);
      pulled_ += static_cast<std::uint64_t>(n);
    }
    return n;
  };
  while (got < out.size()) {
    const zip_int64_t n = pull(out.data() + got, out.size() - got);
    if (n < 0) return {ReadOutcome::unreadable, got};
    if (n == 0) {
      out.resize(static_cast<std::size_t>(got));
      // A declared size far above the content left slack.
      if (out.capacity() - got > got / 4 + 1) out.shrink_to_fit();
      largest_buffer_ = std::max(largest_buffer_, held);
      return {ReadOutcome::ok, got};
    }
  }
  // The buffer is full: one byte more says whether the content goes on (and the read past the last
  // byte checks the CRC).
  std::uint8_t extra = 0;
  const zip_int64_t more = pull(&extra, 1);
  if (more < 0) return {ReadOutcome::unreadable, got};
  if (more == 0) {
    largest_buffer_ = std::max(largest_buffer_, held);
    return {ReadOutcome::ok, got};
  }
  if (got > cap) return {ReadOutcome::too_large, got};
  // The rest is counted through a small block, never past cap + 1.
  std::array<std::uint8_t, 1 << 16> block;
  held += std::min<std::uint64_t>(block.size(), cap + 1 - got);
  largest_buffer_ = std::max(largest_buffer_, held);
  for (;;) {
    const zip_int64_t n = pull(block.data(), std::min<std::uint64_t>(block.size(), cap + 1 - got));
    if (n < 0) return {ReadOutcome::unreadable, got};
    if (n == 0) return {ReadOutcome::ok, got};
    if (got > cap) return {ReadOutcome::too_large, got};
  }
}

namespace {

std::uint64_t le(std::span<const std::uint8_t> b, std::size_t at, int width) {
  std::uint64_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
  return v;
}

struct Directory {
  std::uint64_t entries = 0;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

// The end record (the last one that fits, as a comment may follow it), and the ZIP64 one where a
// field is saturated.
std::optional<Directory> find_directory(std::span<const std::uint8_t> b) {
  constexpr std::size_t k_end = 22;
  if (b.size() < k_end) return std::nullopt;
  const std::size_t lowest = b.size() > k_end + 0xFFFF ? b.size() - k_end - 0xFFFF : 0;
  for (std::size_t at = b.size() - k_end + 1; at-- > lowest;) {
    if (le(b, at, 4) != 0x06054b50 || at + k_end + le(b, at + 20, 2) > b.size()) continue;
    Directory d{le(b, at + 10, 2), le(b, at + 16, 4), le(b, at + 12, 4)};
    if (d.entries != 0xFFFF && d.offset != 0xFFFFFFFF && d.size != 0xFFFFFFFF) return d;
    if (at < 20 || le(b, at - 20, 4) != 0x07064b50) return std::nullopt;
    const std::uint64_t z = le(b, at - 20 + 8, 8);
    if (z > b.size() || b.size() - z < 56 || le(b, static_cast<std::size_t>(z), 4) != 0x06064b50) return std::nullopt;
    const auto zz = static_cast<std::size_t>(z);
    return Directory{le(b, zz + 32, 8), le(b, zz + 48, 8), le(b, zz + 40, 8)};
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> overlapping_entries(std::span<const std::uint8_t> b) {
  const auto dir = find_directory(b);
  if (!dir || dir->offset > b.size() || dir->size > b.size() - dir->offset)
    return std::string("the directory cannot be found");
  struct Range {
    std::uint64_t begin, end;
    std::size_t name_at, name_len;
  };
  std::vector<Range> ranges;
  // Each record takes at least 46 bytes, so the count read from the file reserves no more than it holds.
  ranges.reserve(static_cast<std::size_t>(std::min(dir->entries, dir->size / 46)));
  std::size_t at = static_cast<std::size_t>(dir->offset);
  const std::size_t end = at + static_cast<std::size_t>(dir->size);
  for (std::uint64_t i = 0; i < dir->entries; ++i) {
    if (end - at < 46 || le(b, at, 4) != 0x02014b50) return std::string("the directory cannot be walked");
    const std::size_t name_len = le(b, at + 28, 2), extra_len = le(b, at + 30, 2), comment_len = le(b, at + 32, 2);
    const std::size_t record = 46 + name_len + extra_len + comment_len;
    if (end - at < record) return std::string("the directory cannot be walked");
    std::uint64_t compressed = le(b, at + 20, 4), local = le(b, at + 42, 4);
    // The ZIP64 extra field holds, in this order, the sizes and the offset whose fields are saturated.
    if (compressed == 0xFFFFFFFF || local == 0xFFFFFFFF) {
      std::size_t x = at + 46 + name_len;
      const std::size_t x_end = x + extra_len;
      while (x_end - x >= 4 && le(b, x, 2) != 0x0001 && x_end - x - 4 >= le(b, x + 2, 2)) x += 4 + le(b, x + 2, 2);
      if (x_end - x < 4 || le(b, x, 2) != 0x0001 || x_end - x - 4 < le(b, x + 2, 2))
        return std::string("the directory cannot be walked");
      std::size_t f = x + 4;
      const std::size_t f_end = f + le(b, x + 2, 2);
      const auto next = [&](std::uint64_t& field) {
        if (field != 0xFFFFFFFF) return true;
        if (f_end - f < 8) return false;
        field = le(b, f, 8);
        f += 8;
        return true;
      };
      std::uint64_t uncompressed = le(b, at + 24, 4);
      if (!next(uncompressed) || !next(compressed) || !next(local)) return std::string("the directory cannot be walked");
    }
    if (local > b.size() || b.size() - local < 30 || le(b, static_cast<std::size_t>(local), 4) != 0x04034b50)
      return fmt::format("the record of {} points at no entry",
                         base::utf8::sanitize(std::string_view(reinterpret_cast<const char*>(b.data()) + at + 46, name_len)));
    const auto l = static_cast<std::size_t>(local);
    const std::uint64_t data = local + 30 + le(b, l + 26, 2) + le(b, l + 28, 2);
    // A size past the archive's end is damage the entry's read reports; here it only must not wrap.
    ranges.push_back({local, data + std::min<std::uint64_t>(compressed, b.size()), at + 46, name_len});
    at += record;
  }
  std::sort(ranges.begin(), ranges.end(), [](const Range& x, const Range& y) { return x.begin < y.begin; });
  // Sorted by start, a range overlaps an earlier one exactly when it starts before the furthest end.
  std::size_t furthest = 0;
  for (std::size_t i = 1; i < ranges.size(); ++i) {
    if (ranges[i].begin < ranges[furthest].end) {
      const auto name = [&](const Range& r) {
        return base::utf8::sanitize(std::string_view(reinterpret_cast<const char*>(b.data()) + r.name_at, r.name_len));
      };
      return fmt::format("entries {} and {} share bytes of the archive", name(ranges[furthest]), name(ranges[i]));
    }
    if (ranges[i].end > ranges[furthest].end) furthest = i;
  }
  return std::nullopt;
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
