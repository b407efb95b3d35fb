#include "format/zip_writer.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <deque>

namespace vt::format {

using Bytes = doc::Bytes;

// Named, not unnamed: `ZipWriter::Impl`, declared in the header, holds one.
namespace zip_writing {

// What every source handed to the library shares: it reads from a span of bytes, keeps the read
// position and the error the library asks for, and refuses commands it does not list.
class ByteSpanSource {
 public:
  ByteSpanSource(const ByteSpanSource&) = delete;
  ByteSpanSource& operator=(const ByteSpanSource&) = delete;

  /// The library's entry point for a source of kind `Source`, which answers through its `command`.
  template <class Source>
  static zip_int64_t callback(void* self, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    return static_cast<Source*>(self)->command(data, len, cmd);
  }

 protected:
  ByteSpanSource() { zip_error_init(&error_); }
  ~ByteSpanSource() { zip_error_fini(&error_); }

  /// Answers opening, reading, closing, the error and freeing from `bytes`; refuses any other command.
  zip_int64_t read_command(std::span<const std::uint8_t> bytes, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    switch (cmd) {
      case ZIP_SOURCE_OPEN: read_ = 0; return 0;
      case ZIP_SOURCE_READ: {
        const std::size_t n = std::min<std::size_t>(len, bytes.size() - read_);
        std::memcpy(data, bytes.data() + read_, n);
        read_ += n;
        return static_cast<zip_int64_t>(n);
      }
      case ZIP_SOURCE_CLOSE: return 0;
      case ZIP_SOURCE_ERROR: return zip_error_to_data(&error_, data, len);
      case ZIP_SOURCE_FREE: return 0;
      default: zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
  }

  /// The stat record the library passed in, filled with the size the source holds.
  static zip_stat_t& stat_of_size(void* data, std::uint64_t size) {
    auto* st = static_cast<zip_stat_t*>(data);
    zip_stat_init(st);
    st->size = size;
    st->valid |= ZIP_STAT_SIZE;
    return *st;
  }

  zip_int64_t seek(std::size_t& pos, std::size_t size, void* data, zip_uint64_t len) {
    const zip_int64_t to = zip_source_seek_compute_offset(pos, size, data, len, &error_);
    if (to < 0) return -1;
    pos = static_cast<std::size_t>(to);
    return 0;
  }

  std::size_t read_ = 0;
  zip_error_t error_;
};

// The archive's target: a byte vector the library writes, seeks in (to complete local headers) and
// commits. Writing straight into the vector that is returned saves a copy of the whole package.
class VectorTarget : public ByteSpanSource {
 public:
  explicit VectorTarget(std::size_t expected) { writing_.reserve(expected); }

  Bytes take() { return std::move(committed_); }

  zip_int64_t command(void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    switch (cmd) {
      case ZIP_SOURCE_STAT: stat_of_size(data, committed_.size()); return sizeof(zip_stat_t);
      case ZIP_SOURCE_SEEK: return seek(read_, committed_.size(), data, len);
      case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(read_);
      case ZIP_SOURCE_BEGIN_WRITE:
        writing_.clear();
        write_ = 0;
        return 0;
      case ZIP_SOURCE_WRITE: {
        if (write_ + len > writing_.size()) writing_.resize(static_cast<std::size_t>(write_ + len));
        std::memcpy(writing_.data() + write_, data, static_cast<std::size_t>(len));
        write_ += static_cast<std::size_t>(len);
        return static_cast<zip_int64_t>(len);
      }
      case ZIP_SOURCE_SEEK_WRITE: return seek(write_, writing_.size(), data, len);
      case ZIP_SOURCE_TELL_WRITE: return static_cast<zip_int64_t>(write_);
      case ZIP_SOURCE_COMMIT_WRITE:
        committed_ = std::move(writing_);
        writing_ = {};
        return 0;
      case ZIP_SOURCE_ROLLBACK_WRITE: writing_ = {}; return 0;
      case ZIP_SOURCE_REMOVE: committed_ = {}; return 0;
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                                              ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE,
                                              ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
      default: return read_command(committed_, data, len, cmd);
    }
  }

 private:
  Bytes committed_;
  Bytes writing_;
  std::size_t write_ = 0;
};

// One raw Deflate stream reset for every entry: a stream made and dropped per entry (the library's
// own way) hands its state back to the system and faults it in again each time, which cost more than
// the compression of the small parts packages are made of.
class Deflater {
 public:
  explicit Deflater(int level) : level_(level) {}
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  ~Deflater() {
    if (ready_) deflateEnd(&z_);
  }

  [[nodiscard]] std::expected<Bytes, std::string> compress(std::span<const std::uint8_t> data) {
    if (!ready_) {
      // Raw Deflate: the ZIP headers carry the sizes and checksum.
      if (deflateInit2(&z_, level_, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::unexpected(std::string("Deflate could not start"));
      ready_ = true;
    } else if (deflateReset(&z_) != Z_OK) {
      return std::unexpected(std::string("Deflate could not restart"));
    }
    Bytes out(deflateBound(&z_, static_cast<uLong>(data.size())));
    // One call for the whole entry; uInt counts are 32-bit, so a larger entry goes in pieces.
    z_.next_out = out.data();
    z_.avail_out = 0;
    std::size_t in = 0, produced = 0;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
      if (z_.avail_in == 0 && in < data.size()) {
        const std::size_t n = std::min<std::size_t>(data.size() - in, 1u << 30);
        z_.next_in = const_cast<Bytef*>(data.data() + in);
        z_.avail_in = static_cast<uInt>(n);
        in += n;
      }
      if (z_.avail_out == 0) {
        if (produced == out.size()) out.resize(out.size() + (1u << 16));
        z_.next_out = out.data() + produced;
        z_.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - produced, 1u << 30));
      }
      const uInt before = z_.avail_out;
      status = deflate(&z_, in == data.size() && z_.avail_in == 0 ? Z_FINISH : Z_NO_FLUSH);
      produced += before - z_.avail_out;
      if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
        return std::unexpected(std::string("Deflate failed"));
    }
    out.resize(produced);
    return out;
  }

 private:
  z_stream z_{};
  bool ready_ = false;
  int level_;
};

// An entry compressed already, handed to the library with its sizes and checksum so that it copies
// the data as it is.
class Compressed : public ByteSpanSource {
 public:
  Compressed(Bytes data, std::uint64_t size, std::uint32_t crc, int level)
      : data_(std::move(data)), size_(size), crc_(crc), level_(level) {}

  zip_int64_t command(void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    switch (cmd) {
      case ZIP_SOURCE_STAT: {
        zip_stat_t& st = stat_of_size(data, size_);
        st.comp_size = data_.size();
        st.comp_method = ZIP_CM_DEFLATE;
        st.crc = crc_;
        st.encryption_method = ZIP_EM_NONE;
        st.valid |= ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_ENCRYPTION_METHOD;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
        // The level's flag bits of the ZIP format: maximum for 9, fast below 3.
        auto* attributes = static_cast<zip_file_attributes_t*>(data);
        attributes->valid |= ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
        attributes->general_purpose_bit_flags = level_ == 9 ? 1u << 1 : level_ < 3 ? 2u << 1 : 0;
        attributes->general_purpose_bit_mask = 0x0006;
        return 0;
      }
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
      default: return read_command(data_, data, len, cmd);
    }
  }

 private:
  Bytes data_;
  std::uint64_t size_;
  std::uint32_t crc_;
  int level_;
};

class Archiver {
 public:
  Archiver(std::size_t expected, int level) : target_(expected), deflater_(level), level_(level) {
    zip_error_t error;
    zip_error_init(&error);
    source_ = zip_source_function_create(&ByteSpanSource::callback<VectorTarget>, &target_, &error);
    if (source_) {
      zip_ = zip_open_from_source(source_, ZIP_TRUNCATE, &error);
      if (!zip_) zip_source_free(source_);
    }
    if (!zip_) error_ = zip_error_strerror(&error);
    zip_error_fini(&error);
  }
  Archiver(const Archiver&) = delete;
  Archiver& operator=(const Archiver&) = delete;
  ~Archiver() {
    // Discarding frees the source, which owns nothing of its own.
    if (zip_) zip_discard(zip_);
  }

  [[nodiscard]] std::expected<void, std::string> add(const std::string& name, std::span<const std::uint8_t> data,
                                                     bool deflate) {
    if (!zip_) return std::unexpected(error_);
    // libzip would take 0 as its own default, which is 9.
    if (deflate && (level_ < 1 || level_ > 9))
      return std::unexpected("Deflate level " + std::to_string(level_) + " is outside 1 to 9");
    zip_source_t* source = nullptr;
    if (deflate) {
      auto packed = deflater_.compress(data);
      if (!packed) return std::unexpected(std::move(packed.error()));
      std::uint32_t crc = 0;
      for (std::size_t at = 0; at < data.size();) {
        const std::size_t n = std::min<std::size_t>(data.size() - at, 1u << 30);
        crc = static_cast<std::uint32_t>(crc32_z(crc, data.data() + at, n));
        at += n;
      }
      compressed_.emplace_back(std::move(*packed), data.size(), crc, level_);
      zip_error_t error;
      zip_error_init(&error);
      source = zip_source_function_create(&ByteSpanSource::callback<Compressed>, &compressed_.back(), &error);
      zip_error_fini(&error);
      if (!source) return std::unexpected(std::string("the ZIP library could not take the entry"));
    } else {
      source = zip_source_buffer(zip_, data.data(), data.size(), 0);
      if (!source) return std::unexpected(std::string(zip_strerror(zip_)));
    }
    const zip_int64_t index = zip_file_add(zip_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      return std::unexpected(std::string(zip_strerror(zip_)));
    }
    const auto i = static_cast<zip_uint64_t>(index);
    // 1980-01-01 00:00:00, or the library stamps the clock and equal documents save differently.
    if (zip_set_file_compression(zip_, i, deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                                 deflate ? static_cast<zip_uint32_t>(level_) : 0) != 0 ||
        zip_file_set_dostime(zip_, i, 0x0000, 0x0021, 0) != 0)
      return std::unexpected(std::string(zip_strerror(zip_)));
    return {};
  }

  [[nodiscard]] std::expected<Bytes, std::string> finish() {
    if (!zip_) return std::unexpected(error_);
    if (zip_close(zip_) != 0) return std::unexpected(std::string(zip_strerror(zip_)));
    zip_ = nullptr;
    return target_.take();
  }

 private:
  VectorTarget target_;
  Deflater deflater_;
  // Kept where they are until the archive is closed, which reads them.
  std::deque<Compressed> compressed_;
  zip_source_t* source_ = nullptr;
  zip_t* zip_ = nullptr;
  std::string error_;
  int level_;
};

}  // namespace zip_writing

struct ZipWriter::Impl {
  Impl(std::size_t expected, int level) : archiver(expected, level) {}
  zip_writing::Archiver archiver;
};

ZipWriter::ZipWriter(std::size_t expected, int level) : impl_(std::make_unique<Impl>(expected, level)) {}
ZipWriter::~ZipWriter() = default;

std::expected<void, std::string> ZipWriter::add(const std::string& name, std::span<const std::uint8_t> data,
                                                bool deflate) {
  return impl_->archiver.add(name, data, deflate);
}

std::expected<Bytes, std::string> ZipWriter::finish() { return impl_->archiver.finish(); }

}  // namespace vt::format
