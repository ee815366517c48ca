/*
 * Hides the five frame parts inherited from the base; they must exist once its constructor
 * returns, and they stay alive.
 */
#include "ui/BareForm.h"

#include <QFrame>

#include "qt/SkinWidgets.h"

TBareForm::TBareForm(std::string className, QWidget* parent) : TBaseForm(std::move(className), parent) {
  for (QWidget* part : {static_cast<QWidget*>(pnlT), static_cast<QWidget*>(ImgLeftM), static_cast<QWidget*>(pnlCenter),
                        static_cast<QWidget*>(ImgRightM), static_cast<QWidget*>(pnlB)}) {
    part->hide();
  }
}
