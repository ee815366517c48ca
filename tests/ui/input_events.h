#pragma once
// Keys and clicks delivered to a widget the way a person's would arrive (press, then release).
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace uitest {

inline void PressKey(QWidget* target, int key, const QString& text = {}, Qt::KeyboardModifiers modifiers = {}) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(target, &release);
}

// Each character as its own key (letters and digits with their key codes, the rest as text only).
inline void TypeKeys(QWidget* target, const QString& text) {
  for (const QChar character : text) {
    const int key = character.isLetterOrNumber() ? character.toUpper().unicode() : 0;
    PressKey(target, key ? key : Qt::Key_unknown, QString(character));
  }
}

inline void ClickAt(QWidget* target, QPoint at) {
  const QPointF local(at);
  const QPointF global(target->mapToGlobal(at));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(target, &release);
}

}  // namespace uitest
