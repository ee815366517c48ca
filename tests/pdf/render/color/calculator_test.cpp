// The PostScript calculator function against Ghostscript running the same programs.
#include <gtest/gtest.h>

#include <charconv>
#include <sstream>
#include <string>
#include <vector>

#include "../render_test_objects.h"
#include "judges.h"
#include "pdf/core/objects/VellixRoutines.h"
#include "pdf/render/color/VellixFunctions.h"
#include "test_env.h"

namespace {

// One program with its operands, bottom of the stack first, and the number of results it leaves.
struct Program {
  std::string text;
  TPDFDoubleArray inputs;
  int outputs;
};

// Wraps the program in a type 4 function stream with one domain pair per input and one range pair
// per output. A type 4 function clips its inputs to the domain, so test inputs must stay within
// -10 to 10. The range is wide enough not to clip the results expected here.
std::unique_ptr<TPDFFunction> Calculator(rendertest::Objects& objects, const std::string& program, int inputs,
                                         int outputs) {
  std::string domain, range;
  for (int i = 0; i < inputs; ++i) domain += " -10 10";
  for (int i = 0; i < outputs; ++i) range += " -1000 1000";
  return CreatePDFFunction(
      objects.Stream("<< /FunctionType 4 /Domain [" + domain + " ] /Range [" + range + " ] >>", program));
}

// Starts with an empty result array on each call, so nothing carries over from an earlier
// evaluation on the caller's side.
TPDFDoubleArray Evaluate(TPDFFunction& function, TPDFDoubleArray inputs) {
  TPDFDoubleArray outputs;
  function.Evaluate(inputs, outputs);
  return outputs;
}

// Typical tint transforms and every operator family. Inputs and results stay small, so that
// Ghostscript's single-precision reals agree with doubles to well within 1e-6.
const std::vector<Program> kPrograms = {
    {"{ 2 copy gt { exch } if pop }", {0.7, 0.3}, 1},
    {"{ 0.5 gt { 1 } { 0 } ifelse }", {0.7}, 1},
    {"{ 0.5 gt { 1 } { 0 } ifelse }", {0.3}, 1},
    {"{ dup 0.5 mul exch 0.25 mul 1 exch sub }", {0.4}, 2},
    {"{ dup 0 mul exch dup 0.8 mul exch dup 0.3 mul exch 0.1 mul }", {0.6}, 4},
    {"{ 360 mul sin }", {0.1}, 1},
    {"{ 360 mul cos abs neg }", {0.3}, 1},
    {"{ atan 360 div }", {1, -1}, 1},
    // An angle a hair below 360 degrees, as an angular shading meets at its seam.
    {"{ 1000000 div 1000000 div 1000000 div neg exch atan 360 div }", {1, 1}, 1},
    {"{ 2 exp 3 1 roll 0.5 exp exch 1.5 exp }", {0.9, 0.25, 0.64}, 3},
    {"{ sqrt exch ln add exch log sub }", {0.5, 2, 0.25}, 1},
    {"{ 10 mul cvi 3 mod 3 div }", {0.75}, 1},
    {"{ 10 mul round 10 div }", {0.25}, 1},
    {"{ 7.3 mul floor exch 7.3 mul ceiling sub exch 2.6 mul truncate add }", {0.5, 0.5, -0.5}, 1},
    {"{ 255 mul cvi 16 idiv 15 div }", {0.9}, 1},
    {"{ 255 mul cvi 4 bitshift -6 bitshift 255 div }", {0.5}, 1},
    {"{ 255 mul cvi 15 and exch 255 mul cvi 240 or xor 255 div }", {0.2, 0.6}, 1},
    {"{ 0.5 lt exch 0.5 gt and { 1 } { 0 } ifelse }", {0.7, 0.3}, 1},
    {"{ 0.5 gt not { 0.2 } { 0.8 } ifelse }", {0.3}, 1},
    {"{ dup 0.5 lt not { 0.5 mul } if }", {0.7}, 1},
    {"{ 3 index 3 index add 2 div 5 1 roll pop pop pop pop }", {0.1, 0.2, 0.3, 0.4}, 1},
    {"{ 2 copy mul 3 1 roll add 2 div }", {0.3, 0.6}, 2},
    {"{ dup 0.3 ge exch 0.6 le xor { 1 } { 0 } ifelse 5 not 2 -7 mod }", {0.45}, 3},
    {"{ dup 0.5 gt { dup 0.75 gt { pop 1 } { pop 0.5 } ifelse } { pop 0 } ifelse }", {0.6}, 1},
    {"{ 1 exch sub 1 1 index sub 2 -1 roll 0.2 add cvr exch 0.1 eq true false or }", {0.9}, 3},
};

// Runs every program in one Ghostscript process; one line of results per program.
std::vector<std::vector<double>> Ghostscript(const std::vector<Program>& programs) {
  // For the first program the script reads `mark 0.7 0.3 { 2 copy gt { exch } if pop } exec`,
  // followed by the printing code. That code counts the values above the mark, stores them in an
  // array, drops the mark and prints one value per line. The word "end" then closes the program's
  // results.
  std::string script;
  for (const Program& p : programs) {
    script += "mark ";
    for (double in : p.inputs) script += FloatToPDFStr(in, 9) + " ";
    script += p.text + " exec ";
    // Everything above the mark, bottom first, on one line; booleans as 1 and 0.
    script +=
        "counttomark array astore exch pop { dup type /booleantype eq { { 1 } { 0 } ifelse } if == } forall "
        "(end) = \n";
  }
  testenv::TempDir dir;
  // Without the final quit the interpreter could go on to wait for input.
  testenv::WriteFile(dir / "programs.ps", script + "quit\n");
  const testenv::JudgeResult result =
      testenv::RunJudge({"gs", "-q", "-dNODISPLAY", "-dBATCH", "-dNOPAUSE", (dir / "programs.ps").string()});
  EXPECT_EQ(result.exitCode, 0) << result.err << result.out;
  // Starts with one open line, and each "end" opens the next. Two programs therefore leave three
  // lines, the last of them empty, and that one is removed after the loop. If Ghostscript stops
  // early, the unfinished line is dropped instead, and the caller's comparison of sizes fails.
  std::vector<std::vector<double>> lines(1);
  std::istringstream in(result.out);
  std::string word;
  while (in >> word) {
    if (word == "end")
      lines.emplace_back();
    else {
      double value = 0;
      const auto parsed = std::from_chars(word.data(), word.data() + word.size(), value);
      // The whole word has to be a number. A word from an error message fails here by name and
      // enters the results as a wrong value rather than vanishing.
      EXPECT_TRUE(parsed.ec == std::errc() && parsed.ptr == word.data() + word.size()) << word;
      lines.back().push_back(value);
    }
  }
  lines.pop_back();
  return lines;
}

TEST(CalculatorFunction, AgreesWithGhostscript) {
  ASSERT_TRUE(testenv::HaveJudge("gs"));
  const std::vector<std::vector<double>> expected = Ghostscript(kPrograms);
  // Results are matched to programs by index alone, so the counts must agree before the loop
  // starts.
  ASSERT_EQ(expected.size(), kPrograms.size());
  rendertest::Objects objects;
  for (size_t i = 0; i < kPrograms.size(); ++i) {
    const Program& p = kPrograms[i];
    auto function = Calculator(objects, p.text, static_cast<int>(p.inputs.size()), p.outputs);
    ASSERT_NE(function, nullptr) << p.text;
    const TPDFDoubleArray out = Evaluate(*function, p.inputs);
    // Comparing the number of results first keeps the inner loop inside both arrays and catches a
    // program whose declared output count is wrong.
    ASSERT_EQ(expected[i].size(), out.size()) << p.text;
    for (size_t k = 0; k < out.size(); ++k) EXPECT_NEAR(out[k], expected[i][k], 1e-6) << p.text << " output " << k;
  }
}

TEST(CalculatorFunction, OperatorEdgeCases) {
  struct Case {
    std::string program;
    TPDFDoubleArray inputs;
    TPDFDoubleArray expected;
  };
  // The expected values are worked out by hand, bottom of the stack first. In the index and roll
  // case, 7 8 9 becomes 7 8 9 7 after `2 index`, then 7 7 8 9 after `3 1 roll`, and `0 index`
  // repeats the 9. idiv and mod cut towards zero, so -7 by 2 gives -3 and -1. round takes halves
  // upwards, so -2.5 gives -2. An unknown operator is passed over and leaves the stack as it was.
  const std::vector<Case> cases = {
      {"{ 1 0 atan }", {}, {90}},
      {"{ 0 -1 atan }", {}, {180}},
      {"{ -1 0 atan }", {}, {270}},
      {"{ -1 1000000 div 1000000 div 1000000 div 1 atan }", {}, {360}},
      {"{ 0.0 neg 1 atan }", {}, {0}},
      {"{ 8 -2 bitshift }", {}, {2}},
      {"{ 7 8 9 2 index 3 1 roll 0 index }", {}, {7, 7, 8, 9, 9}},
      {"{ 1 2 2 copy 0 copy 4 -1 roll }", {}, {2, 1, 2, 1}},
      {"{ 1 3 bitshift }", {}, {8}},
      {"{ -7 2 idiv -7 2 mod }", {}, {-3, -1}},
      {"{ 2.5 round -2.5 round 2.7 cvi -2.7 cvi }", {}, {3, -2, 2, -2}},
      // not: logical on a boolean, bitwise on an integer.
      {"{ 1 2 gt not 0 not 1 not }", {}, {1, -1, -2}},
      {"{ 3 2 gt not { 5 } if 7 }", {}, {7}},
      {"{ unknown 4 }", {}, {4}},
      // Leading white space before the program's brace.
      {"\n  { 2 mul }", {0.25}, {0.5}},
  };
  rendertest::Objects objects;
  for (const Case& c : cases) {
    auto function =
        Calculator(objects, c.program, static_cast<int>(c.inputs.size()), static_cast<int>(c.expected.size()));
    ASSERT_NE(function, nullptr) << c.program;
    const TPDFDoubleArray out = Evaluate(*function, c.inputs);
    ASSERT_EQ(out.size(), c.expected.size()) << c.program;
    // The tolerance is far tighter than in the comparison with Ghostscript, because here doubles
    // are measured against exact values and not against single-precision output.
    for (size_t k = 0; k < out.size(); ++k) EXPECT_NEAR(out[k], c.expected[k], 1e-12) << c.program << " output " << k;
  }
}

TEST(CalculatorFunction, EveryEvaluationStartsFromTheInputsAlone) {
  rendertest::Objects objects;
  // The program leaves one value too many on every run.
  auto function = Calculator(objects, "{ dup dup }", 1, 1);
  ASSERT_NE(function, nullptr);
  // Each run ends with three values for one output. If the two spare ones stayed on the stack, 500
  // runs would pile up 1000 of them, far more than the 101 values that already count as a fault in
  // FaultsEndTheEvaluation.
  for (int i = 0; i < 500; ++i) EXPECT_EQ(Evaluate(*function, {0.25}), TPDFDoubleArray{0.25});
  // Missing outputs read as 0.
  auto empty = Calculator(objects, "{ pop }", 1, 2);
  // The program removes its only input, so both declared outputs are missing. They are filled with
  // 0, and this does not count as a fault.
  EXPECT_EQ(Evaluate(*empty, {0.5}), (TPDFDoubleArray{0, 0}));
}

TEST(CalculatorFunction, FaultsEndTheEvaluation) {
  rendertest::Objects objects;
  // Besides arithmetic outside its domain, these programs ask for more operands than there are: `7
  // 1 index` needs two values below its operand and finds one, and `1 2 3 1 roll` needs three and
  // finds two. 100000000000 does not fit a 32-bit integer. In the last program, fifty numbers
  // copied once make 100 values, and the final 1 is one too many.
  for (const char* program :
       {"{ 1 0 div }", "{ 1 0 idiv }", "{ 1 0 mod }", "{ 0 ln }", "{ -1 log }", "{ -1 sqrt }", "{ -8 0.5 exp }",
        "{ 5 copy }", "{ 1 2 copy }", "{ 3 index }", "{ 7 1 index }", "{ 1 2 3 1 roll }", "{ -1 index }",
        "{ 4 1 roll }", "{ 100000000000 cvi }",
        // More values than the stack holds.
        "{ 0 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 "
        "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 }",
        "{ 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33 34 35 36 37 38 "
        "39 40 41 42 43 44 45 46 47 48 49 50 50 copy 1 }"}) {
    auto function = Calculator(objects, program, 0, 1);
    // These programs are well formed, so creating the function succeeds and the fault appears only
    // when it is evaluated. Programs refused at creation give a null pointer instead, as the last
    // two checks show.
    ASSERT_NE(function, nullptr) << program;
    EXPECT_THROW(Evaluate(*function, {}), EPDFFunctionError) << program;
  }
  // A program text far beyond any real one: no function.
  EXPECT_EQ(Calculator(objects, "{ " + std::string(TPDFType4Function::kMaxProgramBytes, ' ') + "1 }", 0, 1), nullptr);
  // Procedures nested deeper than the calculator allows: no function.
  EXPECT_EQ(Calculator(objects, "{ " + std::string(300, '{') + std::string(300, '}') + " }", 0, 1), nullptr);
}

}  // namespace
