#pragma once
// The UI language's view of a Qt window (model/UILanguageControls.h): a control is a QWidget with an
// object name, matched against the language file's element names; its children are the nearest named
// widgets below it (unnamed widgets in between, such as layout holders, are looked through). The
// caption is the text the widget shows (window title, label, button, group box, tab page), the hint
// is its tool tip.
#include <memory>
#include <string>
#include <vector>

#include "model/UILanguageControls.h"

class QWidget;

class TQtUIControl : public TUIControl {
 public:
  // `className` is only used for the window itself ("TImportForm").
  explicit TQtUIControl(QWidget& widget, std::string className = {});

  std::string ClassName() const override { return className_; }
  std::string Name() const override;
  bool HasCaption() const override;
  void SetCaption(const std::string& text) override;
  bool HasHint() const override { return true; }
  void SetHint(const std::string& text) override;
  bool IsContainer() const override;
  std::vector<TUIControl*> Controls() const override;
  bool IsSplitter() const override;
  TUIControl* SplitterPane(int index) const override;

 private:
  QWidget& widget_;
  std::string className_;
  mutable std::vector<std::unique_ptr<TQtUIControl>> children_;  // made on first request
  mutable bool childrenMade_ = false;
  mutable std::unique_ptr<TQtUIControl> panes_[2];
};

// Translates a window and its controls through the global UILanguage (nothing when there is none).
void TranslateWidget(QWidget& window, const std::string& className);
