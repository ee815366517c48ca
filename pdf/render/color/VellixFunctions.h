#pragma once
// PDF function objects: sampled (type 0), exponential (type 2), stitching (type 3) and PostScript
// calculator (type 4) functions. They serve as the tint transforms of Separation and DeviceN colour
// spaces. A function is built once from its dictionary or stream and evaluated many times.
//
// Arithmetic that has no result (a division by zero, the logarithm of a number that is not positive,
// a negative base with a fractional exponent, a calculator stack that overflows) ends the evaluation
// with EPDFFunctionError; the renderer's error handling takes over from there.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class TPDFObject;
class TPDFDictionary;

using TPDFDoubleArray = std::vector<double>;

class EPDFFunctionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TPDFFunction {
 public:
  // Takes the dictionary, or the stream's dictionary and its decoded data, and reads Domain and Range.
  explicit TPDFFunction(TPDFObject* object);
  virtual ~TPDFFunction() = default;
  TPDFFunction(const TPDFFunction&) = delete;
  TPDFFunction& operator=(const TPDFFunction&) = delete;

  // Outputs is resized to the output count and filled. Type 0 and type 3 write their clipped or
  // encoded values back into Inputs, so callers pass a copy. Inputs shorter than the input count
  // are taken as padded with zeros.
  virtual void Evaluate(TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) = 0;

  int InputCount() const { return static_cast<int>(Domain.size() / 2); }
  virtual int OutputCount() const { return static_cast<int>(Range.size() / 2); }

  TPDFDoubleArray Domain;
  TPDFDoubleArray Range;

 protected:
  // Readers on the function's dictionary; a value given as a reference is resolved through its store.
  // ReadNumbers: a non-numeric element counts 0; absent gives an empty array.
  TPDFDoubleArray ReadNumbers(std::string_view key) const;
  double ReadNumber(std::string_view key, double defaultValue) const;
  // Rounded, halves to even.
  int32_t ReadInteger(std::string_view key, int32_t defaultValue) const;
  TPDFObject* ReadValue(std::string_view key) const;

  TPDFDictionary* dictionary_ = nullptr;  // not owned
  std::string data_;                      // decoded stream data; empty for a dictionary function
};

// The factory. Object is a function dictionary or stream (a reference is resolved by the caller);
// anything else, a FunctionType other than 0, 2, 3 or 4, or a function whose entries cannot describe
// a function (see each kind) gives nullptr. A stitching tree is built at most kMaxStitchingDepth deep
// and of at most kMaxFunctionsBuilt functions; sub-functions beyond that are missing (nullptr).
inline constexpr int kMaxStitchingDepth = 8;
inline constexpr int kMaxFunctionsBuilt = 1000;
std::unique_ptr<TPDFFunction> CreatePDFFunction(TPDFObject* object);

class TPDFType0Function : public TPDFFunction {
 public:
  explicit TPDFType0Function(TPDFObject* object);
  void Evaluate(TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) override;
  // Size gives every input at least one sample.
  bool IsUsable() const;

  TPDFDoubleArray Size;
  int32_t BitsPerSample = 0;
  TPDFDoubleArray Encode;
  TPDFDoubleArray Decode;

 private:
  // Output `output` of the sample at grid index `index`, as stored (0 .. 2^BitsPerSample - 1).
  double Sample(double index, int output) const;
};

class TPDFType2Function : public TPDFFunction {
 public:
  explicit TPDFType2Function(TPDFObject* object);
  void Evaluate(TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) override;
  int OutputCount() const override;

  TPDFDoubleArray C0;
  TPDFDoubleArray C1;
  double N = 1;
};

class TPDFType3Function : public TPDFFunction {
 public:
  // depth counts the stitching functions above this one; budget is how many functions the whole
  // tree may still build (each sub-function built takes one).
  TPDFType3Function(TPDFObject* object, int depth, int& budget);
  void Evaluate(TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) override;
  int OutputCount() const override;
  // The bounds rise from Domain[0] to Domain[1], and there is one domain, at most one function per
  // sub-domain and at most one function more than bounds.
  bool IsUsable() const;

  // The Bounds read, with the upper end of the Domain appended as the last sub-domain's end.
  TPDFDoubleArray Bounds;
  TPDFDoubleArray Encode;
  // An element that is not a supported function is nullptr.
  std::vector<std::unique_ptr<TPDFFunction>> Functions;

 private:
  bool boundsInOrder_ = true;
};

class TPDFType4Function : public TPDFFunction {
 public:
  explicit TPDFType4Function(TPDFObject* object);
  ~TPDFType4Function() override;
  void Evaluate(TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) override;
  // The program's procedures nest no deeper than kMaxNesting.
  bool IsUsable() const;

  // Operand stack depth the calculator allows (the limit PDF readers share).
  static constexpr size_t kMaxStack = 100;
  // Nesting depth of procedures.
  static constexpr int kMaxNesting = 100;
  // Program text beyond this size is no calculator program (real ones are a few hundred bytes).
  static constexpr size_t kMaxProgramBytes = 1 << 20;

  struct Program;

 private:
  std::unique_ptr<Program> program_;
};

// Interpolate(x, xmin, xmax, ymin, ymax); raises EPDFFunctionError for xmin = xmax.
double PDFInterpolate(double x, double xmin, double xmax, double ymin, double ymax);
// a when x is not above a, b when the result is not below b, else x.
double PDFClip(double x, double a, double b);
// x to the power e: the integer power when e is whole, else e^(e ln x) (0 for x = 0); raises
// EPDFFunctionError when there is no real result.
double PDFPower(double x, double e);
