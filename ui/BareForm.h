#pragma once
// A window of the program that is made and translated like every dialog (TBaseForm) but draws its own
// face instead of the dialog frame: the main window, the About window and the wait window. The frame
// parts of the base stay hidden, and the dialog skin is not loaded.
#include <string>

#include "ui/frmBase.h"

class TBareForm : public TBaseForm {
  Q_OBJECT
 public:
  explicit TBareForm(std::string className, QWidget* parent = nullptr);

  void SkinDialog() override {}
};
