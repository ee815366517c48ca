#include "qt/VirtualKeys.h"

#include <Qt>

uint16_t VirtualKeyOf(int qtKey) {
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return uint16_t('A' + (qtKey - Qt::Key_A));
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return uint16_t('0' + (qtKey - Qt::Key_0));
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return uint16_t(0x70 + (qtKey - Qt::Key_F1));
  switch (qtKey) {
    case Qt::Key_Backspace:
      return 0x08;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 0x0D;
    case Qt::Key_Shift:
      return 0x10;
    case Qt::Key_Control:
      return 0x11;
    case Qt::Key_Alt:
      return 0x12;
    case Qt::Key_Pause:
      return 0x13;
    case Qt::Key_CapsLock:
      return 0x14;
    case Qt::Key_Escape:
      return 0x1B;
    case Qt::Key_Space:
      return 0x20;
    case Qt::Key_PageUp:
      return 0x21;
    case Qt::Key_PageDown:
      return 0x22;
    case Qt::Key_End:
      return 0x23;
    case Qt::Key_Home:
      return 0x24;
    case Qt::Key_Left:
      return 0x25;
    case Qt::Key_Up:
      return 0x26;
    case Qt::Key_Right:
      return 0x27;
    case Qt::Key_Down:
      return 0x28;
    case Qt::Key_Print:
      return 0x2C;
    case Qt::Key_Insert:
      return 0x2D;
    case Qt::Key_Delete:
      return 0x2E;
    case Qt::Key_Asterisk:
      return 0x6A;  // numeric keypad multiply
    case Qt::Key_Plus:
      return 0xBB;  // the "=+" key
    case Qt::Key_Minus:
      return 0xBD;
    case Qt::Key_Comma:
      return 0xBC;
    case Qt::Key_Period:
      return 0xBE;
    case Qt::Key_Slash:
      return 0xBF;
    case Qt::Key_Semicolon:
      return 0xBA;
    case Qt::Key_Equal:
      return 0xBB;
    case Qt::Key_NumLock:
      return 0x90;
    case Qt::Key_ScrollLock:
      return 0x91;
    default:
      return 0;
  }
}

int QtKeyOfVirtualKey(uint16_t code) {
  if (code >= 'A' && code <= 'Z') return Qt::Key_A + (code - 'A');
  if (code >= '0' && code <= '9') return Qt::Key_0 + (code - '0');
  if (code >= 0x70 && code <= 0x87) return Qt::Key_F1 + (code - 0x70);
  // Every other key whose code VirtualKeyOf gives; where two Qt keys share a code, the first wins.
  static const int keys[] = {Qt::Key_Backspace, Qt::Key_Tab,       Qt::Key_Return, Qt::Key_Pause,    Qt::Key_CapsLock,
                             Qt::Key_Escape,    Qt::Key_Space,     Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_End,
                             Qt::Key_Home,      Qt::Key_Left,      Qt::Key_Up,     Qt::Key_Right,    Qt::Key_Down,
                             Qt::Key_Print,     Qt::Key_Insert,    Qt::Key_Delete, Qt::Key_Asterisk, Qt::Key_Plus,
                             Qt::Key_Minus,     Qt::Key_Comma,     Qt::Key_Period, Qt::Key_Slash,    Qt::Key_Semicolon,
                             Qt::Key_NumLock,   Qt::Key_ScrollLock};
  for (int key : keys)
    if (VirtualKeyOf(key) == code) return key;
  return 0;
}
