/*
 * Builds the flag dialog and fills it with one thumbnail for each PNG found in the flags folder. A
 * selection in the list and a file picked through the "..." button both end as text in
 * BtnFileName, and ShowFlagChooser reads nothing but that field. The constructor only creates and
 * connects the widgets; the thumbnails are loaded in showEvent.
 */
#include "ui/frmViewFlag.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <algorithm>

#include "model/NymUtils.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "qt/SkinWidgets.h"
#include "ui/logic/LanguageRules.h"

namespace {
// Holds the picture's path on the item, because the caption shows only the bare file name.
constexpr int kFileRole = Qt::UserRole;
}

TViewFlagForm::TViewFlagForm() : TBaseForm("TViewFlagForm") {
  setWindowTitle(QStringLiteral("Select Flag"));
  lbTitle->setText(QStringLiteral("Select Flag"));
  resize(435, 358);
  PVFlags = new QListWidget(pnlCenter);
  PVFlags->setObjectName(QStringLiteral("PVFlags"));
  PVFlags->setViewMode(QListView::IconMode);
  PVFlags->setMovement(QListView::Static);
  PVFlags->setResizeMode(QListView::Adjust);
  PVFlags->setIconSize(QSize(40, 50));
  PVFlags->setGridSize(QSize(60, 74));
  // Comes to 399 x 234 pixels, so the 60-pixel grid gives at most six flags in a row.
  PVFlags->setGeometry(10, 8, 435 - 36, 358 - 30 - 44 - 50);
  BtnFileName = new QLineEdit(pnlCenter);
  BtnFileName->setObjectName(QStringLiteral("BtnFileName"));
  BtnFileName->setGeometry(10, PVFlags->geometry().bottom() + 12, 435 - 36 - 32, 22);
  BtnFileNameButton = new QToolButton(pnlCenter);
  BtnFileNameButton->setObjectName(QStringLiteral("BtnFileNameButton"));
  BtnFileNameButton->setText(QStringLiteral("..."));
  BtnFileNameButton->setGeometry(BtnFileName->geometry().right() + 4, BtnFileName->y(), 28, 22);
  BtnOK = AddCommandButton("BtnOK", QStringLiteral("OK"), platform::kIdOk);
  BtnCancel = AddCommandButton("BtnCancel", QStringLiteral("Cancel"), platform::kIdCancel);
  connect(PVFlags, &QListWidget::itemSelectionChanged, this, [this] { PVFlagsImageSelect(); });
  connect(PVFlags, &QListWidget::itemDoubleClicked, this, [this] { PVFlagsDblClick(); });
  connect(BtnFileNameButton, &QToolButton::clicked, this, [this] { BtnFileNameButtonClick(); });
}

void TViewFlagForm::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  FillFlagList();
}

void TViewFlagForm::FillFlagList() {
  // Showing the form again refills the list, so the old items must go first.
  PVFlags->clear();
  std::vector<std::string> files;
  FindFilesByExt(FlagsFolder(), ".png", files, true);
  std::sort(files.begin(), files.end());
  for (const std::string& file : files) {
    const QString path = QString::fromStdString(file);
    QPixmap picture(path);
    // Passing PVFlags as the parent appends the item and gives the list ownership of it.
    auto* item = new QListWidgetItem(
        QIcon(picture), QString::fromStdString(platform::ChangeFileExt(platform::ExtractFileName(file), "")), PVFlags);
    item->setData(kFileRole, path);
  }
}

void TViewFlagForm::PVFlagsImageSelect() {
  // Without a current item the field keeps its text.
  if (QListWidgetItem* item = PVFlags->currentItem()) BtnFileName->setText(item->data(kFileRole).toString());
}

void TViewFlagForm::PVFlagsDblClick() {
  // The field must be set before done() ends the dialog, since ShowFlagChooser reads it
  // afterwards.
  PVFlagsImageSelect();
  done(platform::kIdOk);
}

void TViewFlagForm::BtnFileNameButtonClick() {
  platform::FileDialogOptions options;
  options.filter = "*.jpg;*.png;*.jpeg;*.gif|*.jpg;*.png;*.jpeg;*.gif";
  std::vector<std::string> files;
  // A cancelled dialog leaves the field alone; of several files only the first counts.
  if (platform::Ui().ChooseOpenFiles(options, files) && !files.empty()) {
    BtnFileName->setText(QString::fromStdString(files.front()));
  }
}

int ShowFlagChooser(std::string& file) {
  auto form = TBaseForm::Create<TViewFlagForm>();
  const int result = form->ShowModal();
  // Filled on Cancel as well, so the caller has to look at the result before using the name.
  file = form->BtnFileName->text().toStdString();
  return result;
}
