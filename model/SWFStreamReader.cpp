#include "model/SWFStreamReader.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "model/NymLog.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/guid.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/ui_services.h"

namespace {

constexpr size_t kChunk = 64 * 1024;

void WriteRaw(std::ostream& stream, const void* data, size_t size) {
  stream.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!stream) throw platform::IOError("Stream write error");
}

void ReadRaw(std::istream& stream, void* data, size_t size) {
  stream.read(static_cast<char*>(data), static_cast<std::streamsize>(size));
  if (static_cast<size_t>(stream.gcount()) != size)
    throw platform::IOError("Stream read error: unexpected end of data");
}

void WriteWord(std::ostream& stream, uint16_t value) {
  uint8_t bytes[2] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
  WriteRaw(stream, bytes, 2);
}

int32_t TwipsPlus(int32_t base, int pixels) {
  int64_t v = static_cast<int64_t>(base) + static_cast<int64_t>(pixels) * 20;
  if (v < INT32_MIN || v > INT32_MAX) throw platform::ConvertError("SWF stage size out of range");
  return static_cast<int32_t>(v);
}

}  // namespace

TSWFStreamReader::TSWFStreamReader(const std::string& fileName) {
  if (!fileName.empty()) LoadFromFile(fileName);
}

void TSWFStreamReader::LoadFromFile(const std::string& fileName) {
  std::ifstream in(platform::ToNativePath(fileName), std::ios::binary);
  if (!in) throw platform::IOError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
  LoadFromStream(in);
}

bool TSWFStreamReader::CheckSignature(std::istream& stream) {
  stream.clear();
  stream.seekg(0);
  char head[4] = {};
  stream.read(head, 4);
  bool enough = stream.gcount() == 4;
  stream.clear();
  stream.seekg(0);
  if (!enough || head[1] != 'W' || head[2] != 'S' || (head[0] != 'F' && head[0] != 'C')) return false;
  compressed_ = head[0] == 'C';
  return true;
}

uint32_t TSWFStreamReader::FileLength() const {
  return static_cast<uint32_t>(start_[4]) | (static_cast<uint32_t>(start_[5]) << 8) |
         (static_cast<uint32_t>(start_[6]) << 16) | (static_cast<uint32_t>(start_[7]) << 24);
}

void TSWFStreamReader::SetFileLength(uint32_t length) {
  for (int i = 0; i < 4; ++i) start_[4 + i] = static_cast<uint8_t>(length >> (8 * i));
}

void TSWFStreamReader::SetFrameRect(const TSWFRectRecord& rect) {
  xmin_ = rect.Xmin;
  xmax_ = rect.Xmax;
  ymin_ = rect.Ymin;
  ymax_ = rect.Ymax;
}

size_t TSWFStreamReader::ReadHeader(std::istream& stream, TSWFHeaderPart part) {
  size_t count = 0;
  if (part != TSWFHeaderPart::Rest) {
    ReadRaw(stream, start_, 8);
    count += 8;
  }
  if (part != TSWFHeaderPart::Start) {
    TBitsEngine bits(stream);
    auto before = stream.tellg();
    TSWFRectRecord rect = bits.ReadRect();
    SetFrameRect(rect);
    frameRate_ = bits.ReadWord();
    frameCount_ = bits.ReadWord();
    auto after = stream.tellg();
    count += (before >= 0 && after >= 0) ? static_cast<size_t>(after - before) : 0;
  }
  return count;
}

void TSWFStreamReader::WriteHeader(std::ostream& stream, TSWFHeaderPart part) {
  if (part != TSWFHeaderPart::Rest) WriteRaw(stream, start_, 8);
  if (part != TSWFHeaderPart::Start) {
    TBitsEngine bits(stream);
    bits.WriteRect(xmin_, xmax_, ymin_, ymax_);
    WriteWord(stream, frameRate_);
    WriteWord(stream, frameCount_);
  }
}

int TSWFStreamReader::GetHeaderSize() const {
  int nbits = GetSignedBitsCount(GetMaxAbs(xmin_, ymin_, xmax_, ymax_), 1);
  return (5 + 4 * nbits + 7) / 8 + 12;
}

std::string& TSWFStreamReader::GetBody() {
  if (!body_) body_.emplace();
  return *body_;
}

int TSWFStreamReader::GetWidth() const { return static_cast<int>((static_cast<int64_t>(xmax_) - xmin_) / 20); }

int TSWFStreamReader::GetHeight() const { return static_cast<int>((static_cast<int64_t>(ymax_) - ymin_) / 20); }

void TSWFStreamReader::SetWidth(int pixels) { xmax_ = TwipsPlus(xmin_, pixels); }
void TSWFStreamReader::SetHeight(int pixels) { ymax_ = TwipsPlus(ymin_, pixels); }

// The zlib stream of a "CWS" movie, inflated a piece at a time on demand, so memory grows only
// with the data a caller asks for and that really arrives.
class TSWFStreamReader::TInflater {
 public:
  explicit TInflater(std::istream& stream) : stream_(stream), input_(kChunk, '\0') {
    if (inflateInit(&z_) != Z_OK) throw platform::IOError("Decompression error: zlib could not start");
  }
  ~TInflater() { inflateEnd(&z_); }
  TInflater(const TInflater&) = delete;
  TInflater& operator=(const TInflater&) = delete;

  // Appends up to `wanted` inflated bytes to `out`; fewer only when the zlib stream ends, or, with
  // `mayStopShort`, when the input runs out. A damaged stream, or input that runs out otherwise, raises.
  void Append(std::string& out, size_t wanted, bool mayStopShort = false) {
    const size_t goal = out.size() + wanted;
    while (out.size() < goal && !ended_) {
      if (z_.avail_in == 0) {
        stream_.read(input_.data(), static_cast<std::streamsize>(input_.size()));
        z_.avail_in = static_cast<uInt>(stream_.gcount());
        z_.next_in = reinterpret_cast<Bytef*>(input_.data());
        if (z_.avail_in == 0) {
          if (mayStopShort) return;
          throw platform::IOError("Decompression error: the compressed movie ends early");
        }
      }
      const size_t step = std::min<size_t>(kChunk, goal - out.size());
      const size_t old = out.size();
      out.resize(old + step);
      z_.next_out = reinterpret_cast<Bytef*>(out.data() + old);
      z_.avail_out = static_cast<uInt>(step);
      const int status = inflate(&z_, Z_NO_FLUSH);
      out.resize(old + (step - z_.avail_out));
      if (status == Z_STREAM_END)
        ended_ = true;
      else if (status != Z_OK && status != Z_BUF_ERROR)
        throw platform::IOError(std::string("Decompression error: ") + (z_.msg ? z_.msg : "damaged data"));
    }
  }

 private:
  std::istream& stream_;
  std::string input_;
  z_stream z_{};
  bool ended_ = false;
};

namespace {

// The longest header rest: a RECT of 31-bit fields (17 bytes), FrameRate and FrameCount.
constexpr size_t kMaxHeaderRest = 21;

void RequireLength(size_t have, size_t wanted) {
  if (have < wanted) throw platform::IOError("Decompression error: the compressed movie ends early");
}

}  // namespace

void TSWFStreamReader::CheckDeclaredLength() const {
  if (FileLength() > kMaxMovieLength)
    throw platform::IOError("The SWF movie declares " + std::to_string(FileLength()) + " bytes, more than " +
                            std::to_string(kMaxMovieLength) + " allowed");
}

void TSWFStreamReader::LoadFromStream(std::istream& stream) { Load(stream, true); }

void TSWFStreamReader::LoadHeaderFromStream(std::istream& stream) { Load(stream, false); }

void TSWFStreamReader::LoadHeaderFromFile(const std::string& fileName) {
  std::ifstream in(platform::ToNativePath(fileName), std::ios::binary);
  if (!in) throw platform::IOError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
  LoadHeaderFromStream(in);
}

void TSWFStreamReader::Load(std::istream& stream, bool withBody) {
  loaded_ = false;
  if (!CheckSignature(stream)) return;
  std::string& body = GetBody();
  body.clear();
  body.shrink_to_fit();
  if (compressed_) {
    ReadHeader(stream, TSWFHeaderPart::Start);
    CheckDeclaredLength();
    const uint32_t length = FileLength();
    const size_t wanted = length > 8 ? length - 8 : 0;
    // The header first, from a few inflated bytes; the body, when asked for, is inflated straight
    // into its one buffer.
    TInflater inflater(stream);
    std::string head;
    // The header needs fewer bytes than its longest form: a movie cut right after it still has a size.
    inflater.Append(head, std::min(wanted, kMaxHeaderRest), !withBody);
    std::istringstream memory(head);
    size_t headerRest = 0;
    try {
      headerRest = ReadHeader(memory, TSWFHeaderPart::Rest);
    } catch (const platform::IOError&) {
      RequireLength(head.size(), wanted);
      throw;
    }
    if (headerRest > wanted) throw platform::IOError("Decompression error: the compressed movie ends early");
    if (withBody) {
      body.reserve(wanted - headerRest);
      body.assign(head, headerRest, std::string::npos);
      inflater.Append(body, wanted - head.size());
      RequireLength(body.size(), wanted - headerRest);
    }
  } else {
    ReadHeader(stream, TSWFHeaderPart::Whole);
    if (withBody) {
      char buffer[kChunk];
      while (stream) {
        stream.read(buffer, sizeof buffer);
        auto n = static_cast<size_t>(stream.gcount());
        if (n == 0) break;
        if (body.size() + n > kMaxMovieLength)
          throw platform::IOError("The SWF movie is larger than " + std::to_string(kMaxMovieLength) + " bytes");
        body.append(buffer, n);
      }
      if (stream.bad()) throw platform::IOError("Stream read error");
    }
  }
  loaded_ = true;
}

void TSWFStreamReader::WriteCompressed(std::ostream& stream) {
  std::ostringstream rest;
  WriteHeader(rest, TSWFHeaderPart::Rest);
  const std::string head = rest.str();
  const std::string& body = GetBody();

  z_stream z{};
  if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK)
    throw platform::IOError("Compression error: zlib could not start");
  std::string output(kChunk, '\0');
  try {
    auto feed = [&](const std::string& data, bool last) {
      size_t offset = 0;
      do {
        size_t piece = std::min<size_t>(data.size() - offset, 1u << 30);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + offset));
        z.avail_in = static_cast<uInt>(piece);
        offset += piece;
        int flush = (last && offset == data.size()) ? Z_FINISH : Z_NO_FLUSH;
        int status;
        do {
          z.next_out = reinterpret_cast<Bytef*>(output.data());
          z.avail_out = static_cast<uInt>(output.size());
          status = deflate(&z, flush);
          if (status == Z_STREAM_ERROR) throw platform::IOError("Compression error");
          WriteRaw(stream, output.data(), output.size() - z.avail_out);
        } while (z.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
      } while (offset < data.size());
    };
    feed(head, false);
    feed(body, true);
  } catch (...) {
    deflateEnd(&z);
    throw;
  }
  deflateEnd(&z);
}

void TSWFStreamReader::SaveToStream(std::ostream& stream) {
  uint64_t length = GetBody().size() + static_cast<uint64_t>(GetHeaderSize());
  if (length > UINT32_MAX) throw platform::IOError("The SWF movie is too large to be written");
  SetFileLength(static_cast<uint32_t>(length));
  start_[1] = 'W';
  start_[2] = 'S';
  if (compressed_) {
    start_[0] = 'C';
    if (start_[3] < 6) start_[3] = 6;
    WriteHeader(stream, TSWFHeaderPart::Start);
    WriteCompressed(stream);
  } else {
    start_[0] = 'F';
    WriteHeader(stream, TSWFHeaderPart::Whole);
    WriteRaw(stream, GetBody().data(), GetBody().size());
  }
  stream.flush();
  if (!stream) throw platform::IOError("Stream write error");
}

void TSWFStreamReader::SaveToFile(const std::string& fileName) {
  namespace fs = std::filesystem;
  fs::path target = platform::ToNativePath(fileName);
  std::ostringstream bytes;
  SaveToStream(bytes);
  // A hidden sibling that no one else will pick, then one rename over the destination.
  fs::path temp =
      target.parent_path() / ("." + target.filename().string() + "." + platform::NewGuidText().substr(1, 8) + ".tmp");
  try {
    platform::WriteFileBytes(temp, bytes.str());
  } catch (...) {
    platform::DeleteFileAt(temp);
    throw;
  }
  std::error_code ec;
  fs::rename(temp, target, ec);
  if (ec) {
    platform::DeleteFileAt(temp);
    throw platform::IOError("Cannot create file \"" + fileName + "\". " + ec.message());
  }
}

namespace {

// The two reports of the size routines: true when the file may be read.
bool CheckSWFFileName(const std::string& fileName) {
  if (!platform::FileExists(platform::ToNativePath(fileName))) {
    platform::Ui().ShowMessage(platform::ToSlashes(fileName) + " do not exist.", "", platform::MessageButtons::Ok,
                               platform::MessageIcon::None);
    return false;
  }
  if (!platform::SameText(platform::ExtractFileExt(fileName), ".swf")) {
    platform::Ui().ShowMessage(platform::ToSlashes(fileName) + " is not a SWF File.", "", platform::MessageButtons::Ok,
                               platform::MessageIcon::None);
    return false;
  }
  return true;
}

}  // namespace

bool GetSWFSize(const std::string& fileName, int& width, int& height) {
  if (!CheckSWFFileName(fileName)) return false;
  TSWFStreamReader reader;
  reader.LoadHeaderFromFile(fileName);
  width = reader.GetWidth();
  height = reader.GetHeight();
  return true;
}

bool SetSWFSize(const std::string& sourceFileName, const std::string& destFileName, int width, int height) {
  if (!CheckSWFFileName(sourceFileName)) return false;
  TSWFStreamReader reader(sourceFileName);
  if (!reader.Loaded()) {
    // Writing a bare header here would replace a movie we cannot read (an LZMA "ZWS" one, say).
    WriteLog("[SetSWFSize]: " + platform::ToSlashes(sourceFileName) + " is not an SWF movie; nothing written to " +
             platform::ToSlashes(destFileName));
    return false;
  }
  reader.SetWidth(width);
  reader.SetHeight(height);
  reader.SaveToFile(destFileName);
  return true;
}

std::string MakeMinimalSWF(const TSWFMovieOptions& options) {
  TSWFStreamReader movie;
  movie.SetVersion(options.Version);
  movie.SetCompressed(options.Compressed);
  movie.SetWidth(options.Width);
  movie.SetHeight(options.Height);
  double rate = std::round(options.FrameRate * 256.0);
  movie.SetFrameRate(static_cast<uint16_t>(rate < 0 ? 0 : rate > 65535 ? 65535 : rate));
  movie.SetFrameCount(options.FrameCount);

  std::string& body = movie.GetBody();
  auto tag = [&body](unsigned code, std::initializer_list<uint8_t> data) {
    uint16_t head = static_cast<uint16_t>((code << 6) | data.size());  // short tag header
    body.push_back(static_cast<char>(head & 0xFF));
    body.push_back(static_cast<char>(head >> 8));
    for (uint8_t b : data) body.push_back(static_cast<char>(b));
  };
  if (options.Version >= 8) tag(69, {0, 0, 0, 0});  // FileAttributes, no flags
  uint32_t rgb = options.BackgroundColor;
  tag(9, {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)});
  for (unsigned i = 0; i < options.FrameCount; ++i) tag(1, {});  // ShowFrame
  tag(0, {});                                                    // End

  std::ostringstream out;
  movie.SaveToStream(out);
  return out.str();
}

void WriteMinimalSWF(const std::string& fileName, const TSWFMovieOptions& options) {
  platform::WriteFileBytes(platform::ToNativePath(fileName), MakeMinimalSWF(options));
}
