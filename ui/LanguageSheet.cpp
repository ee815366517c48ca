/*
 * Shows the state of languages_ in widgets and passes the user's actions back to it. An action
 * that can fail runs through Guarded, which reports an exception and then has ShowState rebuild
 * the language list, the combo box and the text lists from languages_. Rebuilding fires the same
 * change signals as the user does, so showing_ is set meanwhile and the handlers ignore them.
 * Edits that count are reported through OnChanged.
 */
#include "ui/LanguageSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "model/FormatLangText.h"
#include "model/NymLog.h"
#include "model/UILang.h"
#include "platform/ui_services.h"
#include "ui/GroupBar.h"
#include "ui/frmAddLang.h"

namespace {
QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}
}  // namespace

TLanguageSheet::TLanguageSheet(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("LanguageSheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(4, 4, 4, 4);
  auto* top = new QHBoxLayout;
  CbxCurLangs = new QComboBox(this);
  CbxCurLangs->setObjectName(QStringLiteral("CbxCurLangs"));
  BtnAdvancedLangs = Button(this, "BtnAdvancedLangs", "Edit Languages");
  BtnApplyAllLangs = Button(this, "BtnApplyAllLangs", "Apply");
  top->addWidget(CbxCurLangs, 1);
  top->addWidget(BtnAdvancedLangs);
  top->addWidget(BtnApplyAllLangs);
  column->addLayout(top);
  CbxUseSysDefault = new QCheckBox(QStringLiteral("Use the language of operating system as default language"), this);
  CbxUseSysDefault->setObjectName(QStringLiteral("CbxUseSysDefault"));
  column->addWidget(CbxUseSysDefault);

  PnlLangs = new QWidget(this);
  PnlLangs->setObjectName(QStringLiteral("PnlLangs"));
  auto* panel = new QHBoxLayout(PnlLangs);
  panel->setContentsMargins(0, 0, 0, 0);
  LVLangs = new QListWidget(PnlLangs);
  LVLangs->setObjectName(QStringLiteral("LVLangs"));
  LVLangs->setMaximumHeight(120);
  panel->addWidget(LVLangs, 1);
  auto* buttons = new QVBoxLayout;
  BtnUpLang = Button(PnlLangs, "BtnUpLang", "Up");
  BtnDownLang = Button(PnlLangs, "BtnDownLang", "Down");
  BtnDelLang = Button(PnlLangs, "BtnDelLang", "Delete");
  BtnAddLang = Button(PnlLangs, "BtnAddLang", "Add");
  for (QPushButton* b : {BtnUpLang, BtnDownLang, BtnDelLang, BtnAddLang}) buttons->addWidget(b);
  panel->addLayout(buttons);
  column->addWidget(PnlLangs);
  // The panel starts hidden; BtnAdvancedLangsClick shows and hides it.
  PnlLangs->hide();

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  GbLangs = new TGroupBar;
  GbLangs->setObjectName(QStringLiteral("GbLangs"));
  // The index i ties three things together: languages_.Lists[i], the view in TextLists[i] and the
  // list number given to EditText. The list's view name serves both as object name and as the
  // group's key in GbLangs.
  for (size_t i = 0; i < kTextListCount; ++i) {
    const TTextList& list = languages_.Lists[i];
    auto* view = new QTreeWidget;
    view->setObjectName(QString::fromLatin1(list.view));
    view->setColumnCount(2);
    view->setHeaderLabels({QStringLiteral("Label"), QStringLiteral("Language")});
    view->setRootIsDecorated(false);
    // Qt opens no editor by itself, so a double click on the label column does nothing; the
    // handler below starts the editor for column 1.
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->header()->resizeSection(0, 130);
    TextLists[i] = view;
    GbLangs->AddGroup(list.view, QString::fromLatin1(list.caption), view);
    // Only the "Language" column is edited, in place.
    connect(view, &QTreeWidget::itemDoubleClicked, this, [view](QTreeWidgetItem* item, int columnIndex) {
      if (columnIndex == 1) view->editItem(item, 1);
    });
    // The item's position in the view is its row number in languages_, which holds because
    // ShowState adds one top-level item per text in the same order. Sorting the view would break
    // this. Changed runs only if EditText returns true.
    connect(view, &QTreeWidget::itemChanged, this, [this, i, view](QTreeWidgetItem* item, int columnIndex) {
      if (showing_ || columnIndex != 1) return;
      if (languages_.EditText(i, size_t(view->indexOfTopLevelItem(item)), item->text(1).toStdString())) Changed();
    });
  }
  PmLangs = new QMenu(GbLangs);
  PmLangs->setObjectName(QStringLiteral("PmLangs"));
  MMLangExpand = PmLangs->addAction(QStringLiteral("Expand All"));
  MMLangExpand->setObjectName(QStringLiteral("MMLangExpand"));
  MMLangCollapse = PmLangs->addAction(QStringLiteral("Collapse All"));
  MMLangCollapse->setObjectName(QStringLiteral("MMLangCollapse"));
  connect(MMLangExpand, &QAction::triggered, this, [this] { MMLangExpandClick(); });
  connect(MMLangCollapse, &QAction::triggered, this, [this] { MMLangCollapseClick(); });
  GbLangs->setContextMenuPolicy(Qt::CustomContextMenu);
  // The signal gives the point in the group bar's own coordinates, while popup wants screen
  // coordinates.
  connect(GbLangs, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PmLangs->popup(GbLangs->mapToGlobal(at)); });
  scroll->setWidget(GbLangs);
  column->addWidget(scroll, 1);

  connect(CbxCurLangs, &QComboBox::currentIndexChanged, this, [this] {
    if (!showing_) CbxCurLangsChange();
  });
  // A ticked or cleared check box goes straight into the row of the same index, without Guarded
  // and so without a rebuild of the list that is just sending the signal.
  connect(LVLangs, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (showing_) return;
    const int row = LVLangs->row(item);
    if (row >= 0 && size_t(row) < languages_.Rows.size()) {
      languages_.Rows[size_t(row)].checked = item->checkState() == Qt::Checked;
      Changed();
    }
  });
  connect(LVLangs, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    languages_.ComboIndex = LVLangs->row(item);
    CbxCurLangsChange();
  });
  connect(BtnAddLang, &QPushButton::clicked, this, [this] { BtnAddLangClick(); });
  connect(BtnDelLang, &QPushButton::clicked, this, [this] { BtnDelLangClick(); });
  connect(BtnUpLang, &QPushButton::clicked, this, [this] { BtnUpLangClick(); });
  connect(BtnDownLang, &QPushButton::clicked, this, [this] { BtnDownLangClick(); });
  connect(BtnAdvancedLangs, &QPushButton::clicked, this, [this] { BtnAdvancedLangsClick(); });
  // The callback is looked up at the click, so it may be set after the sheet is built; while it is
  // empty the button does nothing.
  connect(BtnApplyAllLangs, &QPushButton::clicked, this, [this] {
    if (ApplyAllLanguages) ApplyAllLanguages();
  });
}

// Runs the action, and on a std::exception logs it under the operation's name and shows its text.
// The exception stops here, so the caller goes on after a failure too. ShowState follows in both
// cases, so the widgets show what languages_ really holds; item pointers taken before the call are
// invalid afterwards.
void TLanguageSheet::Guarded(const char* operation, const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    WriteLog(std::string("[") + operation + "]: Error: " + e.what());
    platform::Ui().ShowMessage(e.what(), "Error", platform::MessageButtons::Ok, platform::MessageIcon::Error);
  }
  ShowState();
}

void TLanguageSheet::LoadBookLanguages() {
  Guarded("LoadBookLanguages", [this] { languages_.Load(); });
  GbLangs->CollapseAll();
  // The group key is the view name of one of the text lists; after a load that group alone is
  // open.
  GbLangs->SetOpen("LVToolbar", true);
}

// Tells the user which texts were edited and turns the answer into a TAnswer. Whatever is neither
// yes nor no counts as Cancel.
TAnswer TLanguageSheet::AskAboutEdits(const std::string& edited) {
  const int answer = platform::Ui().ShowMessage(FormatLangText(GetLangConstant("LANG_LANG_MODIFIED"), edited),
                                                GetLangConstant("LANG_INFO"), platform::MessageButtons::YesNoCancel,
                                                platform::MessageIcon::Information);
  if (answer == platform::kIdYes) return TAnswer::Yes;
  if (answer == platform::kIdNo) return TAnswer::No;
  return TAnswer::Cancel;
}

// Hands the change to languages_ together with the question to ask about edited texts. Guarded
// then sets the combo box from ComboIndex again, so it shows the language that languages_ settled
// on, whatever the answer was.
void TLanguageSheet::CbxCurLangsChange() {
  if (CbxCurLangs->currentIndex() >= 0 && !showing_) languages_.ComboIndex = CbxCurLangs->currentIndex();
  Guarded("CbxCurLangsChange", [this] {
    languages_.CurrentLanguageChanged([this](const std::string& e) { return AskAboutEdits(e); }, ApplyAllLanguages);
  });
}

void TLanguageSheet::BtnAddLangClick() {
  std::vector<std::string> installed;
  // The dialog is told which codes the book already has; it returns the chosen one in code, which
  // counts only with an OK.
  for (const TBookLanguageRow& row : languages_.Rows) installed.push_back(row.code);
  std::string code;
  if (ShowAddLanguage(installed, code) != platform::kIdOk) return;
  Guarded("BtnAddLangClick", [this, &code] { languages_.AddLanguage(code, ApplyAllLanguages); });
  Changed();
}

void TLanguageSheet::BtnDelLangClick() {
  // The row is read before Guarded, because the rebuild clears the list and its selection.
  const int row = LVLangs->currentRow();
  if (row < 0) return;
  // This value stays if DeleteLanguage throws, since Guarded swallows the exception before result
  // is assigned.
  TBookLanguages::TDeleteResult result = TBookLanguages::TDeleteResult::NoSelection;
  Guarded("BtnDelLangClick", [this, row, &result] {
    result = languages_.DeleteLanguage(row, [](const std::string& code) {
      return platform::Ui().ShowMessage(FormatLangText(GetLangConstant("LANG_DELETE_LANG_COMFIRM"), code),
                                        GetLangConstant("LANG_INFO"), platform::MessageButtons::YesNo,
                                        platform::MessageIcon::Information) == platform::kIdYes;
    });
  });
  // For the base language the user gets a message, and the method ends without calling Changed.
  if (result == TBookLanguages::TDeleteResult::BaseLanguage) {
    platform::Ui().ShowMessage(GetLangConstant("LANG_DELETE_BASE_LANG"), GetLangConstant("LANG_INFO"),
                               platform::MessageButtons::Ok, platform::MessageIcon::Information);
    return;
  }
  Changed();
}

// Shared by Up with step -1 and Down with step +1. Without a selection row is -1 and goes to
// MoveLanguage as it is; the moved flag stays false if that call throws.
void TLanguageSheet::Move(int step) {
  const int row = LVLangs->currentRow();
  bool moved = false;
  Guarded("BtnUpDownLangClick", [&] {
    moved = languages_.MoveLanguage(
        row, row + step, [this](const std::string& e) { return AskAboutEdits(e); }, ApplyAllLanguages);
  });
  if (!moved) return;
  // Guarded has rebuilt the list and selected the old row number again, so the selection has to
  // follow the language. Moving row 2 up leaves row 2 selected, and this line selects row 1.
  LVLangs->setCurrentRow(row + step);
  Changed();
}

void TLanguageSheet::MMLangExpandClick() { GbLangs->ExpandAll(); }
void TLanguageSheet::MMLangCollapseClick() { GbLangs->CollapseAll(); }

void TLanguageSheet::BtnAdvancedLangsClick() { PnlLangs->setVisible(!PnlLangs->isVisible()); }

void TLanguageSheet::ShowState() {
  showing_ = true;
  // The selection has to be read before clear() drops it. It is restored by number, not by
  // language: with 5 rows, 4 is the last; after a deletion 4 is no longer below count(), and
  // nothing is selected.
  const int current = LVLangs->currentRow();
  LVLangs->clear();
  for (const TBookLanguageRow& row : languages_.Rows) {
    auto* item = new QListWidgetItem(QString::fromStdString(row.code), LVLangs);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(row.checked ? Qt::Checked : Qt::Unchecked);
  }
  if (current >= 0 && current < LVLangs->count()) LVLangs->setCurrentRow(current);
  CbxCurLangs->clear();
  for (const std::string& code : languages_.ComboItems) CbxCurLangs->addItem(QString::fromStdString(code));
  // QComboBox selects its first item by itself when it is filled from empty, so the index must be
  // set after the items. An index of -1 leaves nothing selected.
  CbxCurLangs->setCurrentIndex(languages_.ComboIndex);
  for (size_t i = 0; i < kTextListCount; ++i) {
    QTreeWidget* view = TextLists[i];
    view->clear();
    for (const TLanguageText& text : languages_.Lists[i].rows) {
      auto* item = new QTreeWidgetItem(view, {QString::fromStdString(text.label), QString::fromStdString(text.text)});
      // editItem opens an editor only for an item with this flag.
      item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    // The height grows with the rows, so the outer scroll area does the scrolling: 10 rows ask for
    // 10 * 18 + 70 = 250 pixels, an empty list for 70.
    view->setMinimumHeight(int(languages_.Lists[i].rows.size()) * 18 + 70);
  }
  showing_ = false;
}
