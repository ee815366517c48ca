/*
 * Keeps three groups of Qt widgets in step with the project and book models. A change by the user
 * runs the handler that Watch connected, which takes a snapshot of the widgets, has a free
 * function write it to the model and then calls the owner's callbacks. The loaders go the other
 * way and show a snapshot with signals blocked, so that filling the widgets does not write back.
 * Zoom has its own widget list, struct and handler. The owner must set Project, and Book for zoom,
 * before a loader or handler runs; OnChanged and AskApplyHint may stay empty.
 */
#include "ui/MainSettingsPanel.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <climits>

#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/QBProjects.h"
#include "model/uPathConfig.h"
#include "platform/ui_services.h"
#include "ui/ColorEdit.h"
#include "ui/frmViewBg.h"

namespace {

// Both directions use UTF-8, so accented or non-Latin text survives the trip between widget and
// model.
QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// These are suggestions only: the boxes that list them are editable, so a size such as 13 can be
// typed or loaded too.
const char* const kSizes[] = {"8", "9", "10", "12", "14", "16", "18", "20", "24", "30", "36"};

// Packs the widgets to the left: the stretch at the end takes the spare width. The layout makes
// the new row widget their parent, and the row has no parent itself until the form's addRow takes
// it.
QWidget* Row(std::initializer_list<QWidget*> widgets) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  for (QWidget* widget : widgets) layout->addWidget(widget);
  layout->addStretch(1);
  return row;
}

// For the boxes with a fixed choice. "tile" selects "Tile", and ReadControls then returns the
// list's spelling. With no match the box goes blank, and ReadControls returns an empty string for
// it.
void SelectText(QComboBox* box, const std::string& text) {
  box->setCurrentIndex(box->findText(Q(text), Qt::MatchFixedString));  // case-insensitive; -1 when none
}

}  // namespace

// Tests base classes, so both integer and decimal spin boxes count as SpinEdit. An editable combo
// box is Other, because the box itself is the sender and not the line edit inside it. A null
// control is Other as well, since qobject_cast passes null through.
TControlKind ControlKindOf(const QObject* control) {
  if (qobject_cast<const QAbstractSpinBox*>(control)) return TControlKind::SpinEdit;
  if (qobject_cast<const QSlider*>(control)) return TControlKind::TrackBar;
  if (qobject_cast<const QLineEdit*>(control)) return TControlKind::TextEdit;
  return TControlKind::Other;
}

// Returns the widget in its own type, so creating, naming and assigning fit in one expression. The
// template is defined here and not in the header, so it can be used in this source file only.
template <typename W>
W* TMainSettingsPanel::Named(W* widget, const char* name) {
  // The object name is more than a label: OnMainSettingChange passes it to WriteMainSettings to
  // say which control changed, so a renamed widget reports itself differently.
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// ReadControls reads widgets of all three groups, and their pointers have no value until the
// builders set them. No change handler may therefore run before the last builder returns; Project
// is still empty until then too. For this reason the builders give a widget its starting value
// first and pass it to Watch last.
TMainSettingsPanel::TMainSettingsPanel(QObject* owner) : QObject(owner) {
  BuildMainSettings();
  BuildMagazine();
  BuildOtherSettings();
}

// The faces are made without a parent. Whoever places one in a window gives it to a Qt parent,
// which then owns it with all its controls. Repeated calls return the same widget.
QWidget* TMainSettingsPanel::MainSettingsGroup() { return main_; }
QWidget* TMainSettingsPanel::MagazineGroup() { return magazine_; }
QWidget* TMainSettingsPanel::OtherSettingsGroup() { return other_; }

// Puts the widget on the list that ShowControls or ShowZoomControls silences, and connects its
// change signal to the matching handler. Both belong together: a connected widget missing from the
// list would write to the model while a loader fills it. A widget of a type not tested below is
// listed but reports nothing.
void TMainSettingsPanel::Watch(QWidget* widget, bool zoom) {
  (zoom ? zoomControls_ : controls_).push_back(widget);
  // The lambda drops the signal's own argument, as the handlers read all values from the widgets
  // again. It carries the widget along so that the handler knows its sender.
  auto handler = [this, widget, zoom] {
    if (zoom)
      EdtZoomChange(widget);
    else
      OnMainSettingChange(widget);
  };
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    // textChanged also fires when the program sets the text, unlike textEdited. EdtBgFileClick
    // relies on this to get the picked file stored.
    connect(edit, &QLineEdit::textChanged, this, handler);
  } else if (auto* box = qobject_cast<QComboBox*>(widget)) {
    // In an editable box this fires while text is being typed, so a handler can meet a
    // half-finished size.
    connect(box, &QComboBox::currentTextChanged, this, handler);
  } else if (auto* check = qobject_cast<QAbstractButton*>(widget); check && !qobject_cast<TColorEdit*>(widget)) {
    // The condition leaves out TColorEdit so that it reaches its own branch: toggled would not
    // report a new colour.
    connect(check, &QAbstractButton::toggled, this, handler);
  } else if (auto* colour = qobject_cast<TColorEdit*>(widget)) {
    connect(colour, &TColorEdit::ColorChanged, this, handler);
  } else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
    // The two spin box types need a branch each, because valueChanged is declared in each class
    // and not in their common base QAbstractSpinBox.
    connect(spin, &QSpinBox::valueChanged, this, handler);
  } else if (auto* real = qobject_cast<QDoubleSpinBox*>(widget)) {
    connect(real, &QDoubleSpinBox::valueChanged, this, handler);
  } else if (auto* slider = qobject_cast<QSlider*>(widget)) {
    connect(slider, &QSlider::valueChanged, this, handler);
  }
}

// Builds title, page numbers and background. The connections come at the end, after every item and
// starting value is in place, because filling a combo box or checking a button already emits
// change signals.
void TMainSettingsPanel::BuildMainSettings() {
  main_ = new QWidget;
  main_->setObjectName(QStringLiteral("PnlMainSettings"));
  auto* form = new QFormLayout(main_);
  const QStringList families = QFontDatabase::families();
  // The list is filled here but the box stays editable, which also lets ShowControls put in a size
  // that is not listed.
  auto sizeBox = [](QComboBox* box) {
    box->setEditable(true);
    for (const char* size : kSizes) box->addItem(QString::fromLatin1(size));
    box->setFixedWidth(56);
    return box;
  };
  auto fontBox = [&families](QComboBox* box) {
    // Editable, so a font this system lacks keeps its name.
    box->setEditable(true);
    box->addItems(families);
    box->setMinimumWidth(130);
    return box;
  };
  auto styleButton = [this](const char* name, const char* caption) {
    auto* button = Named(new QToolButton, name);
    button->setText(QString::fromLatin1(caption));
    button->setCheckable(true);
    return button;
  };

  EdtTitle = Named(new QLineEdit, "EdtTitle");
  CeTitle = Named(new TColorEdit, "CeTitle");
  CbxTitleSize = sizeBox(Named(new QComboBox, "CbxTitleSize"));
  CbTitleFont = fontBox(Named(new QComboBox, "CbTitleFont"));
  EdtTitleURL = Named(new QLineEdit, "EdtTitleURL");
  BtnTitleBold = styleButton("BtnTitleBold", "B");
  BtnTitleItalic = styleButton("BtnTitleItalic", "I");
  BtnTitleUnderline = styleButton("BtnTitleUnderline", "U");
  form->addRow(QStringLiteral("Title"), EdtTitle);
  form->addRow(QStringLiteral("Font"),
               Row({CbTitleFont, CbxTitleSize, CeTitle, BtnTitleBold, BtnTitleItalic, BtnTitleUnderline}));
  form->addRow(QStringLiteral("URL"), EdtTitleURL);

  CbxPagination = Named(new QCheckBox(QStringLiteral("Pagination")), "CbxPagination");
  // The check box sits outside this group box. ShowEnabledStates can then disable the whole box,
  // and its children with it, while pagination can still be switched on again.
  gbPagination = Named(new QGroupBox, "gbPagination");
  auto* pagination = new QHBoxLayout(gbPagination);
  pagination->setContentsMargins(4, 2, 4, 2);
  CePageNum = Named(new TColorEdit, "CePageNum");
  CbxPageNumSize = sizeBox(Named(new QComboBox, "CbxPageNumSize"));
  CbxPageNumFont = fontBox(Named(new QComboBox, "CbxPageNumFont"));
  BtnPageNumBold = styleButton("BtnPageNumBold", "B");
  BtnPageNumItalic = styleButton("BtnPageNumItalic", "I");
  BtnPageNumUnderLine = styleButton("BtnPageNumUnderLine", "U");
  // The list type is spelled out because the pointers have different types, from which a bare
  // brace list could not be deduced.
  for (QWidget* w : std::initializer_list<QWidget*>{CbxPageNumFont, CbxPageNumSize, CePageNum, BtnPageNumBold,
                                                    BtnPageNumItalic, BtnPageNumUnderLine})
    pagination->addWidget(w);
  pagination->addStretch(1);
  form->addRow(CbxPagination);
  form->addRow(gbPagination);

  rbBgColor = Named(new QRadioButton(QStringLiteral("Color")), "rbBgColor");
  rbBgFile = Named(new QRadioButton(QStringLiteral("Picture")), "rbBgFile");
  // The two buttons end up in different rows and so have different parents. Qt makes radio buttons
  // exclusive by themselves only among siblings, so without this group both could be checked at
  // once.
  auto* kinds = new QButtonGroup(main_);
  kinds->addButton(rbBgColor);
  kinds->addButton(rbBgFile);
  rbBgColor->setChecked(true);
  CeBgColor1 = Named(new TColorEdit, "CeBgColor1");
  CeBgColor2 = Named(new TColorEdit, "CeBgColor2");
  CbxBgUseGradient = Named(new QCheckBox(QStringLiteral("Gradient")), "CbxBgUseGradient");
  CbxBgGradientType = Named(new QComboBox, "CbxBgGradientType");
  CbxBgGradientType->addItems({QStringLiteral("linear-h"), QStringLiteral("linear-v"), QStringLiteral("radial")});
  EdtBgFile = Named(new QLineEdit, "EdtBgFile");
  EdtBgFileButton = Named(new QToolButton, "EdtBgFileButton");
  EdtBgFileButton->setText(QStringLiteral("..."));
  BtnViewBg = Named(new QPushButton(QStringLiteral("Background...")), "BtnViewBg");
  CbxBgFillType = Named(new QComboBox, "CbxBgFillType");
  CbxBgFillType->addItems({QStringLiteral("Tile"), QStringLiteral("Stretch"), QStringLiteral("Center")});
  tbBgAlpha = Named(new QSlider(Qt::Horizontal), "tbBgAlpha");
  // ReadControls hands on this maximum with the position, so the range can change without the
  // reader of the struct assuming 10.
  tbBgAlpha->setRange(0, 10);
  tbBgAlpha->setFixedWidth(110);
  lbBgAlpha = Named(new QLabel(QStringLiteral("0%")), "lbBgAlpha");
  auto* background = new QLabel(QStringLiteral("Background"));
  background->setObjectName(QStringLiteral("lbBackground"));
  // font() gives read-only access, so a copy is changed and set back.
  QFont bold = background->font();
  bold.setBold(true);
  background->setFont(bold);
  form->addRow(background);
  form->addRow(Row({rbBgColor, CeBgColor1, CbxBgUseGradient, CeBgColor2, CbxBgGradientType}));
  form->addRow(Row({rbBgFile, EdtBgFile, EdtBgFileButton, BtnViewBg}));
  form->addRow(QStringLiteral("Fill"), Row({CbxBgFillType, tbBgAlpha, lbBgAlpha}));
  connect(EdtBgFileButton, &QToolButton::clicked, this, [this] { EdtBgFileClick(); });
  connect(BtnViewBg, &QPushButton::clicked, this, [this] { BtnViewBgClick(); });

  for (QWidget* w : std::initializer_list<QWidget*>{
           EdtTitle,       CeTitle,           CbxTitleSize,        CbTitleFont,      EdtTitleURL,      BtnTitleBold,
           BtnTitleItalic, BtnTitleUnderline, CbxPagination,       CePageNum,        CbxPageNumSize,   CbxPageNumFont,
           BtnPageNumBold, BtnPageNumItalic,  BtnPageNumUnderLine, rbBgFile,         EdtBgFile,        CbxBgFillType,
           tbBgAlpha,      CeBgColor1,        CeBgColor2,          CbxBgUseGradient, CbxBgGradientType})
    Watch(w, false);
  // Exclusive buttons toggle together, so connecting both would run the handler twice for one
  // click. It is still listed, so that ShowControls silences it like the others.
  controls_.push_back(rbBgColor);  // its twin rbBgFile reports the change
}

// Builds the book's behaviour settings. They share controls_, the snapshot struct and
// OnMainSettingChange with the main settings, so a change here also reads and passes on the title
// and background values.
void TMainSettingsPanel::BuildMagazine() {
  magazine_ = new QWidget;
  magazine_->setObjectName(QStringLiteral("PnlMagazine"));
  auto* form = new QFormLayout(magazine_);
  auto whole = [this](const char* name) {
    auto* spin = Named(new QSpinBox, name);
    // A spin box starts with the range 0 to 99 and setValue clamps to it. Without the wide range a
    // stored margin of 150 would show as 99 and be read back as 99, and a negative one would
    // become 0.
    spin->setRange(INT_MIN + 1, INT_MAX);
    spin->setFixedWidth(80);
    return spin;
  };
  // The limits and decimals also shape loaded values. With the range -0.5 to 0.5 and one decimal,
  // a spine of 0.8 shows as 0.5, and ReadControls returns what is shown.
  auto real = [this](const char* name, double low, double high, int decimals) {
    auto* spin = Named(new QDoubleSpinBox, name);
    spin->setRange(low, high);
    spin->setSingleStep(0.1);
    spin->setDecimals(decimals);
    spin->setFixedWidth(80);
    return spin;
  };
  auto check = [this](const char* name, const char* caption) {
    return Named(new QCheckBox(QString::fromLatin1(caption)), name);
  };
  EdtMarginLeft = whole("EdtMarginLeft");
  EdtMarginRight = whole("EdtMarginRight");
  EdtMarginTop = whole("EdtMarginTop");
  EdtMarginBottom = whole("EdtMarginBottom");
  EdtGA = Named(new QLineEdit, "EdtGA");
  CbxRight2Left = check("CbxRight2Left", "Right to left");
  CbxHardCover = check("CbxHardCover", "Hard cover");
  CbxHardPage = check("CbxHardPage", "Hard page");
  CbxCanClose = check("CbxCanClose", "Can close the book");
  CbxCenterCover = check("CbxCenterCover", "Center the cover");
  CbxPassword = check("CbxPassword", "Password");
  EdtPassword = Named(new QLineEdit, "EdtPassword");
  EdtPWStartPage = whole("EdtPWStartPage");
  EdtDragArea = Named(new QLineEdit, "EdtDragArea");
  EdtDragRange = Named(new QLineEdit, "EdtDragRange");
  EdtSlideDelay = real("EdtSlideDelay", 0.1, 99999, 1);
  CbxSlideRepeat = check("CbxSlideRepeat", "Repeat");
  Cbxslidestart = check("Cbxslidestart", "Auto play at start");
  CbxShowArrow = check("CbxShowArrow", "Use build-in flip arrow");
  EdtPageThickness = real("EdtPageThickness", 0, 5, 1);
  EdtSpine = real("EdtSpine", -0.5, 0.5, 1);
  CESpineColor = Named(new TColorEdit, "CESpineColor");
  EdtFlipSpeed = real("EdtFlipSpeed", 0, 1, 1);
  EdtFlipSpeed->setToolTip(QStringLiteral("1 means instant."));
  // Made by hand because whole() would allow negative numbers, while here 0 is the lowest value
  // and has a meaning of its own.
  EdtMaxLoaded = Named(new QSpinBox, "EdtMaxLoaded");
  EdtMaxLoaded->setRange(0, 99999);
  EdtMaxLoaded->setFixedWidth(80);
  EdtMaxLoaded->setToolTip(QStringLiteral("0 means load all"));
  CbxCornerHint = check("CbxCornerHint", "Corner hint");
  CbxFullscreenOpened = check("CbxFullscreenOpened", "Fullscreen mode when opened");

  auto caption = [](const char* text) { return new QLabel(QString::fromLatin1(text)); };
  // Narrower than the width whole() has set, so that two margins and their captions fit in a row.
  for (QSpinBox* margin : {EdtMarginLeft, EdtMarginRight, EdtMarginTop, EdtMarginBottom}) margin->setFixedWidth(70);
  EdtPassword->setFixedWidth(110);
  EdtPWStartPage->setFixedWidth(70);
  form->addRow(QStringLiteral("Margins"), Row({caption("Left"), EdtMarginLeft, caption("Right"), EdtMarginRight}));
  // The empty label keeps this row in the field column, below the first margins. A row added
  // without any label would span both columns.
  form->addRow(QString(), Row({caption("Top"), EdtMarginTop, caption("Bottom"), EdtMarginBottom}));
  form->addRow(QStringLiteral("Google Analytics"), EdtGA);
  form->addRow(Row({CbxRight2Left, CbxHardCover, CbxHardPage}));
  form->addRow(Row({CbxCanClose, CbxCenterCover}));
  form->addRow(CbxCornerHint);
  form->addRow(Row({CbxPassword, EdtPassword, caption("from page"), EdtPWStartPage}));
  form->addRow(QStringLiteral("Drag area"), EdtDragArea);
  form->addRow(QStringLiteral("Drag range"), EdtDragRange);
  form->addRow(QStringLiteral("Auto play delay"), EdtSlideDelay);
  form->addRow(Row({Cbxslidestart, CbxSlideRepeat}));
  form->addRow(CbxShowArrow);
  form->addRow(QStringLiteral("Page thickness"), EdtPageThickness);
  form->addRow(QStringLiteral("Spine"), Row({EdtSpine, CESpineColor}));
  form->addRow(QStringLiteral("Flip Speed"), EdtFlipSpeed);
  form->addRow(QStringLiteral("Pages loaded"), EdtMaxLoaded);
  form->addRow(CbxFullscreenOpened);
  for (QWidget* w : std::initializer_list<QWidget*>{
           EdtMarginLeft,  EdtMarginRight,     EdtMarginTop, EdtMarginBottom, EdtGA,          CbxRight2Left,
           CbxHardCover,   CbxHardPage,        CbxCanClose,  CbxCenterCover,  CbxPassword,    EdtPassword,
           EdtPWStartPage, EdtDragArea,        EdtDragRange, EdtSlideDelay,   CbxSlideRepeat, Cbxslidestart,
           CbxShowArrow,   EdtPageThickness,   EdtSpine,     CESpineColor,    EdtFlipSpeed,   EdtMaxLoaded,
           CbxCornerHint,  CbxFullscreenOpened})
    Watch(w, false);
}

// Builds two sets that are stored by different routes: reflection and mini mode go through
// OnMainSettingChange, the zoom controls through EdtZoomChange. Each control must be watched with
// the flag of its own set, because the flag picks both the list and the handler.
void TMainSettingsPanel::BuildOtherSettings() {
  other_ = new QWidget;
  other_->setObjectName(QStringLiteral("PnlOtherSettings"));
  auto* form = new QFormLayout(other_);
  auto whole = [this](const char* name) {
    auto* spin = Named(new QSpinBox, name);
    spin->setRange(INT_MIN + 1, INT_MAX);
    spin->setFixedWidth(80);
    return spin;
  };
  CbxReflection = Named(new QCheckBox(QStringLiteral("Reflection")), "CbxReflection");
  TbReflectionAlpha = Named(new QSlider(Qt::Horizontal), "TbReflectionAlpha");
  TbReflectionAlpha->setRange(0, 100);
  TbReflectionAlpha->setFixedWidth(110);
  CbxReflectionFade = Named(new QCheckBox(QStringLiteral("Fade")), "CbxReflectionFade");
  EdtRefOffset = whole("EdtRefOffset");
  CbxMiniMode = Named(new QCheckBox(QStringLiteral("Mini mode")), "CbxMiniMode");
  EdtMiniWd = whole("EdtMiniWd");
  EdtMiniHt = whole("EdtMiniHt");
  form->addRow(Row({CbxReflection, TbReflectionAlpha, CbxReflectionFade, EdtRefOffset}));
  form->addRow(Row({CbxMiniMode, EdtMiniWd, EdtMiniHt}));
  for (QWidget* w : std::initializer_list<QWidget*>{CbxReflection, TbReflectionAlpha, CbxReflectionFade, EdtRefOffset,
                                                    CbxMiniMode, EdtMiniWd, EdtMiniHt})
    Watch(w, false);

  CbxZoomInStart = Named(new QCheckBox(QStringLiteral("Zoom in start")), "CbxZoomInStart");
  EdtZoom = Named(new QDoubleSpinBox, "EdtZoom");
  // A loaded zoom is clamped as well: 4 would show as 3 and be read back as 3.
  EdtZoom->setRange(0, 3);
  EdtZoom->setSingleStep(0.1);
  EdtZoom->setDecimals(2);
  RbZoomAuto = Named(new QRadioButton(QStringLiteral("Mouse Auto")), "RbZoomAuto");
  RbZoomDrag = Named(new QRadioButton(QStringLiteral("Mouse Drag")), "RbZoomDrag");
  // A separate group for each pair keeps the two choices independent, whatever parent the buttons
  // share: picking Mouse Auto cannot uncheck Fill Stage.
  auto* mouse = new QButtonGroup(other_);
  mouse->addButton(RbZoomAuto);
  mouse->addButton(RbZoomDrag);
  RbZoomDrag->setChecked(true);
  CbxWheelZoom = Named(new QCheckBox(QStringLiteral("Mouse wheel zoom")), "CbxWheelZoom");
  EdtZoomStep = Named(new QLineEdit(QStringLiteral("0.5, 1, 3, 5")), "EdtZoomStep");
  // Sends the key presses of this edit through eventFilter before the edit sees them.
  EdtZoomStep->installEventFilter(this);
  EdtZoomMin = Named(new QDoubleSpinBox, "EdtZoomMin");
  EdtZoomMin->setRange(0, 100);
  EdtZoomMin->setSingleStep(0.1);
  EdtZoomMin->setDecimals(2);
  CbxDZoom = Named(new QCheckBox(QStringLiteral("Double click zoom")), "CbxDZoom");
  RbAutoFix = Named(new QRadioButton(QStringLiteral("Fill Stage")), "RbAutoFix");
  RbMinStep = Named(new QRadioButton(QStringLiteral("Min Step")), "RbMinStep");
  auto* fix = new QButtonGroup(other_);
  fix->addButton(RbAutoFix);
  fix->addButton(RbMinStep);
  RbAutoFix->setChecked(true);
  form->addRow(Row({CbxZoomInStart, EdtZoom}));
  form->addRow(Row({RbZoomAuto, RbZoomDrag, CbxWheelZoom}));
  form->addRow(QStringLiteral("Zoom steps"), EdtZoomStep);
  form->addRow(QStringLiteral("Min zoom"), Row({EdtZoomMin, CbxDZoom}));
  form->addRow(Row({RbAutoFix, RbMinStep}));
  for (QWidget* w : std::initializer_list<QWidget*>{CbxZoomInStart, EdtZoom, RbZoomAuto, CbxWheelZoom, EdtZoomStep,
                                                    EdtZoomMin, CbxDZoom, RbAutoFix})
    Watch(w, true);
  // The second button of each pair is listed without a connection, as the first one's toggled
  // signal reports a change in either direction.
  zoomControls_.push_back(RbZoomDrag);
  zoomControls_.push_back(RbMinStep);
}

// ---- reading and showing -------------------------------------------------------------------------------

TMainSettingControls TMainSettingsPanel::ReadControls() const {
  // Takes every field from the screen, disabled controls included. The loaders and
  // OnMainSettingChange depend on a complete snapshot: a field left out here would reach the model
  // or the widget as the struct's default.
  TMainSettingControls c;
  c.EdtTitle = S(EdtTitle->text());
  c.CeTitle = CeTitle->ColorValue();
  c.CbxTitleSize = S(CbxTitleSize->currentText());
  c.CbTitleFont = S(CbTitleFont->currentText());
  c.EdtTitleURL = S(EdtTitleURL->text());
  c.BtnTitleBold = BtnTitleBold->isChecked();
  c.BtnTitleItalic = BtnTitleItalic->isChecked();
  c.BtnTitleUnderline = BtnTitleUnderline->isChecked();
  c.CbxPagination = CbxPagination->isChecked();
  c.CePageNum = CePageNum->ColorValue();
  c.CbxPageNumSize = S(CbxPageNumSize->currentText());
  c.CbxPageNumFont = S(CbxPageNumFont->currentText());
  c.BtnPageNumBold = BtnPageNumBold->isChecked();
  c.BtnPageNumItalic = BtnPageNumItalic->isChecked();
  c.BtnPageNumUnderLine = BtnPageNumUnderLine->isChecked();
  c.EdtMarginLeft = EdtMarginLeft->value();
  c.EdtMarginRight = EdtMarginRight->value();
  c.EdtMarginTop = EdtMarginTop->value();
  c.EdtMarginBottom = EdtMarginBottom->value();
  c.EdtGA = S(EdtGA->text());
  c.CbxRight2Left = CbxRight2Left->isChecked();
  c.CbxHardCover = CbxHardCover->isChecked();
  c.CbxHardPage = CbxHardPage->isChecked();
  c.CbxCanClose = CbxCanClose->isChecked();
  c.CbxCenterCover = CbxCenterCover->isChecked();
  c.CbxPassword = CbxPassword->isChecked();
  c.EdtPassword = S(EdtPassword->text());
  c.EdtPWStartPage = EdtPWStartPage->value();
  c.EdtDragArea = S(EdtDragArea->text());
  c.EdtDragRange = S(EdtDragRange->text());
  c.EdtSlideDelay = EdtSlideDelay->value();
  c.CbxSlideRepeat = CbxSlideRepeat->isChecked();
  c.Cbxslidestart = Cbxslidestart->isChecked();
  c.CbxShowArrow = CbxShowArrow->isChecked();
  c.EdtPageThickness = EdtPageThickness->value();
  c.EdtSpine = EdtSpine->value();
  c.CESpineColor = CESpineColor->ColorValue();
  c.EdtFlipSpeed = EdtFlipSpeed->value();
  c.EdtMaxLoaded = EdtMaxLoaded->value();
  c.CbxCornerHint = CbxCornerHint->isChecked();
  c.CbxReflection = CbxReflection->isChecked();
  c.TbReflectionAlpha = TbReflectionAlpha->value();
  c.CbxReflectionFade = CbxReflectionFade->isChecked();
  c.EdtRefOffset = EdtRefOffset->value();
  c.CbxMiniMode = CbxMiniMode->isChecked();
  c.EdtMiniWd = EdtMiniWd->value();
  c.EdtMiniHt = EdtMiniHt->value();
  c.CbxFullscreenOpened = CbxFullscreenOpened->isChecked();
  c.rbBgFile = rbBgFile->isChecked();
  c.EdtBgFile = S(EdtBgFile->text());
  c.CbxBgFillType = S(CbxBgFillType->currentText());
  c.tbBgAlpha = tbBgAlpha->value();
  c.tbBgAlphaMax = tbBgAlpha->maximum();
  // A label is no input, but ShowControls writes its text back. Without this line a loader that
  // leaves the background alone would replace the percentage on show.
  c.lbBgAlpha = S(lbBgAlpha->text());
  c.CeBgColor1 = CeBgColor1->ColorValue();
  c.CeBgColor2 = CeBgColor2->ColorValue();
  c.CbxBgUseGradient = CbxBgUseGradient->isChecked();
  c.CbxBgGradientType = S(CbxBgGradientType->currentText());
  return c;
}

// Writes a whole snapshot to the widgets. A new setting needs its line both here and in
// ReadControls. For the radio pair it checks the wanted button, because unchecking the checked
// button of an exclusive group has no effect.
void TMainSettingsPanel::ShowControls(const TMainSettingControls& c) {
  // The blockers last until the function returns. Without them the first setter that changes
  // something would run OnMainSettingChange, which would read a half-filled screen and write the
  // old values of the remaining widgets to the project.
  std::vector<std::unique_ptr<QSignalBlocker>> quiet;
  for (QWidget* w : controls_) quiet.push_back(std::make_unique<QSignalBlocker>(w));
  EdtTitle->setText(Q(c.EdtTitle));
  CeTitle->SetColorValue(c.CeTitle);
  CbxTitleSize->setCurrentText(Q(c.CbxTitleSize));
  CbTitleFont->setCurrentText(Q(c.CbTitleFont));
  EdtTitleURL->setText(Q(c.EdtTitleURL));
  BtnTitleBold->setChecked(c.BtnTitleBold);
  BtnTitleItalic->setChecked(c.BtnTitleItalic);
  BtnTitleUnderline->setChecked(c.BtnTitleUnderline);
  CbxPagination->setChecked(c.CbxPagination);
  CePageNum->SetColorValue(c.CePageNum);
  CbxPageNumSize->setCurrentText(Q(c.CbxPageNumSize));
  CbxPageNumFont->setCurrentText(Q(c.CbxPageNumFont));
  BtnPageNumBold->setChecked(c.BtnPageNumBold);
  BtnPageNumItalic->setChecked(c.BtnPageNumItalic);
  BtnPageNumUnderLine->setChecked(c.BtnPageNumUnderLine);
  EdtMarginLeft->setValue(static_cast<int>(c.EdtMarginLeft));
  EdtMarginRight->setValue(static_cast<int>(c.EdtMarginRight));
  EdtMarginTop->setValue(static_cast<int>(c.EdtMarginTop));
  EdtMarginBottom->setValue(static_cast<int>(c.EdtMarginBottom));
  EdtGA->setText(Q(c.EdtGA));
  CbxRight2Left->setChecked(c.CbxRight2Left);
  CbxHardCover->setChecked(c.CbxHardCover);
  CbxHardPage->setChecked(c.CbxHardPage);
  CbxCanClose->setChecked(c.CbxCanClose);
  CbxCenterCover->setChecked(c.CbxCenterCover);
  CbxPassword->setChecked(c.CbxPassword);
  EdtPassword->setText(Q(c.EdtPassword));
  EdtPWStartPage->setValue(static_cast<int>(c.EdtPWStartPage));
  EdtDragArea->setText(Q(c.EdtDragArea));
  EdtDragRange->setText(Q(c.EdtDragRange));
  EdtSlideDelay->setValue(c.EdtSlideDelay);
  CbxSlideRepeat->setChecked(c.CbxSlideRepeat);
  Cbxslidestart->setChecked(c.Cbxslidestart);
  CbxShowArrow->setChecked(c.CbxShowArrow);
  EdtPageThickness->setValue(c.EdtPageThickness);
  EdtSpine->setValue(c.EdtSpine);
  CESpineColor->SetColorValue(c.CESpineColor);
  EdtFlipSpeed->setValue(c.EdtFlipSpeed);
  EdtMaxLoaded->setValue(static_cast<int>(c.EdtMaxLoaded));
  CbxCornerHint->setChecked(c.CbxCornerHint);
  CbxReflection->setChecked(c.CbxReflection);
  TbReflectionAlpha->setValue(c.TbReflectionAlpha);
  CbxReflectionFade->setChecked(c.CbxReflectionFade);
  EdtRefOffset->setValue(static_cast<int>(c.EdtRefOffset));
  CbxMiniMode->setChecked(c.CbxMiniMode);
  EdtMiniWd->setValue(static_cast<int>(c.EdtMiniWd));
  EdtMiniHt->setValue(static_cast<int>(c.EdtMiniHt));
  CbxFullscreenOpened->setChecked(c.CbxFullscreenOpened);
  (c.rbBgFile ? rbBgFile : rbBgColor)->setChecked(true);
  EdtBgFile->setText(Q(c.EdtBgFile));
  SelectText(CbxBgFillType, c.CbxBgFillType);
  tbBgAlpha->setValue(c.tbBgAlpha);
  lbBgAlpha->setText(Q(c.lbBgAlpha));
  CeBgColor1->SetColorValue(c.CeBgColor1);
  CeBgColor2->SetColorValue(c.CeBgColor2);
  CbxBgUseGradient->setChecked(c.CbxBgUseGradient);
  SelectText(CbxBgGradientType, c.CbxBgGradientType);
  // Must follow the setters, as it reads the widgets again and not c.
  ShowEnabledStates();
}

TZoomControls TMainSettingsPanel::ReadZoomControls() const {
  TZoomControls z;
  z.CbxZoomInStart = CbxZoomInStart->isChecked();
  z.EdtZoom = EdtZoom->value();
  z.RbZoomAuto = RbZoomAuto->isChecked();
  z.CbxWheelZoom = CbxWheelZoom->isChecked();
  z.EdtZoomStep = S(EdtZoomStep->text());
  z.EdtZoomMin = EdtZoomMin->value();
  z.CbxDZoom = CbxDZoom->isChecked();
  z.RbAutoFix = RbAutoFix->isChecked();
  return z;
}

// Shows the zoom values in the same silence, but with the zoom list. It leaves the enabled states
// alone, since they are worked out from the other controls.
void TMainSettingsPanel::ShowZoomControls(const TZoomControls& z) {
  std::vector<std::unique_ptr<QSignalBlocker>> quiet;
  for (QWidget* w : zoomControls_) quiet.push_back(std::make_unique<QSignalBlocker>(w));
  CbxZoomInStart->setChecked(z.CbxZoomInStart);
  EdtZoom->setValue(z.EdtZoom);
  (z.RbZoomAuto ? RbZoomAuto : RbZoomDrag)->setChecked(true);
  CbxWheelZoom->setChecked(z.CbxWheelZoom);
  EdtZoomStep->setText(Q(z.EdtZoomStep));
  EdtZoomMin->setValue(z.EdtZoomMin);
  CbxDZoom->setChecked(z.CbxDZoom);
  (z.RbAutoFix ? RbAutoFix : RbMinStep)->setChecked(true);
}

// Works out from the current widgets what may be edited, so it also holds while the model lags
// behind the screen. The two buttons that open a picture choice are in neither list and stay
// usable while a colour is selected. The radio buttons are not touched either, so the kind can be
// switched back.
void TMainSettingsPanel::ShowEnabledStates() {
  const TMainSettingEnabled enabled = MainSettingEnabledStates(ReadControls());
  for (QWidget* w : std::initializer_list<QWidget*>{CeBgColor1, CbxBgUseGradient, CeBgColor2, CbxBgGradientType})
    w->setEnabled(enabled.colorControls);
  for (QWidget* w : std::initializer_list<QWidget*>{EdtBgFile, CbxBgFillType, tbBgAlpha})
    w->setEnabled(enabled.fileControls);
  gbPagination->setEnabled(enabled.pagination);
}

// ---- loaders ---------------------------------------------------------------------------------------------

void TMainSettingsPanel::LoadTitleControls() {
  // The pattern of the loaders for TMainSettingControls: take the screen as it is, let the free
  // function fill in its part, show the result. Fields it does not touch keep what is on screen.
  // The :: is needed because the member of the same name hides the free function.
  TMainSettingControls c = ReadControls();
  ::LoadTitleControls(Project(), c);
  ShowControls(c);
}

void TMainSettingsPanel::LoadBackgroundControls() {
  TMainSettingControls c = ReadControls();
  ::LoadBackgroundControls(Project(), c);
  ShowControls(c);
}

void TMainSettingsPanel::LoadMainSettingControls() {
  TMainSettingControls c = ReadControls();
  ::LoadMainSettingControls(Project(), c);
  ShowControls(c);
}

void TMainSettingsPanel::LoadPaginationControls() {
  TMainSettingControls c = ReadControls();
  ::LoadPaginationControls(Project(), c);
  ShowControls(c);
}

void TMainSettingsPanel::LoadZoomControls() {
  // Starts from the struct's defaults and not from the screen, so a field that the free function
  // left unset would show its default.
  TZoomControls z;
  ::LoadZoomControls(Book(), Project(), z);
  ShowZoomControls(z);
}

// Goes from screen to project, against the direction of its neighbours. It calls neither
// AskApplyHint nor OnChanged, so a caller that needs them must see to it.
void TMainSettingsPanel::StoreAutoPlayControls() { ::StoreAutoPlayControls(ReadControls(), Project()); }

void TMainSettingsPanel::LoadReflectionControls() {
  TMainSettingControls c = ReadControls();
  ::LoadReflectionControls(Project(), c);
  ShowControls(c);
}

// ---- handlers --------------------------------------------------------------------------------------------

void TMainSettingsPanel::OnMainSettingChange(QObject* sender) {
  // Each change takes the whole screen and not just the sender, so the other widgets must already
  // hold valid current values. A null sender is passed on as an empty name.
  TMainSettingControls c = ReadControls();
  try {
    WriteMainSettings(c, sender ? S(sender->objectName()) : std::string(), Project());
  } catch (const std::exception& error) {
    // A size being typed, or a picture that cannot be read: the model keeps its values.
    WriteLog("[OnMainSettingChange]: Error: " + std::string(error.what()));
    // The widget has changed even though the write failed, so the enabled states must still follow
    // it. The hint and OnChanged are skipped.
    ShowEnabledStates();
    return;
  }
  // ReadControls put the label's old text into c, so a new one can only come from
  // WriteMainSettings. The other fields are not shown again, which leaves the cursor alone in an
  // edit being typed in.
  if (sender == tbBgAlpha) lbBgAlpha->setText(Q(c.lbBgAlpha));
  ShowEnabledStates();
  if (AskApplyHint) AskApplyHint(true, ControlKindOf(sender));
  if (OnChanged) OnChanged();
}

// Runs for each keystroke in EdtZoomStep too, with the text as it stands, for example "0.5, 1," on
// the way to a third step. The sender matters only for the hint.
void TMainSettingsPanel::EdtZoomChange(QObject* sender) {
  WriteZoomSettings(ReadZoomControls(), Book(), Project());
  if (AskApplyHint) AskApplyHint(true, ControlKindOf(sender));
  if (OnChanged) OnChanged();
}

void TMainSettingsPanel::BtnViewBgClick() {
  // If a colour was selected, this toggles the button and runs OnMainSettingChange at once. The
  // switch to a picture is thus made before the choice opens and stays if the user cancels.
  rbBgFile->setChecked(true);
  if (ChooseBackground(Project()) != 1) return;
  {
    // Keeps the two setters from running the handler one by one. The first run would see the new
    // file with the old fill type and could store that over the chosen one before it is read
    // below. The explicit call then handles both together.
    const QSignalBlocker file(EdtBgFile);
    const QSignalBlocker fill(CbxBgFillType);
    EdtBgFile->setText(Q(Project().background().filename));
    SelectText(CbxBgFillType, Project().background().filltype);
    OnMainSettingChange(nullptr);
  }
  Project().background().filenamesrc = S(EdtBgFile->text());
  // OnMainSettingChange has already asked with the restriction on; this second call asks without
  // it.
  if (AskApplyHint) AskApplyHint(false, TControlKind::Other);
}

void TMainSettingsPanel::EdtBgFileClick() {
  platform::FileDialogOptions options;
  options.filter =
      "Support file(*.swf;*.jpg;*.jpeg;*.png)|*.swf;*.jpg;*.jpeg;*.png|SWF file(*.swf)|*.swf|Image "
      "file(*.jpg;*.jpeg;*.png)|*.jpg;*.jpeg;*.png";
  // Without a path configuration the folder is left empty.
  options.initialFolder = PathConfig ? PathConfig->BgPath : std::string();
  std::vector<std::string> files;
  // A cancelled dialog leaves the edit and the model as they were.
  if (!platform::Ui().ChooseOpenFiles(options, files) || files.empty()) return;
  // The textChanged signal stores the path through OnMainSettingChange before the next line runs.
  // Picking the same path again emits nothing, but scale9grid is cleared in that case too.
  EdtBgFile->setText(Q(files.front()));
  Project().background().scale9grid.clear();
}

// Drops printable characters that ZoomStepKeyAllowed refuses, with a beep; returning true ends the
// event before the edit gets it. Arrow keys have no text and Backspace has an unprintable one, so
// both pass and editing keeps working. Text set by ShowZoomControls does not come through here.
bool TMainSettingsPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == EdtZoomStep && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    if (!text.isEmpty() && text.at(0).isPrint() && !ZoomStepKeyAllowed(text.at(0).unicode())) {
      QApplication::beep();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}
