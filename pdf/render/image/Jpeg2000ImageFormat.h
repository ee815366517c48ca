#pragma once
// JPEG 2000 pictures as an image file type of the program: registered with the image loader for the
// extensions "jp2", "j2k" and "jpc" as "JPEG 2000 Image" for as long as the registration object lives
// (the program block holds one from start to end), so that JP2 files and bare codestreams load like
// any other picture: in sRGB through the ICC profile of their colour box, CMYK without a usable profile
// converted as the PDF library converts DeviceCMYK, an alpha channel kept (grey pictures' too). A
// profile that cannot be used, or that describes no colours, is skipped and reported through the
// registration's report.
#include <functional>
#include <string>
#include <string_view>

// True for the JP2 signature box or the start of a bare codestream.
bool IsJpeg2000Data(std::string_view bytes);

class TJpeg2000ImageFormatRegistration {
 public:
  using TReport = std::function<void(const std::string& line)>;
  explicit TJpeg2000ImageFormatRegistration(TReport report = nullptr);
  ~TJpeg2000ImageFormatRegistration();
  TJpeg2000ImageFormatRegistration(const TJpeg2000ImageFormatRegistration&) = delete;
  TJpeg2000ImageFormatRegistration& operator=(const TJpeg2000ImageFormatRegistration&) = delete;
};
