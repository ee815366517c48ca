#pragma once
// What the UI language needs of a window and its controls to translate them, so the translation
// stays free of any widget toolkit: the widget layer wraps its forms in this interface, tests use a
// tree of plain objects.
#include <string>
#include <vector>

class TUIControl {
 public:
  virtual ~TUIControl() = default;

  // The class name the language file knows the window by ("TMainForm", "TImportForm"); only asked of
  // the window itself.
  virtual std::string ClassName() const = 0;
  // The control's component name, matched exactly against the language file's element names.
  virtual std::string Name() const = 0;

  // Whether the control shows a caption or a hint at all; a control without one ignores the
  // language file's attribute.
  virtual bool HasCaption() const = 0;
  virtual void SetCaption(const std::string& text) = 0;
  virtual bool HasHint() const = 0;
  virtual void SetHint(const std::string& text) = 0;

  // Whether the control can hold child controls, and those children in their order.
  virtual bool IsContainer() const = 0;
  virtual std::vector<TUIControl*> Controls() const = 0;

  // A two-pane splitter: its first (upper) and second (lower) pane; null for other controls.
  virtual bool IsSplitter() const { return false; }
  virtual TUIControl* SplitterPane(int index) const { return nullptr; }
};
