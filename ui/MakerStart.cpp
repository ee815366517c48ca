#include "ui/MakerStart.h"

#include <QGuiApplication>

#include "ui/MainForm.h"
#include "ui/frmAbout.h"

std::unique_ptr<TMainForm> CreateMainWindowUnderSplash() {
  auto splash = TBaseForm::Create<TAboutForm>();
  splash->ShowAsSplash();
  QGuiApplication::setApplicationDisplayName(QString::fromLatin1(kProgramTitle));
  auto mainForm = TBaseForm::Create<TMainForm>();
  splash->hide();
  splash.reset();
  return mainForm;
}
