/*
 * Edits the download file of a whole book and of its single pages. Typed text goes straight into
 * settings_, converted between the shown and the stored path form, so OK has nothing left to save
 * and any other way out calls Restore. ShowPage keeps the slider, the spin box and the page's file
 * edit on the same page, whichever of them the user moved.
 */
#include "ui/frmDownloadSetting.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "model/NymUtils.h"
#include "platform/ui_services.h"
#include "qt/SkinWidgets.h"

namespace {

// The book keeps a download file as a "\"-separated path relative to its files folder; the user sees
// and types it with this system's "/". Web addresses pass unchanged.
QString Shown(const std::string& stored) {
  std::string text = stored;
  // A stored "docs\a.pdf" is shown as "docs/a.pdf"; Stored turns it back.
  if (!IsURL(text)) std::replace(text.begin(), text.end(), '\\', '/');
  return QString::fromStdString(text);
}
std::string Stored(const QString& shown) {
  std::string text = shown.toStdString();
  // The slashes of a web address belong to it, so only paths are converted.
  if (!IsURL(text)) std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

}  // namespace

TDownloadSettingForm::TDownloadSettingForm(TMBook& Book) : TBaseForm("TDownloadSettingForm"), settings_(Book) {
  setWindowTitle(QStringLiteral("Download Settings"));
  lbTitle->setText(QStringLiteral("Download Settings"));
  resize(432, 310);
  auto* column = new QVBoxLayout(pnlCenter);
  column->setContentsMargins(10, 6, 10, 6);
  auto* all = new QGroupBox(QStringLiteral("All Pages"), pnlCenter);
  auto* allRow = new QHBoxLayout(all);
  allRow->addWidget(new QLabel(QStringLiteral("Download File"), all));
  EdtAllPages = new QLineEdit(all);
  EdtAllPages->setObjectName(QStringLiteral("EdtAllPages"));
  allRow->addWidget(EdtAllPages, 1);
  column->addWidget(all);
  auto* single = new QGroupBox(QStringLiteral("Single Page"), pnlCenter);
  auto* singleColumn = new QVBoxLayout(single);
  auto* pageRow = new QHBoxLayout;
  EdtPage = new QSpinBox(single);
  EdtPage->setObjectName(QStringLiteral("EdtPage"));
  EdtPage->setMinimumWidth(64);
  tbPage = new QSlider(Qt::Horizontal, single);
  tbPage->setObjectName(QStringLiteral("tbPage"));
  pageRow->addWidget(EdtPage);
  pageRow->addWidget(tbPage, 1);
  singleColumn->addLayout(pageRow);
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(new QLabel(QStringLiteral("Download File"), single));
  EdtSinglePage = new QLineEdit(single);
  EdtSinglePage->setObjectName(QStringLiteral("EdtSinglePage"));
  fileRow->addWidget(EdtSinglePage, 1);
  singleColumn->addLayout(fileRow);
  column->addWidget(single);
  auto* note = new QLabel(
      QStringLiteral(
          "Info: The download file is based on {output}/files directory, it is a relative path. If you change "
          "the settings, please make sure the files you set exist in the path.You can also set URL to them."),
      pnlCenter);
  note->setWordWrap(true);
  column->addWidget(note);
  BtnOK = AddCommandButton("BtnOK", QStringLiteral("OK"), platform::kIdOk);
  BtnCancel = AddCommandButton("BtnCancel", QStringLiteral("Cancel"), platform::kIdCancel);

  // FormShow's part: the book's values, the page range of chapter 0.
  const int pages = settings_.PageCount();
  EdtAllPages->setText(Shown(settings_.AllPages()));
  // A book of 12 pages gives 1 to 12; a book without pages gives 0 to 0, and the single-page edit
  // is disabled so that nothing can be typed for page 0.
  EdtPage->setRange(pages > 0 ? 1 : 0, pages);
  tbPage->setRange(pages > 0 ? 1 : 0, pages);
  EdtSinglePage->setEnabled(pages > 0);
  // Runs before the connects below, so the first fill sets off no handlers.
  ShowPage(pages > 0 ? 1 : 0);
  // textEdited fires for the user's typing but not for setText, so filling the edits from the
  // settings never writes back to them.
  connect(EdtAllPages, &QLineEdit::textEdited, this,
          [this](const QString& text) { settings_.SetAllPages(Stored(text)); });
  connect(EdtSinglePage, &QLineEdit::textEdited, this,
          [this](const QString& text) { settings_.SetSinglePage(EdtPage->value(), Stored(text)); });
  connect(tbPage, &QSlider::valueChanged, this, [this](int page) { ShowPage(page); });
  connect(EdtPage, &QSpinBox::valueChanged, this, [this](int page) { ShowPage(page); });
}

void TDownloadSettingForm::ShowPage(int page) {
  // Setting either control emits valueChanged, which leads back here. When the slider moves to 7,
  // the spin box is set to 7 and its signal ends at this test, so the text is loaded once.
  if (showing_) return;
  showing_ = true;
  tbPage->setValue(page);
  EdtPage->setValue(page);
  EdtSinglePage->setText(Shown(settings_.SinglePage(page)));
  showing_ = false;
}

void TDownloadSettingForm::done(int result) {
  // The edits are already in the settings by now, so they are undone before the base class closes
  // the form.
  if (result != platform::kIdOk) settings_.Restore();
  TBaseForm::done(result);
}

int RunDownloadSettings(TMBook& Book) {
  auto form = TBaseForm::Create<TDownloadSettingForm>(Book);
  return form->ShowModal();
}

// For callers that do not need to know whether the user pressed OK.
void ShowDownloadSettings(TMBook& Book) { RunDownloadSettings(Book); }
