/*
 * Builds a fixed-size picture window whose labels lie over one skin picture, and fills it each
 * time it is shown. The constructor makes the widgets and their colours; showEvent then calls
 * FormShow, which sets the texts, places the labels by pixel and loads the picture. Clicks on the
 * picture and the link arrive through eventFilter, while the close button has its own connection.
 * The enabled state tells the two uses apart: ShowAsSplash disables the form, and the click
 * handlers do nothing while it is disabled.
 */
#include "ui/frmAbout.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>

#include "model/NymLog.h"
#include "model/NymUtils.h"
#include "platform/program_folder.h"
#include "platform/ui_services.h"
#include "qt/SkinWidgets.h"
#include "ui/logic/MainFormController.h"
#include "ui/logic/OpenAddress.h"
#include "ui/logic/UpdateCheck.h"

namespace {

// The label takes no mouse events, so a click on its text reaches the picture below it and closes
// the window like any other click there.
QLabel* Label(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

}  // namespace

TAboutForm::TAboutForm(QWidget* parent) : TBareForm("TAboutForm", parent) {
  setFixedSize(586, 343);
  // On top without taking the focus, also as the splash screen; the flags must be set before showing.
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setAttribute(Qt::WA_ShowWithoutActivating);
  // Made first, so the labels and the button created later are stacked above it.
  ImgAbout = new TSkinImage(this);
  ImgAbout->setObjectName(QStringLiteral("ImgAbout"));
  ImgAbout->setGeometry(0, 0, 586, 343);
  ImgAbout->installEventFilter(this);
  ImgAbout->setCursor(Qt::PointingHandCursor);

  lbVer = Label(this, "lbVer", QStringLiteral("version"));
  lbAppName = Label(this, "lbAppName", QStringLiteral("Vemra Pro"));
  lbNotice = Label(this, "lbNotice", QString());
  RzURLLabel1 = new QLabel(this);
  RzURLLabel1->setObjectName(QStringLiteral("RzURLLabel1"));
  RzURLLabel1->setCursor(Qt::PointingHandCursor);
  RzURLLabel1->setTextInteractionFlags(Qt::NoTextInteraction);
  // A plain label has no clicked signal, so the release of the mouse button is caught in
  // eventFilter.
  RzURLLabel1->installEventFilter(this);
  QFont bold(QStringLiteral("Tahoma"), 9);
  lbVer->setFont(bold);
  QPalette ink = lbVer->palette();
  ink.setColor(QPalette::WindowText, QColor(59, 68, 82));
  lbVer->setPalette(ink);
  lbNotice->setPalette(ink);
  QPalette link = RzURLLabel1->palette();
  link.setColor(QPalette::WindowText, QColor(47, 111, 214));
  RzURLLabel1->setPalette(link);
  QFont underlined = RzURLLabel1->font();
  underlined.setUnderline(true);
  RzURLLabel1->setFont(underlined);

  // A click anywhere on the picture closes the window; the button says so where a person looks.
  btnClose = new TBitmapButton(this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->SetTransparentColor(QColor(255, 0, 255));
  // Missing button pictures are only logged; the window still opens and can be closed by a click
  // on the picture.
  try {
    const auto skin = platform::ProgramFolder() / "skin" / "en" / "common";
    btnClose->LoadBitmaps(skin / "btnClose_up.bmp", skin / "btnClose_down.bmp", skin / "btnClose_hot.bmp");
  } catch (const std::exception& e) {
    WriteLog(std::string("[TAboutForm]: Error: ") + e.what());
  }
  btnClose->setToolTip(QStringLiteral("Close"));
  // 586 - 24 - 8 puts the left edge at 554, so the 24 pixel button ends 8 pixels short of the
  // right border, the same gap as at the top.
  btnClose->setGeometry(586 - 24 - 8, 8, 24, 23);
  connect(btnClose, &QAbstractButton::clicked, this, [this] {
    if (isEnabled()) done(platform::kIdCancel);
  });
}

void TAboutForm::ShowAsSplash() {
  // Disabled before it is shown, so there is no moment at which the splash would react to a click.
  setEnabled(false);
  show();
  // No message loop runs yet: let the window system map the window before it is painted, or the
  // splash is gone again before it was ever on the screen.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  repaint();
  // Excluding user input leaves clicks and keys queued for later, so none of them is handled in
  // the middle of start-up.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TAboutForm::showEvent(QShowEvent* event) {
  TBareForm::showEvent(event);
  FormShow();
}

void TAboutForm::FormShow() {
  lbVer->setText(QStringLiteral("version ") + QString::fromStdString(OwnProgramVersion()));
  // No layout manages these labels, so each must be resized to its new text before it is moved.
  lbVer->adjustSize();
  lbVer->move(464, 230);
  // Our picture carries no lettering, so the name is the window's own label, above the rule at y 150.
  lbAppName->setText(QString::fromLatin1(kProgramTitle));
  QFont title(QStringLiteral("Tahoma"), 26, QFont::Bold);
  lbAppName->setFont(title);
  lbAppName->setPalette(lbVer->palette());
  lbAppName->adjustSize();
  // The bottom of the name stays 16 pixels above the rule whatever the font gives: a label 42
  // pixels high starts at 150 - 16 - 42 = 92 and ends at 134.
  lbAppName->move(250, 150 - 16 - lbAppName->height());
  lbAppName->show();
  lbNotice->setText(QStringLiteral("Page-flip books from PDF documents, pictures and movies."));
  lbNotice->adjustSize();
  lbNotice->move(240, 262);
  RzURLLabel1->setText(QString::fromStdString(ProductHomePage()));
  RzURLLabel1->setToolTip(QStringLiteral("Visit the web site"));
  RzURLLabel1->adjustSize();
  RzURLLabel1->move(327, 290);
  try {
    ImgAbout->SetPicture(LoadSkinPicture(platform::ProgramFolder() / "skin" / "en" / "other" / "about.jpg"));
  } catch (const std::exception& e) {
    // Without its picture the window still shows the labels set above.
    WriteLog(std::string("[TAboutForm.FormShow]: Error: ") + e.what());
  }
}

bool TAboutForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease && isEnabled()) {
    // The cast holds because a MouseButtonRelease event is a QMouseEvent; the type has to be
    // tested first.
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) {
      if (watched == RzURLLabel1) {
        OpenAddressOrTell(ProductHomePage());
        return true;
      }
      if (watched == ImgAbout) {
        done(platform::kIdCancel);
        return true;
      }
    }
  }
  return TBareForm::eventFilter(watched, event);
}

void ShowAbout() {
  auto form = TBaseForm::Create<TAboutForm>();
  form->ShowModal();
}
