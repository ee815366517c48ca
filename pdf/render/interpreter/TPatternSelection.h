#pragma once
// The pattern a Pattern colour space selected for one side (fill or stroke): its name in the
// resources' Pattern dictionary and the tints given with it (the colour of an uncoloured pattern).
#include <string>
#include <vector>

struct TPatternSelection {
  std::string name;  // "/Name"; empty when none is selected
  std::vector<double> tints;
};
