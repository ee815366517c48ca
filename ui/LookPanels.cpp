/*
 * Builds the widgets for the navigation bar, the buttons, the logo, the sound and the video
 * player, and carries their values to and from the book project. An edit travels from a Qt signal
 * to a handler, which collects the state of its whole group, writes it into the project or the
 * book and reports it through Changed. The load functions go the other way and raise loading_
 * meanwhile, so that the signals they set off don't come back as edits. Project and Book are
 * callbacks the owner has to set before a load function runs or a dialog button is clicked. The
 * navigation bar's list must also be filled before its settings are loaded, because the load looks
 * its style up there.
 */
#include "ui/LookPanels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/NymUtils.h"
#include "model/QBProjects.h"
#include "model/uPathConfig.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "ui/ColorEdit.h"
#include "ui/frmBtnMargins.h"
#include "ui/frmDownloadSetting.h"
#include "ui/frmKeySetting.h"

namespace {

// Returns the same pointer with its own type, so a control can be created, named and stored in its
// typed member in one expression.
template <class W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// The range also limits what the program sets later: setValue(1200) on a box of 0 to 999 leaves
// 999. Without setRange a QSpinBox would stop at 99.
QSpinBox* Spin(QWidget* parent, const char* name, int low, int high) {
  auto* spin = Named(new QSpinBox(parent), name);
  spin->setRange(low, high);
  return spin;
}

QString Caption(const char* text) {
  return QString::fromLatin1(text).replace(QStringLiteral("&&"), QStringLiteral("&&"));
}

// Takes a pointer to the wanted member, so one function serves every path setting. The
// configuration is loaded on first need, and a failed load is logged and not passed on.
std::string PathSetting(const std::string TPathConfig::*member) {
  try {
    if (!PathConfig) LoadPathConfig();
  } catch (const std::exception& e) {
    WriteLog("[LookPanels]: " + std::string(e.what()));
  }
  // Tested a second time because the load above may have failed and left the pointer null; the
  // caller then gets an empty folder.
  return PathConfig ? PathConfig->*member : std::string();
}

// False means that nothing was chosen, and `file` then keeps its old value. If the dialog returns
// several files, only the first is used. The filter string is made of pairs, a caption and its
// patterns, all separated by "|".
bool ChooseFile(const std::string& filter, const std::string& folder, std::string& file) {
  platform::FileDialogOptions options;
  options.filter = filter;
  options.initialFolder = folder;
  std::vector<std::string> files;
  if (!platform::Ui().ChooseOpenFiles(options, files) || files.empty()) return false;
  file = files.front();
  return true;
}

}  // namespace

// The owner becomes the parent of this object only. The five group widgets are created without a
// parent, and the caller places them in its own layout.
TLookPanels::TLookPanels(QObject* owner) : QObject(owner) {
  BuildNavBar();
  BuildButtons();
  BuildLogo();
  BuildSound();
  BuildVideo();
}

// These five give out the widgets built in the constructor: the same pointer on every call, never
// a new panel.
QWidget* TLookPanels::NavBarGroup() { return navBar_; }
QWidget* TLookPanels::ButtonSettingsGroup() { return buttons_; }
QWidget* TLookPanels::SoundGroup() { return sound_; }
QWidget* TLookPanels::LogoBox() { return logo_; }
QWidget* TLookPanels::VideoPlayerBox() { return video_; }

// ---- navigation bar --------------------------------------------------------------------------------

void TLookPanels::BuildNavBar() {
  navBar_ = new QWidget;
  auto* form = new QGridLayout(navBar_);
  CbxNavTop = Named(new QCheckBox(QStringLiteral("Top Bar"), navBar_), "CbxNavTop");
  CbxNavBottom = Named(new QCheckBox(QStringLiteral("Bottom Bar"), navBar_), "CbxNavBottom");
  rbNavBgColor = Named(new QRadioButton(QStringLiteral("Color"), navBar_), "rbNavBgColor");
  rbNavBgFile = Named(new QRadioButton(QStringLiteral("Image"), navBar_), "rbNavBgFile");
  CeNavBgColor = Named(new TColorEdit(navBar_), "CeNavBgColor");
  CbxNavBarFile = Named(new QComboBox(navBar_), "CbxNavBarFile");
  // The pictures are wide strips of a bar; at the style's usual small icon size they could hardly
  // be told apart.
  CbxNavBarFile->setIconSize(QSize(120, 24));
  edtNavBarLeft = Spin(navBar_, "edtNavBarLeft", 0, 999);
  edtNavBarRight = Spin(navBar_, "edtNavBarRight", 0, 999);
  edtNavBarHeight = Spin(navBar_, "edtNavBarHeight", 0, 999);
  TbNavBgAlpha = Named(new QSlider(Qt::Horizontal, navBar_), "TbNavBgAlpha");
  TbNavBgAlpha->setRange(0, 100);
  LbNavBgAlphaValue = Named(new QLabel(QStringLiteral("0%"), navBar_), "LbNavBgAlphaValue");
  // `row` moves on with the last widget of each line, so a label and its editor get the same
  // number. The picture list spans two columns, reaching over the one that holds the transparency
  // value further down.
  int row = 0;
  form->addWidget(CbxNavTop, row, 0);
  form->addWidget(CbxNavBottom, row++, 1);
  form->addWidget(rbNavBgColor, row, 0);
  form->addWidget(CeNavBgColor, row++, 1);
  form->addWidget(rbNavBgFile, row, 0);
  form->addWidget(CbxNavBarFile, row++, 1, 1, 2);
  form->addWidget(new QLabel(QStringLiteral("Height"), navBar_), row, 0);
  form->addWidget(edtNavBarHeight, row++, 1);
  form->addWidget(new QLabel(QStringLiteral("Left"), navBar_), row, 0);
  form->addWidget(edtNavBarLeft, row++, 1);
  form->addWidget(new QLabel(QStringLiteral("Right"), navBar_), row, 0);
  form->addWidget(edtNavBarRight, row++, 1);
  form->addWidget(new QLabel(QStringLiteral("Transparency"), navBar_), row, 0);
  form->addWidget(TbNavBgAlpha, row, 1);
  form->addWidget(LbNavBgAlphaValue, row++, 2);
  // The controls start as a new look model's bar, which the list's first fill writes into the model.
  const TNavBarControls start;
  // The start values go in before the signals are connected below, so building the panel writes
  // nothing.
  CbxNavTop->setChecked(start.CbxNavTop);
  CbxNavBottom->setChecked(start.CbxNavBottom);
  rbNavBgFile->setChecked(start.rbNavBgFile);
  rbNavBgColor->setChecked(start.rbNavBgColor);
  CeNavBgColor->SetColorValue(ColorToFlashRGB(start.CeNavBgColor));
  edtNavBarHeight->setValue(int(start.edtNavBarHeight));
  edtNavBarHeight->setEnabled(start.HeightEnabled());
  for (QCheckBox* box : {CbxNavTop, CbxNavBottom})
    connect(box, &QCheckBox::toggled, this, [this, box] { OnNavBarChange(box); });
  // Switching from one radio button to the other fires toggled twice, once for the button going
  // off and once for the one going on. Only the second is taken, which gives one write per switch.
  for (QRadioButton* radio : {rbNavBgColor, rbNavBgFile})
    connect(radio, &QRadioButton::toggled, this, [this, radio](bool on) {
      if (on) OnNavBarChange(radio);
    });
  connect(CeNavBgColor, &TColorEdit::ColorChanged, this, [this] { OnNavBarChange(CeNavBgColor); });
  connect(CbxNavBarFile, &QComboBox::currentIndexChanged, this, [this] { OnNavBarChange(CbxNavBarFile); });
  // valueChanged also comes while the user types: entering 120 into an empty box writes 1, then
  // 12, then 120.
  for (QSpinBox* spin : {edtNavBarLeft, edtNavBarRight, edtNavBarHeight})
    connect(spin, &QSpinBox::valueChanged, this, [this, spin] { OnNavBarChange(spin); });
  connect(TbNavBgAlpha, &QSlider::valueChanged, this, [this] { OnNavBarChange(TbNavBgAlpha); });
}

// Rebuilds the style list, selects its first row and then writes the panel's state into the
// project, if Project is set. Call it before LoadNavBarControls, which needs both styles_ and the
// rows made here. loading_ is needed because clearing, adding and selecting each can change the
// combo box's index and would start a write halfway through.
void TLookPanels::FillNavBarList() {
  loading_ = true;
  CbxNavBarFile->clear();
  try {
    styles_ = NavBarStyles();
  } catch (const std::exception& e) {
    // After a failure the list is empty but consistent: no rows and no styles, and the rest of the
    // panel goes on working.
    styles_.clear();
    WriteLog("[FillNavBarList]: Error: " + std::string(e.what()));
  }
  for (const TNavBarStyle& style : styles_) {
    QPixmap picture(QString::fromStdString(platform::ToNativePath(style.thumb).string()));
    // Pure red (255, 0, 0) is the pictures' background colour and becomes transparent here. A
    // picture that can't be loaded is null and skips this step, but its style still gets a row
    // with its name.
    if (!picture.isNull()) picture.setMask(picture.createMaskFromColor(QColor(255, 0, 0)));
    CbxNavBarFile->addItem(QIcon(picture), QString::fromStdString(style.name));
  }
  // With no styles the index is -1, which NavBarState turns into an empty file name.
  CbxNavBarFile->setCurrentIndex(CbxNavBarFile->count() > 0 ? 0 : -1);
  loading_ = false;
  // Called by hand because the handler ignored the signals above. The null sender counts as an
  // ordinary control.
  OnNavBarChange(nullptr);
}

// A snapshot of the whole bar, so a change to one control writes the others along with it and
// WriteNavBarSettings sees a consistent set.
TNavBarControls TLookPanels::NavBarState() const {
  TNavBarControls c;
  c.CbxNavTop = CbxNavTop->isChecked();
  c.CbxNavBottom = CbxNavBottom->isChecked();
  c.rbNavBgColor = rbNavBgColor->isChecked();
  c.rbNavBgFile = rbNavBgFile->isChecked();
  // The colour box holds the Flash form of the colour and the settings hold the other one. This
  // conversion has to stay the counterpart of ColorToFlashRGB in LoadNavBarControls.
  c.CeNavBgColor = FlashRGBToColor(CeNavBgColor->ColorValue());
  c.CbxNavBarFile = CbxNavBarFile->currentIndex() >= 0 ? CbxNavBarFile->currentText().toStdString() : "";
  c.edtNavBarLeft = edtNavBarLeft->value();
  c.edtNavBarRight = edtNavBarRight->value();
  c.edtNavBarHeight = edtNavBarHeight->value();
  c.TbNavBgAlpha = TbNavBgAlpha->value();
  return c;
}

// One handler for all controls of the bar. The project is written first, so whatever Hint and
// Changed set off already finds the new values. `sender` only decides the kind passed to Hint and
// may be null, since qobject_cast of a null pointer gives null.
void TLookPanels::OnNavBarChange(QObject* sender) {
  if (loading_ || !Project) return;
  const TNavBarControls c = NavBarState();
  WriteNavBarSettings(c, Project());
  // Whether the height can be edited depends on the other choices, so it is worked out again after
  // each change, as is the text beside the slider.
  edtNavBarHeight->setEnabled(c.HeightEnabled());
  LbNavBgAlphaValue->setText(QString::fromStdString(c.AlphaLabel()));
  TControlKind kind = TControlKind::Other;
  // Moving the slider reports TrackBar and a spin box SpinEdit; check boxes, radio buttons, the
  // list and the colour box stay Other.
  if (qobject_cast<QSpinBox*>(sender)) kind = TControlKind::SpinEdit;
  if (qobject_cast<QSlider*>(sender)) kind = TControlKind::TrackBar;
  Hint(true, kind);
  Changed();
}

// Project has to be set here: unlike the handler, this function doesn't test it, and calling an
// empty std::function throws. The settings are read into a plain struct first, and the widgets are
// touched only after that.
void TLookPanels::LoadNavBarControls() {
  TNavBarControls c;
  ::LoadNavBarControls(Project(), c, styles_);
  loading_ = true;
  CbxNavTop->setChecked(c.CbxNavTop);
  CbxNavBottom->setChecked(c.CbxNavBottom);
  // The order of the two radio buttons doesn't matter. Going from image to colour,
  // setChecked(false) on the image button is ignored, because Qt keeps the checked button of an
  // exclusive group, and checking the colour button then clears it.
  rbNavBgFile->setChecked(c.rbNavBgFile);
  rbNavBgColor->setChecked(c.rbNavBgColor);
  edtNavBarHeight->setValue(int(c.edtNavBarHeight));
  // The handler would do this and the label below, but it returns at once while loading_ is set,
  // so both are brought up to date here.
  edtNavBarHeight->setEnabled(c.HeightEnabled());
  const int index = CbxNavBarFile->findText(QString::fromStdString(c.CbxNavBarFile));
  // A style name that isn't in the list leaves the selection as it was. findText compares the
  // whole name, including upper and lower case.
  if (index >= 0) CbxNavBarFile->setCurrentIndex(index);
  edtNavBarLeft->setValue(int(c.edtNavBarLeft));
  edtNavBarRight->setValue(int(c.edtNavBarRight));
  CeNavBgColor->SetColorValue(ColorToFlashRGB(c.CeNavBgColor));
  TbNavBgAlpha->setValue(c.TbNavBgAlpha);
  LbNavBgAlphaValue->setText(QString::fromStdString(c.AlphaLabel()));
  loading_ = false;
}

// ---- buttons -----------------------------------------------------------------------------------------

void TLookPanels::BuildButtons() {
  buttons_ = new QWidget;
  auto* column = new QVBoxLayout(buttons_);
  auto* visible = new QGridLayout;
  column->addWidget(new QLabel(QStringLiteral("Visible"), buttons_));
  // The position in VisibleBoxes is the link to ButtonVisibilityRows and to the stored flags, so
  // all three must keep the same order.
  for (size_t i = 0; i < kButtonVisibilityCount; ++i) {
    VisibleBoxes[i] = new QCheckBox(Caption(ButtonVisibilityRows()[i].caption), buttons_);
    visible->addWidget(VisibleBoxes[i], int(i / 2), int(i % 2));
    connect(VisibleBoxes[i], &QCheckBox::toggled, this, [this] { OnNavBtnVisibleChange(); });
  }
  CbxShowHint = Named(new QCheckBox(QStringLiteral("Show Button Hint Text"), buttons_), "CbxShowHint");
  CbxShowHint->setChecked(true);
  visible->addWidget(CbxShowHint, int(kButtonVisibilityCount / 2), 0, 1, 2);
  connect(CbxShowHint, &QCheckBox::toggled, this, [this] { OnNavBtnVisibleChange(); });
  column->addLayout(visible);
  auto* row = new QHBoxLayout;
  BtnKeyEdit = Named(new QPushButton(QStringLiteral("Settings"), buttons_), "BtnKeyEdit");
  BtnDownloadSetting = Named(new QPushButton(QStringLiteral("Edit"), buttons_), "BtnDownloadSetting");
  BtnEditInViewMode = Named(new QPushButton(QStringLiteral("Edit Margins"), buttons_), "BtnEditInViewMode");
  row->addWidget(new QLabel(QStringLiteral("Shortcuts"), buttons_));
  row->addWidget(BtnKeyEdit);
  row->addWidget(new QLabel(QStringLiteral("Download"), buttons_));
  row->addWidget(BtnDownloadSetting);
  row->addStretch(1);
  column->addLayout(row);
  auto* margins = new QHBoxLayout;
  margins->addWidget(new QLabel(QStringLiteral("Buttons Margin"), buttons_));
  margins->addWidget(BtnEditInViewMode);
  margins->addStretch(1);
  column->addLayout(margins);
  connect(BtnKeyEdit, &QPushButton::clicked, this, [this] { BtnKeyEditClick(); });
  connect(BtnDownloadSetting, &QPushButton::clicked, this, [this] { BtnDownloadSettingClick(); });
  connect(BtnEditInViewMode, &QPushButton::clicked, this, [this] { BtnEditInViewModeClick(); });
}

// Stores the flags of all the buttons at once, whichever box was clicked, in the order that
// LoadButtonVisibilityControls reads them back.
void TLookPanels::OnNavBtnVisibleChange() {
  if (loading_ || !Project) return;
  TButtonVisibility boxes{};
  for (size_t i = 0; i < kButtonVisibilityCount; ++i) boxes[i] = VisibleBoxes[i]->isChecked();
  StoreButtonVisibility(boxes, Project().navbtn());
  Hint(false, TControlKind::Other);
  Changed();
}

// The flags are copied out before any box is touched. Without loading_, each box that flips would
// store a half-loaded set and report an edit the user never made.
void TLookPanels::LoadButtonVisibilityControls() {
  const TButtonVisibility boxes = LoadButtonVisibility(Project().navbtn());
  loading_ = true;
  for (size_t i = 0; i < kButtonVisibilityCount; ++i) VisibleBoxes[i]->setChecked(boxes[i]);
  loading_ = false;
}

// Opens the dialog on the project's button settings. Only OK leads to the hint and to Changed;
// closing it any other way reports nothing. The margins dialog below follows the same path.
void TLookPanels::BtnKeyEditClick() {
  if (ShowKeySettings(Project().navbtn()) != platform::kIdOk) return;
  Hint(false, TControlKind::Other);
  Changed();
}

// Works on the book, where the other two dialogs get the project's button settings, so Book must
// be set before the click.
void TLookPanels::BtnDownloadSettingClick() {
  if (RunDownloadSettings(Book()) != platform::kIdOk) return;
  Hint(false, TControlKind::Other);
  Changed();
}

void TLookPanels::BtnEditInViewModeClick() {
  if (ShowButtonMargins(Project().navbtn()) != platform::kIdOk) return;
  Hint(false, TControlKind::Other);
  Changed();
}

// ---- logo --------------------------------------------------------------------------------------------

void TLookPanels::BuildLogo() {
  logo_ = new QWidget;
  auto* column = new QVBoxLayout(logo_);
  column->setContentsMargins(0, 0, 0, 0);
  CbxLogo = Named(new QCheckBox(QStringLiteral("Logo"), logo_), "CbxLogo");
  column->addWidget(CbxLogo);
  // The switch CbxLogo sits outside this widget on purpose: gbLogo is disabled as a whole when the
  // logo is off, and the switch must stay usable to turn it on again.
  gbLogo = Named(new QWidget(logo_), "gbLogo");
  auto* grid = new QGridLayout(gbLogo);
  EdtLogoFile = Named(new QLineEdit(gbLogo), "EdtLogoFile");
  EdtLogoFileButton = Named(new QToolButton(gbLogo), "EdtLogoFileButton");
  EdtLogoFileButton->setText(QStringLiteral("..."));
  // The limits also hold for sizes read from a picture file or a project: a value outside them is
  // moved to the nearest limit.
  EdtLogoWd = Spin(gbLogo, "EdtLogoWd", kLogoSpinMin, kLogoSpinMax);
  EdtLogoHt = Spin(gbLogo, "EdtLogoHt", kLogoSpinMin, kLogoSpinMax);
  EdtLogoURL = Named(new QLineEdit(gbLogo), "EdtLogoURL");
  RbLogoLeftTop = Named(new QRadioButton(QStringLiteral("Left Top"), gbLogo), "RbLogoLeftTop");
  RbLogoLeftBottom = Named(new QRadioButton(QStringLiteral("Left Bottom"), gbLogo), "RbLogoLeftBottom");
  RbLogoRightBottom = Named(new QRadioButton(QStringLiteral("Right Bottom"), gbLogo), "RbLogoRightBottom");
  RbLogoRightTop = Named(new QRadioButton(QStringLiteral("Right Top"), gbLogo), "RbLogoRightTop");
  grid->addWidget(new QLabel(QStringLiteral("File"), gbLogo), 0, 0);
  grid->addWidget(EdtLogoFile, 0, 1, 1, 2);
  grid->addWidget(EdtLogoFileButton, 0, 3);
  grid->addWidget(new QLabel(QStringLiteral("Size"), gbLogo), 1, 0);
  grid->addWidget(EdtLogoWd, 1, 1);
  grid->addWidget(EdtLogoHt, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("URL"), gbLogo), 2, 0);
  grid->addWidget(EdtLogoURL, 2, 1, 1, 3);
  // The buttons are laid out like the corners they stand for, left and right in columns 1 and 2,
  // top above bottom.
  grid->addWidget(RbLogoLeftTop, 3, 1);
  grid->addWidget(RbLogoRightTop, 3, 2);
  grid->addWidget(RbLogoLeftBottom, 4, 1);
  grid->addWidget(RbLogoRightBottom, 4, 2);
  column->addWidget(gbLogo);
  connect(CbxLogo, &QCheckBox::toggled, this, [this] { CbxLogoClick(CbxLogo); });
  // textEdited fires for typing but not for setText. Code that fills these boxes therefore has to
  // start the write itself, as the file button does.
  connect(EdtLogoFile, &QLineEdit::textEdited, this, [this] { CbxLogoClick(EdtLogoFile); });
  connect(EdtLogoURL, &QLineEdit::textEdited, this, [this] { CbxLogoClick(EdtLogoURL); });
  for (QSpinBox* spin : {EdtLogoWd, EdtLogoHt})
    connect(spin, &QSpinBox::valueChanged, this, [this, spin] { CbxLogoClick(spin); });
  for (QRadioButton* radio : {RbLogoLeftTop, RbLogoLeftBottom, RbLogoRightBottom, RbLogoRightTop})
    connect(radio, &QRadioButton::toggled, this, [this, radio](bool on) {
      if (on) CbxLogoClick(radio);
    });
  connect(EdtLogoFileButton, &QToolButton::clicked, this, [this] { EdtLogoFileButtonClick(); });
}

// Collects the whole logo group for one write. With no corner checked, which a load can leave
// behind, `position` keeps the default of TLogoControls. The four names must match those compared
// in LoadLogoControls.
TLogoControls TLookPanels::LogoState() const {
  TLogoControls c;
  c.CbxLogo = CbxLogo->isChecked();
  c.EdtLogoFile = EdtLogoFile->text().toStdString();
  c.EdtLogoWd = EdtLogoWd->value();
  c.EdtLogoHt = EdtLogoHt->value();
  c.EdtLogoURL = EdtLogoURL->text().toStdString();
  if (RbLogoLeftTop->isChecked())
    c.position = "logo_left_top";
  else if (RbLogoLeftBottom->isChecked())
    c.position = "logo_left_bottom";
  else if (RbLogoRightBottom->isChecked())
    c.position = "logo_right_bottom";
  else if (RbLogoRightTop->isChecked())
    c.position = "logo_right_top";
  return c;
}

// The handler of every logo control. It sets the group's enabled state, writes the whole group and
// then reports the edit. As with the navigation bar, the sender only selects the kind for Hint,
// and null counts as Other.
void TLookPanels::CbxLogoClick(QObject* sender) {
  if (loading_ || !Project) return;
  gbLogo->setEnabled(CbxLogo->isChecked());
  WriteLogoSettings(LogoState(), Project());
  TControlKind kind = TControlKind::Other;
  if (qobject_cast<QSpinBox*>(sender)) kind = TControlKind::SpinEdit;
  if (qobject_cast<QLineEdit*>(sender)) kind = TControlKind::TextEdit;
  Hint(true, kind);
  Changed();
}

// Takes over a chosen file together with its size in a single write, then remembers the folder for
// the next time. Cancelling the dialog changes nothing.
void TLookPanels::EdtLogoFileButtonClick() {
  std::string file;
  if (!ChooseFile("Support file(*.swf;*.jpg;*.jpeg;*.png)|*.swf;*.jpg;*.jpeg;*.png|SWF file(*.swf)|*.swf|Image "
                  "file(*.jpg;*.jpeg;*.png)|*.jpg;*.jpeg;*.png",
                  PathSetting(&TPathConfig::LogoPath), file))
    return;
  int w = 0, h = 0;
  LogoFileSize(file, w, h);
  // The spin boxes would otherwise write one by one: going from 100 x 50 to 200 x 80, the project
  // would first get 200 x 50 and the hint would be asked for twice.
  loading_ = true;
  EdtLogoFile->setText(QString::fromStdString(file));
  EdtLogoWd->setValue(w);
  EdtLogoHt->setValue(h);
  loading_ = false;
  // The one write for the file and both sizes. LogoState reads the spin boxes, so the project gets
  // the sizes as limited by them and not the raw w and h.
  CbxLogoClick(nullptr);
  try {
    // parent_path() drops the file name and the separator before it, so the backslash is put back.
    // If saving fails it is only logged, since the logo itself has already been written.
    SavePathConfigValue("LogoPath", platform::FromNativePath(platform::ToNativePath(file).parent_path()) + "\\");
  } catch (const std::exception& e) {
    WriteLog("[EdtLogoFileButtonClick]: Error: " + std::string(e.what()));
  }
}

void TLookPanels::LoadLogoControls() {
  TLogoControls c;
  ::LoadLogoControls(Project(), c);
  loading_ = true;
  CbxLogo->setChecked(c.CbxLogo);
  EdtLogoFile->setText(QString::fromStdString(c.EdtLogoFile));
  EdtLogoWd->setValue(int(c.EdtLogoWd));
  EdtLogoHt->setValue(int(c.EdtLogoHt));
  EdtLogoURL->setText(QString::fromStdString(c.EdtLogoURL));
  // Qt refuses to uncheck the checked button of an exclusive group, so exclusivity is lifted for a
  // moment to clear all four. Otherwise a project whose position is none of the four names would
  // go on showing the corner of the project before it, and the next edit would write that corner.
  for (QRadioButton* radio : {RbLogoLeftTop, RbLogoLeftBottom, RbLogoRightBottom, RbLogoRightTop}) {
    radio->setAutoExclusive(false);
    radio->setChecked(false);
    radio->setAutoExclusive(true);
  }
  if (c.position == "logo_left_top") RbLogoLeftTop->setChecked(true);
  if (c.position == "logo_left_bottom") RbLogoLeftBottom->setChecked(true);
  if (c.position == "logo_right_bottom") RbLogoRightBottom->setChecked(true);
  if (c.position == "logo_right_top") RbLogoRightTop->setChecked(true);
  // Set here because CbxLogoClick, which normally does it, returns early during a load.
  gbLogo->setEnabled(c.GroupEnabled());
  loading_ = false;
}

// ---- sound -------------------------------------------------------------------------------------------

void TLookPanels::BuildSound() {
  sound_ = new QWidget;
  auto* grid = new QGridLayout(sound_);
  CbxBackgroundSound = Named(new QCheckBox(QStringLiteral("Enable Background Sound"), sound_), "CbxBackgroundSound");
  EdtBackgroundFile = Named(new QLineEdit(sound_), "EdtBackgroundFile");
  EdtBackgroundFileButton = Named(new QToolButton(sound_), "EdtBackgroundFileButton");
  EdtBackgroundFileButton->setText(QStringLiteral("..."));
  CbxPageSound = Named(new QCheckBox(QStringLiteral("Enable Page Flip Sounds"), sound_), "CbxPageSound");
  grid->addWidget(CbxBackgroundSound, 0, 0, 1, 2);
  grid->addWidget(EdtBackgroundFile, 1, 0);
  grid->addWidget(EdtBackgroundFileButton, 1, 1);
  grid->addWidget(CbxPageSound, 2, 0, 1, 2);
  connect(CbxBackgroundSound, &QCheckBox::toggled, this, [this] { CbxBackgroundSoundClick(); });
  connect(EdtBackgroundFileButton, &QToolButton::clicked, this, [this] { EdtBackgroundFileButtonClick(); });
  connect(CbxPageSound, &QCheckBox::toggled, this, [this] { CbxPageSoundClick(); });
}

// The switch and the file path are written together, and both the project and the book are passed
// on, so both callbacks have to be set.
void TLookPanels::CbxBackgroundSoundClick() {
  if (loading_ || !Project) return;
  EdtBackgroundFile->setEnabled(CbxBackgroundSound->isChecked());
  WriteBackgroundSound(CbxBackgroundSound->isChecked(), EdtBackgroundFile->text().toStdString(), Project(), Book());
  Changed();
}

// Writes the file into the book directly: the path box has no signal connected, so setText alone
// would store nothing. For the same reason loading_ isn't needed here.
void TLookPanels::EdtBackgroundFileButtonClick() {
  std::string file;
  if (!ChooseFile("Support file(*.mp3)|*.mp3", PathSetting(&TPathConfig::SoundPath), file)) return;
  EdtBackgroundFile->setText(QString::fromStdString(file));
  SetBackgroundSoundFile(file, Book());
  Hint(false, TControlKind::Other);
  // A new sound is an edit of the book like any other.
  Changed();
}

// Tests Book and not Project, since the book is the only thing written.
void TLookPanels::CbxPageSoundClick() {
  if (loading_ || !Book) return;
  Book().pagesounds = CbxPageSound->isChecked();
  Hint(false, TControlKind::Other);
  Changed();
}

// Reads from both the project and the book. The path box is enabled by hand because the switch's
// handler does nothing while loading_ is set.
void TLookPanels::LoadSoundControls() {
  loading_ = true;
  CbxBackgroundSound->setChecked(Project().bgsound);
  EdtBackgroundFile->setEnabled(Project().bgsound);
  // The box shows what the viewer reads: the book's switch.
  CbxPageSound->setChecked(Book().pagesounds);
  loading_ = false;
}

// ---- video player ------------------------------------------------------------------------------------

void TLookPanels::BuildVideo() {
  video_ = new QWidget;
  auto* grid = new QGridLayout(video_);
  grid->setContentsMargins(0, 0, 0, 0);
  CbxVideoPlayer = Named(new QComboBox(video_), "CbxVideoPlayer");
  // The skin name is both the text shown and the value stored: CbxVideoPlayerChange writes
  // currentText and the load searches for it. Translating these entries would break that match.
  for (const char* name : kVideoSkinNames) CbxVideoPlayer->addItem(QString::fromLatin1(name));
  CeSkinColor = Named(new TColorEdit(video_), "CeSkinColor");
  TbSkinAlpha = Named(new QSlider(Qt::Horizontal, video_), "TbSkinAlpha");
  TbSkinAlpha->setRange(0, kSkinAlphaMax);
  // Near the middle of the 0 to 255 shown at the slider's ends, and set before the signal is
  // connected, so it writes nothing.
  TbSkinAlpha->setValue(127);
  grid->addWidget(new QLabel(QStringLiteral("Video Player"), video_), 0, 0);
  grid->addWidget(CbxVideoPlayer, 0, 1);
  grid->addWidget(CeSkinColor, 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("0"), video_), 1, 0);
  grid->addWidget(TbSkinAlpha, 1, 1, 1, 2);
  // The two end labels are fixed texts; if kSkinAlphaMax changes, this one has to follow.
  grid->addWidget(new QLabel(QStringLiteral("255"), video_), 1, 3);
  connect(CbxVideoPlayer, &QComboBox::currentIndexChanged, this, [this] { CbxVideoPlayerChange(); });
  connect(CeSkinColor, &TColorEdit::ColorChanged, this, [this] { CbxVideoPlayerChange(); });
  connect(TbSkinAlpha, &QSlider::valueChanged, this, [this] { CbxVideoPlayerChange(); });
}

// Shared by the list, the colour and the slider: each edit writes all three values, so changing
// only the colour also stores the skin name then shown.
void TLookPanels::CbxVideoPlayerChange() {
  if (loading_ || !Project) return;
  WriteVideoPlayer(CbxVideoPlayer->currentText().toStdString(), FlashRGBToColor(CeSkinColor->ColorValue()),
                   TbSkinAlpha->value(), Project());
  Hint(false, TControlKind::Other);
  Changed();
}

// Loads the skin name straight from the project and the colour and slider position through
// LoadVideoPlayer. All three controls are set under loading_, because each of them would otherwise
// write the group back before the others are loaded.
void TLookPanels::LoadVideoPlayerControls() {
  uint32_t rgb = 0;
  int position = 0;
  LoadVideoPlayer(Project(), rgb, position);
  loading_ = true;
  const int index = CbxVideoPlayer->findText(QString::fromStdString(Project().videoskin));
  // A skin name missing from the list keeps the current entry, where index -1 would blank the box.
  if (index >= 0) CbxVideoPlayer->setCurrentIndex(index);
  // Despite its name, `rgb` still has to be converted for the colour box; the handler turns it
  // back with FlashRGBToColor, and the two calls must stay a pair.
  CeSkinColor->SetColorValue(ColorToFlashRGB(rgb));
  TbSkinAlpha->setValue(position);
  loading_ = false;
}
