/*
 * Turns a single key press into a Windows virtual-key code and shows its name; the line is
 * read-only, so typed text never lands in it.
 */
#include "ui/HotKeyEdit.h"

#include <QKeyEvent>

#include "qt/VirtualKeys.h"
#include "ui/logic/KeySettingRules.h"

THotKeyEdit::THotKeyEdit(QWidget* parent) : QLineEdit(parent) {
  setReadOnly(true);
  setFocusPolicy(Qt::StrongFocus);
}

void THotKeyEdit::SetKeyCode(uint16_t code) {
  code_ = code;
  setText(code ? QString::fromStdString(VirtualKeyName(code)) : QStringLiteral("None"));
}

void THotKeyEdit::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers refused = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
  const int key = event->key();
  const bool modifierKey = key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta;
  if ((event->modifiers() & refused) || modifierKey) {
    event->accept();
    return;
  }
  // A key without a virtual-key code gives 0 here, and the earlier setting stays.
  const uint16_t code = VirtualKeyOf(key);
  if (code) SetKeyCode(code);
  event->accept();
}
