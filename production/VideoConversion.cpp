/*
 * Decides by file extension whether a video needs conversion and converts it by running ffmpeg as
 * an outside process. Success is judged by the process result and by a target file that is not
 * empty; otherwise the target is removed and an exception carries the reason.
 */
#include "production/VideoConversion.h"

#include <chrono>
#include <filesystem>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"

namespace {
// As long as any outside converter may take.
constexpr std::chrono::seconds kConvertTimeout{120};
}  // namespace

bool BrowserPlaysVideo(const std::string& File) {
  return platform::AsciiLowerCase(platform::ExtractFileExt(File)) != ".flv";
}

// The first video stream is required and the first audio stream optional, so a silent video
// converts too. Odd sides are rounded down: 641 x 359 becomes 640 x 358.
void ConvertVideoToMp4(const std::string& Source, const std::string& Target) {
  const std::filesystem::path source = platform::ToNativePath(Source), target = platform::ToNativePath(Target);
  // "file:" keeps ffmpeg from reading a protocol or an option out of the file names.
  const std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", "file:" + source.string(),
                                         "-map", "0:v:0", "-map", "0:a:0?", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                                         // H.264 in 4:2:0 needs even sides.
                                         "-vf", "scale=trunc(iw/2)*2:trunc(ih/2)*2", "-c:a", "aac", "-movflags",
                                         "+faststart", "-f", "mp4", "file:" + target.string()};
  // The result is checked in order: an exit code says something only about a run that started and
  // was not stopped for time.
  const platform::ProcessResult run = platform::RunProcess(argv, kConvertTimeout);
  std::string reason;
  if (!run.started)
    reason = "ffmpeg could not be started (" + run.error + ")";
  else if (run.timedOut)
    reason = "ffmpeg took longer than " + std::to_string(kConvertTimeout.count()) + " seconds";
  else if (run.exitCode != 0)
    reason = "ffmpeg could not read the video (exit code " + std::to_string(run.exitCode) + ")";
  else if (!platform::FileExists(target) || std::filesystem::file_size(target) == 0)
    reason = "ffmpeg wrote no MP4 file";
  if (reason.empty()) return;
  platform::DeleteFileAt(target);
  throw platform::IOError("The FLV video cannot be played in a browser and could not be converted to MP4: " + reason);
}
