#include "qt/MessageWindow.h"

TMessageWindow::TMessageWindow()
    : receiver_([this](int message, intptr_t w, intptr_t l) { return Dispatch(message, w, l); }) {}

void TMessageWindow::On(int message, Handler handler) { handlers_[message] = std::move(handler); }

intptr_t TMessageWindow::Dispatch(int message, intptr_t wParam, intptr_t lParam) {
  auto it = handlers_.find(message);
  if (it == handlers_.end() || !it->second) return 0;
  return it->second(wParam, lParam);
}
