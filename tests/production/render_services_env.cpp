// The production tests run with the page renderer registered, as TurnleafMaker does, and with the
// repository's font configuration, so that page texts and renders do not depend on the machine.
#include <gtest/gtest.h>

#include "pdf/render/VellixRenderServices.h"
#include "tests/pdf/render/fonts/FontTestSupport.h"

namespace {

class RenderServicesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    fonttest::UseTestFontConfig();
    InstallVellixRenderServices();
  }
};

const ::testing::Environment* const kRenderServices =
    ::testing::AddGlobalTestEnvironment(new RenderServicesEnvironment);

}  // namespace
