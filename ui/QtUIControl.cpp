#include "ui/QtUIControl.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>

#include "model/UILang.h"

namespace {

QString Q(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// A page of a tab widget: its caption is the tab's text.
QTabWidget* TabOwner(QWidget& widget, int& index) {
  QWidget* stack = widget.parentWidget();
  if (!stack || !qobject_cast<QStackedWidget*>(stack)) return nullptr;
  auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
  if (!tabs) return nullptr;
  index = tabs->indexOf(&widget);
  return index >= 0 ? tabs : nullptr;
}

void CollectNamed(QWidget& parent, std::vector<QWidget*>& out) {
  for (QObject* child : parent.children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (!widget || widget->isWindow()) continue;
    // Qt names the inner parts of its composite widgets "qt_..." (a tab widget's page stack, a
    // scroll area's viewport): those are looked through like unnamed ones.
    const QString name = widget->objectName();
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_"))) {
      CollectNamed(*widget, out);
    } else {
      out.push_back(widget);
    }
  }
}

}  // namespace

TQtUIControl::TQtUIControl(QWidget& widget, std::string className)
    : widget_(widget), className_(std::move(className)) {}

std::string TQtUIControl::Name() const { return widget_.objectName().toStdString(); }

bool TQtUIControl::HasCaption() const {
  int index = 0;
  return widget_.isWindow() || qobject_cast<QLabel*>(&widget_) || qobject_cast<QAbstractButton*>(&widget_) ||
         qobject_cast<QGroupBox*>(&widget_) || TabOwner(widget_, index);
}

void TQtUIControl::SetCaption(const std::string& text) {
  int index = 0;
  if (auto* label = qobject_cast<QLabel*>(&widget_)) {
    label->setText(Q(text));
  } else if (auto* button = qobject_cast<QAbstractButton*>(&widget_)) {
    button->setText(Q(text));
  } else if (auto* group = qobject_cast<QGroupBox*>(&widget_)) {
    group->setTitle(Q(text));
  } else if (QTabWidget* tabs = TabOwner(widget_, index)) {
    tabs->setTabText(index, Q(text));
  } else if (widget_.isWindow()) {
    widget_.setWindowTitle(Q(text));
  }
}

void TQtUIControl::SetHint(const std::string& text) {
  int index = 0;
  if (QTabWidget* tabs = TabOwner(widget_, index)) tabs->setTabToolTip(index, Q(text));
  widget_.setToolTip(Q(text));
}

bool TQtUIControl::IsContainer() const {
  // Buttons and labels hold no controls of their own; everything else may.
  return !qobject_cast<QLabel*>(&widget_) && !qobject_cast<QAbstractButton*>(&widget_);
}

std::vector<TUIControl*> TQtUIControl::Controls() const {
  if (!childrenMade_) {
    std::vector<QWidget*> named;
    CollectNamed(widget_, named);
    for (QWidget* w : named) children_.push_back(std::make_unique<TQtUIControl>(*w));
    childrenMade_ = true;
  }
  std::vector<TUIControl*> out;
  out.reserve(children_.size());
  for (const auto& child : children_) out.push_back(child.get());
  return out;
}

bool TQtUIControl::IsSplitter() const { return qobject_cast<QSplitter*>(&widget_) != nullptr; }

TUIControl* TQtUIControl::SplitterPane(int index) const {
  auto* splitter = qobject_cast<QSplitter*>(&widget_);
  if (!splitter || index < 0 || index > 1 || index >= splitter->count()) return nullptr;
  if (!panes_[index]) panes_[index] = std::make_unique<TQtUIControl>(*splitter->widget(index));
  return panes_[index].get();
}

void TranslateWidget(QWidget& window, const std::string& className) {
  if (!UILanguage) return;
  TQtUIControl control(window, className);
  UILanguage->TranslateForm(control);
}
