#pragma once
// The content writer of a page: holds the text of the page's writable content stream, appends text,
// underline and transform operators to it, and after each drawing operation hands the whole text to
// its page tree through OnFlush. Operator strings are prepared when the state changes and written only
// when they changed since they were last written.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TPDFFont;
class TPDFPageTree;

class TPDFPainter;
using TPDFPainterFlushEvent = std::function<void(TPDFPainter& sender)>;

class TPDFPainter {
 public:
  explicit TPDFPainter(TPDFPageTree* pageTree);
  TPDFPainter(const TPDFPainter&) = delete;
  TPDFPainter& operator=(const TPDFPainter&) = delete;

  void Reset();
  void ResetState();
  void MarkAllDirty();

  void SetContent(std::string_view text);
  // The whole buffer, ending with a line feed.
  std::string GetContent() const;

  // A size not above 0 becomes 1.
  void SetFont(TPDFFont* font, double size);
  // Components are clamped to 0..1.
  void SetTextColor(double red, double green, double blue);
  // Text rendering mode (the Tr operand) of the next text drawn.
  void SetTextMode(uint8_t mode) {
    renderModeDirty_ = renderModeDirty_ || mode != renderMode_;
    renderMode_ = mode;
  }
  uint8_t GetTextMode() const { return renderMode_; }
  void DrawText(std::string_view text, double x, double y);
  // angle in degrees, counter-clockwise around (x, y).
  void DrawRotatedText(std::string_view text, double x, double y, double angle);

  double GetTextWidth(std::string_view text) const;
  double GetTextHeight() const;
  double GetTextAscent() const;

  void SetLineWidth(double width);
  void DrawLine(double x1, double y1, double x2, double y2);
  void BeginText();
  void Flush();

  void WriteRaw(std::string_view text, uint8_t terminator);
  void WriteNumber(double value);
  void WriteStringOperand(std::string_view text, std::string_view suffix);
  std::string FormatNumber(double value) const;

  TPDFFont* GetFont() const { return font_; }
  double GetSize() const { return size_; }
  int32_t GetPrecision() const { return precision_; }
  void SetPrecision(int32_t precision) { precision_ = precision; }

  TPDFPainterFlushEvent OnFlush;
  // 0 none, 1 underline, 2 double underline, 3 strike-through, 4 overline.
  uint8_t underline = 0;

 private:
  void WriteOperator(std::string_view text) { WriteRaw(text, 10); }

  TPDFPageTree* pageTree_;
  std::string buffer_;
  TPDFFont* font_ = nullptr;
  double size_ = 0;
  int32_t lineCap_ = 0;
  int32_t lineJoin_ = 0;
  double lineWidth_ = 1.0;
  double miterLimit_ = 10.0;
  std::string fontOp_;
  std::string fillOp_;
  std::string strokeOp_;
  std::string lineOp_;
  std::string dashOp_;
  std::string scaleOp_;
  std::string riseOp_;
  std::string spacingOp_;
  std::string textStrokeOp_;
  double underlineWidth_ = 0;
  uint8_t renderMode_ = 0;
  bool renderModeDirty_ = true;
  bool fontDirty_ = true;
  bool fillDirty_ = true;
  bool strokeDirty_ = true;
  bool lineDirty_ = true;
  bool dashDirty_ = true;
  bool scaleDirty_ = true;
  bool riseDirty_ = true;
  bool spacingDirty_ = true;
  int32_t precision_ = 4;
};
