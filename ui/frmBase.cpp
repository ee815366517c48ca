#include "ui/frmBase.h"

#include <QtGui/qguiapplication_platform.h>
#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QRegion>
#include <QScreen>

#include <xcb/xcb.h>

#include <algorithm>

#include "model/NymLog.h"
#include "platform/program_folder.h"
#include "platform/ui_services.h"
#include "qt/SkinWidgets.h"
#include "ui/QtUIControl.h"

namespace {

constexpr int kEdge = 8;        // width of the frame's side pieces
constexpr int kTopHeight = 29;  // top bar
constexpr int kBottomHeight = 44;
const QColor kFormColour(242, 242, 244);
// The centre panel has the main window's face, so every window of the program has one look.
const QColor kCentreColour(255, 255, 255);
const QColor kCentreBorder(200, 200, 206);
const QColor kSelectionColour(0x2B, 0x63, 0xB8);
const QColor kCommandKey(128, 128, 0);  // olive
const QColor kCloseKey(255, 0, 255);    // fuchsia

// The centre panel with its one-pixel border.
class TCentrePanel : public QFrame {
 public:
  explicit TCentrePanel(QWidget* parent) : QFrame(parent) {
    QPalette p = palette();
    p.setColor(QPalette::Window, kCentreColour);
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
    setAutoFillBackground(false);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), kCentreColour);
    painter.setPen(kCentreBorder);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
};

// Chosen rows and menu entries read white on a blue dark enough for 4.5:1 (the style's own lighter blue
// gives 3.6:1), in every window and in the menus and lists they open: set once for the program.
void UseReadableSelection() {
  QPalette p = QApplication::palette();
  if (p.color(QPalette::Active, QPalette::Highlight) == kSelectionColour) return;
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(group, QPalette::Highlight, kSelectionColour);
    p.setColor(group, QPalette::HighlightedText, Qt::white);
  }
  QApplication::setPalette(p);
}

TSkinImage* Piece(QWidget* parent, const char* name, int fixedWidth = 0) {
  auto* image = new TSkinImage(parent);
  image->setObjectName(QString::fromLatin1(name));
  if (fixedWidth > 0) image->setFixedWidth(fixedWidth);
  return image;
}

}  // namespace

TBaseForm::TBaseForm(std::string className, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), className_(std::move(className)) {
  setWindowTitle(QStringLiteral("Form"));
  setFont(QFont(QStringLiteral("Tahoma"), 8));
  UseReadableSelection();
  QPalette p = palette();
  p.setColor(QPalette::Window, kFormColour);
  setPalette(p);
  setAutoFillBackground(true);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);

  // Top bar: the three frame pieces, with the icon, the title and the close button over them.
  pnlT = new QWidget(this);
  pnlT->setObjectName(QStringLiteral("pnlT"));
  pnlT->setFixedHeight(kTopHeight);
  auto* top = new QGridLayout(pnlT);
  top->setContentsMargins(0, 0, 0, 0);
  top->setSpacing(0);
  imgTopL = Piece(pnlT, "imgTopL", kEdge);
  ImgTopM = Piece(pnlT, "ImgTopM");
  ImgTopM->SetDragsWindow(true);
  imgTopR = Piece(pnlT, "imgTopR", kEdge);
  top->addWidget(imgTopL, 0, 0);
  top->addWidget(ImgTopM, 0, 1);
  top->addWidget(imgTopR, 0, 2);
  auto* titleRow = new QHBoxLayout;
  titleRow->setContentsMargins(5, 0, 3, 0);
  titleRow->setSpacing(6);
  ImgIco = Piece(pnlT, "ImgIco");
  ImgIco->setFixedSize(16, 16);
  lbTitle = new QLabel(pnlT);
  lbTitle->setObjectName(QStringLiteral("lbTitle"));
  QFont titleFont(QStringLiteral("Tahoma"), 9);
  titleFont.setBold(true);
  lbTitle->setFont(titleFont);
  QPalette titlePalette = lbTitle->palette();
  titlePalette.setColor(QPalette::WindowText, Qt::black);
  lbTitle->setPalette(titlePalette);
  // The icon and the title belong to the bar: pressing on them drags the window as well.
  lbTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
  ImgIco->setAttribute(Qt::WA_TransparentForMouseEvents);
  btnClose = new TBitmapButton(pnlT);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->setFixedSize(24, 23);
  btnClose->SetTransparentColor(kCloseKey);
  btnClose->SetModalResult(platform::kIdCancel);
  btnClose->setFocusPolicy(Qt::NoFocus);
  titleRow->addWidget(ImgIco, 0, Qt::AlignVCenter);
  titleRow->addWidget(lbTitle, 1, Qt::AlignVCenter);
  titleRow->addWidget(btnClose, 0, Qt::AlignVCenter);
  top->addLayout(titleRow, 0, 0, 1, 3);

  // Centre: the side pieces around the panel the dialog fills.
  ImgLeftM = Piece(this, "ImgLeftM", kEdge);
  pnlCenter = new TCentrePanel(this);
  pnlCenter->setObjectName(QStringLiteral("pnlCenter"));
  ImgRightM = Piece(this, "ImgRightM", kEdge);

  // Bottom bar: three frame pieces with the command buttons at the right.
  pnlB = new QWidget(this);
  pnlB->setObjectName(QStringLiteral("pnlB"));
  pnlB->setFixedHeight(kBottomHeight);
  auto* bottom = new QGridLayout(pnlB);
  bottom->setContentsMargins(0, 0, 0, 0);
  bottom->setSpacing(0);
  imgLeftB = Piece(pnlB, "imgLeftB", kEdge);
  ImgBottomM = Piece(pnlB, "ImgBottomM");
  ImgRightB = Piece(pnlB, "ImgRightB", kEdge);
  bottom->addWidget(imgLeftB, 0, 0);
  bottom->addWidget(ImgBottomM, 0, 1);
  bottom->addWidget(ImgRightB, 0, 2);
  buttonRow_ = new QHBoxLayout;
  buttonRow_->setContentsMargins(14, 0, 14, 0);
  buttonRow_->setSpacing(8);
  buttonRow_->addStretch(1);
  bottom->addLayout(buttonRow_, 0, 0, 1, 3);

  grid->addWidget(pnlT, 0, 0, 1, 3);
  grid->addWidget(ImgLeftM, 1, 0);
  grid->addWidget(pnlCenter, 1, 1);
  grid->addWidget(ImgRightM, 1, 2);
  grid->addWidget(pnlB, 2, 0, 1, 3);
  grid->setRowStretch(1, 1);
  grid->setColumnStretch(1, 1);

  resize(360, 240);
}

TBaseForm::~TBaseForm() = default;

void TBaseForm::Translate() { TranslateWidget(*this, className_); }

TBitmapButton* TBaseForm::AddCommandButton(const char* name, const QString& caption, int modalResult) {
  auto* button = new TBitmapButton(pnlB);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(caption);
  button->setFixedSize(70, 23);
  button->SetTransparentColor(kCommandKey);
  button->SetModalResult(modalResult);
  buttonRow_->addWidget(button, 0, Qt::AlignVCenter);
  commandButtons_.push_back(button);
  return button;
}

std::filesystem::path TBaseForm::SkinFolder() { return platform::ProgramFolder() / "skin" / "en" / "common"; }

void TBaseForm::LoadSkinFrame(const std::filesystem::path& folder, TSkinImage* topLeft, TSkinImage* leftMiddle,
                              TSkinImage* leftBottom, TSkinImage* topMiddle, TSkinImage* bottomMiddle,
                              TSkinImage* topRight, TSkinImage* rightMiddle, TSkinImage* rightBottom) {
  const std::pair<const char*, TSkinImage*> pieces[] = {{"LeftT.bmp", topLeft},        {"LeftM.bmp", leftMiddle},
                                                        {"LeftB.bmp", leftBottom},     {"TopM.bmp", topMiddle},
                                                        {"BottomM.bmp", bottomMiddle}, {"RightT.bmp", topRight},
                                                        {"RightM.bmp", rightMiddle},   {"RightB.bmp", rightBottom}};
  for (const auto& [file, image] : pieces) {
    QImage picture = LoadSkinPicture(folder / file);
    if (image) image->SetPicture(picture);
  }
}

void TBaseForm::SetRoundRegion() {
  QPainterPath path;
  path.addRoundedRect(QRectF(0, 0, width(), height()), 2.5, 2.5);
  setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void TBaseForm::ResizeInPlace(int width, int height) {
  // Under an X11 window manager Qt may hold an old idea of where the window stands (it can read 0,0 once
  // the manager has taken the window into its frame), and a resize sends that place along: the window
  // would jump there. The X server is asked for the size alone; Qt takes it over when it is reported.
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 && x11->connection() && isVisible() && internalWinId()) {
    const uint32_t size[] = {uint32_t(std::max(1, width)), uint32_t(std::max(1, height))};
    xcb_configure_window(x11->connection(), static_cast<xcb_window_t>(internalWinId()),
                         XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    xcb_flush(x11->connection());
    return;
  }
  resize(width, height);
}

void TBaseForm::SkinDialog() {
  SetRoundRegion();
  const std::filesystem::path folder = SkinFolder();
  QImage icon = LoadSkinPicture(folder / "qbm.ico");
  ImgIco->SetPicture(icon);
  setWindowIcon(QIcon(QPixmap::fromImage(icon)));
  LoadSkinFrame(folder, imgTopL, ImgLeftM, imgLeftB, ImgTopM, ImgBottomM, imgTopR, ImgRightM, ImgRightB);
  btnClose->LoadBitmaps(folder / "btnClose_up.bmp", folder / "btnClose_down.bmp", folder / "btnClose_hot.bmp");
  for (TBitmapButton* button : commandButtons_) {
    button->LoadBitmaps(folder / "btnCommon_up.bmp", folder / "btnCommon_down.bmp", folder / "btnCommon_hot.bmp");
  }
}

int TBaseForm::ShowModal() {
  SkinDialog();
  skinnedForShow_ = true;
  skinError_.clear();
  if (!parentWidget()) {
    // Centred on the screen, as every dialog of the program opens.
    if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
  }
  return exec();
}

void TBaseForm::reject() { done(platform::kIdCancel); }

void TBaseForm::showEvent(QShowEvent* event) {
  // Shown some other way than ShowModal (show(), exec()): skin now; an event handler cannot raise,
  // so a missing file is logged and the dialog stays unskinned from there on.
  if (!skinnedForShow_) {
    try {
      SkinDialog();
      skinError_.clear();
    } catch (const std::exception& e) {
      skinError_ = e.what();
      WriteLog("[" + className_ + ".FormShow]: Error: " + skinError_);
    }
  }
  skinnedForShow_ = false;
  QDialog::showEvent(event);
}

void TBaseForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (!mask().isEmpty()) SetRoundRegion();
}

void TBaseForm::AddProgressPanel(const QString& text, QLabel*& label, QProgressBar*& bar, TBitmapButton*& cancel,
                                 std::function<void()> onCancel) {
  label = new QLabel(text, pnlCenter);
  label->setObjectName(QStringLiteral("RzLabel1"));
  label->setGeometry(13, 12, 340, 16);
  bar = new QProgressBar(pnlCenter);
  bar->setObjectName(QStringLiteral("PbProgress"));
  bar->setGeometry(12, 31, 353, 22);
  bar->setRange(0, 100);
  bar->setValue(0);

  cancel = AddCommandButton("BtnCancel", QStringLiteral("Cancel"), 0);
  connect(cancel, &QAbstractButton::clicked, this, onCancel);
  btnClose->SetModalResult(0);
  connect(btnClose, &QAbstractButton::clicked, this, onCancel);
}
