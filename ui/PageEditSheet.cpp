#include "ui/PageEditSheet.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDrag>
#include <QFormLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "model/MBook.h"
#include "model/NymLog.h"
#include "platform/paths.h"
#include "qt/ShockwaveEx.h"
#include "qt/VirtualKeys.h"
#include "ui/ColorEdit.h"
#include "ui/frmAddArea.h"
#include "ui/frmAddImg.h"
#include "ui/frmAddLink.h"
#include "ui/frmAddSWF.h"
#include "ui/frmAddSnd.h"
#include "ui/frmAddText.h"
#include "ui/frmAddVideo.h"
#include "ui/frmAddYTB.h"
#include "ui/logic/BookSettings.h"
#include "ui/logic/ElementPalette.h"
#include "ui/logic/MainFormController.h"

namespace {

// The tool page buttons: blue-grey captions, the pressed one white.
const QColor kToolCaption(0x55, 0x5E, 0x67);
constexpr int kFileRole = Qt::UserRole + 1;

QToolButton* ToolButton(QWidget* parent, const char* name, const QString& caption, bool checkable = false) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(caption);
  button->setCheckable(checkable);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return button;
}

QSlider* Slider(QWidget* parent, const char* name, int start) {
  auto* slider = new QSlider(Qt::Horizontal, parent);
  slider->setObjectName(QString::fromLatin1(name));
  slider->setRange(0, 10);
  slider->setPageStep(1);
  slider->setValue(start);
  return slider;
}

QLabel* Label(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

QLineEdit* NumberEdit(QWidget* parent, const char* name, int low) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setValidator(new QIntValidator(low, 9999, edit));
  edit->setMaximumWidth(70);
  return edit;
}

QListWidget* Palette(QWidget* parent, const char* name, int cell) {
  auto* palette = new QListWidget(parent);
  palette->setObjectName(QString::fromLatin1(name));
  palette->setViewMode(QListView::IconMode);
  palette->setIconSize(QSize(cell, cell));
  palette->setResizeMode(QListView::Adjust);
  palette->setMovement(QListView::Static);
  palette->setDragEnabled(true);
  palette->setDragDropMode(QAbstractItemView::DragOnly);
  palette->setSelectionMode(QAbstractItemView::SingleSelection);
  return palette;
}

// A cell shows the preview picture and keeps the path text it came from.
// Clipart cells are captioned without the extension, effect cells with it.
void AddPaletteCell(QListWidget* palette, const std::string& file, bool withExtension = false) {
  const QString picture = QString::fromStdString(platform::ToNativePath(file).string());
  const std::string caption = withExtension ? platform::ExtractFileName(file) : PaletteCaptionOf(file);
  auto* item = new QListWidgetItem(QIcon(picture), QString::fromStdString(caption), palette);
  item->setData(kFileRole, QString::fromStdString(file));
}

std::string FileOf(const QListWidgetItem* item) {
  return item ? item->data(kFileRole).toString().toStdString() : std::string();
}

}  // namespace

TPageEditSheet::TPageEditSheet(TMainFormController& controller, QWidget* sheet, QWidget* pageView,
                               TShockwaveFlashEx* movie)
    : QObject(nullptr), controller_(controller), pageView_(pageView), movie_(movie) {
  editor_ = std::make_unique<TPageEditor>(controller, *movie, *this, *this);

  // The editor is placed by hand inside its panel, so the page's ratio holds.
  if (QLayout* layout = pageView->layout()) layout->removeWidget(movie);
  pageView->installEventFilter(this);

  auto* row = static_cast<QBoxLayout*>(sheet->layout());
  const int at = row->indexOf(pageView);
  row->insertWidget(at, BuildTools(sheet));
  row->setStretchFactor(pageView, 1);
  row->addWidget(BuildRightPanel(sheet));

  pmElem = new QMenu(sheet);
  pmElem->setObjectName(QStringLiteral("pmElem"));
  miEditElem = pmElem->addAction(QStringLiteral("Edit"));
  miDeleteElem = pmElem->addAction(QStringLiteral("Delete"));
  // The desktop's Delete key, shown in the menu; on the editor and the list the key itself deletes.
  miDeleteElem->setShortcut(QKeySequence::Delete);
  miDeleteElem->setShortcutContext(Qt::WidgetShortcut);
  miUpElem = pmElem->addAction(QStringLiteral("Up"));
  miDownElem = pmElem->addAction(QStringLiteral("Down"));
  miEditElem->setObjectName(QStringLiteral("miEditElem"));
  miDeleteElem->setObjectName(QStringLiteral("miDeleteElem"));
  miUpElem->setObjectName(QStringLiteral("miUpElem"));
  miDownElem->setObjectName(QStringLiteral("miDownElem"));
  connect(miEditElem, &QAction::triggered, this, [this] { editor_->Elements().EditSelected(); });
  connect(miDeleteElem, &QAction::triggered, this, [this] { editor_->Elements().DeleteSelected(); });
  connect(miUpElem, &QAction::triggered, this, [this] { editor_->Elements().MoveUp(); });
  connect(miDownElem, &QAction::triggered, this, [this] { editor_->Elements().MoveDown(); });
  movie->SetPopupMenu(pmElem);

  movie->OnMouseDown = [this](TMouseButton, TShiftState, int x, int y) {
    editor_->EditorMouseDown(x, y, movie_->width(), movie_->height());
  };
  movie->OnMouseEnter = [this] { movie_->setCursor(editor_->EditorCrosshair() ? Qt::CrossCursor : Qt::ArrowCursor); };
  movie->OnKeyDown = [this](uint16_t& key, TShiftState) { editor_->KeyDown(key); };
  // Only cells of the two palettes may be dropped on the editor.
  movie->OnDragOver = [this](const QMimeData*, QObject* source) {
    auto* palette = qobject_cast<QListWidget*>(source);
    return (palette == PVElem || palette == PVEffect) && !FileOf(palette->currentItem()).empty();
  };
  movie->OnDragDrop = [this](const QMimeData*, QObject* source, QPoint at) {
    auto* palette = qobject_cast<QListWidget*>(source);
    editor_->DropPaletteCell(FileOf(palette->currentItem()), palette == PVEffect, at.x(), at.y(), movie_->width(),
                             movie_->height());
  };
  movie->setAcceptDrops(true);
  movie->installEventFilter(this);
  LbElem->installEventFilter(this);

  ShowToolPage(0);
  ElementListChanged();
  FillPalettes();
}

TPageEditSheet::~TPageEditSheet() {
  movie_->OnMouseDown = nullptr;
  movie_->OnMouseEnter = nullptr;
  movie_->OnKeyDown = nullptr;
  movie_->OnFlashCall = nullptr;
  movie_->OnFSCommand = nullptr;
  movie_->SetPopupMenu(nullptr);
}

// ---- left panel ----------------------------------------------------------------------------------

QWidget* TPageEditSheet::BuildTools(QWidget* parent) {
  PnlElemTools = new QWidget(parent);
  PnlElemTools->setObjectName(QStringLiteral("PnlElemTools"));
  PnlElemTools->setFixedWidth(180);
  auto* column = new QVBoxLayout(PnlElemTools);
  column->setContentsMargins(4, 0, 4, 0);
  auto* pages = new QHBoxLayout;
  BtnElement = ToolButton(PnlElemTools, "BtnElement", QStringLiteral("Element"), true);
  BtnClipart = ToolButton(PnlElemTools, "BtnClipart", QStringLiteral("Clipart"), true);
  BtnEffect = ToolButton(PnlElemTools, "BtnEffect", QStringLiteral("Effect"), true);
  for (QToolButton* button : {BtnElement, BtnClipart, BtnEffect}) pages->addWidget(button);
  column->addLayout(pages);
  connect(BtnElement, &QToolButton::clicked, this, [this] { ShowToolPage(0); });
  connect(BtnClipart, &QToolButton::clicked, this, [this] { ShowToolPage(1); });
  connect(BtnEffect, &QToolButton::clicked, this, [this] { ShowToolPage(2); });

  PcElemTools = new QStackedWidget(PnlElemTools);
  PcElemTools->setObjectName(QStringLiteral("PcElemTools"));
  column->addWidget(PcElemTools, 1);

  auto* tools = new QWidget(PcElemTools);
  auto* toolColumn = new QVBoxLayout(tools);
  toolColumn->setContentsMargins(0, 4, 0, 0);
  lbAddHint = Label(tools, "lbAddHint", QStringLiteral("Press your mouse to draw a frame in the middle window"));
  lbAddHint->setWordWrap(true);
  toolColumn->addWidget(lbAddHint);
  const struct {
    QToolButton** slot;
    const char* name;
    const char* caption;
    TAddTool tool;
  } adds[] = {{&BtnAddText, "BtnAddText", "Add Text", TAddTool::Text},
              {&BtnAddHyperLink, "BtnAddHyperLink", "Add Hyperlink", TAddTool::HyperLink},
              {&BtnAddVideo, "BtnAddVideo", "Add Video", TAddTool::Video},
              {&BtnAddSWF, "BtnAddSWF", "Add SWF", TAddTool::SWF},
              {&BtnAddImg, "BtnAddImg", "Add Image", TAddTool::Image},
              {&BtnAddArea, "BtnAddArea", "Add Hotspot", TAddTool::Hotspot},
              {&BtnAddYTB, "BtnAddYTB", "Add YouTube", TAddTool::YouTube},
              {&BtnAddSound, "BtnAddSound", "Add Sound", TAddTool::Sound}};
  for (const auto& add : adds) {
    *add.slot = ToolButton(tools, add.name, QString::fromLatin1(add.caption), true);
    toolColumn->addWidget(*add.slot);
    addButtons_.emplace_back(*add.slot, add.tool);
    const TAddTool tool = add.tool;
    QToolButton* button = *add.slot;
    connect(button, &QToolButton::clicked, this, [this, tool, button] {
      if (tool == TAddTool::Sound) {
        editor_->Elements().AddSoundClicked();
        AddToolChanged();
        return;
      }
      // One group: at most one down, all may be up.
      editor_->Elements().SetAddTool(button->isChecked() ? tool : TAddTool::None);
      AddToolChanged();
    });
  }
  toolColumn->addStretch(1);
  PcElemTools->addWidget(tools);

  auto* clipart = new QWidget(PcElemTools);
  auto* clipartColumn = new QVBoxLayout(clipart);
  clipartColumn->setContentsMargins(0, 4, 0, 0);
  CbxElemCategory = new QComboBox(clipart);
  CbxElemCategory->setObjectName(QStringLiteral("CbxElemCategory"));
  PVElem = Palette(clipart, "PVElem", 60);
  clipartColumn->addWidget(CbxElemCategory);
  clipartColumn->addWidget(PVElem, 1);
  PcElemTools->addWidget(clipart);
  connect(CbxElemCategory, &QComboBox::currentTextChanged, this, [this](const QString& name) { FillCategory(name); });

  PVEffect = Palette(PcElemTools, "PVEffect", 80);
  PcElemTools->addWidget(PVEffect);

  for (QListWidget* palette : {PVElem, PVEffect}) {
    palette->viewport()->installEventFilter(this);
    connect(palette, &QListWidget::itemDoubleClicked, this, [this, palette](QListWidgetItem* item) {
      const std::string file = FileOf(item);
      if (!file.empty()) editor_->PaletteDoubleClick(file, palette == PVEffect);
    });
  }
  return PnlElemTools;
}

void TPageEditSheet::ShowToolPage(int page) {
  PcElemTools->setCurrentIndex(page);
  const QToolButton* buttons[] = {BtnElement, BtnClipart, BtnEffect};
  for (int i = 0; i < 3; ++i) {
    auto* button = const_cast<QToolButton*>(buttons[i]);
    button->setChecked(i == page);
    QPalette colours = button->palette();
    colours.setColor(QPalette::ButtonText, i == page ? QColor(Qt::white) : kToolCaption);
    colours.setColor(QPalette::Button, i == page ? QColor(0x55, 0x5E, 0x67) : QColor(0xF2, 0xF2, 0xF4));
    button->setPalette(colours);
    button->setAutoFillBackground(true);
  }
}

void TPageEditSheet::FillPalettes() {
  FillClipartCategories();
  FillEffectList();
}

void TPageEditSheet::FillClipartCategories() {
  {
    const QSignalBlocker blocker(CbxElemCategory);
    CbxElemCategory->clear();
    for (const std::string& category : ClipartCategories()) CbxElemCategory->addItem(QString::fromStdString(category));
    const int chosen = CbxElemCategory->findText(QString::fromLatin1(kDefaultClipartCategory));
    CbxElemCategory->setCurrentIndex(chosen);
  }
  FillCategory(CbxElemCategory->currentText());
}

void TPageEditSheet::FillEffectList() {
  PVEffect->clear();
  for (const std::string& file : EffectFiles()) AddPaletteCell(PVEffect, file, true);
}

void TPageEditSheet::FillCategory(const QString& category) {
  PVElem->clear();
  if (category.isEmpty()) return;
  for (const std::string& file : ClipartFiles(category.toStdString())) {
    AddPaletteCell(PVElem, file);
  }
}

void TPageEditSheet::AddToolChanged() {
  const TAddTool tool = editor_->Elements().AddTool();
  for (const auto& [button, kind] : addButtons_) button->setChecked(kind == tool);
  movie_->setCursor(editor_->EditorCrosshair() ? Qt::CrossCursor : Qt::ArrowCursor);
}

// ---- right panel ---------------------------------------------------------------------------------

QWidget* TPageEditSheet::BuildRightPanel(QWidget* parent) {
  pcPageElems = new QTabWidget(parent);
  pcPageElems->setObjectName(QStringLiteral("pcPageElems"));
  pcPageElems->setFixedWidth(256);
  tsPageProp = BuildPropertiesTab(pcPageElems);
  tsElems = BuildElementsTab(pcPageElems);
  pcPageElems->addTab(tsPageProp, QStringLiteral("Page Properties"));
  pcPageElems->addTab(tsElems, QStringLiteral("Elements"));
  return pcPageElems;
}

QWidget* TPageEditSheet::BuildPropertiesTab(QWidget* parent) {
  auto* tab = new QWidget(parent);
  tab->setObjectName(QStringLiteral("tsPageProp"));
  auto* column = new QVBoxLayout(tab);
  auto applyButton = [tab](const char* name) {
    auto* button = new QToolButton(tab);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QStringLiteral("Apply to all"));
    return button;
  };
  auto line = [column](std::initializer_list<QWidget*> widgets) {
    auto* row = new QHBoxLayout;
    for (QWidget* widget : widgets) row->addWidget(widget);
    column->addLayout(row);
  };

  CbxSimplePage = new QCheckBox(QStringLiteral("Use Landscape Mode"), tab);
  CbxSimplePage->setObjectName(QStringLiteral("CbxSimplePage"));
  BtnApplyToAllSimple = applyButton("BtnApplyToAllSimple");
  line({CbxSimplePage, BtnApplyToAllSimple});

  CePageBgColor = new TColorEdit(tab);
  CePageBgColor->setObjectName(QStringLiteral("CePageBgColor"));
  BtnApplyToAllBg = applyButton("BtnApplyToAllBg");
  line({Label(tab, "lbPageBgColor", QStringLiteral("Background Color")), CePageBgColor, BtnApplyToAllBg});

  TbPageBgAlpha = Slider(tab, "TbPageBgAlpha", 10);
  lbBgAlphaNum = Label(tab, "lbBgAlphaNum", QStringLiteral("10"));
  line({Label(tab, "lbBgAlpha", QStringLiteral("Bg Transparency:")), TbPageBgAlpha, lbBgAlphaNum});

  TbPageDividingLine = Slider(tab, "TbPageDividingLine", 5);
  lbDivideLineNum = Label(tab, "lbDivideLineNum", QStringLiteral("5"));
  BtnApplyToAllDividingLine = applyButton("BtnApplyToAllDividingLine");
  line({Label(tab, "lbDividingLine", QStringLiteral("Dividing Line:")), TbPageDividingLine, lbDivideLineNum,
        BtnApplyToAllDividingLine});

  TbPageShadows = Slider(tab, "TbPageShadows", 5);
  lbShadowsNum = Label(tab, "lbShadowsNum", QStringLiteral("5"));
  BtnApplyToAllShadows = applyButton("BtnApplyToAllShadows");
  line({Label(tab, "lbShadows", QStringLiteral("Shadows:")), TbPageShadows, lbShadowsNum, BtnApplyToAllShadows});

  auto* position = new QGroupBox(QStringLiteral("Content Position"), tab);
  position->setObjectName(QStringLiteral("gbContentPosition"));
  auto* form = new QFormLayout(position);
  EdtPageLeft = NumberEdit(position, "EdtPageLeft", -9999);
  EdtPageTop = NumberEdit(position, "EdtPageTop", -9999);
  EdtPageWd = NumberEdit(position, "EdtPageWd", 0);
  EdtPageHt = NumberEdit(position, "EdtPageHt", 0);
  form->addRow(QStringLiteral("Left"), EdtPageLeft);
  form->addRow(QStringLiteral("Top"), EdtPageTop);
  form->addRow(QStringLiteral("Width"), EdtPageWd);
  form->addRow(QStringLiteral("Height"), EdtPageHt);
  CbxPageKeepAspect = new QCheckBox(QStringLiteral("Keep aspect ratio"), position);
  CbxPageKeepAspect->setObjectName(QStringLiteral("CbxPageKeepAspect"));
  form->addRow(CbxPageKeepAspect);
  BmpApplyToAllPagePos = new QToolButton(position);
  BmpApplyToAllPagePos->setObjectName(QStringLiteral("BmpApplyToAllPagePos"));
  BmpApplyToAllPagePos->setText(QStringLiteral("Apply to all"));
  form->addRow(BmpApplyToAllPagePos);
  column->addWidget(position);
  column->addStretch(1);

  connect(CePageBgColor, &TColorEdit::ColorChanged, this, [this] { PropertyChanged(TPagePropertySender::Color); });
  const std::pair<QSlider*, TPagePropertySender> sliders[] = {{TbPageBgAlpha, TPagePropertySender::Transparency},
                                                              {TbPageDividingLine, TPagePropertySender::DividingLine},
                                                              {TbPageShadows, TPagePropertySender::Shadows}};
  for (const auto& [slider, sender] : sliders) {
    connect(slider, &QSlider::valueChanged, this, [this, sender = sender] { PropertyChanged(sender); });
    connect(slider, &QSlider::sliderReleased, this, [this] { PropertyChanged(TPagePropertySender::None); });
  }
  const std::pair<QLineEdit*, TPagePropertySender> edits[] = {{EdtPageLeft, TPagePropertySender::Left},
                                                              {EdtPageTop, TPagePropertySender::Top},
                                                              {EdtPageWd, TPagePropertySender::Width},
                                                              {EdtPageHt, TPagePropertySender::Height}};
  for (const auto& [edit, sender] : edits)
    connect(edit, &QLineEdit::textChanged, this, [this, sender = sender] { PropertyChanged(sender); });
  connect(CbxPageKeepAspect, &QCheckBox::toggled, this, [this] { PropertyChanged(TPagePropertySender::KeepAspect); });
  connect(CbxSimplePage, &QCheckBox::clicked, this, [this] {
    TPagePropertyFields fields = Fields();
    editor_->Properties().LandscapeClicked(fields);
    ShowPositionFields(fields);
  });

  connect(BmpApplyToAllPagePos, &QToolButton::clicked, this, [this] { editor_->Properties().ApplyPositionToAll(); });
  connect(BtnApplyToAllBg, &QToolButton::clicked, this,
          [this] { ApplyToAll(ApplyToAllPageBg(controller_.Book(), editor_->Current())); });
  connect(BtnApplyToAllDividingLine, &QToolButton::clicked, this,
          [this] { ApplyToAll(ApplyToAllPageDividingLine(controller_.Book(), editor_->Current())); });
  connect(BtnApplyToAllShadows, &QToolButton::clicked, this,
          [this] { ApplyToAll(ApplyToAllPageShadow(controller_.Book(), editor_->Current())); });
  connect(BtnApplyToAllSimple, &QToolButton::clicked, this, [this] {
    ApplyToAll(ApplyToAllPageSimple(
        controller_.Book(), controller_.Project(), editor_->Current(),
        [this](TMPage& page, bool landscape) { editor_->Properties().SetPageLandscape(page, landscape); }));
  });
  return tab;
}

void TPageEditSheet::ApplyToAll(bool changed) {
  if (!changed) return;
  controller_.SetModified(true);
  controller_.SetPreviewStale(true);
}

TPagePropertyFields TPageEditSheet::Fields() const {
  TPagePropertyFields fields;
  fields.color = CePageBgColor->ColorValue();
  fields.transparency = TbPageBgAlpha->value();
  fields.dividingLine = TbPageDividingLine->value();
  fields.shadows = TbPageShadows->value();
  fields.landscape = CbxSimplePage->isChecked();
  fields.left = EdtPageLeft->text().toStdString();
  fields.top = EdtPageTop->text().toStdString();
  fields.width = EdtPageWd->text().toStdString();
  fields.height = EdtPageHt->text().toStdString();
  fields.keepAspect = CbxPageKeepAspect->isChecked();
  return fields;
}

void TPageEditSheet::PropertyChanged(TPagePropertySender sender) {
  TPagePropertyFields fields = Fields();
  editor_->Properties().Change(sender, fields);
  lbBgAlphaNum->setNum(fields.transparency);
  lbDivideLineNum->setNum(fields.dividingLine);
  lbShadowsNum->setNum(fields.shadows);
  ShowPositionFields(fields);
}

void TPageEditSheet::ShowPositionFields(const TPagePropertyFields& fields) {
  const std::pair<QLineEdit*, const std::string*> edits[] = {
      {EdtPageLeft, &fields.left}, {EdtPageTop, &fields.top}, {EdtPageWd, &fields.width}, {EdtPageHt, &fields.height}};
  for (const auto& [edit, text] : edits) {
    const QString value = QString::fromStdString(*text);
    if (edit->text() == value) continue;
    const QSignalBlocker blocker(edit);
    edit->setText(value);
  }
}

void TPageEditSheet::ShowPageProperties(const TPagePropertyFields& fields) {
  const QSignalBlocker blockColor(CePageBgColor), blockAlpha(TbPageBgAlpha), blockLine(TbPageDividingLine),
      blockShadows(TbPageShadows), blockSimple(CbxSimplePage);
  CePageBgColor->SetColorValue(fields.color);
  TbPageBgAlpha->setValue(fields.transparency);
  TbPageDividingLine->setValue(fields.dividingLine);
  TbPageShadows->setValue(fields.shadows);
  CbxSimplePage->setChecked(fields.landscape);
  lbBgAlphaNum->setNum(fields.transparency);
  lbDivideLineNum->setNum(fields.dividingLine);
  lbShadowsNum->setNum(fields.shadows);
  ShowPositionFields(fields);
}

void TPageEditSheet::SetLandscapeBoxVisible(bool visible) {
  CbxSimplePage->setVisible(visible);
  BtnApplyToAllSimple->setVisible(visible);
}

void TPageEditSheet::ShowPagePropertiesTab() { pcPageElems->setCurrentWidget(tsPageProp); }

QWidget* TPageEditSheet::BuildElementsTab(QWidget* parent) {
  auto* tab = new QWidget(parent);
  tab->setObjectName(QStringLiteral("tsElems"));
  auto* column = new QVBoxLayout(tab);
  LbElem = new QListWidget(tab);
  LbElem->setObjectName(QStringLiteral("LbElem"));
  column->addWidget(LbElem, 1);
  auto* buttons = new QHBoxLayout;
  BtnUpElem = ToolButton(tab, "BtnUpElem", QStringLiteral("Up"));
  BtnDownElem = ToolButton(tab, "BtnDownElem", QStringLiteral("Down"));
  BtnDeleteElem = ToolButton(tab, "BtnDeleteElem", QStringLiteral("Delete"));
  for (QToolButton* button : {BtnUpElem, BtnDownElem, BtnDeleteElem}) buttons->addWidget(button);
  column->addLayout(buttons);
  connect(LbElem, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { editor_->Elements().ListClick(LbElem->row(item)); });
  connect(LbElem, &QListWidget::itemDoubleClicked, this, [this] { editor_->Elements().EditSelected(); });
  connect(BtnUpElem, &QToolButton::clicked, this, [this] { editor_->Elements().MoveUp(); });
  connect(BtnDownElem, &QToolButton::clicked, this, [this] { editor_->Elements().MoveDown(); });
  connect(BtnDeleteElem, &QToolButton::clicked, this, [this] { editor_->Elements().DeleteSelected(); });
  return tab;
}

void TPageEditSheet::ElementListChanged() {
  const TElementList& list = editor_->Elements();
  {
    const QSignalBlocker blocker(LbElem);
    const std::vector<std::string>& items = list.Items();
    bool same = LbElem->count() == static_cast<int>(items.size());
    for (int i = 0; same && i < LbElem->count(); ++i) same = LbElem->item(i)->text().toStdString() == items[i];
    if (!same) {
      LbElem->clear();
      for (const std::string& text : items) LbElem->addItem(QString::fromStdString(text));
    }
    LbElem->setCurrentRow(list.Selected());
    if (list.Selected() < 0) LbElem->clearSelection();
  }
  BtnUpElem->setEnabled(list.UpEnabled());
  BtnDownElem->setEnabled(list.DownEnabled());
  BtnDeleteElem->setEnabled(list.DeleteEnabled());
  if (pmElem) {
    miEditElem->setEnabled(list.EditEnabled());
    miDeleteElem->setEnabled(list.DeleteEnabled());
    miUpElem->setEnabled(list.UpEnabled());
    miDownElem->setEnabled(list.DownEnabled());
  }
}

void TPageEditSheet::ShowElementsTab() { pcPageElems->setCurrentWidget(tsElems); }

// ---- the YouTube check ---------------------------------------------------------------------------

bool TPageEditSheet::WaitForYouTubeCheck(int timeoutMs) {
  QDialog wait(pcPageElems->window());
  wait.setObjectName(QStringLiteral("frmYouTubeWait"));
  wait.setWindowTitle(QStringLiteral("YouTube"));
  auto* column = new QVBoxLayout(&wait);
  column->addWidget(new QLabel(QStringLiteral("Checking the YouTube video..."), &wait));
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), &wait);
  cancel->setObjectName(QStringLiteral("BtnCancel"));
  column->addWidget(cancel, 0, Qt::AlignRight);
  connect(cancel, &QPushButton::clicked, &wait, &QDialog::reject);
  // The movie may never answer (no network, no player): the wait ends by itself.
  QTimer::singleShot(timeoutMs, &wait, [&wait] {
    WriteLog("[MainForm.AddYouTubeElement]: no answer from the page editor");
    wait.reject();
  });
  YouTubeWait = &wait;
  const int result = wait.exec();
  YouTubeWait = nullptr;
  return result == QDialog::Accepted;
}

void TPageEditSheet::CloseYouTubeWait(bool ok) {
  if (!YouTubeWait) return;
  if (ok)
    YouTubeWait->accept();
  else
    YouTubeWait->reject();
}

// ---- the editor's place, drops and keys ------------------------------------------------------------

void TPageEditSheet::FitPageEditor() {
  const auto place = editor_->Bridge().FitPageEditor(pageView_->width(), pageView_->height());
  if (place)
    movie_->setGeometry(place->Left, place->Top, place->Width, place->Height);
  else  // no page yet: the editor fills its panel
    movie_->setGeometry(1, 1, std::max(0, pageView_->width() - 2), std::max(0, pageView_->height() - 2));
  pageView_->update();
}

bool TPageEditSheet::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pageView_ && event->type() == QEvent::Resize) {
    FitPageEditor();
  } else if (event->type() == QEvent::MouseMove && (watched == PVElem->viewport() || watched == PVEffect->viewport())) {
    // A palette drags as soon as the mouse moves with the button down, without the usual distance.
    auto* mouse = static_cast<QMouseEvent*>(event);
    QListWidget* palette = watched == PVElem->viewport() ? PVElem : PVEffect;
    QListWidgetItem* item = palette->itemAt(mouse->position().toPoint());
    if (!(mouse->buttons() & Qt::LeftButton) || !item) return false;
    palette->setCurrentItem(item);
    auto* drag = new QDrag(palette);
    auto* data = new QMimeData;
    data->setText(item->data(kFileRole).toString());
    drag->setMimeData(data);
    drag->setPixmap(item->icon().pixmap(palette->iconSize()));
    drag->exec(Qt::CopyAction);
    return true;
  } else if ((watched == LbElem || watched == movie_) && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // The keypad's decimal key has a virtual key of its own, which Qt's key number does not tell.
    const bool keypad = key->modifiers() & Qt::KeypadModifier;
    if (keypad && (key->key() == Qt::Key_Period || key->key() == Qt::Key_Comma)) {
      editor_->KeyDown(kVkDecimal);
      return watched == LbElem;
    }
    // The editor reports Delete through its own key event.
    if (watched == LbElem && VirtualKeyOf(key->key()) == kVkDelete) {
      editor_->KeyDown(kVkDelete);
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

// ---- element dialogs --------------------------------------------------------------------------------

int TPageEditSheet::EditTextElement(TMTxt& element) { return ::EditTextElement(element); }
int TPageEditSheet::EditLinkElement(TMTxt& element) { return ::EditLinkElement(element); }
int TPageEditSheet::EditVideoElement(TMVid& element) { return ::EditVideoElement(element); }
int TPageEditSheet::EditAreaElement(TMArea& element) { return ::EditAreaElement(element); }
int TPageEditSheet::EditImageElement(TMImg& element) { return ::EditImageElement(element); }
int TPageEditSheet::EditSwfElement(TMImg& element) { return ::EditSwfElement(element); }
int TPageEditSheet::EditSoundElement(TMSnd& element) { return ::EditSoundElement(element); }
int TPageEditSheet::EditYouTubeElement(TMImg& element) { return ::EditYouTubeElement(element); }
