#include "ui/logic/PageEditor.h"

#include "model/MBook.h"
#include "model/NymLog.h"
#include "platform/movie_host.h"
#include "ui/logic/ElementPalette.h"
#include "ui/logic/MainFormController.h"
#include "ui/logic/PageStripLogic.h"

TPageEditor::TPageEditor(TMainFormController& controller, IMovieHost& movie, IPageEditView& view,
                         IElementDialogs& dialogs)
    : controller_(controller),
      view_(view),
      bridge_(controller, movie, current_),
      elements_(controller, bridge_, view, dialogs),
      properties_(controller, bridge_) {
  bridge_.SetRequests(&elements_);
  bridge_.OnFitPageEditor = [this] { view_.FitPageEditor(); };
  movie.OnFlashCall = [this](const std::string& request) { bridge_.HandleFlashCall(request); };
  movie.OnFSCommand = [this](const std::string& command, const std::string& argument) {
    bridge_.HandleFSCommand(command, argument);
  };
}

void TPageEditor::SelectPage(int index) {
  if (index < 0 || !controller_.HasModels() || index >= controller_.CurrentChapter().Pages().Count()) return;
  current_.SetIndex(index);
  try {
    if (TMPage* page = bridge_.SaveCurrentPageXML())
      view_.ShowPageProperties(TPageProperties::ShowPageProperties(*page));
  } catch (const std::exception& e) {
    WriteLog("[MainForm.SaveCurrentPageXML]: Error: " + std::string(e.what()));
  }
  bridge_.LoadPageIntoEditor(index);
  elements_.FillElementList(index);
  view_.SetLandscapeBoxVisible(index != 0);
  view_.ShowPagePropertiesTab();
}

void TPageEditor::PagesChanged() {
  const int count = controller_.HasModels() ? controller_.CurrentChapter().Pages().Count() : 0;
  current_.SetIndex(CurrentPageAfterDelete(current_.Index(), count));
  if (current_.Index() >= 0) {
    SelectPage(current_.Index());
    return;
  }
  bridge_.UnloadEditor();
  elements_.FillElementList(-1);
}

void TPageEditor::EditorMouseDown(int x, int y, int controlWidth, int controlHeight) {
  if (elements_.AddMode()) bridge_.SendPlayerMouseDown(x, y, controlWidth, controlHeight);
}

void TPageEditor::KeyDown(uint16_t key) {
  if (key == kVkDelete || key == kVkDecimal) elements_.DeleteSelected();
}

void TPageEditor::DropPaletteCell(const std::string& preview, bool effect, int x, int y, int controlWidth,
                                  int controlHeight) {
  const auto point = bridge_.ToPagePoint(x, y, controlWidth, controlHeight);
  if (!point) return;
  elements_.AddClipartElement(PaletteElementOf(preview), point->first, point->second, effect);
  view_.ShowElementsTab();
}

void TPageEditor::PaletteDoubleClick(const std::string& preview, bool effect) {
  elements_.AddClipartElement(PaletteElementOf(preview), 0, 0, effect);
  view_.ShowElementsTab();
}
