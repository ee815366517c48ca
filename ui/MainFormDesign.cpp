// The main window's Design tab: the look editor beside the preview, and the window's side of the
// editor (the models, the flags, the change hint's switch, the outline and bookmarks on New and Open,
// "Apply Change").
#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTabWidget>

#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/QBProjects.h"
#include "model/UILang.h"
#include "model/uPathGetter.h"
#include "platform/paths.h"
#include "qt/ShockwaveEx.h"
#include "qt/SkinWidgets.h"
#include "qt/WebMovieHost.h"
#include "qt/WebPrinting.h"
#include "ui/BookmarkList.h"
#include "ui/LookEditor.h"
#include "ui/MainForm.h"
#include "ui/MainFormPreview.h"
#include "ui/OutlineView.h"
#include "ui/PageEditSheet.h"
#include "ui/frmWait.h"
#include "ui/logic/MakerConfig.h"
#include "ui/logic/WorkingBook.h"

void TMainForm::BuildDesignSheet() {
  auto* row = static_cast<QBoxLayout*>(tsDesign->layout());
  row->setDirection(QBoxLayout::LeftToRight);
  LookEditor = new TLookEditor(tsDesign);
  LookEditor->setFixedWidth(380);
  row->insertWidget(0, LookEditor);
  row->setStretchFactor(SWF, 1);

  LookEditor->Project = [this]() -> TQBProject& { return controller_.Project(); };
  LookEditor->Book = [this]() -> TMBook& { return controller_.Book(); };
  LookEditor->SetModifiedAndStale = [this] {
    controller_.SetModified(true);
    controller_.SetPreviewStale(true);
  };
  LookEditor->DesignTabActive = [this] { return PcMain->currentWidget() == tsDesign; };
  LookEditor->HintSwitchedOff = [this] { return changeHintSuppressed_; };
  LookEditor->SetHintSwitchedOff = [this](bool off) {
    changeHintSuppressed_ = off;
    try {
      SaveChangeHintSetting(!off);
    } catch (const std::exception& e) {
      WriteLog("[MainForm.ShowApplyChangeHint]: Error: " + std::string(e.what()));
    }
  };
  // The preview reports no page yet: new entries point to the first page.
  LookEditor->PreviewPage = [] { return 0; };
  LookEditor->OnApplyChange = [this] { ApplyLookChange(); };
  LookEditor->ApplyAllLanguages = [this] { ApplyLookChange(TRebuildCaller::ApplyLanguages); };
  LookEditor->ShowOutput = [this](const std::string& folder) { EdtFilePath->setText(QString::fromStdString(folder)); };
  LookEditor->ShowStageSizeOn = [this](int swfwd, int swfht) { ShowStageSize(swfwd, swfht); };
  LookEditor->FillEffectList = [this] {
    if (pageEdit_) pageEdit_->FillEffectList();
  };
  LookEditor->FillClipartCategories = [this] {
    if (pageEdit_) pageEdit_->FillClipartCategories();
  };
  LookEditor->SaveIcon = [this](const std::string& iconFile) {
    const QString file = QString::fromStdString(platform::ToNativePath(iconFile).string());
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (!ImgIco->grab().save(file, "ICO")) WriteLog("[InitDesignPanels]: the dialog icon could not be saved");
  };
  LookEditor->AdjustLayout = [this](const std::vector<TLayoutAdjustment>& adjustments) {
    for (const TLayoutAdjustment& a : adjustments) {
      auto* control = findChild<QWidget*>(QString::fromStdString(a.control));
      if (!control) continue;  // a control of a part that is not built here
      if (a.property == TLayoutAdjustment::Property::FontSize) {
        QFont font = control->font();
        font.setPointSize(a.value);
        control->setFont(font);
      } else if (a.property == TLayoutAdjustment::Property::Width) {
        control->setFixedWidth(a.value);
      } else if (auto* button = qobject_cast<TBitmapButton*>(control)) {
        button->SetMargin(a.value);
      }
    }
  };
}

// On show and for a new project; the preview page is 0 again and the next zoom report is taken.
void TMainForm::ResetDesignPanels() {
  const std::string id = UILanguage ? UILanguage->DefaultID() : std::string();
  ::ResetDesignPanels(*LookEditor, controller_.Project(), id);
  if (preview_) preview_->Bridge().Reset();
}

void TMainForm::ClearOutlineAndBookmarks() {
  LookEditor->Outline->Clear();
  // The book is about to be made anew; the list lets go of the old one until it is filled again.
  LookEditor->Bookmarks->SetBookmarks(nullptr);
}

void TMainForm::ReloadOutline() { LookEditor->Outline->Outline2VirtualTV(); }

void TMainForm::ApplyLookChange(TRebuildCaller caller) {
  {
    TWaitWindowScope wait;
    try {
      RebuildWorkingBook(caller, controller_.Book(), controller_.Project(), RebuildState());
    } catch (const std::exception& e) {
      WriteLog("[MainForm.BtnApplyChangeClick]: Error: " + std::string(e.what()));
      return;
    }
  }
  DisposePreview(*SWF);
  SWF->SetMovie("None.swf");
  SWF->SetMovie(GetWorkBookSWF(true));
  if (TWebMovieHost* view = SWF->WebView()) view->Printing()->SetDocumentName(controller_.Book().title);
  SWF->Activate();
}
