/*
 * Edits a sound element and lets the user hear the file before saving. LoadElement and SaveElement
 * move the values between Element and the fields, while playback uses only the file name in the
 * field and does not touch Element. BtnPlayClick starts the player and a timer; the timer, the
 * Stop button and the closing of the dialog all end in BtnStopClick, which brings the buttons back
 * to the stopped state.
 */
#include "ui/frmAddSnd.h"

#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cmath>

#include "model/UILang.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "ui/SoundPreview.h"

TAddSndForm::TAddSndForm() : TElementForm("TAddSndForm", "Add Sound", 407, 204), player_(new TSoundPreview) {
  AddFileField(8, "File Name:", false);
  AddLabel("lbDelay", "Delay:", pnlCenter, 10, 38, 50);
  EdtDelay = AddNumberField("EdtDelay", pnlCenter, 62, 38, 70);
  AddLabel("lbDelayMs", "(ms)", pnlCenter, 136, 38, 40);
  AddLabel("lbFade", "Fade:", pnlCenter, 190, 38, 40);
  EdtFade = AddNumberField("EdtFade", pnlCenter, 232, 38, 70);
  AddLabel("lbFadeMs", "(ms)", pnlCenter, 306, 38, 40);
  auto box = [this](const char* name, const char* caption, int x, int y, int w) {
    auto* b = new QCheckBox(QString::fromUtf8(caption), pnlCenter);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, y, w, 21);
    return b;
  };
  CbxWhenActived = box("CbxWhenActived", "Play when page actived", 10, 66, 190);
  CbxLoop = box("CbxLoop", "Auto Loop", 206, 66, 100);
  CbxRestart = box("CbxRestart", "Play Restart", 10, 90, 190);
  CbxRestart->setToolTip(QStringLiteral("Play from beginning when the containing page display."));
  BtnPlay = new QPushButton(QStringLiteral("Play"), pnlCenter);
  BtnPlay->setObjectName(QStringLiteral("BtnPlay"));
  BtnStop = new QPushButton(QStringLiteral("Stop"), pnlCenter);
  BtnStop->setObjectName(QStringLiteral("BtnStop"));
  // Room for the buttons' whole face and caption, inside the centre panel (20 pixels taller than the
  // Windows design, whose system font is narrower).
  for (QPushButton* b : {BtnPlay, BtnStop}) b->setGeometry(290, 88, 84, 24);
  // Notices the natural end of a sound by asking the player every 50 milliseconds; without it the
  // Stop button would stay enabled after the sound has run out.
  endWatch_ = new QTimer(this);
  endWatch_->setInterval(50);
  connect(endWatch_, &QTimer::timeout, this, [this] {
    if (!player_->Playing()) BtnStopClick();
  });
  connect(BtnBrowse, &QPushButton::clicked, this, [this] { BtnBrowseClick(); });
  connect(BtnPlay, &QPushButton::clicked, this, [this] { BtnPlayClick(); });
  connect(BtnStop, &QPushButton::clicked, this, [this] { BtnStopClick(); });
  // Play and Stop share one rectangle, so the start state must also settle which of them lies on
  // top.
  ShowStopped();
}

// Defined here because the header only declares TSoundPreview, and unique_ptr needs the complete
// type to delete it.
TAddSndForm::~TAddSndForm() = default;

void TAddSndForm::BtnBrowseClick() {
  Browse("SoundPath",
         "MP3 File(*.mp3)|*.mp3|Wave File(*.wav)|*.wav|Windows Media Audio(*.wma)|*.wma|"
         "Other Support File(*.acc;*.ac3;*.ape;*.aif;*.aiff;*.amr;*.au;*.flac;*.m4a;*.mka;*.mp2;*.ogg|"
         "*.acc;*.ac3;*.ape;*.aif;*.aiff;*.amr;*.au;*.flac;*.m4a;*.mka;*.mp2;*.ogg");
}

// Unlike the other element dialogs, this one has no position or action group to load.
void TAddSndForm::LoadElement() {
  EdtFileName->setText(QString::fromStdString(Element.Getsrc()));
  CbxLoop->setChecked(Element.loop);
  CbxWhenActived->setChecked(Element.onlywhenactive);
  EdtDelay->setText(QString::number(Element.delay));
  EdtFade->setText(QString::number(Element.fade));
  CbxRestart->setChecked(Element.restart);
}

bool TAddSndForm::SaveElement() {
  if (!CheckFile()) return false;
  // The fields take numbers with decimals as well; they are rounded.
  const double delay = platform::TextToFloat(EdtDelay->text().toStdString());
  const double fade = platform::TextToFloat(EdtFade->text().toStdString());
  // The limit of 1e9 in either direction keeps the rounded value inside int32_t, which ends at
  // 2147483647. The isfinite tests are needed because a comparison with NaN is false and would let
  // it through.
  if (!std::isfinite(delay) || !std::isfinite(fade) || std::fabs(delay) > 1e9 || std::fabs(fade) > 1e9) {
    throw platform::ConvertError("'" + EdtDelay->text().toStdString() + "' is not a valid number");
  }
  Element.ChooseSrc(EdtFileName->text().toStdString());
  Element.loop = CbxLoop->isChecked();
  Element.onlywhenactive = CbxWhenActived->isChecked();
  // A delay of 12.6 is stored as 13.
  Element.delay = static_cast<int32_t>(platform::Round(delay));
  Element.fade = static_cast<int32_t>(platform::Round(fade));
  Element.restart = CbxRestart->isChecked();
  return true;
}

// Checks the file, then the audio output, then starts playing; each failure shows its message and
// returns with the buttons still in the stopped state.
void TAddSndForm::BtnPlayClick() {
  const std::string file = EdtFileName->text().toStdString();
  if (file.empty() || !platform::FileExists(platform::ToNativePath(file))) {
    platform::Ui().ShowMessage(MissingSoundText(platform::ToSlashes(file)), "", platform::MessageButtons::Ok,
                               platform::MessageIcon::None);
    return;
  }
  if (!player_->LoadAudioOutput()) {
    platform::Ui().ShowMessage(player_->LastError(), GetLangConstant("LANG_INFO"), platform::MessageButtons::Ok,
                               platform::MessageIcon::Information);
    return;
  }
  if (!player_->Play(file)) {
    platform::Ui().ShowMessage(player_->LastError(), "", platform::MessageButtons::Ok, platform::MessageIcon::None);
    return;
  }
  BtnPlay->setEnabled(false);
  BtnStop->setEnabled(true);
  // Stop covers Play at the same spot, so the two look like one button that changes its caption.
  BtnStop->raise();
  // Started only once Play has succeeded, or the first tick would find nothing playing and stop at
  // once.
  endWatch_->start();
}

// Also runs when nothing is playing, since done calls it every time; the timer is stopped first so
// that it does not fire again for a sound already ended.
void TAddSndForm::BtnStopClick() {
  endWatch_->stop();
  player_->Stop();
  ShowStopped();
}

void TAddSndForm::ShowStopped() {
  BtnPlay->setEnabled(true);
  BtnPlay->raise();
  BtnStop->setEnabled(false);
}

// Silences the trial playback before the dialog ends, whatever the result is.
void TAddSndForm::done(int result) {
  BtnStopClick();
  TElementForm::done(result);
}

int EditSoundElement(TMSnd& element) { return RunElementForm<TAddSndForm>(element); }
