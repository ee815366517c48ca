#pragma once
// What a person sees wrong in a laid-out window: captions that do not fit (CutOffTexts), captions
// drawn over each other, and windows that reach past the screen's usable area.
#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QScreen>
#include <string>
#include <vector>

#include "qt_test_app.h"

namespace walk {

// A control that shows a caption of its own.
inline bool ShowsCaption(QWidget* w) {
  if (!w->isVisible() || w->isWindow()) return false;
  if (auto* label = qobject_cast<QLabel*>(w)) return !label->text().isEmpty() && label->pixmap().isNull();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return !button->text().isEmpty();
  if (auto* group = qobject_cast<QGroupBox*>(w)) return !group->title().isEmpty();
  return false;
}

inline std::string NameOf(QWidget* w) {
  const std::string name = w->objectName().toStdString();
  return name.empty() ? std::string(w->metaObject()->className()) : name;
}

// Captioned controls of one parent that overlap each other (one pixel of contact is allowed).
inline std::vector<std::string> OverlappingCaptions(QWidget& root) {
  std::vector<std::string> out;
  std::vector<QWidget*> parents{&root};
  for (QWidget* w : root.findChildren<QWidget*>()) parents.push_back(w);
  for (QWidget* parent : parents) {
    if (!parent->isVisible()) continue;
    std::vector<QWidget*> shown;
    for (QObject* child : parent->children())
      if (auto* w = qobject_cast<QWidget*>(child); w && ShowsCaption(w)) shown.push_back(w);
    for (size_t i = 0; i < shown.size(); ++i)
      for (size_t j = i + 1; j < shown.size(); ++j) {
        const QRect a = shown[i]->geometry().adjusted(1, 1, -1, -1), b = shown[j]->geometry().adjusted(1, 1, -1, -1);
        if (a.intersects(b)) out.push_back(NameOf(shown[i]) + " overlaps " + NameOf(shown[j]));
      }
  }
  return out;
}

// Every shown window of the program that does not lie wholly inside the usable area of its screen.
inline std::vector<std::string> WindowsOffScreen() {
  std::vector<std::string> out;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip) continue;
    QScreen* screen = w->screen();
    if (!screen) continue;
    const QRect area = screen->availableGeometry();
    if (!area.contains(w->frameGeometry()))
      out.push_back(NameOf(w) + " at " + std::to_string(w->frameGeometry().x()) + "," +
                    std::to_string(w->frameGeometry().y()) + " " + std::to_string(w->frameGeometry().width()) + "x" +
                    std::to_string(w->frameGeometry().height()) + " outside " + std::to_string(area.width()) + "x" +
                    std::to_string(area.height()));
  }
  return out;
}

// All three for one window or panel, each line with `where` in front.
inline std::vector<std::string> LayoutProblems(QWidget& root, const std::string& where) {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  std::vector<std::string> out;
  for (const std::string& s : CutOffTexts(root, true)) out.push_back(where + ": " + s);
  for (const std::string& s : OverlappingCaptions(root)) out.push_back(where + ": " + s);
  for (const std::string& s : WindowsOffScreen()) out.push_back(where + ": " + s);
  return out;
}

}  // namespace walk
