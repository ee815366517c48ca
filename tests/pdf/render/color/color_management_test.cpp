/*
 * Checks how CMYK, RGB and Lab values become packed TColor numbers, and how Lab, Separation and
 * DeviceN colour spaces build on that conversion. A colour space is first loaded from a parsed PDF
 * array and then given a tint or Lab values, which it converts through a colour manager. The Lab
 * space writes its white point and range into that manager, so the manager's state depends on the
 * space that used it last. The tint spaces run their function, or take an earlier result from a
 * cache, and leave a colour and a PostScript text behind. Expected colours are written as
 * 0x00BBGGRR, with red in the lowest byte.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../render_test_objects.h"
#include "pdf/render/color/VellixColorManagement.h"

namespace {

// Goes through both steps, CMYK to RGB fractions and those to a packed colour, so expected values
// can be compared as one number.
TColor Cmyk(TPDFSimpleColorManager& manager, double c, double m, double y, double k) {
  const double cmyk[4] = {c, m, y, k};
  double rgb[3];
  manager.CMYKToRGB(cmyk, rgb);
  return manager.RGBToColor(rgb);
}

TEST(ColourManager, ConvertsCmykRgbAndLab) {
  TPDFSimpleColorManager manager;
  const double black[4] = {0, 0, 0, 1};
  double rgb[3];
  manager.CMYKToRGB(black, rgb);
  EXPECT_NEAR(rgb[0], 0.1373, 1e-12);
  EXPECT_NEAR(rgb[1], 0.1216, 1e-12);
  EXPECT_NEAR(rgb[2], 0.1255, 1e-12);
  // Black is not zero here: 0.1373, 0.1216 and 0.1255 times 255 give 35, 31 and 32, which are 23,
  // 1F and 20 in hexadecimal, with red in the lowest byte.
  EXPECT_EQ(Cmyk(manager, 0, 0, 0, 1), 0x00201F23u);
  EXPECT_EQ(Cmyk(manager, 0, 0, 0, 0), 0x00FFFFFFu);
  // The two corners whose colours only this table gives.
  EXPECT_EQ(Cmyk(manager, 0, 1, 1, 0), 0x00001CEDu);
  EXPECT_EQ(Cmyk(manager, 1, 0, 1, 0), 0x0074A600u);

  // 1.2 is cut to 1 and -0.1 to 0 before packing. Otherwise a channel could run over into the byte
  // beside it.
  const double spill[3] = {1.2, -0.1, 0.5};
  EXPECT_EQ(manager.RGBToColor(spill), 0x008000FFu);  // 127.5 rounds to the even 128

  // Lab against the CIE formulas with a D65 white (values worked out by hand): (50, 20, -30) gives
  // R 122.01, G 109.47, B 168.07; (75, -40, 60) gives 162.35, 201.72, 76.38.
  struct LabCase {
    double lab[3];
    TColor expected;
  };
  // Rounding the values above gives 122, 109 and 168, or 7A, 6D and A8, which pack to 0x00A86D7A.
  // A lightness of 140 comes out as plain white, like 100.
  for (const LabCase& c : std::vector<LabCase>{{{100, 0, 0}, 0x00FFFFFF},
                                               {{0, 0, 0}, 0},
                                               {{50, 20, -30}, 0x00A86D7A},
                                               {{75, -40, 60}, 0x004CCAA2},
                                               {{140, 0, 0}, 0x00FFFFFF}}) {
    manager.LabToRGB(c.lab, rgb);
    EXPECT_EQ(manager.RGBToColor(rgb), c.expected) << c.lab[0] << " " << c.lab[1] << " " << c.lab[2];
  }
}

TEST(ColourManager, WhitePointNeedsYOfOne) {
  TPDFSimpleColorManager manager;
  EXPECT_TRUE(manager.SetWhitePoint(0.9642, 1, 0.8249));
  EXPECT_EQ(manager.WhiteZ, 0.8249);
  // A refused white point does not leave the previous one in place: the manager goes back to its
  // default of 0.9505 and 1.089.
  EXPECT_FALSE(manager.SetWhitePoint(0.9642, 2, 0.8249));
  EXPECT_EQ(manager.WhiteX, 0.9505);
  EXPECT_EQ(manager.WhiteZ, 1.089);
}

TEST(LabSpace, TakesItsWhitePointAndRangeIntoTheManager) {
  rendertest::Objects objects;
  TPDFSimpleColorManager manager;
  TPDFLabColorSpace d50;
  ASSERT_TRUE(d50.LoadFromArray(PDFCast<TPDFArray>(objects.Parse("[/Lab << /WhitePoint [0.9642 1 0.8249] >>]"))));
  // (50, 20, -30) under D50: R 133.07, G 107.08, B 147.13.
  EXPECT_EQ(d50.ToColor(50, 20, -30, manager), 0x00936B85u);
  // Converting has left the space's values in the shared manager. A space without a /Range brings
  // the default lower bound of -100.
  EXPECT_EQ(manager.WhiteX, 0.9642);
  EXPECT_EQ(manager.AMin, -100);

  TPDFLabColorSpace invalid;
  // The dictionary is reached through a reference here. Its white point has a Y of 2 and is
  // refused, but its range still counts.
  objects.Add(7, "<< /WhitePoint [0.9642 2 0.8249] /Range [-50 50 -40 40] >>");
  ASSERT_TRUE(invalid.LoadFromArray(PDFCast<TPDFArray>(objects.Parse("[/Lab 7 0 R]"))));
  EXPECT_EQ(invalid.ToColor(50, 20, -30, manager), 0x00A86D7Au);  // the default white point
  EXPECT_EQ(manager.BMax, 40);
  // A sample is spread over the range: -50 + 255 / 255 * 100 = 50 for a, and sample 0 gives the
  // lower bound -40 for b. With a maximum of 0 the lower bound is returned, which avoids a
  // division by zero.
  EXPECT_DOUBLE_EQ(invalid.ScaleA(255, 255), 50);
  EXPECT_DOUBLE_EQ(invalid.ScaleB(0, 255), -40);
  EXPECT_DOUBLE_EQ(invalid.ScaleB(3, 0), -40);  // no samples to scale by

  TPDFLabColorSpace broken;
  // Loading fails both when the dictionary is missing and when a name stands in its place.
  EXPECT_FALSE(broken.LoadFromArray(PDFCast<TPDFArray>(objects.Parse("[/Lab]"))));
  EXPECT_FALSE(broken.LoadFromArray(PDFCast<TPDFArray>(objects.Parse("[/Lab /D65]"))));
}

TEST(SeparationSpace, WritesTheCustomColourText) {
  rendertest::Objects objects;
  TPDFSimpleColorManager manager;
  TPDFSeparationColorSpace red(&manager);
  red.LoadFromArray(
      PDFCast<TPDFArray>(objects.Parse(
          "[/Separation /Red /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 1 0] >>]")),
      "CS1");
  EXPECT_EQ(red.ResourceName, "CS1");
  EXPECT_EQ(red.ColorantName, "Red");
  EXPECT_EQ(red.AlternateName, "DeviceCMYK");
  red.SelectTint(0.5);
  // The text carries the colour at full tint, 0 1 1 0, and the tint separately. CurrentColor is
  // the tinted result, so at 0.5 it equals CMYK 0, 0.5, 0.5, 0.
  EXPECT_EQ(red.CurrentText, "0 1 1 0 (Red) findcmykcustomcolor 0.5 setcustomcolor");
  EXPECT_EQ(red.CurrentColor, Cmyk(manager, 0, 0.5, 0.5, 0));
  const size_t evaluations = red.Evaluations;
  // Selecting another tint in between makes sure that the text for 0.5 is really brought back and
  // not just left standing. Only 0.25 needs a new evaluation.
  red.SelectTint(0.25);
  red.SelectTint(0.5);
  EXPECT_EQ(red.CurrentText, "0 1 1 0 (Red) findcmykcustomcolor 0.5 setcustomcolor");
  EXPECT_EQ(red.Evaluations, evaluations + 1);  // 0.5 came from the cache

  // A colorant name cannot end the PostScript string early.
  TPDFSeparationColorSpace odd(&manager);
  // In a PDF name #29, #20 and #28 stand for a closing parenthesis, a space and an opening one.
  // The expected text has a backslash before each parenthesis, so the name stays inside its
  // string.
  odd.LoadFromArray(PDFCast<TPDFArray>(objects.Parse("[/Separation /a#29#20showpage#20#28 /DeviceCMYK << /FunctionType "
                                                     "2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0 0 1] >>]")),
                    "CS2");
  odd.SelectTint(1);
  EXPECT_EQ(odd.CurrentText, "0 0 0 1 (a\\) showpage \\() findcmykcustomcolor 1 setcustomcolor");
}

TEST(SeparationSpace, ClampsResultsAndKeepsTheDefaultForOtherShapes) {
  rendertest::Objects objects;
  TPDFSimpleColorManager manager;
  struct Case {
    const char* name;
    std::string array;
    double tint;
    TColor color;
    std::string text;
  };
  // For grey, tint 0.25 gives 1 - 0.25 = 0.75, and 0.75 * 255 = 191.25 is packed as BF in all
  // three channels. The last three rows have no function, or one whose outputs or inputs do not
  // fit, and keep colour 0 with the text "0.5 setgray".
  const std::vector<Case> cases = {
      // Outputs beyond 0..1 are clamped: no channel spills into its neighbour.
      {"rgb clamped", "[/Separation /S /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1.5 -0.2 0.5] >>]",
       1, 0x008000FF, "1 0 0.5 setrgbcolor"},
      {"grey", "[/Separation /S /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] >>]", 0.25, 0x00BFBFBF,
       "0.75 0.75 0.75 setrgbcolor"},
      {"grey clamped", "[/Separation /S /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [3] >>]", 1,
       0x00FFFFFF, "1 1 1 setrgbcolor"},
      {"ICCBased by its Alternate",
       "[/Separation /S [/ICCBased 9 0 R] << /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 1 0] >>]", 1, 0x0000FFFF,
       "1 1 0 setrgbcolor"},
      {"no transform", "[/Separation /S /DeviceRGB]", 1, 0, "0.5 setgray"},
      {"four outputs over RGB", "[/Separation /S /DeviceRGB << /FunctionType 2 /Domain [0 1] /C1 [1 1 1 1] >>]", 1, 0,
       "0.5 setgray"},
      {"two inputs", "[/Separation /S /DeviceRGB << /FunctionType 2 /Domain [0 1 0 1] /C1 [1 1 1] >>]", 1, 0,
       "0.5 setgray"},
  };
  // Object 9 has to exist before the ICCBased row is loaded. Its data is no real profile, so the
  // colour can only come from the /Alternate entry.
  objects.Stream("<< /N 3 /Alternate /DeviceRGB >>", "profile", 9);
  for (const Case& c : cases) {
    TPDFSeparationColorSpace space(&manager);
    space.LoadFromArray(PDFCast<TPDFArray>(objects.Parse(c.array)), "CS0");
    space.SelectTint(c.tint);
    EXPECT_EQ(space.CurrentColor, c.color) << c.name;
    EXPECT_EQ(space.CurrentText, c.text) << c.name;
  }
}

TEST(DeviceNSpace, NamesCacheAndShapes) {
  rendertest::Objects objects;
  TPDFSimpleColorManager manager;
  // The two tints stay on the stack as C and M, and the program adds zeros for Y and K.
  objects.Stream("<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1] >>", "{ 0 0 }", 5);
  TPDFDeviceNColorSpace cmyk(&manager);
  cmyk.LoadFromArray(PDFCast<TPDFArray>(objects.Parse("[/DeviceN [/Cyan /Spot] /DeviceCMYK 5 0 R]")), "CS0");
  EXPECT_EQ(cmyk.ColorantNames, "[Cyan,Spot]");
  EXPECT_EQ(cmyk.ColorantCount, 2);
  cmyk.SelectTints({0.5, 0.25});
  // C = 0.5, M = 0.25, K = 0: R = 1 - 0.5, G = 0.75, B = 1.
  EXPECT_EQ(cmyk.CurrentColor, 0x00FFBF80u);
  EXPECT_EQ(cmyk.CurrentText, "1 0.25 0 0 ([Cyan,Spot]) findcmykcustomcolor 0.5 0.25 setcustomcolor");
  const size_t evaluations = cmyk.Evaluations;
  cmyk.SelectTints({0.5, 0.25});
  EXPECT_EQ(cmyk.Evaluations, evaluations);
  // The cache restarts once it holds more than 1000 entries; the results stay the same.
  for (int i = 0; i < 1500; ++i) cmyk.SelectTints({i / 1500.0, 0});
  cmyk.SelectTints({0.5, 0.25});
  EXPECT_EQ(cmyk.CurrentColor, 0x00FFBF80u);

  // Three inputs do not fit two colorants, so the transform is not used and the space keeps its
  // default colour and text.
  objects.Stream("<< /FunctionType 4 /Domain [0 1 0 1 0 1] /Range [0 1 0 1 0 1] >>", "{ }", 6);
  TPDFDeviceNColorSpace threeInputs(&manager);
  threeInputs.LoadFromArray(PDFCast<TPDFArray>(objects.Parse("[/DeviceN [/A /B] /DeviceRGB 6 0 R]")), "CS0");
  threeInputs.SelectTints({0.2, 0.4});
  EXPECT_EQ(threeInputs.CurrentColor, 0u);
  EXPECT_EQ(threeInputs.CurrentText, "0.5 setgray");

  // This function does fit, with two inputs and one output, yet a DeviceN space over DeviceGray
  // keeps the default text. A Separation space over DeviceGray writes its grey value instead.
  objects.Stream("<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1] >>", "{ pop }", 8);
  TPDFDeviceNColorSpace grey(&manager);
  grey.LoadFromArray(PDFCast<TPDFArray>(objects.Parse("[/DeviceN [/A /B] /DeviceGray 8 0 R]")), "CS0");
  grey.SelectTints({0.2, 0.4});
  EXPECT_EQ(grey.CurrentText, "0.5 setgray");
}

// The trailing space lets numbers be joined into an operand list. -0.0001 rounds to zero and has
// to lose its sign as well, giving "0 " and not "-0 ".
TEST(ColourNumbers, AtMostThreeDecimalsAndASpace) {
  EXPECT_EQ(FormatColorNumber(0.5), "0.5 ");
  EXPECT_EQ(FormatColorNumber(1), "1 ");
  EXPECT_EQ(FormatColorNumber(0.123456), "0.123 ");
  EXPECT_EQ(FormatColorNumber(-0.0001), "0 ");
}

}  // namespace
