#include "platform/graphics/jpeg_codec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace platform {
namespace {

// Bounds on what a hostile file may make the library do.
constexpr long kMaxDecoderMemory = 512L * 1024 * 1024;  // coefficient buffers of progressive files
constexpr int kMaxScans = 1000;                         // progressive files with endless scans

// libjpeg reports errors through error_exit, which must not return. We jump back to the frame that
// started the call; everything that frame owns lives in a heap object reached through a pointer set
// before setjmp, so nothing is lost or left indeterminate by the jump.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr info) {
  auto* err = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, err->message);
  std::longjmp(err->jump, 1);
}

void EmitMessage(j_common_ptr info, int level) {
  // A file cut short is decoded by libjpeg as grey filler with only a warning; we treat it as the
  // damaged file it is.
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) ErrorExit(info);
}

void OutputMessage(j_common_ptr) {}  // never print to stderr

void InstallErrorManager(ErrorManager& err) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.emit_message = EmitMessage;
  err.pub.output_message = OutputMessage;
  err.message[0] = 0;
}

void ProgressMonitor(j_common_ptr info) {
  if (info->is_decompressor) {
    auto* d = reinterpret_cast<j_decompress_ptr>(info);
    if (d->input_scan_number > kMaxScans) {
      auto* err = reinterpret_cast<ErrorManager*>(info->err);
      std::snprintf(err->message, sizeof err->message, "JPEG file has more than %d scans", kMaxScans);
      std::longjmp(err->jump, 1);
    }
  }
}

struct DecodeJob {
  DecodeJob() {
    InstallErrorManager(err);
    info.err = &err.pub;
  }
  jpeg_decompress_struct info{};
  ErrorManager err{};
  jpeg_progress_mgr progress{};
  Bitmap out;
  Bitmap* target = &out;  // where the pixels go: `out`, or the caller's image
  std::vector<uint8_t> cmykRow;
  std::vector<JSAMPROW> planeRows[3];  // every row of each plane, for the planar decoder
  bool created = false;
};

void CheckSource(std::string_view bytes) {
  if (bytes.empty()) throw ImageError("JPEG file is empty");
  if (bytes.size() > 0x7FFFFFFFu) throw ImageError("JPEG file too large");
}

// What a decoder's setjmp point does when the library fails: the decoder freed, the library's message
// raised. It runs in the function that called setjmp, after the jump, so it may throw.
[[noreturn]] void FailDecode(DecodeJob* job) {
  if (job->created) jpeg_destroy_decompress(&job->info);
  throw ImageError(std::string("JPEG: ") + job->err.message);
}

void StartDecode(DecodeJob* job, std::string_view bytes) {
  jpeg_create_decompress(&job->info);
  job->created = true;
  job->info.mem->max_memory_to_use = kMaxDecoderMemory;
  job->progress.progress_monitor = ProgressMonitor;
  job->info.progress = &job->progress;
  jpeg_mem_src(&job->info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&job->info, TRUE);
}

// Converts one row of CMYK samples into BGR. Adobe writes CMYK inverted (0 = full ink), which is what
// nearly every CMYK JPEG in the wild is.
void CmykToBgr(const uint8_t* cmyk, uint8_t* bgr, int width, bool inverted) {
  for (int x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    int c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    bgr[2] = uint8_t((c * k + 127) / 255);
    bgr[1] = uint8_t((m * k + 127) / 255);
    bgr[0] = uint8_t((y * k + 127) / 255);
  }
}

Bitmap DecodeJpegAs(std::string_view bytes, const ScaleHint& hint, bool asStored, JpegUpsampling upsampling,
                    Bitmap* into = nullptr);

// True for the files the planar decoder takes: grey, or YCbCr whose colour planes are stored at full
// size, half width, or half width and height (luma sampled 1 or 2 times across and down, colour once).
bool HasPlainPlanes(const jpeg_decompress_struct& info) {
  if (info.jpeg_color_space == JCS_GRAYSCALE) return info.num_components == 1;
  if (info.jpeg_color_space != JCS_YCbCr || info.num_components != 3) return false;
  const jpeg_component_info* c = info.comp_info;
  if (c[0].h_samp_factor < 1 || c[0].h_samp_factor > 2 || c[0].v_samp_factor < 1 || c[0].v_samp_factor > 2)
    return false;
  return c[1].h_samp_factor == 1 && c[1].v_samp_factor == 1 && c[2].h_samp_factor == 1 && c[2].v_samp_factor == 1;
}

}  // namespace

ImageSize ReadJpegSize(std::string_view bytes) {
  CheckSource(bytes);
  auto holder = std::make_unique<DecodeJob>();
  DecodeJob* const job = holder.get();
  if (setjmp(job->err.jump)) FailDecode(job);
  StartDecode(job, bytes);
  ImageSize size{int(std::min<JDIMENSION>(job->info.image_width, 0x7FFFFFFF)),
                 int(std::min<JDIMENSION>(job->info.image_height, 0x7FFFFFFF))};
  jpeg_destroy_decompress(&job->info);
  return size;
}

JpegHeader ReadJpegHeader(std::string_view bytes) {
  CheckSource(bytes);
  auto holder = std::make_unique<DecodeJob>();
  DecodeJob* const job = holder.get();
  if (setjmp(job->err.jump)) FailDecode(job);
  StartDecode(job, bytes);
  JpegHeader header;
  header.size = ImageSize{int(std::min<JDIMENSION>(job->info.image_width, 0x7FFFFFFF)),
                          int(std::min<JDIMENSION>(job->info.image_height, 0x7FFFFFFF))};
  header.components = job->info.num_components;
  header.grey = job->info.jpeg_color_space == JCS_GRAYSCALE;
  header.progressive = jpeg_has_multiple_scans(&job->info) != 0;
  header.adobe = job->info.saw_Adobe_marker != 0;
  jpeg_destroy_decompress(&job->info);
  return header;
}

Bitmap DecodeJpeg(std::string_view bytes, const ScaleHint& hint, JpegUpsampling upsampling) {
  return DecodeJpegAs(bytes, hint, false, upsampling);
}

void DecodeJpegInto(std::string_view bytes, Bitmap& out, const ScaleHint& hint, JpegUpsampling upsampling) {
  DecodeJpegAs(bytes, hint, false, upsampling, &out);
}

Bitmap DecodeJpegSamples(std::string_view bytes, const ScaleHint& hint) {
  return DecodeJpegAs(bytes, hint, true, JpegUpsampling::Smooth);
}

namespace {

Bitmap DecodeJpegAs(std::string_view bytes, const ScaleHint& hint, bool asStored, JpegUpsampling upsampling,
                    Bitmap* into) {
  CheckSource(bytes);
  auto holder = std::make_unique<DecodeJob>();
  DecodeJob* const job = holder.get();
  if (into) job->target = into;
  if (setjmp(job->err.jump)) FailDecode(job);
  StartDecode(job, bytes);
  jpeg_decompress_struct& info = job->info;
  const int64_t fullW = info.image_width, fullH = info.image_height;
  // A file beyond the bounds may still be decoded at a reduced scale; the output size is checked below.
  if (fullW <= 0 || fullH <= 0 || (!hint && (fullW > kMaxImageSide || fullH > kMaxImageSide))) {
    jpeg_destroy_decompress(&info);
    CheckImageSize(fullW, fullH, PixelFormat::Bgr24);  // raises with the size in the message
  }

  if (hint) {
    ImageSize need;
    try {
      need = hint(ImageSize{int(fullW), int(fullH)});
    } catch (...) {
      jpeg_destroy_decompress(&info);
      throw;
    }
    // The smallest n/8 whose output still covers the needed size in both directions.
    for (int num = 1; num <= 8; ++num) {
      if ((fullW * num + 7) / 8 >= need.width && (fullH * num + 7) / 8 >= need.height) {
        info.scale_num = unsigned(num);
        info.scale_denom = 8;
        break;
      }
    }
  }
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
  info.out_color_space = cmyk ? JCS_CMYK : (asStored && grey) ? JCS_GRAYSCALE : JCS_EXT_BGR;
  info.dct_method = JDCT_ISLOW;
  info.do_fancy_upsampling = upsampling == JpegUpsampling::Smooth ? TRUE : FALSE;
  jpeg_calc_output_dimensions(&info);
  // As stored: grey samples as palette indexes into the grey ramp, CMYK samples in the four bytes of
  // an Argb32 pixel, untouched; otherwise everything becomes Bgr24.
  const PixelFormat format = !asStored ? PixelFormat::Bgr24
                             : cmyk    ? PixelFormat::Argb32
                             : grey    ? PixelFormat::Indexed8
                                       : PixelFormat::Bgr24;
  const bool convertCmyk = cmyk && !asStored;
  try {
    CheckImageSize(info.output_width, info.output_height, format);
    if (job->target == &job->out)
      job->out = Bitmap(int(info.output_width), int(info.output_height), format);
    else
      job->target->Reshape(int(info.output_width), int(info.output_height), format);
    if (convertCmyk) job->cmykRow.resize(size_t(info.output_width) * 4);
  } catch (...) {
    jpeg_destroy_decompress(&info);
    throw;
  }

  jpeg_start_decompress(&info);
  const bool inverted = info.saw_Adobe_marker;
  while (info.output_scanline < info.output_height) {
    const int y = int(info.output_scanline);
    if (convertCmyk) {
      JSAMPROW row = job->cmykRow.data();
      jpeg_read_scanlines(&info, &row, 1);
      CmykToBgr(job->cmykRow.data(), job->target->Scanline(y), int(info.output_width), inverted);
    } else {
      JSAMPROW row = job->target->Scanline(y);
      jpeg_read_scanlines(&info, &row, 1);
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return std::move(job->out);
}

}  // namespace

namespace {

// The sink of DecodeJpegPlanesInto: every row in place in the whole planes.
class WholePlanes : public JpegPlaneSink {
 public:
  explicit WholePlanes(YCbCrImage& out) : out_(out) {}
  void Begin(ImageSize size, int chromaX, int chromaY, bool grey) override {
    out_.Reshape(size, chromaX, chromaY, grey);
  }
  uint8_t* RowFor(int plane, int row) override { return out_.Plane(plane).Row(row); }
  void Decoded(int, int) override {}

 private:
  YCbCrImage& out_;
};

}  // namespace

bool DecodeJpegPlanesInto(std::string_view bytes, YCbCrImage& out) {
  WholePlanes sink(out);
  return DecodeJpegPlaneBands(bytes, sink);
}

bool DecodeJpegPlaneBands(std::string_view bytes, JpegPlaneSink& sink) {
  CheckSource(bytes);
  auto holder = std::make_unique<DecodeJob>();
  DecodeJob* const job = holder.get();
  if (setjmp(job->err.jump)) FailDecode(job);
  StartDecode(job, bytes);
  jpeg_decompress_struct& info = job->info;
  if (!HasPlainPlanes(info)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  const bool grey = info.num_components == 1;
  try {
    // The same bounds as the decoded image's; the planes are no larger.
    CheckImageSize(info.image_width, info.image_height, PixelFormat::Bgr24);
    const ImageSize size{int(info.image_width), int(info.image_height)};
    const int chromaX = grey ? 1 : info.comp_info[0].h_samp_factor,
              chromaY = grey ? 1 : info.comp_info[0].v_samp_factor;
    sink.Begin(size, chromaX, chromaY, grey);
    const int chromaHeight = ChromaSize(size, chromaX, chromaY).height;
    for (int c = 0; c < info.num_components; ++c)
      job->planeRows[c].resize(size_t(info.comp_info[c].v_samp_factor * DCTSIZE));
    info.raw_data_out = TRUE;
    info.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&info);
    // Each call gives one row of blocks: 8 rows of every plane for each time it is sampled down.
    const JDIMENSION lines = JDIMENSION(info.max_v_samp_factor * DCTSIZE);
    while (info.output_scanline < info.output_height) {
      const int band = int(info.output_scanline / lines);
      JSAMPARRAY planes[3] = {};
      for (int c = 0; c < info.num_components; ++c) {
        std::vector<JSAMPROW>& rows = job->planeRows[c];
        for (size_t i = 0; i < rows.size(); ++i) rows[i] = sink.RowFor(c, band * int(rows.size()) + int(i));
        planes[c] = rows.data();
      }
      if (jpeg_read_raw_data(&info, planes, lines) == 0) break;  // a suspending source; ours never is
      const int chromaRows = grey ? 0 : std::min((band + 1) * int(job->planeRows[1].size()), chromaHeight);
      sink.Decoded(int(std::min(info.output_scanline, info.output_height)), chromaRows);
    }
  } catch (...) {
    // Also an exception from the sink: the decoder is freed before it passes on.
    jpeg_destroy_decompress(&info);
    throw;
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

namespace {

// Destination manager appending to a string, so no buffer of the library's outlives an error.
struct StringDestination {
  jpeg_destination_mgr pub;
  std::string* out;
  unsigned char buffer[65536];
};

void InitDestination(j_compress_ptr info) {
  auto* d = reinterpret_cast<StringDestination*>(info->dest);
  d->pub.next_output_byte = d->buffer;
  d->pub.free_in_buffer = sizeof d->buffer;
}

boolean EmptyOutputBuffer(j_compress_ptr info) {
  auto* d = reinterpret_cast<StringDestination*>(info->dest);
  d->out->append(reinterpret_cast<const char*>(d->buffer), sizeof d->buffer);
  d->pub.next_output_byte = d->buffer;
  d->pub.free_in_buffer = sizeof d->buffer;
  return TRUE;
}

void TermDestination(j_compress_ptr info) {
  auto* d = reinterpret_cast<StringDestination*>(info->dest);
  d->out->append(reinterpret_cast<const char*>(d->buffer), sizeof d->buffer - d->pub.free_in_buffer);
}

void WriteInto(std::string& out, StringDestination& dest, jpeg_compress_struct& info) {
  dest.out = &out;
  dest.pub.init_destination = InitDestination;
  dest.pub.empty_output_buffer = EmptyOutputBuffer;
  dest.pub.term_destination = TermDestination;
  info.dest = &dest.pub;
}

struct EncodeJob {
  jpeg_compress_struct info{};
  ErrorManager err{};
  StringDestination dest{};
  std::string out;
  Bitmap converted;
  const Bitmap* source = nullptr;
  int quality = 75;
  bool created = false;
};

// Runs the library on a prepared job; only the job pointer crosses the setjmp.
void RunEncode(EncodeJob* const job) {
  if (setjmp(job->err.jump)) {
    if (job->created) jpeg_destroy_compress(&job->info);
    throw ImageError(std::string("JPEG: ") + job->err.message);
  }
  jpeg_create_compress(&job->info);
  job->created = true;
  jpeg_compress_struct& info = job->info;
  const Bitmap* src = job->source;
  WriteInto(job->out, job->dest, info);
  info.image_width = JDIMENSION(src->Width());
  info.image_height = JDIMENSION(src->Height());
  info.input_components = src->Format() == PixelFormat::Argb32 ? 4 : 3;
  info.in_color_space = src->Format() == PixelFormat::Argb32 ? JCS_EXT_BGRX : JCS_EXT_BGR;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, job->quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(src->Scanline(int(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
}

}  // namespace

struct JpegPlanesWriter::Job {
  jpeg_compress_struct info{};
  ErrorManager err{};
  StringDestination dest;
  std::string out;
  std::vector<JSAMPROW> rows[3];
  std::vector<uint8_t> neutral;  // the colour rows of grey planes
  ImageSize size, chroma;
  bool grey = false, created = false;
  int bands = 0, written = 0;
};

namespace {

using WriterJob = JpegPlanesWriter::Job;

// Runs one step of the library on a writer's job; only the job pointer and the step cross the setjmp.
template <typename Step>
void Guarded(WriterJob* const job, const Step& step) {
  if (setjmp(job->err.jump)) {
    if (job->created) jpeg_destroy_compress(&job->info);
    job->created = false;
    throw ImageError(std::string("JPEG: ") + job->err.message);
  }
  step();
}

}  // namespace

JpegPlanesWriter::JpegPlanesWriter() = default;

JpegPlanesWriter::~JpegPlanesWriter() {
  if (job_ && job_->created) jpeg_destroy_compress(&job_->info);
}

void JpegPlanesWriter::Start(int quality) {
  if (job_ && job_->created) jpeg_destroy_compress(&job_->info);
  job_.reset();
  quality_ = std::clamp(quality, 1, 100);
}

void JpegPlanesWriter::Write(YCbCrImage& image, int lumaRows, int chromaRows) {
  if (!job_) {
    const ImageSize size = image.Size();
    if (size.width <= 0 || size.height <= 0) throw ImageError("JPEG: cannot encode an empty image");
    const ImageSize chroma = ChromaSize(size, 2, 2);
    if (!image.Grey() &&
        (image.chromaX != 2 || image.chromaY != 2 || image.cb.width != chroma.width ||
         image.cb.height != chroma.height || image.cr.width != chroma.width || image.cr.height != chroma.height))
      throw ImageError("JPEG: the colour planes are not at half width and height");
    auto job = std::make_unique<Job>();
    job->size = size;
    job->chroma = chroma;
    job->grey = image.Grey();
    job->bands = (size.height + 15) / 16;
    job->rows[0].resize(16);
    if (job->grey) {
      // Every colour row is the one neutral row.
      job->neutral.assign(size_t(chroma.width + 15) / 16 * 16, 128);
      job->rows[1].assign(8, job->neutral.data());
      job->rows[2].assign(8, job->neutral.data());
    } else {
      job->rows[1].resize(8);
      job->rows[2].resize(8);
    }
    InstallErrorManager(job->err);
    job->info.err = &job->err.pub;
    WriterJob* const j = job.get();
    Guarded(j, [j, quality = quality_] {
      jpeg_create_compress(&j->info);
      j->created = true;
      jpeg_compress_struct& info = j->info;
      WriteInto(j->out, j->dest, info);
      info.image_width = JDIMENSION(j->size.width);
      info.image_height = JDIMENSION(j->size.height);
      info.input_components = 3;
      info.in_color_space = JCS_YCbCr;
      jpeg_set_defaults(&info);  // luma sampled 2 x 2 against colour, as EncodeJpeg writes
      jpeg_set_quality(&info, quality, TRUE);
      info.raw_data_in = TRUE;
      jpeg_start_compress(&info, TRUE);
    });
    job_ = std::move(job);
  }
  Job* const job = job_.get();
  if (!job->created) throw ImageError("JPEG: the file was not started");
  if (image.Size() != job->size || image.Grey() != job->grey) throw ImageError("JPEG: the planes changed size");
  const bool lumaDone = lumaRows >= job->size.height, chromaDone = job->grey || chromaRows >= job->chroma.height;
  while (job->written < job->bands) {
    const int band = job->written;
    const bool last = band + 1 == job->bands;
    if (last ? !(lumaDone && chromaDone) : (16 * band + 16 > lumaRows || (!job->grey && 8 * band + 8 > chromaRows)))
      break;
    image.y.PadRows(16 * band, 16 * band + 16);
    for (int i = 0; i < 16; ++i) job->rows[0][size_t(i)] = image.y.Row(16 * band + i);
    if (!job->grey)
      for (int c = 1; c < 3; ++c) {
        SamplePlane& plane = image.Plane(c);
        plane.PadRows(8 * band, 8 * band + 8);
        for (int i = 0; i < 8; ++i) job->rows[c][size_t(i)] = plane.Row(8 * band + i);
      }
    Guarded(job, [job] {
      JSAMPARRAY planes[3] = {job->rows[0].data(), job->rows[1].data(), job->rows[2].data()};
      jpeg_write_raw_data(&job->info, planes, 16);
    });
    ++job->written;
  }
}

std::string JpegPlanesWriter::Finish(YCbCrImage& image) {
  Write(image, image.y.height, image.cb.height);
  Job* const job = job_.get();
  if (job->written < job->bands) throw ImageError("JPEG: the planes were not complete");
  Guarded(job, [job] {
    jpeg_finish_compress(&job->info);
    jpeg_destroy_compress(&job->info);
    job->created = false;
  });
  std::string out = std::move(job->out);
  job_.reset();
  return out;
}

std::string EncodeJpegPlanes(YCbCrImage& image, int quality) {
  JpegPlanesWriter writer;
  writer.Start(quality);
  return writer.Finish(image);
}

std::string EncodeJpeg(const Bitmap& bitmap, int quality) {
  if (bitmap.Empty()) throw ImageError("JPEG: cannot encode an empty image");
  auto job = std::make_unique<EncodeJob>();
  job->source = &bitmap;
  if (bitmap.Format() == PixelFormat::Mono1 || bitmap.Format() == PixelFormat::Indexed8) {
    job->converted = bitmap.ConvertTo(PixelFormat::Bgr24);
    job->source = &job->converted;
  }
  job->quality = std::clamp(quality, 1, 100);
  InstallErrorManager(job->err);
  job->info.err = &job->err.pub;
  RunEncode(job.get());
  return std::move(job->out);
}

}  // namespace platform
