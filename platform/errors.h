#pragma once
// Exception kinds the rest of the program catches by meaning, carrying the texts that end up in logs.
#include <stdexcept>
#include <string>

namespace platform {

// A file or folder operation failed (open, read, write, create, delete).
class IOError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text could not be converted to the number or value asked for.
class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace platform
