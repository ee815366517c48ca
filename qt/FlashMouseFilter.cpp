#include "qt/FlashMouseFilter.h"

bool TFlashMouseFilter::Mouse(TFlashMouseMessage message, TShiftState shift, int x, int y) {
  switch (message) {
    case TFlashMouseMessage::Move:
      sink_.MouseMove(shift, x, y);
      break;
    case TFlashMouseMessage::LeftDown:
      sink_.MouseDown(TMouseButton::mbLeft, shift, x, y);
      pressed_ = true;
      break;
    case TFlashMouseMessage::RightDown:
      pressed_ = true;
      break;
    case TFlashMouseMessage::LeftUp:
      sink_.MouseUp(TMouseButton::mbLeft, shift, x, y);
      if (pressed_) sink_.Click();
      pressed_ = false;
      break;
    case TFlashMouseMessage::RightUp:
      if (sink_.HasPopupMenu() && pressed_) {
        pressed_ = false;
        sink_.ShowPopupMenu(x, y);
      }
      break;
    default:
      break;  // double-clicks, the middle button and the wheel raise no event
  }

  switch (message) {
    case TFlashMouseMessage::RightDown:
      // Keeps the player's own context menu shut while the movie asks for no menu.
      return sink_.MovieMenu();
    case TFlashMouseMessage::LeftDown:
    case TFlashMouseMessage::LeftUp:
    case TFlashMouseMessage::LeftDoubleClick:
    case TFlashMouseMessage::RightUp:
      return !LockMouseClick;
    default:
      return true;
  }
}

bool TFlashMouseFilter::Key(uint16_t& key, TShiftState shift) {
  sink_.KeyDown(key, shift);
  return key != 0;
}

void TFlashMouseFilter::Enter() { sink_.MouseEnter(); }

void TFlashMouseFilter::Leave() {
  pressed_ = false;
  sink_.MouseLeave();
}
