// JPEG 2000 pictures (JP2 files and bare codestreams) as the PDF image decoder loads them, and as
// picture files: with a grey picture's opacity kept and the colours through the file's profile.
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "pdf/codecs/jpx/VellixJpeg2000Bitmap.h"
#include "pdf/core/objects/VellixStreams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (size_t{1} << 20)) return 0;
  for (const bool pictureFile : {false, true}) {
    TVellixMemoryStream stream{std::string(fuzz::Bytes(data, size))};
    TJpeg2000Bitmap picture;
    picture.keepOpacity = pictureFile;
    bool loaded = false;
    fuzz::Expecting<EJpeg2000Error>([&] {
      picture.LoadFromStream(stream);
      loaded = true;
    });
    if (loaded && pictureFile) picture.ApplyIccProfile();
  }
  return 0;
}
