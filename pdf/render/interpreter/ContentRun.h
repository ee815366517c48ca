#pragma once
// One run of the content-stream interpreter: operand stack, graphics-state stack and the operators
// of paths, painting, clipping, line style, transformation and colour.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/render/content/ContentLexer.h"
#include "pdf/render/device/TPDFDevice.h"
#include "pdf/render/graphics/TPDFGenericShape.h"
#include "pdf/render/interpreter/TPDFGraphicsState.h"

class TVellixRenderer;
class TPDFDictionary;
class TPDFObject;
class TPDFStream;
class TPatternPaint;
class TPDFIndRef;
class TPDFImageDecoder;

class TContentRun {
 public:
  // Deeper q nesting than this ends the run with an error.
  static constexpr size_t kMaxStateDepth = 1024;

  TContentRun(TVellixRenderer& renderer, TPDFDevice& device, TPDFDictionary* resources);
  // Closes the saves the run left open on the device.
  ~TContentRun();
  // Runs the content; throws on a failure.
  void Run(std::string_view content, size_t& position);

  // Selecting a colour space by its operand ("/Name"); the name of the space the operators use.
  std::string SelectColorSpace(std::string_view name);
  TPDFGraphicsState& State() { return state_; }
  // After the page's content: the appearances of its annotations.
  void DrawAnnotations(TPDFDictionary* page);
  bool colorLocked = false;

 private:
  bool Execute(std::string_view op);
  void Push(const TContentToken& token);
  double PopNumber();
  // The six operands a b c d e f of cm and Tm.
  TPDFMatrix PopMatrix();
  // The text of the top operand as written (a name with its slash, a string with its brackets).
  std::string PopString();
  TContentToken PopOperand();
  TPDFPoint ToOutput(double x, double y) const;
  void SaveState();
  void RestoreState();
  // Moves the open path into the output space of the current matrix.
  void PathUnderCurrentMatrix();
  TDevicePaint FillPaint() const;
  TDevicePaint StrokePaint() const;
  TDeviceStroke StrokeStyle() const;
  // Hands the path to the device: 'S' stroke, 'F' fill, 'B' both, 'N' neither; a pending clip follows.
  void PaintPath(TPDFGenericShape& path, char what, int rule);
  void Paint(char what, int rule, bool close);
  void SetDash();
  void ExtGState(const std::string& name);
  void SetSoftMask(TPDFDictionary* mask);
  void SetColor(bool fill);
  std::string ResolveSpace(TPDFObject* object, std::string_view resourceName, int depth);
  // Shadings and patterns (ShadingOperators.cpp).
  void PaintShading(const std::string& name);
  void SelectPattern(bool fill);
  // The pattern paint of a side that has a Pattern colour the device can paint; nullptr otherwise.
  std::unique_ptr<TPatternPaint> PatternOf(bool fill);
  // XObjects, inline images, marked content and annotations.
  void DoXObject(const std::string& name);
  void DrawXObject(const std::string& name);
  void DrawForm(TPDFStream* form, bool hasReference);
  void DrawImageXObject(TPDFStream* image, TPDFIndRef* ref, const std::string& name);
  void DrawImageUse(TPDFImageDecoder& decoder, const TDeviceImage& use);
  void NotePictureProblem(const TPDFImageDecoder& decoder, const TDeviceImage& use);
  void DrawInlineImage(std::string_view content, size_t& position);
  void CheckFormRun(const TPDFObject* form);
  void ClipToBox(double x1, double y1, double x2, double y2);
  void BeginMarkedContent(const std::string& tag, const std::string& properties);
  void EndMarkedContent();
  // Whether an XObject or annotation dictionary's own /OC lets it show.
  bool OptionalContentShows(TPDFDictionary* object);
  void DrawAnnotation(TPDFDictionary* annotation);
  // An annotation without an appearance stream, drawn from its own entries.
  void DrawGeneratedAppearance(TPDFDictionary* annotation);

  TVellixRenderer& renderer_;
  TPDFDevice& device_;
  TPDFDictionary* resources_;
  std::vector<TContentToken> operands_;  // views into the content of the run
  std::vector<TPDFGraphicsState> stack_;
  TPDFGraphicsState state_;
  size_t arrayCount_ = 0;
  bool pathBegun_ = false;
  TPDFGenericShape path_;  // the path being built, in output space
  TPDFMatrix pathMatrix_;  // the matrix the path's points went through
  bool paintingEnabled_ = true;
  TPDFMatrix patternBase_;        // the run's own default space, onto which its patterns map their space
  std::vector<bool> visibility_;  // painting before each open marked-content sequence

  // Text state and text showing (TextOperators.cpp).
  friend class TContentGlyphRunner;
  bool ExecuteText(const std::string& op);
  void SelectStateFont();
  void ShowText();
  void PaintText(const TPDFGenericShape& glyphs);
  void ApplyTextClip();
  void RunGlyphProcedure(std::string_view procedure, TPDFDictionary* resources, const TPDFMatrix& glyphMatrix);
  TPDFGenericShape textClip_;  // glyph outlines of clipping text, in output space, applied at ET
  bool textClipPending_ = false;
};
