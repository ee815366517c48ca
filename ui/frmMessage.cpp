#include "ui/frmMessage.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <vector>

#include "qt/SkinWidgets.h"

using platform::MessageButtons;
using platform::MessageIcon;

namespace {

constexpr int kIconSize = 32;
constexpr int kMinTextWidth = 220;
constexpr int kMaxTextWidth = 460;

struct MessageButton {
  const char* name;
  const char* caption;
  int result;
};

std::vector<MessageButton> ButtonsOf(MessageButtons buttons) {
  const MessageButton ok{"BtnOK", "OK", platform::kIdOk}, cancel{"BtnCancel", "Cancel", platform::kIdCancel},
      yes{"BtnYes", "Yes", platform::kIdYes}, no{"BtnNo", "No", platform::kIdNo};
  switch (buttons) {
    case MessageButtons::Ok:
      return {ok};
    case MessageButtons::OkCancel:
      return {ok, cancel};
    case MessageButtons::YesNo:
      return {yes, no};
    case MessageButtons::YesNoCancel:
      return {yes, no, cancel};
  }
  return {ok};
}

QStyle::StandardPixmap PixmapOf(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Warning:
      return QStyle::SP_MessageBoxWarning;
    case MessageIcon::Error:
      return QStyle::SP_MessageBoxCritical;
    case MessageIcon::Question:
      return QStyle::SP_MessageBoxQuestion;
    default:
      return QStyle::SP_MessageBoxInformation;
  }
}

}  // namespace

int EscapeResultOf(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::Ok:
      return platform::kIdOk;
    case MessageButtons::YesNo:
      return platform::kIdNo;
    case MessageButtons::OkCancel:
    case MessageButtons::YesNoCancel:
      return platform::kIdCancel;
  }
  return platform::kIdCancel;
}

TMessageForm::TMessageForm(MessageIcon icon, const QString& caption, const QString& text, MessageButtons buttons,
                           QWidget* parent)
    : TBaseForm("TMessageForm", parent), icon_(icon), buttons_(buttons) {
  setWindowTitle(caption);
  lbTitle->setText(caption);

  auto* row = new QHBoxLayout(pnlCenter);
  row->setContentsMargins(16, 14, 16, 14);
  row->setSpacing(12);
  ImgMessageIcon = new QLabel(pnlCenter);
  ImgMessageIcon->setObjectName(QStringLiteral("ImgMessageIcon"));
  if (icon != MessageIcon::None) {
    const QIcon picture = style()->standardIcon(PixmapOf(icon), nullptr, this);
    ImgMessageIcon->setPixmap(picture.pixmap(kIconSize, kIconSize));
    ImgMessageIcon->setFixedSize(kIconSize, kIconSize);
  } else {
    ImgMessageIcon->hide();
  }
  row->addWidget(ImgMessageIcon, 0, Qt::AlignTop);

  lbMessage = new QLabel(pnlCenter);
  lbMessage->setObjectName(QStringLiteral("lbMessage"));
  // Plain text before the text is set: automatic detection would make markup out of a crafted name.
  lbMessage->setTextFormat(Qt::PlainText);
  lbMessage->setOpenExternalLinks(false);
  lbMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lbMessage->setWordWrap(true);
  // Shown as written: a caller that names a stored path gives it with "/" (platform::ToSlashes).
  lbMessage->setText(text);
  // Lines wrap at blanks; a word that cannot be broken (an address, a path) widens the box up to
  // what the screen offers, so it is not cut.
  int natural = 0, longestWord = 0;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    natural = std::max(natural, lbMessage->fontMetrics().horizontalAdvance(line));
    for (const QString& word : line.split(QLatin1Char(' ')))
      longestWord = std::max(longestWord, lbMessage->fontMetrics().horizontalAdvance(word));
  }
  int widest = kMaxTextWidth;
  if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
    widest = std::max(kMaxTextWidth, screen->availableGeometry().width() - 2 * kIconSize - 120);
  const int width = std::max(std::clamp(natural + 4, kMinTextWidth, kMaxTextWidth), longestWord + 4);
  lbMessage->setFixedWidth(std::min(width, widest));
  row->addWidget(lbMessage, 1, Qt::AlignVCenter);

  for (const MessageButton& button : ButtonsOf(buttons))
    AddCommandButton(button.name, QString::fromLatin1(button.caption), button.result);
  defaultResult_ = ButtonsOf(buttons).front().result;
  SetEscapeResult(EscapeResultOf(buttons));

  setMinimumWidth(lbMessage->width() + (icon != MessageIcon::None ? kIconSize + 12 : 0) + 32 + 16);
  adjustSize();
}

QString TMessageForm::Text() const { return lbMessage->text(); }

TBitmapButton* TMessageForm::Button(int result) const {
  for (TBitmapButton* button : CommandButtons())
    if (button->ModalResult() == result) return button;
  return nullptr;
}

void TMessageForm::SetDefaultResult(int result) {
  if (Button(result)) defaultResult_ = result;
}

void TMessageForm::SetEscapeResult(int result) {
  escapeResult_ = result;
  btnClose->SetModalResult(result);
}

int TMessageForm::Run() {
  // Skinned as it shows: a box must come up even when the skin cannot be read (the error it reports
  // may be that very problem).
  const int result = exec();
  return result == 0 ? escapeResult_ : result;
}

void TMessageForm::keyPressEvent(QKeyEvent* event) {
  if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      // The focused button, else the default one.
      auto* focused = qobject_cast<TBitmapButton*>(focusWidget());
      TBitmapButton* button = focused ? focused : Button(defaultResult_);
      if (button) button->click();
      return;
    }
  }
  TBaseForm::keyPressEvent(event);
}

void TMessageForm::reject() { done(escapeResult_); }

void TMessageForm::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  if (TBitmapButton* button = Button(defaultResult_)) button->setFocus(Qt::OtherFocusReason);
}

int TMessageForm::Information(QWidget* parent, const QString& caption, const QString& text) {
  return TBaseForm::Create<TMessageForm>(MessageIcon::Information, caption, text, MessageButtons::Ok, parent)->Run();
}

int TMessageForm::Warning(QWidget* parent, const QString& caption, const QString& text) {
  return TBaseForm::Create<TMessageForm>(MessageIcon::Warning, caption, text, MessageButtons::Ok, parent)->Run();
}

int TMessageForm::Error(QWidget* parent, const QString& caption, const QString& text) {
  return TBaseForm::Create<TMessageForm>(MessageIcon::Error, caption, text, MessageButtons::Ok, parent)->Run();
}

int TMessageForm::Question(QWidget* parent, const QString& caption, const QString& text, MessageButtons buttons) {
  return TBaseForm::Create<TMessageForm>(MessageIcon::Question, caption, text, buttons, parent)->Run();
}

TMessageForm* TMessageForm::Post(QWidget* parent, MessageIcon icon, const QString& caption, const QString& text) {
  auto* form = TBaseForm::Create<TMessageForm>(icon, caption, text, MessageButtons::Ok, parent).release();
  form->setAttribute(Qt::WA_DeleteOnClose);
  form->setModal(false);
  form->show();
  return form;
}
