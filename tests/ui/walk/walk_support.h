#pragma once
// What the walks through the authoring window share: answering an import's dialogs and a page to
// work on.
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QTimer>
#include <filesystem>

#include "platform/ui_services.h"
#include "qt/SkinWidgets.h"
#include "ui/MainForm.h"
#include "ui/frmBookSize.h"
#include "ui/frmImport.h"

// Answers the dialogs an import opens: the book size with OK, the import with OK once it is ready.
class TImportDriver : public QObject {
 public:
  TImportDriver() {
    connect(&timer_, &QTimer::timeout, this, [] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* size = dynamic_cast<TBookSizeForm*>(modal); size && size->isVisible()) size->BtnOK->click();
      if (auto* import = dynamic_cast<TImportForm*>(modal); import && import->isVisible() && import->BtnOK->isEnabled())
        import->BtnOK->click();
    });
    timer_.start(10);
  }

 private:
  QTimer timer_;
};

// A picture of 400 x 500 in `folder`, imported as the book's page through the Import button.
inline void ImportOnePicture(TMainForm& form, const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  QImage picture(400, 500, QImage::Format_RGB32);
  picture.fill(QColor(30, 120, 200));
  const std::filesystem::path photo = folder / "holiday photo.png";
  if (!picture.save(QString::fromStdString(photo.string()), "PNG")) return;
  platform::ScriptedUi chooser;
  platform::ScopedUi pick(chooser);
  chooser.QueueFiles({photo.string()});
  TImportDriver driver;
  form.BtnImportClick();
}
