#pragma once
// The one way both programs make a message box. Its texts often carry names taken from a project, a
// book or a page (a missing file, an error of a hosted page), so they are shown as plain text: markup
// in such a name is shown as written, and no link, image or style is ever made from it.
#include <QMessageBox>
#include <functional>

QMessageBox* NewPlainMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                                QMessageBox::StandardButtons buttons, QWidget* parent);

// A modal box with one OK button, shown at once: the program's own box when it has installed one (the
// look of its other dialogs), else Qt's. Either shows the text as plain text.
void ShowPlainMessage(QMessageBox::Icon icon, const QString& title, const QString& text, QWidget* parent = nullptr);

// The program's own modal box with one OK button, for ShowPlainMessage; an empty one restores Qt's.
// Returns the one installed before. Main thread only.
using MessageBoxShower =
    std::function<void(QMessageBox::Icon icon, const QString& title, const QString& text, QWidget* parent)>;
MessageBoxShower SetMessageBoxShower(MessageBoxShower shower);
