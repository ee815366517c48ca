#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../render_test_objects.h"
#include "pdf/render/color/VellixFunctions.h"

namespace {

std::unique_ptr<TPDFFunction> Dictionary(rendertest::Objects& objects, const std::string& text) {
  return CreatePDFFunction(objects.Parse(text));
}

TPDFDoubleArray Eval(TPDFFunction& function, TPDFDoubleArray inputs) {
  TPDFDoubleArray outputs;
  function.Evaluate(inputs, outputs);
  return outputs;
}

struct SampledCase {
  const char* name;
  std::string dictionary;
  std::string samples;
  TPDFDoubleArray inputs;
  TPDFDoubleArray expected;
};

TEST(SampledFunction, BlendsTheSamplesMostSignificantBitFirst) {
  const std::vector<SampledCase> cases = {
      // Between two samples the value is their linear blend (a gradient, not two flat blocks).
      {"between two samples",
       "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 >>",
       std::string("\x00\xff", 2),
       {0.4},
       {0.4}},
      {"half way",
       "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 >>",
       std::string("\x00\xff", 2),
       {0.5},
       {0.5}},
      // Order 3 (a cubic spline) is drawn linearly, as other readers draw it.
      {"order 3",
       "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /Order 3 /BitsPerSample 8 >>",
       std::string("\x00\xff", 2),
       {0.6},
       {0.6}},
      // Two inputs: samples (x + 3y) * 10 at the grid points; the centre of the first cell of the
      // grid blends its four corners 0, 10, 30, 40 to 20 (and 200 minus that for the second output).
      {"two inputs blended bilinearly",
       "<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 255 0 255] /Decode [0 255 0 255] /Size [3 2] /BitsPerSample 8 "
       ">>",
       std::string("\x00\xc8\x0a\xbe\x14\xb4\x1e\xaa\x28\xa0\x32\x96", 12),
       {0.25, 0.5},
       {20, 180}},
      // Encode picks the part of the grid an input spans: [1 2] maps the domain onto samples 1 to 2.
      {"encode onto part of the grid",
       "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [3] /Encode [1 2] /BitsPerSample 8 >>",
       std::string("\x00\x80\xff", 3),
       {0.5},
       {(128 + 255) / 2.0 / 255}},
      {"input clipped to the domain",
       "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 >>",
       std::string("\x00\xff", 2),
       {7},
       {1.0}},
      // 4-bit samples 1, 15, 8, 0 from the bytes 1F 80; Decode maps 0..15 onto 0..15.
      {"4 bits, third sample",
       "<< /FunctionType 0 /Domain [0 3] /Range [0 15] /Decode [0 15] /Size [4] /BitsPerSample 4 >>",
       "\x1f\x80",
       {2},
       {8}},
      {"4 bits, second sample",
       "<< /FunctionType 0 /Domain [0 3] /Range [0 15] /Decode [0 15] /Size [4] /BitsPerSample 4 >>",
       "\x1f\x80",
       {1},
       {15}},
      // 12-bit samples ABC 123: the second is 0x123 = 291 of 4095.
      {"12 bits",
       "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 12 >>",
       "\xab\xc1\x23",
       {1},
       {291.0 / 4095}},
      // Two inputs (first varies fastest), two outputs: samples (x + 3y) * 10 and 200 - that.
      {"two inputs, two outputs",
       "<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 255 0 255] /Decode [0 255 0 255] /Size [3 2] /BitsPerSample 8 "
       ">>",
       std::string("\x00\xc8\x0a\xbe\x14\xb4\x1e\xaa\x28\xa0\x32\x96", 12),
       {1.0, 1.0},
       {50, 150}},
      {"two inputs, middle sample",
       "<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 255 0 255] /Decode [0 255 0 255] /Size [3 2] /BitsPerSample 8 "
       ">>",
       std::string("\x00\xc8\x0a\xbe\x14\xb4\x1e\xaa\x28\xa0\x32\x96", 12),
       {0.5, 0.0},
       {10, 190}},
      // An Encode array reversing the samples; a Decode onto 0..0.5, clipped by a Range of 0..0.4.
      {"encode reversed",
       "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [3] /Encode [2 0] /BitsPerSample 8 >>",
       std::string("\x00\x80\xff", 3),
       {0.0},
       {1.0}},
      {"decode then range clip",
       "<< /FunctionType 0 /Domain [0 1] /Range [0 0.4] /Decode [0 0.5] /Size [2] /BitsPerSample 8 >>",
       std::string("\x00\xff", 2),
       {1.0},
       {0.4}},
      // Data shorter than the samples: what is missing reads as zero bits.
      {"short data",
       "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [4] /BitsPerSample 16 >>",
       "\xff\xff",
       {1.0},
       {0.0}},
  };
  for (const SampledCase& c : cases) {
    rendertest::Objects objects;
    auto function = CreatePDFFunction(objects.Stream(c.dictionary, c.samples));
    ASSERT_NE(function, nullptr) << c.name;
    const TPDFDoubleArray out = Eval(*function, c.inputs);
    ASSERT_EQ(out.size(), c.expected.size()) << c.name;
    for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.expected[i], 1e-9) << c.name << " output " << i;
  }
}

TEST(SampledFunction, WritesTheClippedInputBack) {
  rendertest::Objects objects;
  auto function = CreatePDFFunction(objects.Stream(
      "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 >>", std::string("\x00\xff", 2)));
  TPDFDoubleArray in{1.5}, out;
  function->Evaluate(in, out);
  EXPECT_EQ(in[0], 1.0);
}

TEST(SampledFunction, WithoutUsableSizeIsNoFunction) {
  rendertest::Objects objects;
  EXPECT_EQ(CreatePDFFunction(objects.Stream(
                "<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [2] /BitsPerSample 8 >>", "ab")),
            nullptr);
  EXPECT_EQ(CreatePDFFunction(
                objects.Stream("<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [0] /BitsPerSample 8 >>", "ab")),
            nullptr);
  EXPECT_EQ(CreatePDFFunction(
                objects.Stream("<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [-3] /BitsPerSample 8 >>", "ab")),
            nullptr);
  // A bit depth beyond 32 ends the evaluation instead of reading wide samples.
  auto wide = CreatePDFFunction(
      objects.Stream("<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 64 >>", "ab"));
  ASSERT_NE(wide, nullptr);
  EXPECT_THROW(Eval(*wide, {0.5}), EPDFFunctionError);
}

TEST(ExponentialFunction, PowersAndDefaults) {
  struct Case {
    const char* name;
    std::string dictionary;
    double input;
    TPDFDoubleArray expected;
  };
  const std::vector<Case> cases = {
      {"square", "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 2 >>", 0.5, {0.25}},
      {"whole power of a negative input", "<< /FunctionType 2 /Domain [-1 1] /C0 [0] /C1 [1] /N 2 >>", -1, {1}},
      {"linear by default", "<< /FunctionType 2 /Domain [0 1] >>", 0.3, {0.3}},
      {"three outputs", "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>", 0.25, {0.75, 0, 0.25}},
      {"fractional power", "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 0.5 >>", 0.25, {0.5}},
      {"zero to a fractional power", "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 0.5 >>", 0, {0}},
      // Range sets the output count; a C1 shorter than it stands for its default 1.
      {"short C1", "<< /FunctionType 2 /Domain [0 1] /Range [0 1 0 1] /C0 [0.2 0.4] /C1 [1] /N 1 >>", 0.5, {0.6, 0.7}},
  };
  rendertest::Objects objects;
  for (const Case& c : cases) {
    auto function = Dictionary(objects, c.dictionary);
    ASSERT_NE(function, nullptr) << c.name;
    const TPDFDoubleArray out = Eval(*function, {c.input});
    ASSERT_EQ(out.size(), c.expected.size()) << c.name;
    for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.expected[i], 1e-12) << c.name;
  }
  auto fractional = Dictionary(objects, "<< /FunctionType 2 /Domain [-1 1] /C0 [0] /C1 [1] /N 1.5 >>");
  EXPECT_THROW(Eval(*fractional, {-1}), EPDFFunctionError);
  auto negative = Dictionary(objects, "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N -1 >>");
  EXPECT_THROW(Eval(*negative, {0}), EPDFFunctionError);
}

TEST(StitchingFunction, ChoosesTheSubDomainAndEncodesIntoIt) {
  rendertest::Objects objects;
  objects.Add(10, "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>");
  objects.Add(11, "<< /FunctionType 2 /Domain [0 1] /C0 [10] /C1 [20] /N 1 >>");
  struct Case {
    const char* name;
    std::string dictionary;
    double input;
    double expected;
  };
  const std::string halves =
      "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions [10 0 R 11 0 R] >>";
  const std::string wide =
      "<< /FunctionType 3 /Domain [0 2] /Bounds [1] /Encode [0 1 0 1] /Functions [10 0 R 11 0 R] >>";
  const std::vector<Case> cases = {
      {"first half", halves, 0.25, 0.5},
      {"a bound starts the next sub-domain", halves, 0.5, 10},
      {"second half", halves, 0.75, 15},
      {"upper end belongs to the last sub-domain", halves, 1.0, 20},
      {"clipped to the domain first", halves, 2.0, 20},
      {"below the domain", halves, -1, 0},
      // The last sub-domain ends at the Domain's upper end, not at 1.
      {"domain beyond 1", wide, 1.5, 15},
      {"domain beyond 1, end", wide, 2.0, 20},
      {"reversed encode",
       "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [1 0 0 1] /Functions [10 0 R 11 0 R] >>", 0.125, 0.75},
  };
  for (const Case& c : cases) {
    auto function = Dictionary(objects, c.dictionary);
    ASSERT_NE(function, nullptr) << c.name;
    const TPDFDoubleArray out = Eval(*function, {c.input});
    ASSERT_EQ(out.size(), 1u) << c.name;
    EXPECT_NEAR(out[0], c.expected, 1e-12) << c.name;
  }
}

TEST(StitchingFunction, BrokenDescriptionsFailCleanly) {
  rendertest::Objects objects;
  objects.Add(10, "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>");
  // Bounds out of order, or outside the Domain: no function.
  EXPECT_EQ(Dictionary(objects,
                       "<< /FunctionType 3 /Domain [0 1] /Bounds [0.7 0.3] /Encode [0 1 0 1 0 1] "
                       "/Functions [10 0 R 10 0 R 10 0 R] >>"),
            nullptr);
  EXPECT_EQ(
      Dictionary(objects,
                 "<< /FunctionType 3 /Domain [0 1] /Bounds [1.5] /Encode [0 1 0 1] /Functions [10 0 R 10 0 R] >>"),
      nullptr);
  EXPECT_EQ(Dictionary(objects, "<< /FunctionType 3 /Bounds [] /Functions [10 0 R] >>"), nullptr);
  // A sub-domain without a function of its own gives zeros; one without an Encode pair maps onto 0..1.
  auto missing =
      Dictionary(objects, "<< /FunctionType 3 /Domain [0 1] /Range [0 1] /Bounds [0.5] /Functions [10 0 R] >>");
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(Eval(*missing, {0.75}), TPDFDoubleArray{0.0});
  EXPECT_NEAR(Eval(*missing, {0.25})[0], 0.5, 1e-12);
  // A stitching function that holds itself: built to a bounded depth, evaluated to zeros.
  objects.Add(12, "<< /FunctionType 3 /Domain [0 1] /Range [0 1] /Bounds [] /Encode [0 1] /Functions [12 0 R] >>");
  auto looped = CreatePDFFunction(objects.store.FindIndirectObject(12));
  ASSERT_NE(looped, nullptr);
  EXPECT_EQ(Eval(*looped, {0.5}), TPDFDoubleArray{0.0});
  // One that holds itself many times would make a tree of 200^8 functions; the tree stays small and
  // the sub-domains whose function was not built give zeros.
  std::string many, bounds, encode;
  for (int i = 0; i < 200; ++i) {
    many += " 13 0 R";
    if (i > 0) bounds += " " + std::to_string(i) + "0";  // whole numbers: no decimal separator
    encode += " 0 1";
  }
  objects.Add(13, "<< /FunctionType 3 /Domain [0 2000] /Range [0 1] /Bounds [" + bounds + " ] /Encode [" + encode +
                      " ] /Functions [" + many + " ] >>");
  auto wide = CreatePDFFunction(objects.store.FindIndirectObject(13));
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(Eval(*wide, {1999}), TPDFDoubleArray{0.0});
}

// The ends of every kind's Domain, sub-domains and Range: inputs outside the Domain are clipped to it,
// results outside the Range too, and an interval that is one point (a stitching function's last bound
// at the Domain's end) gives the start of its Encode pair instead of no value.
TEST(Functions, EdgesOfDomainsBoundsAndRanges) {
  rendertest::Objects objects;
  objects.Add(10, "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>");
  objects.Add(11, "<< /FunctionType 2 /Domain [0 1] /C0 [10] /C1 [20] /N 1 >>");
  objects.Add(12, "<< /FunctionType 2 /Domain [0 1] /C0 [7] /C1 [9] /N 1 >>");
  const std::string lastBoundAtEnd =
      "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5 1] /Encode [0 1 0 1 0 1] /Functions [10 0 R 11 0 R 12 0 R] >>";
  const std::string firstBoundAtStart =
      "<< /FunctionType 3 /Domain [0 1] /Bounds [0 0.5] /Encode [0 1 0 1 0 1] /Functions [10 0 R 11 0 R 12 0 R] >>";
  struct Case {
    const char* name;
    TPDFObject* function;
    double input;
    double expected;
  };
  const std::vector<Case> cases = {
      {"stitching: the Domain's end in a last sub-domain of no width", objects.Parse(lastBoundAtEnd), 1.0, 7},
      {"stitching: just below it", objects.Parse(lastBoundAtEnd), 0.75, 15},
      {"stitching: clipped onto the Domain's end", objects.Parse(lastBoundAtEnd), 3.0, 7},
      {"stitching: a first sub-domain of no width", objects.Parse(firstBoundAtStart), 0.0, 10},
      {"stitching: a Domain of one point",
       objects.Parse("<< /FunctionType 3 /Domain [0.5 0.5] /Bounds [] /Encode [0.25 1] /Functions [10 0 R] >>"), 0.9,
       0.25},
      {"stitching: results clipped to the Range",
       objects.Parse("<< /FunctionType 3 /Domain [0 1] /Range [0 15] /Bounds [0.5] /Encode [0 1 0 1] "
                     "/Functions [10 0 R 11 0 R] >>"),
       0.75, 15},
      {"sampled: a Domain of one point",
       objects.Stream("<< /FunctionType 0 /Domain [0.3 0.3] /Range [0 1] /Size [2] /BitsPerSample 8 >>",
                      std::string("\x00\xff", 2)),
       0.3, 0},
      {"exponential: an input below the Domain",
       objects.Parse("<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 0.5 >>"), -1, 0},
      {"exponential: an input above the Domain",
       objects.Parse("<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 0.5 >>"), 4, 1},
      {"exponential: results clipped to the Range",
       objects.Parse("<< /FunctionType 2 /Domain [0 1] /Range [0 0.5] /C0 [0] /C1 [1] /N 1 >>"), 1, 0.5},
      {"calculator: an input below the Domain",
       objects.Stream("<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>", "{ 0.5 add }"), -3, 0.5},
      {"calculator: results clipped to the Range",
       objects.Stream("<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>", "{ 2 mul }"), 0.8, 1},
  };
  for (const Case& c : cases) {
    auto function = CreatePDFFunction(c.function);
    ASSERT_NE(function, nullptr) << c.name;
    TPDFDoubleArray out;
    ASSERT_NO_THROW(out = Eval(*function, {c.input})) << c.name;
    ASSERT_EQ(out.size(), 1u) << c.name;
    EXPECT_NEAR(out[0], c.expected, 1e-12) << c.name;
  }
}

TEST(FunctionFactory, KnowsOnlyTheFourKinds) {
  rendertest::Objects objects;
  for (const char* text :
       {"<< /FunctionType 1 /Domain [0 1] >>", "<< /Domain [0 1] >>", "[ 1 2 ]", "/Name", "<< /FunctionType /Two >>"})
    EXPECT_EQ(Dictionary(objects, text), nullptr) << text;
  EXPECT_EQ(CreatePDFFunction(nullptr), nullptr);
  EXPECT_NE(Dictionary(objects, "<< /FunctionType 2.2 /Domain [0 1] >>"), nullptr);  // rounded
}

}  // namespace
