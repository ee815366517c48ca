#include "ui/MakerApplication.h"

#include <exception>
#include <string>

#include "model/NymLog.h"
#include "ui/frmMessage.h"

TMakerApplication::TMakerApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TMakerApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    const std::string where = receiver && receiver->metaObject() ? receiver->metaObject()->className() : "Application";
    WriteLog("[" + where + "]: Error: " + error.what());
    TMessageForm::Error(activeWindow(), applicationDisplayName(), QString::fromUtf8(error.what()));
  }
  return false;
}

void ShowApplicationError(const std::string& message) {
  TMessageForm::Error(nullptr, QStringLiteral("Error"),
                      QStringLiteral("Application Error:") + QString::fromUtf8(message.c_str()));
}
