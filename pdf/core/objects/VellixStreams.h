#pragma once
// Byte streams of the PDF library: an abstract stream with a position, and a memory stream over a
// byte string. The file stream is TVellixWideFileStream.
#include <cstdint>
#include <string>
#include <string_view>

enum class TSeekOrigin { Beginning, Current, End };

class TVellixStream {
 public:
  virtual ~TVellixStream() = default;
  // Bytes done; 0 on failure or at the end.
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // The new position; -1 on failure.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual bool SetSize(int64_t size) = 0;
  virtual int64_t GetSize();

  int64_t GetPosition() { return Seek(0, TSeekOrigin::Current); }
  void SetPosition(int64_t position) { Seek(position, TSeekOrigin::Beginning); }
  // Writes all the bytes; false when fewer were written.
  bool WriteBytes(std::string_view bytes);
  // Reads up to count bytes from the current position.
  std::string ReadBytes(int64_t count);
};

class TVellixMemoryStream : public TVellixStream {
 public:
  TVellixMemoryStream() = default;
  explicit TVellixMemoryStream(std::string bytes) : data_(std::move(bytes)) {}

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  bool SetSize(int64_t size) override;
  int64_t GetSize() override { return static_cast<int64_t>(data_.size()); }

  const std::string& DataString() const { return data_; }
  std::string TakeData();

 private:
  std::string data_;
  int64_t position_ = 0;
};
