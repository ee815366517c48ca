#pragma once
// The working book's toolbar skin: the layout template (an XML text saved as toolbar.swf) filled from
// the look model and the installed button and bar styles, with the pictures it names copied into the
// working book.
//
// The template marks blocks with two comments, "<!-- name -->" and "<!-- name end -->"; inside a block
// stand placeholders ###name### and the switch visible="true". Every text from the look model or a
// style that lands in an attribute is XML-escaped; numbers are written with "." whatever the locale.
#include <string>
#include <vector>

class TQBProject;

std::string BlockStartMarker(const std::string& Name);
std::string BlockEndMarker(const std::string& Name);
// visible="true" or visible="false".
std::string VisibleAttribute(bool Visible);
// The anchors text split at "," (empty inner parts dropped, the last part always kept, nothing trimmed)
// and up to its first four parts joined again.
std::vector<std::string> SplitAnchors(const std::string& Anchors);
std::string JoinAnchors(const std::vector<std::string>& Parts);

// Saves the picture Source to Target (format by Target's extension), shrunk to the largest size of its
// aspect ratio inside MaxWidth x MaxHeight when it is larger; never enlarged. A limit of 0 or less does
// not bind. Raises when the picture cannot be read or written.
void FitImageFile(const std::string& Source, const std::string& Target, int MaxWidth, int MaxHeight);

// The template's bytes as UTF-8 text, by the encoding its declaration names (none or "UTF-8": UTF-8;
// the single-byte Western encodings: as Windows-1252). Raises std::runtime_error for any other encoding.
std::string DecodeLayoutTemplate(const std::string& Bytes);

// Fills a template text in memory and copies the pictures it names into the working book. The
// result's lines end in LF as in the input; BuildToolbarSkin writes CR LF.
class TToolbarSkinBuilder {
 public:
  explicit TToolbarSkinBuilder(const TQBProject& Project);
  std::string Fill(std::string Text);
  // The height of the button bar: "height" of the button style's info.ini (30 without one).
  int ButtonBarHeight() const { return buttonBarHeight_; }

 private:
  void FillBar(bool top);
  void FillSearchBox();
  void FillInputAndMargins();
  void FillButtonBlock(const std::string& Block, const std::string& Key, bool Visible);
  void FillTitle();
  void FillPagination();
  void FillLanguage();
  void FillLogo();
  void FillZoomBar();
  template <class Filler>
  void FillBlock(const std::string& Name, Filler filler);

  const TQBProject& project_;
  std::string text_;
  std::string buttonStyle_;  // installed style folder, empty when the name is unusable
  std::string barStyle_;
  int buttonBarHeight_ = 30;
  std::vector<std::string> copiedButtons_;
};

// Reads the template copy at File (a path text), fills it and writes it back as UTF-8 without a
// byte-order mark, every line ended by CR LF. Raises when the file cannot be read or written, has an
// unsupported encoding, or a button size of the style is no number.
void BuildToolbarSkin(const std::string& File, const TQBProject& Project);
