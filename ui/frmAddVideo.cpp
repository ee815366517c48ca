#include "ui/frmAddVideo.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "model/NymLog.h"
#include "model/NymUtils.h"
#include "model/VideoUtils.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"

TAddVideoForm::TAddVideoForm() : TElementForm("TAddVideoForm", "Add Video", 451, 229) {
  AddFileField(6, "File Name");
  AddPositionGroup(10, 32, 140, 122);
  auto* gbOptions = new QGroupBox(QStringLiteral("Options"), pnlCenter);
  gbOptions->setObjectName(QStringLiteral("gbOptions"));
  gbOptions->setGeometry(156, 32, 451 - 16 - 166, 122);
  auto box = [gbOptions](const char* name, const char* caption, int y) {
    auto* b = new QCheckBox(QString::fromUtf8(caption), gbOptions);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(10, y, 240, 21);
    return b;
  };
  CbxLoop = box("CbxLoop", "Loop", 22);
  CbxAutoPlay = box("CbxAutoPlay", "Auto Play", 50);
  CbxActiveWhenOpen = box("CbxActiveWhenOpen", "Play olny when page opened", 78);
  connect(BtnBrowse, &QPushButton::clicked, this, [this] { BtnBrowseClick(); });
}

void TAddVideoForm::BtnBrowseClick() {
  Browse("VidPath",
         "*.flv;*.f4v;*.mp4;*.m4v;*.mov;*.mpv4;*.3gp;*.3g2|*.flv;*.f4v;*.mp4;*.m4v;*.mov;*.mpv4;*.3gp;*.3g2");
}

void TAddVideoForm::LoadElement() {
  EdtFileName->setText(QString::fromStdString(Element.Getsrc()));
  LoadPosition(Element);
  CbxLoop->setChecked(Element.loop);
  CbxAutoPlay->setChecked(Element.autoplay);
  CbxActiveWhenOpen->setChecked(Element.onlywhenactive);
}

bool TAddVideoForm::SaveElement() {
  if (!CheckFile()) return false;
  StorePosition(Element);
  Element.ChooseSrc(EdtFileName->text().toStdString());
  Element.loop = CbxLoop->isChecked();
  Element.autoplay = CbxAutoPlay->isChecked();
  Element.onlywhenactive = CbxActiveWhenOpen->isChecked();
  SavePreview();
  return true;
}

// One preview picture per element: a new still replaces the one the element named before, which is
// removed when it lies in the pages folder (it was made here). A still that cannot be taken leaves
// the element's preview as it was.
void TAddVideoForm::SavePreview() {
  const std::string pages = GetWorkPagesPath(true);
  const std::string path = pages + VideoPreviewName(Element.Getsrc(), NewGUIDString());
  const std::string previous = Element.preview;
  if (!SaveAnyVideoFrame(Element.Getsrc(), path, 5)) {
    WriteLog("[TAddVideoForm]: no preview frame from " + platform::ToSlashes(Element.Getsrc()));
    return;
  }
  Element.preview = path;
  if (!previous.empty() && previous != path && platform::SameText(platform::ExtractFilePath(previous), pages)) {
    platform::DeleteFileAt(platform::ToNativePath(previous));
  }
}

int EditVideoElement(TMVid& element) { return RunElementForm<TAddVideoForm>(element); }
