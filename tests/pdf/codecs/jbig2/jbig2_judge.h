#pragma once
// Pages of embedded JBIG2 streams as the tests' encoder holds bitmaps: decoded by the decoder under
// test, and by jbig2dec as judge.
#include <string>

#include "jbig2_test_encoder.h"

namespace jbig2test {

// Our page; ok tells whether the decode succeeded.
Bitmap Decoded(const Bytes& stream, bool* ok);
// jbig2dec's page of an embedded stream; a failure gives an empty bitmap, and message its output.
Bitmap Jbig2decPage(const Bytes& stream, std::string* message);
// The bitmap as rows of '#' and '.', for readable failures.
std::string Picture(const Bitmap& b);

}  // namespace jbig2test
