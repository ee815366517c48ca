#pragma once
// TurnleafMaker's application object. An exception that escapes an event handler must not unwind
// through Qt's event loop: it is caught here, logged with the receiver's class, and shown in a box
// with its message; the program goes on, as after any failed command.
#include <QApplication>

class TMakerApplication : public QApplication {
 public:
  TMakerApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// The box of the program block: "Application Error:" and the message, captioned "Error".
void ShowApplicationError(const std::string& message);
