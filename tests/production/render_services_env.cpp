// The production tests run with the page renderer registered, as TurnleafMaker does.
#include <gtest/gtest.h>

#include "pdf/render/VellixRenderServices.h"

namespace {

class RenderServicesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { InstallVellixRenderServices(); }
};

const ::testing::Environment* const kRenderServices =
    ::testing::AddGlobalTestEnvironment(new RenderServicesEnvironment);

}  // namespace
