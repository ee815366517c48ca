#pragma once
// The program's message box: the skinned dialog of every other window (frame, title bar with close
// button, light centre panel, bitmap command buttons) holding an icon and a text. Every message the
// authoring program shows goes through it, so a message looks like the rest of the program.
//
// Texts often carry names taken from a project, a book or a page (a missing file, an error of a
// hosted page), so they are shown as plain text: markup is shown as written, and no link, image or
// style is ever made from it. The text can be selected, so an address or a path can be copied.
//
// Results are the classic dialog identifiers (platform::kIdOk, kIdCancel, kIdYes, kIdNo). Enter
// presses the default button (the first one unless set), Escape and the close button give the
// escape result (Cancel when there is one, else No, else OK).
#include <QString>

#include "platform/ui_services.h"
#include "ui/frmBase.h"

class QLabel;
class TBitmapButton;

class TMessageForm : public TBaseForm {
  Q_OBJECT
 public:
  TMessageForm(platform::MessageIcon icon, const QString& caption, const QString& text,
               platform::MessageButtons buttons, QWidget* parent = nullptr);

  platform::MessageIcon Icon() const { return icon_; }
  platform::MessageButtons Buttons() const { return buttons_; }
  QString Text() const;
  // The command button that answers `result`, null when the box has none.
  TBitmapButton* Button(int result) const;

  void SetDefaultResult(int result);
  int DefaultResult() const { return defaultResult_; }
  void SetEscapeResult(int result);
  int EscapeResult() const { return escapeResult_; }

  // Shows the box modally and returns the answer.
  int Run();

  // One call for the usual boxes; `parent` may be null (centred on the screen).
  static int Information(QWidget* parent, const QString& caption, const QString& text);
  static int Warning(QWidget* parent, const QString& caption, const QString& text);
  static int Error(QWidget* parent, const QString& caption, const QString& text);
  static int Question(QWidget* parent, const QString& caption, const QString& text,
                      platform::MessageButtons buttons = platform::MessageButtons::YesNo);
  // A box shown without waiting for it; it frees itself when closed.
  static TMessageForm* Post(QWidget* parent, platform::MessageIcon icon, const QString& caption, const QString& text);

  QLabel* ImgMessageIcon;
  QLabel* lbMessage;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;
  void showEvent(QShowEvent* event) override;

 private:
  platform::MessageIcon icon_;
  platform::MessageButtons buttons_;
  int defaultResult_ = platform::kIdOk;
  int escapeResult_ = platform::kIdOk;
};

// The answer a box gives when it is closed without a button (Escape, the close button).
int EscapeResultOf(platform::MessageButtons buttons);
