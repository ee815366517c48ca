#pragma once
// The one failure of the JBIG2 decoder: damaged or cut-off data, or a feature it does not decode.
// It never leaves the unit; the entry turns it into a False result.
#include <stdexcept>
#include <string>

class EJBIG2Error : public std::runtime_error {
 public:
  explicit EJBIG2Error(const std::string& what) : std::runtime_error(what) {}
};

// Upper bound for the pixels of any one bitmap a stream may ask for (one byte a pixel).
inline constexpr long long kJBIG2MaxBitmapPixels = 1LL << 27;
