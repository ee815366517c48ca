#include "ui/frmAddYTB.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

TAddYTBForm::TAddYTBForm() : TElementForm("TAddYTBForm", "Add YouTube", 416, 203) {
  auto* gbVideoId = new QGroupBox(QStringLiteral("Video Id"), pnlCenter);
  gbVideoId->setObjectName(QStringLiteral("gbVideoId"));
  gbVideoId->setGeometry(10, 4, 416 - 36, 48);
  lbVideoId = new QLabel(QString::fromStdString(YouTubePrefix()), gbVideoId);
  lbVideoId->setObjectName(QStringLiteral("lbVideoId"));
  lbVideoId->adjustSize();
  lbVideoId->move(10, 22);
  lbVideoId->resize(lbVideoId->width(), 21);
  EdtFileName = new QLineEdit(gbVideoId);
  EdtFileName->setObjectName(QStringLiteral("EdtFileName"));
  const int fieldX = lbVideoId->x() + lbVideoId->width() + 4;
  EdtFileName->setGeometry(fieldX, 22, gbVideoId->width() - fieldX - 10, 21);
  EdtFileName->setPlaceholderText(QString::fromUtf8(kVideoIdHint));
  AddPositionGroup(10, 56, 416 - 36, 72, true);
}

void TAddYTBForm::LoadElement() {
  EdtFileName->setText(QString::fromStdString(YouTubeIdOf(Element.Getsrc())));
  LoadPosition(Element);
}

bool TAddYTBForm::SaveElement() {
  StorePosition(Element);
  Element.yt = true;
  Element.Setsrc(YouTubeSrc(EdtFileName->text().toStdString()));
  return true;
}

int EditYouTubeElement(TMImg& element) { return RunElementForm<TAddYTBForm>(element); }
