#pragma once
// Videos the book's reader cannot play in a browser (FLV: no browser decodes that container) are
// turned into MP4 (H.264 and AAC) when they are imported, by the ffmpeg program from PATH.
#include <string>

// True when the reader (a web page) can play the video file as it is, judged by its extension.
bool BrowserPlaysVideo(const std::string& File);

// Writes Source as an MP4 file at Target (both path texts as the path getters give them). Raises
// platform::IOError with the reason when ffmpeg is missing, fails or takes longer than the
// converters may; no partial Target is left behind then.
void ConvertVideoToMp4(const std::string& Source, const std::string& Target);
