#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include "maker_fixture.h"
#include "platform/ui_services.h"
#include "qt/SkinWidgets.h"
#include "ui/MainForm.h"
#include "ui/MakerStart.h"
#include "ui/frmAbout.h"
#include "ui/frmWait.h"
#include "ui/logic/UpdateCheck.h"

namespace {

using AboutWaitTest = MakerWindowTest;

void ClickOn(QWidget* widget) {
  const QPointF at(10, 10);
  QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &press);
  QCoreApplication::sendEvent(widget, &release);
}

}  // namespace

TEST_F(AboutWaitTest, AboutShowsTheVersionOverItsPictureAndClosesOnAClick) {
  auto about = TBaseForm::Create<TAboutForm>();
  int result = -1;
  QTimer::singleShot(0, about.get(), [&] {
    EXPECT_EQ(about->size(), QSize(586, 343));
    EXPECT_EQ(about->lbVer->text().toStdString(), "version " + OwnProgramVersion());
    EXPECT_EQ(about->lbVer->pos(), QPoint(464, 230));
    // The picture carries no lettering: the name label shows the product's name, inside the window.
    EXPECT_TRUE(about->lbAppName->isVisible());
    EXPECT_EQ(about->lbAppName->text().toStdString(), "Vemra Pro");
    EXPECT_TRUE(about->rect().contains(about->lbAppName->geometry()));
    EXPECT_TRUE(about->btnClose->isVisible());
    EXPECT_EQ(about->lbNotice->x(), 240);
    EXPECT_EQ(about->RzURLLabel1->x(), 327);
    EXPECT_FALSE(about->ImgAbout->Picture().isNull());
    EXPECT_TRUE(about->windowFlags() & Qt::WindowStaysOnTopHint);
    Screenshot(*about, "about_form");
    ClickOn(about->ImgAbout);
  });
  result = about->ShowModal();
  EXPECT_EQ(result, platform::kIdCancel);

  // The close button closes it as well.
  QTimer::singleShot(0, about.get(), [&] { about->btnClose->click(); });
  EXPECT_EQ(about->ShowModal(), platform::kIdCancel);
}

TEST_F(AboutWaitTest, TheSplashCannotBeClickedAway) {
  auto splash = TBaseForm::Create<TAboutForm>();
  splash->ShowAsSplash();
  EXPECT_TRUE(splash->isVisible());
  EXPECT_FALSE(splash->isEnabled());
  ClickOn(splash->ImgAbout);
  splash->btnClose->click();
  QCoreApplication::processEvents();
  EXPECT_TRUE(splash->isVisible());
}

TEST_F(AboutWaitTest, OneWaitWindowAtATime) {
  ShowWaitWindow();
  ASSERT_NE(WaitWindow, nullptr);
  QPointer<TWaitForm> first = WaitWindow;
  EXPECT_TRUE(WaitWindow->isVisible());
  EXPECT_EQ(WaitWindow->size(), QSize(252, 72));
  EXPECT_EQ(WaitWindow->lbWait->text(), "Processing, please wait...");
  EXPECT_TRUE(WaitWindow->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(WaitWindow->Pnl->palette().color(QPalette::Window), QColor(62, 180, 236));
  Screenshot(*WaitWindow, "wait_form");
  {
    TWaitWindowScope scope;  // replaces the one shown
    EXPECT_TRUE(first.isNull());
    EXPECT_NE(WaitWindow, nullptr);
  }
  EXPECT_EQ(WaitWindow, nullptr);
}

TEST_F(AboutWaitTest, TheSplashIsGoneBeforeTheMainWindowIsShown) {
  auto mainForm = CreateMainWindowUnderSplash();
  ASSERT_TRUE(mainForm);
  EXPECT_FALSE(mainForm->Controller().Shown());
  for (QWidget* window : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TAboutForm*>(window), nullptr);
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Vemra Pro");
}
