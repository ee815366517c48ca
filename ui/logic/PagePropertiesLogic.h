#pragma once
// The "Page Properties" tab of the Page Edit sheet: background colour and transparency, dividing line,
// shadows, landscape mode, and the place and size of the page image (element 0). Every change goes to
// the current page at once and to the page editor as "d_propChanged".
#include <cstdint>
#include <functional>
#include <string>

#include "ui/logic/BookSettings.h"

class TMainFormController;
class TMPage;
class TPageEditorBridge;

// What the controls hold. Colour is a Windows colour value (0x00BBGGRR); sliders hold 0..10; the
// position fields hold their text as typed.
struct TPagePropertyFields {
  uint32_t color = 0;
  int transparency = 10;
  int dividingLine = 5;
  int shadows = 5;
  bool landscape = false;
  std::string left, top, width, height;
  bool keepAspect = false;
};

// The control whose change runs the change handler.
enum class TPagePropertySender {
  None,
  Color,
  Transparency,
  DividingLine,
  Shadows,
  Left,
  Top,
  Width,
  Height,
  KeepAspect,
  Landscape
};

// The background's alpha byte for a transparency position and back. Every position 0..10 reads back as
// itself: the reading rounds, so the truncation of the writing never drifts a position.
int TransparencyToAlpha(int position);
int AlphaToTransparency(int alpha);

class TPageProperties {
 public:
  TPageProperties(TMainFormController& controller, TPageEditorBridge& bridge);

  // The controls' values for a page (the window shows them without running its change handlers).
  static TPagePropertyFields ShowPageProperties(const TMPage& page);

  // The change handler: writes every value into the current page and tells the editor. With "keep
  // aspect" a change of Width or Height rewrites the other field in `fields` (the window shows it
  // without running its handler). Returns false when there is no current page.
  bool Change(TPagePropertySender sender, TPagePropertyFields& fields);

  // "Use Landscape Mode" clicked: the page's kind set, its image refitted, the fields refreshed, then
  // the change handler as for the landscape box.
  void LandscapeClicked(TPagePropertyFields& fields);
  // The landscape switch of one page with the refit of its image (also used by "Apply to all").
  void SetPageLandscape(TMPage& page, bool landscape);

  // "Apply to all" of the content position: every page's image gets the current page's place, size
  // and scales, and its reader thumbnail drawn anew. Nothing is sent to the editor.
  bool ApplyPositionToAll();

  // The reader thumbnail of a page drawn anew from its large picture at the image's place.
  void RedrawPageThumb(const TMPage& page);

  // The page is reloaded into the editor (the landscape box changed); set by the window.
  std::function<void()> OnReloadPage;

 private:
  TMainFormController& controller_;
  TPageEditorBridge& bridge_;
};
