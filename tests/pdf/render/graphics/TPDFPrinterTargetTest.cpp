#include "pdf/render/graphics/TPDFPrinterTarget.h"

#include <gtest/gtest.h>

namespace {

TEST(TPDFPrinterTarget, WithoutAPrinterThereIsNoCanvasHandleOrPage) {
  for (bool informationContext : {false, true}) {
    TPDFPrinterTarget target;
    target.useInformationContext = informationContext;
    target.deviceHandle = 1234;  // a stored handle does not stand for a printer
    EXPECT_EQ(PrinterCanvas(target), nullptr);
    EXPECT_EQ(PrinterHandle(target), 0u);
    EXPECT_EQ(PrinterPageWidth(target), 0);
    EXPECT_EQ(PrinterPageHeight(target), 0);
  }
  EXPECT_EQ(kPrinterOutputNotAvailable, "printer output is not available");
}

}  // namespace
