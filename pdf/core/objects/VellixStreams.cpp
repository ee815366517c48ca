/*
 * Builds size queries, whole writes and bounded reads on the virtual Read, Write and Seek, and
 * implements those three over a byte string with one position. The position may lie past the end:
 * reading there gives nothing, and writing there first lengthens the string, filling the gap with
 * zero bytes.
 */
#include "pdf/core/objects/VellixStreams.h"

#include <algorithm>
#include <cstring>
#include <limits>

int64_t TVellixStream::GetSize() {
  // Measuring moves the position to the end, so the old one is remembered and put back.
  const int64_t here = GetPosition();
  const int64_t size = Seek(0, TSeekOrigin::End);
  Seek(here, TSeekOrigin::Beginning);
  return size;
}

bool TVellixStream::WriteBytes(std::string_view bytes) {
  if (bytes.empty()) return true;
  return Write(bytes.data(), static_cast<int64_t>(bytes.size())) == static_cast<int64_t>(bytes.size());
}

std::string TVellixStream::ReadBytes(int64_t count) {
  std::string out;
  if (count <= 0) return out;
  const int64_t remaining = GetSize() - GetPosition();
  if (remaining <= 0) return out;
  // Capping count keeps a huge request from allocating more than the stream has left; the last
  // resize trims to what Read delivered.
  if (count > remaining) count = remaining;
  out.resize(static_cast<size_t>(count));
  out.resize(static_cast<size_t>(std::max<int64_t>(0, Read(out.data(), count))));
  return out;
}

int64_t TVellixMemoryStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || position_ >= GetSize()) return 0;
  const int64_t n = std::min(count, GetSize() - position_);
  std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int64_t TVellixMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  // Tested by subtraction, since position_ + count itself could overflow.
  if (position_ > std::numeric_limits<int64_t>::max() - count) return 0;
  const int64_t end = position_ + count;
  try {
    if (end > GetSize()) data_.resize(static_cast<size_t>(end));
  } catch (...) {
    return 0;
  }
  std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
  position_ = end;
  return count;
}

int64_t TVellixMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = origin == TSeekOrigin::Beginning ? 0 : (origin == TSeekOrigin::Current ? position_ : GetSize());
  const int64_t target = base + offset;
  if (target < 0) return -1;
  position_ = target;
  return position_;
}

bool TVellixMemoryStream::SetSize(int64_t size) {
  if (size < 0) return false;
  try {
    data_.resize(static_cast<size_t>(size));
  } catch (...) {
    return false;
  }
  // Shrinking pulls the position back: at 8, SetSize(5) leaves it at 5.
  if (position_ > size) position_ = size;
  return true;
}

std::string TVellixMemoryStream::TakeData() {
  position_ = 0;
  return std::move(data_);
}
