#pragma once
// The text funnel: collects the runs of text the renderer shows in its text output kind into
// positioned blocks, joining runs that continue one another on a line, and writes the blocks as one
// line of comma-separated fields each, in the caller's units and origin corner.
#include <array>
#include <string>
#include <vector>

#include "pdf/core/facade/TPDFRenderServices.h"

class TVellixTextFunnel : public TPDFTextFunnel {
 public:
  // One block of joined runs. Corners: start and end of the base side, end and start of the top side.
  struct Block {
    TPDFFunnelPoint corners[4];
    std::u16string text;
    std::vector<double> values;  // one per character of text
    std::string fontName;
    std::string matrixKey;
    std::string colour;
    double size = 0;
  };

  void AddRun(const std::array<double, 6>& matrix, const std::u16string& text, const std::string& colour,
              const std::string& fontName, double size, double x, double y, double width, double height,
              const std::vector<double>& values) override;
  void AddImage(const TPDFTextFunnelImage& image) override;
  void Clear() override;
  void SetJoinNext(bool value) override { joinNext_ = value; }
  bool JoinNext() const override { return joinNext_; }
  void GetText(std::u16string& text) override;

  const std::vector<Block>& Blocks() const { return blocks_; }
  const std::vector<TPDFTextFunnelImage>& Images() const { return images_; }

 private:
  // Output value of an x or a y in points.
  double OutX(double v) const;
  double OutY(double v) const;

  std::vector<Block> blocks_;
  std::vector<TPDFTextFunnelImage> images_;
  bool joinNext_ = true;
};
