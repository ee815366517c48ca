#pragma once
// The wait window: a small notice on top of everything while the main thread does long work (saving,
// the rebuild before publishing, preparing a sheet). There is one at a time, WaitWindow. The usual way:
//   { TWaitWindowScope wait; ...long work... }
// which frees an earlier notice, shows a new one, paints it and lets pending events run before the
// work starts, and frees it afterwards. Pressing on the notice and moving drags it.
#include <QPoint>

#include "ui/BareForm.h"

class QFrame;
class QLabel;

class TWaitForm : public TBareForm {
  Q_OBJECT
 public:
  explicit TWaitForm(QWidget* parent = nullptr);

  QFrame* Pnl;
  QLabel* lbWait;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool dragging_ = false;
  QPoint grabOffset_;
};

// The one wait window of the program, or null.
extern TWaitForm* WaitWindow;

// Frees WaitWindow when it exists, makes a new one, shows it on top, paints it and processes pending
// events.
void ShowWaitWindow();
// Frees WaitWindow when it exists.
void FreeWaitWindow();

class TWaitWindowScope {
 public:
  TWaitWindowScope() { ShowWaitWindow(); }
  ~TWaitWindowScope() { FreeWaitWindow(); }
  TWaitWindowScope(const TWaitWindowScope&) = delete;
  TWaitWindowScope& operator=(const TWaitWindowScope&) = delete;
};
