/*
 * Puts up a single notice that has to appear although the event loop is about to stand still.
 * ShowWaitWindow replaces an earlier notice, centres the new one and forces it to paint;
 * FreeWaitWindow takes it away. The panel and its label cover the whole window and receive the
 * mouse, so dragging is done in an event filter set on both.
 */
#include "ui/frmWait.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

// Owns the form: ShowWaitWindow releases it into this pointer and FreeWaitWindow deletes it.
TWaitForm* WaitWindow = nullptr;

TWaitForm::TWaitForm(QWidget* parent) : TBareForm("TWaitForm", parent) {
  setFixedSize(252, 72);
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // Keeps the keyboard focus in the window the user was working in.
  setAttribute(Qt::WA_ShowWithoutActivating);
  Pnl = new QFrame(this);
  Pnl->setObjectName(QStringLiteral("Pnl"));
  Pnl->setGeometry(0, 0, 252, 72);
  Pnl->setAutoFillBackground(true);
  QPalette colours = Pnl->palette();
  colours.setColor(QPalette::Window, QColor(62, 180, 236));
  colours.setColor(QPalette::WindowText, Qt::white);
  Pnl->setPalette(colours);
  lbWait = new QLabel(QStringLiteral("Processing, please wait..."), Pnl);
  lbWait->setObjectName(QStringLiteral("lbWait"));
  lbWait->setAlignment(Qt::AlignCenter);
  // Tahoma 15 pt where it is installed; a wider stand-in font is made smaller until the text fits.
  QFont font(QStringLiteral("Tahoma"), 15);
  // The text may take 240 pixels; at 8 points the loop stops even if it is still wider.
  while (font.pointSize() > 8 && QFontMetrics(font).horizontalAdvance(lbWait->text()) > 252 - 12)
    font.setPointSize(font.pointSize() - 1);
  lbWait->setFont(font);
  auto* layout = new QHBoxLayout(Pnl);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(lbWait);
  Pnl->installEventFilter(this);
  lbWait->installEventFilter(this);
}

bool TWaitForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched != Pnl && watched != lbWait) return TBareForm::eventFilter(watched, event);
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
    return TBareForm::eventFilter(watched, event);
  // The cast holds only because the test above let nothing but mouse events through.
  auto* mouse = static_cast<QMouseEvent*>(event);
  switch (type) {
    case QEvent::MouseButtonPress:
      if (mouse->button() != Qt::LeftButton) break;
      dragging_ = true;
      // With the window at (100, 100) and a press at (130, 110) the offset is (30, 10); a pointer
      // at (150, 120) then puts the window at (120, 110).
      grabOffset_ = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
      return true;
    case QEvent::MouseMove:
      if (!dragging_ || !(mouse->buttons() & Qt::LeftButton)) break;
      // Where the window system takes over the drag, moving by hand must stop; where it refuses,
      // the code below moves the window itself.
      if (QWindow* handle = windowHandle(); handle && handle->startSystemMove()) {
        dragging_ = false;
        return true;
      }
      move(mouse->globalPosition().toPoint() - grabOffset_);
      return true;
    case QEvent::MouseButtonRelease:
      dragging_ = false;
      break;
    default:
      break;
  }
  return TBareForm::eventFilter(watched, event);
}

void ShowWaitWindow() {
  FreeWaitWindow();
  WaitWindow = TBaseForm::Create<TWaitForm>().release();
  if (QScreen* screen = WaitWindow->screen())
    WaitWindow->move(screen->availableGeometry().center() - WaitWindow->rect().center());
  WaitWindow->show();
  WaitWindow->repaint();
  QApplication::processEvents();
}

void FreeWaitWindow() {
  delete WaitWindow;
  // Reset so that a second call deletes nothing.
  WaitWindow = nullptr;
}
