/*
 * Builds the panel for a book's look and joins its parts: a stack of three sheets for themes,
 * advanced settings and languages, with the settings arranged as groups in gbCustom. The parts do
 * not know each other; they reach the book, report changes and ask for the apply hint through
 * callbacks set in the constructor. Much of the rest passes calls on, either inward to the part
 * that owns the controls or outward to callbacks of the surrounding window, which are tested
 * before use and may be unset. designSheet_ remembers which of the two style sheets to return to
 * from the languages.
 */
#include "ui/LookEditor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/NymUtils.h"
#include "model/UILang.h"
#include "ui/BookmarkList.h"
#include "ui/LanguageSheet.h"
#include "ui/LookPanels.h"
#include "ui/MainSettingsPanel.h"
#include "ui/OutlineView.h"
#include "ui/ThemeLists.h"
#include "ui/logic/MakerConfig.h"
#include "ui/logic/OpenAddress.h"
#include "ui/logic/WorkingBook.h"
#include "ui/uNymToolTip.h"

namespace {

QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

QWidget* Sheet(const char* name) {
  auto* sheet = new QWidget;
  sheet->setObjectName(QString::fromLatin1(name));
  return sheet;
}

}  // namespace

// ---- look editor -----------------------------------------------------------------------------------------

TLookEditor::TLookEditor(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PnlTemplate"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* sheetButtons = new QHBoxLayout;
  BtnStyle = Button(this, "BtnStyle", QStringLiteral("Style"));
  BtnLanguage = Button(this, "BtnLanguage", QStringLiteral("Language"));
  // Both buttons share a parent, so autoExclusive makes checking one uncheck the other.
  for (QPushButton* button : {BtnStyle, BtnLanguage}) {
    button->setCheckable(true);
    button->setAutoExclusive(true);
    sheetButtons->addWidget(button);
  }
  // This comes before PaintSubTabCaptions, which paints a button as pressed only if it is also
  // checked.
  BtnStyle->setChecked(true);
  sheetButtons->addStretch(1);
  column->addLayout(sheetButtons);
  connect(BtnStyle, &QPushButton::clicked, this, [this] { BtnStyleClick(); });
  connect(BtnLanguage, &QPushButton::clicked, this, [this] { BtnLanguageClick(); });
  PaintSubTabCaptions(BtnStyle);

  PcTemplate = new QStackedWidget(this);
  PcTemplate->setObjectName(QStringLiteral("PcTemplate"));
  tsViewer = Sheet("tsViewer");
  tsCustomize = Sheet("tsCustomize");
  tsLanguage = Sheet("tsLanguage");
  for (QWidget* sheet : {tsViewer, tsCustomize, tsLanguage}) PcTemplate->addWidget(sheet);
  column->addWidget(PcTemplate, 1);

  auto* viewer = new QVBoxLayout(tsViewer);
  BtnCustomize = Button(tsViewer, "BtnCustomize", QStringLiteral("Advanced Setting"));
  lbDownResource = new QLabel(QStringLiteral("<a href=\"#\">Resources Download</a>"), tsViewer);
  lbDownResource->setObjectName(QStringLiteral("lbDownResource"));
  connect(lbDownResource, &QLabel::linkActivated, this, [this] { lbDownResourceClick(); });
  viewer->addStretch(1);
  viewer->addWidget(lbDownResource);
  viewer->addWidget(BtnCustomize);
  connect(BtnCustomize, &QPushButton::clicked, this, [this] { BtnCustomizeClick(); });

  auto* customize = new QVBoxLayout(tsCustomize);
  customize->setContentsMargins(0, 0, 0, 0);
  auto* top = new QHBoxLayout;
  BtnBackCategory = Button(tsCustomize, "BtnBackCategory", QStringLiteral("Back"));
  BtnApplyChange = Button(tsCustomize, "BtnApplyChange", QStringLiteral("Apply Change"));
  top->addWidget(BtnBackCategory);
  top->addStretch(1);
  top->addWidget(BtnApplyChange);
  customize->addLayout(top);
  connect(BtnBackCategory, &QPushButton::clicked, this, [this] { BtnBackCategoryClick(); });
  // OnApplyChange is looked up at the click, so the owner can set it after construction.
  connect(BtnApplyChange, &QPushButton::clicked, this, [this] {
    if (OnApplyChange) OnApplyChange();
  });

  auto* scroll = new QScrollArea(tsCustomize);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  sbCustom = scroll;
  gbCustom = new TGroupBar;
  gbCustom->setObjectName(QStringLiteral("gbCustom"));
  scroll->setWidget(gbCustom);
  customize->addWidget(scroll, 1);
  pmCustom = new QMenu(gbCustom);
  pmCustom->setObjectName(QStringLiteral("pmCustom"));
  miExpandAll = pmCustom->addAction(QStringLiteral("Expand All"));
  miExpandAll->setObjectName(QStringLiteral("miExpandAll"));
  miCollapseAll = pmCustom->addAction(QStringLiteral("Collapse All"));
  miCollapseAll->setObjectName(QStringLiteral("miCollapseAll"));
  connect(miExpandAll, &QAction::triggered, this, [this] { miExpandAllClick(); });
  connect(miCollapseAll, &QAction::triggered, this, [this] { miCollapseAllClick(); });
  gbCustom->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(gbCustom, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { pmCustom->popup(gbCustom->mapToGlobal(at)); });

  MainSettings = new TMainSettingsPanel(this);
  // The panels ask for the project and the book at each use instead of keeping a pointer, so they
  // follow whatever Project() and Book() return at that moment.
  MainSettings->Project = [this]() -> TQBProject& { return Project(); };
  MainSettings->Book = [this]() -> TMBook& { return Book(); };
  // The extra lambda matters: copying SetModifiedAndStale here would copy it while it may still be
  // empty, whereas this reads the member when the change happens.
  MainSettings->OnChanged = [this] {
    if (SetModifiedAndStale) SetModifiedAndStale();
  };
  MainSettings->AskApplyHint = [this](bool restricted, TControlKind kind) { AskApplyHint(restricted, kind); };
  Panels = new TLookPanels(this);
  Panels->Project = [this]() -> TQBProject& { return Project(); };
  Panels->Book = [this]() -> TMBook& { return Book(); };
  Panels->OnChanged = [this] {
    if (SetModifiedAndStale) SetModifiedAndStale();
  };
  Panels->AskApplyHint = [this](bool restricted, TControlKind kind) { AskApplyHint(restricted, kind); };
  // The logo and video player boxes belong to Panels but are shown in the Other Settings group of
  // MainSettings, so both parts must exist by now. Without a group or a layout on it, the boxes
  // are not added.
  if (QLayout* other = MainSettings->OtherSettingsGroup() ? MainSettings->OtherSettingsGroup()->layout() : nullptr) {
    other->addWidget(Panels->LogoBox());
    other->addWidget(Panels->VideoPlayerBox());
  }
  Themes = new TThemeLists(this);
  Themes->Project = [this]() -> TQBProject& { return Project(); };
  Themes->Book = [this]() -> TMBook& { return Book(); };
  Themes->OnChanged = [this] {
    if (SetModifiedAndStale) SetModifiedAndStale();
  };
  Themes->ShowHint = [this] { ShowApplyChangeHint(); };
  Themes->ApplyChange = [this] {
    if (OnApplyChange) OnApplyChange();
  };
  Themes->ReloadControls = [this] { LoadLookControls(); };
  // Compares with tsViewer only, so it is false on the advanced settings as well as on the
  // languages.
  Themes->ThemeSheetShowing = [this] { return PcTemplate->currentWidget() == tsViewer; };
  // The sheet already holds the stretch, the download link and the Advanced Setting button; index
  // 0 puts the themes above them.
  viewer->insertWidget(0, Themes->ThemeFace(), 1);
  Languages = new TLanguageSheet(tsLanguage);
  (new QVBoxLayout(tsLanguage))->addWidget(Languages);
  Languages->OnChanged = [this] {
    if (SetModifiedAndStale) SetModifiedAndStale();
  };
  Languages->ApplyAllLanguages = [this] {
    if (ApplyAllLanguages) ApplyAllLanguages();
  };
  // Created without a parent, as is Bookmarks below; AddGroup gives both their parent when it
  // takes them as faces.
  Outline = new TOutlineView;
  // Without a PreviewPage callback the page number is 0.
  Outline->PreviewPage = [this] { return PreviewPage ? PreviewPage() : 0; };
  Outline->OnModified = [this] {
    if (SetModifiedAndStale) SetModifiedAndStale();
  };
  Bookmarks = new TBookmarkList;
  Bookmarks->PreviewPage = [this] { return PreviewPage ? PreviewPage() : 0; };
  Bookmarks->OnModified = [this] {
    if (SetModifiedAndStale) SetModifiedAndStale();
  };

  // The order of these calls is the order on screen, and the first argument is the key for
  // SetOpen. AddGroup moves each face out of the panel that made it into gbCustom and hides it, so
  // the panels and Themes have to be built first.
  gbCustom->AddGroup("GMainSettings", QStringLiteral("Main Settings"), MainSettings->MainSettingsGroup());
  gbCustom->AddGroup("GMagazine", QStringLiteral("Magazine"), MainSettings->MagazineGroup());
  gbCustom->AddGroup("GNavBar", QStringLiteral("NavigationBar Settings"), Panels->NavBarGroup());
  gbCustom->AddGroup("GButtonSettings", QStringLiteral("Button Settings"), Panels->ButtonSettingsGroup());
  gbCustom->AddGroup("GButtonStyle", QStringLiteral("Button Style"), Themes->pvNavBtn);
  gbCustom->AddGroup("GButtonLayout", QStringLiteral("Button Layout"), Themes->pvButtonLayout);
  gbCustom->AddGroup("GPreloader", QStringLiteral("Preloader Settings"), Themes->PVPreloader);
  gbCustom->AddGroup("GToc", QStringLiteral("Table of contents"), Outline);
  gbCustom->AddGroup("GBookmark", QStringLiteral("Bookmarks"), Bookmarks);
  gbCustom->AddGroup("GThumbnail", QStringLiteral("Thumbnail Style"), Themes->pvThumbStyle);
  gbCustom->AddGroup("GSound", QStringLiteral("Sound"), Panels->SoundGroup());
  gbCustom->AddGroup("GOtherSettings", QStringLiteral("Other Settings"), MainSettings->OtherSettingsGroup());
  // Both faces get a least height, so an opened group has room for several entries inside the
  // scroll area.
  Outline->setMinimumHeight(220);
  Bookmarks->setMinimumHeight(200);

  ToolTip = new TNymToolTip(this);
  ToolTip->Duration = 4000;
  ToolTip->AnimationType = TToolTipFormAnimationType::batNone;
  ToolTip->SetArrowPos(TToolTipFormArrowPosition::bapTopRight);
  ToolTip->SetAutoPosition(false);
  // Runs after the groups are added, because SetOpen ignores a name it does not know.
  OpenMainSettingsGroup();
  ShowSheet(tsViewer);
}

void TLookEditor::ShowSheet(QWidget* sheet) { PcTemplate->setCurrentWidget(sheet); }

bool TLookEditor::CustomizeSheetActive() const { return PcTemplate->currentWidget() == tsCustomize; }

void TLookEditor::PaintSubTabCaptions(QPushButton* pressed) {
  // 6774357 as a Windows colour value: red 0x55, green 0x5E, blue 0x67. The pressed button's white
  // caption sits on that slate colour, so it stays readable on every style's button face.
  const QColor slate(0x55, 0x5E, 0x67);
  for (QPushButton* button : {BtnLanguage, BtnStyle}) {
    // Starts from the application's palette, not the button's own, so the slate face from an
    // earlier press does not stay on a button that is now released.
    QPalette palette = QApplication::palette(button);
    const bool white = button == pressed && button->isChecked();
    palette.setColor(QPalette::ButtonText, white ? QColor(Qt::white) : slate);
    if (white) palette.setColor(QPalette::Button, slate);
    button->setPalette(palette);
    button->setAutoFillBackground(white);
  }
}

// designSheet_ is left alone on purpose of the way back: going from the advanced settings to the
// languages and then clicking Style returns to the advanced settings.
void TLookEditor::BtnLanguageClick() {
  ShowSheet(tsLanguage);
  PaintSubTabCaptions(BtnLanguage);
}

void TLookEditor::BtnStyleClick() {
  // The style sheet the user left for the languages.
  ShowSheet(designSheet_ == TDesignSheet::Customize ? tsCustomize : tsViewer);
  PaintSubTabCaptions(BtnStyle);
}

void TLookEditor::BtnCustomizeClick() {
  ShowSheet(tsCustomize);
  // Recorded together with the sheet change, as in BtnBackCategoryClick; a sheet shown without it
  // would not be the one BtnStyleClick returns to.
  designSheet_ = TDesignSheet::Customize;
}

void TLookEditor::BtnBackCategoryClick() {
  ShowSheet(tsViewer);
  designSheet_ = TDesignSheet::Viewer;
}

void TLookEditor::ShowCustomThemes() {
  // setChecked does not emit clicked, so BtnStyleClick is called by hand, after the check that its
  // painting depends on.
  BtnStyle->setChecked(true);
  BtnLanguage->setChecked(false);
  BtnStyleClick();
  // BtnStyleClick may have brought back the advanced settings; this goes on to the theme sheet and
  // records it in designSheet_.
  BtnBackCategoryClick();
  // The categories are filled anew before one is selected, so the selection works on the current
  // list and is not lost to a later fill.
  Themes->FillThemeCategories();
  Themes->SelectCategory("custom");
}

void TLookEditor::lbDownResourceClick() {
  const std::string address = ResourcesPageAddress();
  OpenAddressOrTell(address);
}

void TLookEditor::OpenMainSettingsGroup() {
  // Closing comes first; the other way round the main settings would be closed again.
  gbCustom->CollapseAll();
  gbCustom->SetOpen("GMainSettings", true);
}

void TLookEditor::PrepareOutlineTree() { Outline->Clear(); }

void TLookEditor::SaveDialogIcon(const std::string& iconFile) {
  if (SaveIcon) SaveIcon(iconFile);
}

void TLookEditor::miExpandAllClick() {
  gbCustom->ExpandAll();
  // Opening the groups changes the height of the column, so the old scroll offset would point
  // somewhere else; the view goes back to the first header. miCollapseAllClick does the same.
  sbCustom->verticalScrollBar()->setValue(0);
}

void TLookEditor::miCollapseAllClick() {
  gbCustom->CollapseAll();
  sbCustom->verticalScrollBar()->setValue(0);
}

void TLookEditor::AdjustLayoutForUILanguage(const std::vector<TLayoutAdjustment>& adjustments) {
  if (AdjustLayout) AdjustLayout(adjustments);
}

void TLookEditor::ShowOutputPath(const std::string& folder) {
  if (ShowOutput) ShowOutput(folder);
}

// Calls the free function of the same name; the leading :: is needed because the plain name finds
// this method, which takes no argument. A std::exception is logged and goes no further, so the
// caller is not told of the failure.
void TLookEditor::ResetLayoutFile() {
  try {
    ::ResetLayoutFile(Project());
  } catch (const std::exception& error) {
    WriteLog("[ResetDesignPanels]: Error: " + std::string(error.what()));
  }
}

// An unrestricted request goes straight to ShowApplyChangeHint. A restricted one first has to pass
// RestrictedHandlerAsksHint, which looks at the kind of control and at whether the advanced
// settings are showing.
void TLookEditor::AskApplyHint(bool restricted, TControlKind sender) {
  if (!restricted || RestrictedHandlerAsksHint(sender, CustomizeSheetActive())) ShowApplyChangeHint();
}

void TLookEditor::ShowApplyChangeHint() {
  // An unset callback counts as false: the hint is not switched off, and the design tab is not
  // active.
  const bool off = HintSwitchedOff && HintSwitchedOff();
  const bool design = DesignTabActive && DesignTabActive();
  if (!ApplyHintShown(off, design, CustomizeSheetActive())) return;
  ToolTip->SetChecked(off);
  // The balloon is tied to the Apply Change button at half its width and y 0, the middle of its
  // top edge: for a button 100 pixels wide that is the point 50, 0.
  ToolTip->ShowHint("", GetLangConstant("LANG_APPLY_CHANGE"), GetLangConstant("LANG_HINT_SHOW"), BtnApplyChange,
                    BtnApplyChange->width() / 2, 0, 300);
  // Last() can be null, and then there is no check box to listen to. Otherwise ticking it passes
  // the new state to SetHintSwitchedOff, and HintSwitchedOff is asked again at the next hint.
  if (TToolTipForm* balloon = ToolTip->Last())
    connect(balloon->CbxNoShow, &QCheckBox::toggled, this, [this](bool ticked) {
      if (SetHintSwitchedOff) SetHintSwitchedOff(ticked);
    });
}

// Hands this editor to the free function of the same name; Themes reaches it too, through its
// ReloadControls callback.
void TLookEditor::LoadLookControls() { ::LoadLookControls(*this); }

void TLookEditor::LoadTitleControls() { MainSettings->LoadTitleControls(); }
void TLookEditor::LoadBackgroundControls() { MainSettings->LoadBackgroundControls(); }
void TLookEditor::LoadMainSettingControls() { MainSettings->LoadMainSettingControls(); }
void TLookEditor::LoadPaginationControls() { MainSettings->LoadPaginationControls(); }
void TLookEditor::LoadZoomControls() { MainSettings->LoadZoomControls(); }
void TLookEditor::StoreAutoPlayControls() { MainSettings->StoreAutoPlayControls(); }
void TLookEditor::LoadReflectionControls() { MainSettings->LoadReflectionControls(); }
void TLookEditor::LoadNavBarControls() { Panels->LoadNavBarControls(); }
void TLookEditor::LoadButtonVisibilityControls() { Panels->LoadButtonVisibilityControls(); }
void TLookEditor::LoadLogoControls() { Panels->LoadLogoControls(); }
// Covers the video player's controls as well, for which this class has no separate loader here.
void TLookEditor::LoadSoundControls() {
  Panels->LoadSoundControls();
  Panels->LoadVideoPlayerControls();
}
// Refills the picture lists of several owners in one go: those of Themes and Panels directly, the
// effects and clipart categories through callbacks that are skipped while unset.
void TLookEditor::FillPictureLists() {
  Themes->FillThemeCategories();
  Themes->FillButtonStyleList();
  Themes->FillLayoutList();
  Themes->FillThumbStyleList();
  if (FillEffectList) FillEffectList();
  Panels->FillNavBarList();
  Themes->FillPreloaderList();
  if (FillClipartCategories) FillClipartCategories();
}
void TLookEditor::ShowStageSize(int swfwd, int swfht) {
  if (ShowStageSizeOn) ShowStageSizeOn(swfwd, swfht);
}
void TLookEditor::SelectDefaultTheme() { Themes->SelectDefaultTheme(); }
void TLookEditor::SelectButtonStyleThumb() { Themes->SelectButtonStyleThumb(); }
void TLookEditor::SelectLayoutThumb() { Themes->SelectLayoutThumb(); }
void TLookEditor::SelectPreloaderThumb() { Themes->SelectPreloaderThumb(); }
void TLookEditor::LoadBookLanguages() { Languages->LoadBookLanguages(); }
void TLookEditor::LoadBookmarkControls() {
  // The list gets a pointer to the book's own bookmarks, so this has to run again whenever Book()
  // returns another book; otherwise the list would still point into the former one.
  Bookmarks->SetBookmarks(&Book().bookmarks());
  // The mode the book was saved with; the rebuild stores the buttons' mode back into the book.
  Bookmarks->SetTagMode(Book().bookmarktype != "box");
}
