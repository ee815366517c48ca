#pragma once
// The Page Edit sheet without Qt: the current page, the page editor bridge, the element list and the
// page properties, and what happens when a page is chosen in the page strip or the mouse and keys act
// on the editor. The Qt sheet implements IPageEditView and forwards its events here.
#include <string>

#include "ui/logic/BookSettings.h"
#include "ui/logic/ElementListLogic.h"
#include "ui/logic/PageEditorBridge.h"
#include "ui/logic/PagePropertiesLogic.h"

class IPageEditView : public IElementListView {
 public:
  // The page properties' controls filled without running their change handlers.
  virtual void ShowPageProperties(const TPagePropertyFields& fields) = 0;
  // "Use Landscape Mode" and its "Apply to all": the first page is never a landscape page.
  virtual void SetLandscapeBoxVisible(bool visible) = 0;
  virtual void ShowPagePropertiesTab() = 0;
  // The editor fitted into its panel again.
  virtual void FitPageEditor() = 0;
};

// Windows virtual keys that delete the selected element.
inline constexpr uint16_t kVkDelete = 46;
inline constexpr uint16_t kVkDecimal = 110;

class TPageEditor {
 public:
  TPageEditor(TMainFormController& controller, IMovieHost& movie, IPageEditView& view, IElementDialogs& dialogs);

  TCurrentPage& Current() { return current_; }
  TPageEditorBridge& Bridge() { return bridge_; }
  TElementList& Elements() { return elements_; }
  TPageProperties& Properties() { return properties_; }

  // A cell chosen in the page strip while the Page Edit sheet shows: the page becomes current, is
  // written as "page.xml", fills the properties, loads into the editor and fills the element list.
  void SelectPage(int index);
  // After pages were deleted or moved: the current page stands for a page again (-1 when none is left)
  // and editor, list and properties show that page, so no later edit lands on another page.
  void PagesChanged();

  // The editor control's events (control pixels, control size).
  void EditorMouseDown(int x, int y, int controlWidth, int controlHeight);
  // True for the crosshair: a frame tool is down.
  bool EditorCrosshair() const { return elements_.AddMode(); }
  // A key on the editor or the list; Delete and the keypad's decimal key delete the selected element.
  void KeyDown(uint16_t key);
  // A palette cell dropped at control pixels (x, y) of the editor: clipart or an effect.
  void DropPaletteCell(const std::string& preview, bool effect, int x, int y, int controlWidth, int controlHeight);
  // A palette cell double-clicked: the element at the page's top left.
  void PaletteDoubleClick(const std::string& preview, bool effect);

 private:
  TMainFormController& controller_;
  IPageEditView& view_;
  TCurrentPage current_;
  TPageEditorBridge bridge_;
  TElementList elements_;
  TPageProperties properties_;
};
