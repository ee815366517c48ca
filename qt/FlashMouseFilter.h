#pragma once
// The mouse and key rules of the movie control, apart from any window system: which events the host
// sees for each mouse message, in which order, and which messages the movie itself receives. The Qt
// control feeds it; tests drive it with a recording sink.
#include <cstdint>

// Shift state: keys and mouse buttons held.
enum TShiftFlag : unsigned {
  ssShift = 1u << 0,
  ssAlt = 1u << 1,
  ssCtrl = 1u << 2,
  ssLeft = 1u << 3,
  ssRight = 1u << 4,
  ssMiddle = 1u << 5,
};
using TShiftState = unsigned;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

enum class TFlashMouseMessage {
  Move,
  LeftDown,
  LeftUp,
  LeftDoubleClick,
  RightDown,
  RightUp,
  RightDoubleClick,
  MiddleDown,
  MiddleUp,
  MiddleDoubleClick,
  Wheel,
};

// The side of the control the filter reports to.
class TFlashMouseSink {
 public:
  virtual ~TFlashMouseSink() = default;
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y) = 0;
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y) = 0;
  virtual void MouseMove(TShiftState shift, int x, int y) = 0;
  virtual void Click() = 0;
  virtual void MouseEnter() = 0;
  virtual void MouseLeave() = 0;
  // The handler may change the key (0: the movie gets none).
  virtual void KeyDown(uint16_t& key, TShiftState shift) = 0;
  virtual bool HasPopupMenu() const = 0;
  // Shows the popup menu at a point of the control (client pixels); returns when the menu is closed.
  virtual void ShowPopupMenu(int x, int y) = 0;
  // The movie's Menu property.
  virtual bool MovieMenu() const = 0;
};

class TFlashMouseFilter {
 public:
  explicit TFlashMouseFilter(TFlashMouseSink& sink) : sink_(sink) {}

  // When true, button presses, releases and double-clicks of the left button and the right release
  // are kept from the movie; the host still sees them.
  bool LockMouseClick = false;

  // Handles one mouse message at client point (x, y); true when it goes on to the movie.
  bool Mouse(TFlashMouseMessage message, TShiftState shift, int x, int y);
  // A key pressed while the control has the focus; true when the movie receives `key` (which the
  // host's handler may have changed).
  bool Key(uint16_t& key, TShiftState shift);
  // The mouse entered or left the control itself (not one of its children).
  void Enter();
  void Leave();

  bool Pressed() const { return pressed_; }

 private:
  TFlashMouseSink& sink_;
  bool pressed_ = false;
};

// The client point of a window mouse message: the signed low and high words of lParam, so points left
// of or above the control are negative.
inline void MousePointOf(uint32_t lParam, int& x, int& y) {
  x = int16_t(uint16_t(lParam & 0xFFFF));
  y = int16_t(uint16_t(lParam >> 16));
}
