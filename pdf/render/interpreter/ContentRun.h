#pragma once
// One run of the content-stream interpreter: operand stack, graphics-state stack and the operators
// of paths, painting, clipping, line style, transformation and colour.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/render/graphics/TPDFGenericShape.h"
#include "pdf/render/interpreter/TPDFGraphicsState.h"

class TVellixRenderer;
class TPDFPinxel;
class TPDFDictionary;
class TPDFObject;
class TPDFEPSExport;

class TContentRun {
 public:
  // Deeper q nesting than this ends the run with an error.
  static constexpr size_t kMaxStateDepth = 1024;

  TContentRun(TVellixRenderer& renderer, TPDFPinxel& canvas, TPDFDictionary* resources);
  // Runs the content; throws on a failure.
  void Run(std::string_view content, size_t& position);

  // Selecting a colour space by its operand ("/Name"); the name of the space the operators use.
  std::string SelectColorSpace(std::string_view name);
  TPDFGraphicsState& State() { return state_; }
  bool colorLocked = false;

 private:
  bool Execute(std::string_view op);
  bool ExecuteEPSPath(const std::string& op);
  void Push(std::string_view token);
  double PopNumber();
  std::string PopString();
  TPDFPoint ToOutput(double x, double y) const;
  void SaveState();
  void RestoreState();
  void ApplyStrokeState();
  void ApplyFillState(int rule);
  void BeginPathOnce();
  void Paint(char what, int rule, bool close);
  void PaintEPS(char what, int rule, bool close);
  void SetDash();
  void ExtGState(const std::string& name);
  void SetColor(bool fill);
  std::string ResolveSpace(TPDFObject* object, std::string_view resourceName, int depth);

  TVellixRenderer& renderer_;
  TPDFPinxel& canvas_;
  TPDFEPSExport* eps_;  // EPS output: operators write here and leave the canvas alone
  TPDFDictionary* resources_;
  std::vector<std::string> operands_;
  std::vector<TPDFGraphicsState> stack_;
  TPDFGraphicsState state_;
  size_t arrayCount_ = 0;
  bool pathBegun_ = false;
  bool paintingEnabled_ = true;

  // Text state and text showing (TextOperators.cpp).
  friend class TContentGlyphRunner;
  bool ExecuteText(const std::string& op);
  void SelectStateFont();
  void ShowText();
  void PaintText();
  void ApplyTextClip();
  void RunGlyphProcedure(std::string_view procedure, TPDFDictionary* resources, const TPDFMatrix& glyphMatrix);
  TPDFGenericShape textClip_;  // glyph outlines of clipping text, in output space, applied at ET
  bool textClipPending_ = false;
};
