#include "qt/PlainMessageBox.h"

#include <QLabel>

QMessageBox* NewPlainMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                                QMessageBox::StandardButtons buttons, QWidget* parent) {
  auto* box = new QMessageBox(parent);
  box->setIcon(icon);
  box->setWindowTitle(title);
  // Set before the text: with automatic detection a text that looks like markup becomes rich text,
  // and the box's label hands its links to the desktop for any scheme.
  box->setTextFormat(Qt::PlainText);
  box->setText(text);
  box->setStandardButtons(buttons);
  for (QLabel* label : box->findChildren<QLabel*>()) {
    label->setOpenExternalLinks(false);
    // Selectable, so an address or a path in the text can be copied (no link is ever followed).
    label->setTextInteractionFlags((label->textInteractionFlags() | Qt::TextSelectableByMouse) &
                                   ~Qt::LinksAccessibleByMouse & ~Qt::LinksAccessibleByKeyboard);
  }
  return box;
}

namespace {
MessageBoxShower& InstalledShower() {
  static MessageBoxShower shower;
  return shower;
}
}  // namespace

MessageBoxShower SetMessageBoxShower(MessageBoxShower shower) {
  MessageBoxShower before = std::move(InstalledShower());
  InstalledShower() = std::move(shower);
  return before;
}

void ShowPlainMessage(QMessageBox::Icon icon, const QString& title, const QString& text, QWidget* parent) {
  if (const MessageBoxShower& shower = InstalledShower()) {
    shower(icon, title, text, parent);
    return;
  }
  QMessageBox* box = NewPlainMessageBox(icon, title, text, QMessageBox::Ok, parent);
  box->exec();
  delete box;
}
