#pragma once
// Object records: an object's bytes are tagged chunks (tag, length, data in the file's byte
// order), split once when the object is made. Fields are read with a Cursor over one chunk (or any
// range) in the file's byte order and marker value; every read checks what is left and fails with
// `Corrupt` and the offset where it began, leaving the position where the read started.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "indd/audit.h"
#include "indd/container.h"
#include "indd/database.h"

namespace vt::indd::object {

struct Chunk {
  std::uint32_t tag = 0;
  std::span<const std::uint8_t> data;
};

struct Encoding {
  header::ByteOrder byte_order = header::ByteOrder::little;
  std::uint8_t marker = 2;

  /// The chunk list; empty when the chunks do not fill the bytes exactly.
  [[nodiscard]] std::vector<Chunk> chunks(std::span<const std::uint8_t> bytes) const;
};

class Object {
 public:
  Object(std::uint32_t uid, std::optional<std::uint32_t> class_id, Encoding encoding, std::vector<std::uint8_t> data,
         audit::Shared recorder = {});
  Object(const Object& other) : Object(other.uid_, other.class_, other.encoding_, other.data_, other.recorder_) {}
  Object(Object&&) noexcept = default;
  Object& operator=(const Object& other) { return *this = Object(other); }
  Object& operator=(Object&&) noexcept = default;

  /// The first chunk with this tag; the lookup is recorded, found or not, when the object carries
  /// a recorder.
  [[nodiscard]] std::optional<std::span<const std::uint8_t>> chunk(std::uint32_t tag) const;
  [[nodiscard]] const std::vector<Chunk>& chunks() const { return chunks_; }
  [[nodiscard]] std::span<const std::uint8_t> data() const { return data_; }
  [[nodiscard]] std::optional<std::uint32_t> class_id() const { return class_; }
  [[nodiscard]] std::uint32_t uid() const { return uid_; }
  [[nodiscard]] Encoding encoding() const { return encoding_; }
  /// The database's recorder when the object was fetched.
  [[nodiscard]] const audit::Shared& recorder() const { return recorder_; }
  /// What the object holds in memory beside itself: its bytes and its chunk index.
  [[nodiscard]] std::size_t held_bytes() const { return data_.capacity() + chunks_.capacity() * sizeof(Chunk); }

 private:
  std::uint32_t uid_ = 0;
  std::optional<std::uint32_t> class_;
  Encoding encoding_;
  std::vector<std::uint8_t> data_;
  std::vector<Chunk> chunks_;  // views into data_, whose buffer a move keeps
  audit::Shared recorder_;
};

struct Name {
  std::string text;
  bool builtin = false;
  /// "$ID/" before a built-in name.
  [[nodiscard]] std::string idml() const;
  friend bool operator==(const Name&, const Name&) = default;
};

/// "$ID/" followed by `text`.
[[nodiscard]] std::string builtin_key(std::string_view text);

class Cursor {
 public:
  Cursor(std::span<const std::uint8_t> data, Encoding encoding) : data_(data), encoding_(encoding) {}

  [[nodiscard]] Result<std::uint8_t> u8();
  [[nodiscard]] Result<std::uint16_t> u16();
  [[nodiscard]] Result<std::uint32_t> u32();
  [[nodiscard]] Result<double> f64();
  /// One flag byte; in big-endian data a marker byte before it is stepped over and remembered for
  /// the string that follows.
  [[nodiscard]] Result<std::uint8_t> flag();
  [[nodiscard]] Result<void> skip(std::size_t n);
  [[nodiscard]] Result<std::span<const std::uint8_t>> bytes(std::size_t n);
  /// The string header, then `segments` of its unit count.
  [[nodiscard]] Result<std::string> string();
  /// `count` UTF-16 units in segments, as UTF-8; unpaired surrogates become U+FFFD.
  [[nodiscard]] Result<std::string> segments(std::size_t count);
  [[nodiscard]] Result<std::u16string> segment_units(std::size_t count);
  /// A flag (built in when 1) and a string.
  [[nodiscard]] Result<Name> name();
  /// A u32 count and that many u32 values.
  [[nodiscard]] Result<std::vector<std::uint32_t>> u32_list();

  [[nodiscard]] std::size_t pos() const { return pos_; }
  [[nodiscard]] std::size_t remaining() const { return data_.size() - pos_; }
  [[nodiscard]] bool marked() const { return marked_; }
  [[nodiscard]] Encoding encoding() const { return encoding_; }
  /// One past the furthest byte any read so far has looked at, failed reads included.
  [[nodiscard]] std::size_t reach() const { return reach_; }

 private:
  [[nodiscard]] Result<std::span<const std::uint8_t>> take(std::size_t n);
  [[nodiscard]] std::uint64_t word(std::span<const std::uint8_t> b) const;

  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
  Encoding encoding_;
  bool marked_ = false;
  std::size_t reach_ = 0;
};

/// UTF-16 units as UTF-8, an unpaired surrogate as U+FFFD.
[[nodiscard]] std::string utf16_to_utf8(std::u16string_view units);

}  // namespace vt::indd::object
