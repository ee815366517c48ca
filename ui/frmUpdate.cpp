#include "ui/frmUpdate.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "model/AppMessages.h"
#include "model/NymLog.h"
#include "model/NymUtils.h"
#include "model/UILang.h"
#include "model/uPathConfig.h"
#include "platform/numbers.h"
#include "platform/ui_services.h"
#include "qt/SkinWidgets.h"
#include "ui/logic/DownloadThread.h"
#include "ui/logic/MakerConfig.h"
#include "ui/logic/OpenAddress.h"
#include "ui/logic/UpdateCheck.h"

namespace {

QLabel* Label(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

}  // namespace

TUpdateForm::TUpdateForm(QWidget* parent) : TBaseForm("TUpdateForm", parent) {
  resize(443, 273);
  setWindowTitle(QStringLiteral("Update Center"));
  lbTitle->setText(QStringLiteral("Update Center"));

  auto* grid = new QGridLayout(pnlCenter);
  grid->setContentsMargins(12, 10, 12, 8);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(6);
  lbCurVer = Label(pnlCenter, "lbCurVer", QStringLiteral("Current version:"));
  lblCurVerNum = Label(pnlCenter, "lblCurVerNum", QString());
  lblNewVersion = Label(pnlCenter, "lblNewVersion", QString());
  lblNewVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblNewVersion->hide();
  lblDownloadNow = Label(pnlCenter, "lblDownloadNow", QStringLiteral("Download Now"));
  lblDownloadNow->setCursor(Qt::PointingHandCursor);
  QFont link = lblDownloadNow->font();
  link.setUnderline(true);
  lblDownloadNow->setFont(link);
  QPalette linkColour = lblDownloadNow->palette();
  linkColour.setColor(QPalette::WindowText, QColor(29, 92, 184));  // a link blue that reads on the light face
  lblDownloadNow->setPalette(linkColour);
  lblDownloadNow->installEventFilter(this);
  lblDownloadNow->hide();
  lblVersion = Label(pnlCenter, "lblVersion", QString());
  lblVersion->hide();

  PcUpdate = new QStackedWidget(pnlCenter);
  PcUpdate->setObjectName(QStringLiteral("PcUpdate"));
  tsConnecting = new QWidget;
  tsConnecting->setObjectName(QStringLiteral("tsConnecting"));
  auto* connecting = new QVBoxLayout(tsConnecting);
  lblConnecting =
      Label(tsConnecting, "lblConnecting", QStringLiteral("Downloading updated information, please wait..."));
  lblConnecting->setWordWrap(true);
  pbDownload = new QProgressBar(tsConnecting);
  pbDownload->setObjectName(QStringLiteral("pbDownload"));
  pbDownload->setRange(0, 100);
  pbDownload->setValue(0);
  pbDownload->hide();
  connecting->addStretch(1);
  connecting->addWidget(lblConnecting);
  connecting->addWidget(pbDownload);
  connecting->addStretch(1);
  tsVerInfo = new QWidget;
  tsVerInfo->setObjectName(QStringLiteral("tsVerInfo"));
  auto* verInfo = new QVBoxLayout(tsVerInfo);
  verInfo->setContentsMargins(0, 0, 0, 0);
  mmVerInfo = new QPlainTextEdit(tsVerInfo);
  mmVerInfo->setObjectName(QStringLiteral("mmVerInfo"));
  mmVerInfo->setReadOnly(true);
  mmVerInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  mmVerInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  mmVerInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
  verInfo->addWidget(mmVerInfo);
  PcUpdate->addWidget(tsConnecting);
  PcUpdate->addWidget(tsVerInfo);

  cbxCheckUpdate = new QCheckBox(QStringLiteral("Check update when start the program."), pnlCenter);
  cbxCheckUpdate->setObjectName(QStringLiteral("cbxCheckUpdate"));

  grid->addWidget(lbCurVer, 0, 0);
  grid->addWidget(lblCurVerNum, 0, 1);
  grid->addWidget(lblNewVersion, 0, 2);
  grid->addWidget(lblDownloadNow, 0, 3);
  grid->addWidget(PcUpdate, 1, 0, 1, 4);
  grid->addWidget(cbxCheckUpdate, 2, 0, 1, 4);
  grid->setColumnStretch(2, 1);
  grid->setRowStretch(1, 1);

  BtnOK = AddCommandButton("BtnOK", QStringLiteral("OK"), platform::kIdOk);
  BtnCancel = AddCommandButton("BtnCancel", QStringLiteral("Cancel"), platform::kIdCancel);

  // Create handler.
  ownVersion_ = OwnProgramVersion();
  lblCurVerNum->setText(QString::fromStdString(ownVersion_));
  cbxCheckUpdate->setChecked(PathConfig && PathConfig->CheckUpdate);
  connect(cbxCheckUpdate, &QAbstractButton::clicked, this, [this] { CbxCheckUpdateClick(); });
}

TUpdateForm::~TUpdateForm() { StopCheck(); }

void TUpdateForm::StartCheck() {
  StopCheck();
  // A target of its own for every check, so nothing an earlier check left queued reaches this one.
  messages_ = std::make_unique<TMessageWindow>();
  messages_->On(WM_DOWNLOAD_BEGIN, this, &TUpdateForm::WMDownloadBegin);
  messages_->On(WM_DOWNLOAD_PROGRESS, this, &TUpdateForm::WMDownloadProgress);
  messages_->On(WM_DOWNLOAD_FILE_DONE, this, &TUpdateForm::WMDownloadFileDone);
  messages_->On(WM_DOWNLOAD_DONE, this, &TUpdateForm::WMDownloadDone);
  const TUpdateAddresses addresses = UpdateAddresses();
  thread_ = std::make_unique<TDownloadThread>(messages_->Target());
  thread_->SetSuccessCode(true);
  thread_->AddDownload(addresses.VersionFile, UpdateIniFile().string());
  thread_->AddDownload(addresses.NewsFile, WhatsNewFile().string());
  thread_->Resume();
}

void TUpdateForm::StopCheck() {
  // Closing the target first releases a send of the thread with 0 at once and drops what it posted;
  // then the thread is stopped and waited for (handling what is sent meanwhile).
  if (messages_) messages_->Close();
  if (thread_) {
    thread_->Terminate();
    thread_->WaitFor();
    thread_.reset();
  }
}

void TUpdateForm::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  StartCheck();
}

intptr_t TUpdateForm::WMDownloadBegin(intptr_t, intptr_t) {
  pbDownload->show();
  return 0;
}

intptr_t TUpdateForm::WMDownloadProgress(intptr_t wParam, intptr_t lParam) {
  if (lParam > 0) {
    pbDownload->setValue(
        static_cast<int>(platform::Round(static_cast<double>(wParam) * 100.0 / static_cast<double>(lParam))));
    pbDownload->repaint();
  }
  return 0;
}

intptr_t TUpdateForm::WMDownloadFileDone(intptr_t, intptr_t) {
  pbDownload->hide();
  return 0;
}

intptr_t TUpdateForm::WMDownloadDone(intptr_t wParam, intptr_t) {
  const bool userAsked = !notify_;
  const TUpdateOutcome outcome = EvaluateUpdateCheck(static_cast<int>(wParam), userAsked, ownVersion_);
  if (outcome.ShowNews) {
    PcUpdate->setCurrentWidget(tsVerInfo);
    mmVerInfo->setPlainText(QString::fromUtf8(outcome.News.data(), qsizetype(outcome.News.size())));
  }
  if (wParam != 0) {
    lblVersion->setText(QString::fromStdString(outcome.PublishedVersion));
    lblNewVersion->setText(QString::fromStdString(outcome.NewVersionText));
    lblNewVersion->setVisible(outcome.Newer);
    lblDownloadNow->setVisible(outcome.Newer);
  } else {
    lblConnecting->setText(QString::fromStdString(outcome.ConnectingText));
  }
  // On screen, the window's own line already tells the failure: a box would say it a second time.
  if (outcome.ReportFailure && !isVisible()) {
    // Shown once this handler has returned, so no message box loop runs inside the delivery of a
    // thread message.
    QTimer::singleShot(0, this, [] {
      platform::Ui().ShowMessage(GetLangConstant("LANG_DOWNLOAD_FAILED"), GetLangConstant("LANG_INFO"),
                                 platform::MessageButtons::Ok, platform::MessageIcon::Information);
    });
  }
  if (notify_) platform::Post(notify_, WM_DOWNLOAD_DONE, wParam, outcome.Newer ? 1 : 0);
  // The thread posted this message as its last act: waiting for it ends at once.
  if (thread_) {
    thread_->WaitFor();
    thread_.reset();
  }
  return 0;
}

void TUpdateForm::CbxCheckUpdateClick() {
  try {
    SaveCheckUpdateChoice(cbxCheckUpdate->isChecked());
  } catch (const std::exception& e) {
    WriteLog(std::string("[TUpdateForm.cbxCheckUpdateClick]: Error: ") + e.what());
  }
}

bool TUpdateForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lblDownloadNow && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    OpenAddressOrTell(UpdateAddresses().Installer);
    return true;
  }
  return TBaseForm::eventFilter(watched, event);
}

void StartUpdateCheck(std::unique_ptr<TUpdateForm>& updateForm, platform::MessageTarget notify) {
  if (!PathConfig || !PathConfig->CheckUpdate) return;
  if (!updateForm) updateForm = TBaseForm::Create<TUpdateForm>();
  updateForm->SetNotifyWindow(std::move(notify));
  updateForm->StartCheck();
}
