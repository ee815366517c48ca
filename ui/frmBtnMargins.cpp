/*
 * Edits six margins of a TQBButtons object and previews their effect on a black sample panel while
 * the user types. The constructor loads the margins, fills the edits and places the pictures;
 * after that each text change runs EditChange, which reads the edits afresh and moves the pictures
 * but stores nothing. Only BtnOKClick writes the margins back, once every edit has parsed, so
 * leaving by Cancel keeps the old ones.
 */
#include "ui/frmBtnMargins.h"

#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

#include "model/NymLog.h"
#include "model/QBProjects.h"
#include "platform/program_folder.h"
#include "platform/ui_services.h"
#include "qt/SkinWidgets.h"

namespace {
QLineEdit* MarginEdit(QWidget* parent, const char* name, int x, int y) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  // The validator keeps letters out, but an edit can still be left empty, so the text is parsed
  // again wherever it is read.
  edit->setValidator(new QIntValidator(0, 9999, edit));
  edit->setGeometry(x, y, 50, 22);
  return edit;
}
}  // namespace

TBtnMarginsForm::TBtnMarginsForm(TQBButtons& Buttons) : TBaseForm("TBtnMarginsForm"), buttons_(Buttons) {
  setWindowTitle(QStringLiteral("Button Margins"));
  lbTitle->setText(QStringLiteral("Button Margins"));
  resize(544, 436);
  Pnl = new QFrame(pnlCenter);
  Pnl->setObjectName(QStringLiteral("Pnl"));
  Pnl->setGeometry(56, 34, 431, 300);
  Pnl->setStyleSheet(QStringLiteral("#Pnl { background: black; }"));
  auto* page = new QLabel(Pnl);
  page->setGeometry(60, 30, 311, 240);
  page->setStyleSheet(QStringLiteral("background: #f4f1ea;"));
  const QPixmap picture(
      QString::fromStdString((platform::ProgramFolder() / "skin" / "en" / "other" / "btnmargin.png").string()));
  // Without the picture the form still works: plain 60 by 20 blocks stand in for it.
  if (picture.isNull()) WriteLog("[TBtnMarginsForm]: skin\\en\\other\\btnmargin.png not loaded");
  const char* names[] = {"BtnLeftTop", "BtnRightTop", "BtnLeftBottom", "BtnRightBottom"};
  for (size_t i = 0; i < 4; ++i) {
    Pictures[i] = new QLabel(Pnl);
    Pictures[i]->setObjectName(QString::fromLatin1(names[i]));
    if (!picture.isNull()) {
      Pictures[i]->setPixmap(picture);
      Pictures[i]->resize(picture.size());
    } else {
      Pictures[i]->resize(60, 20);
      Pictures[i]->setStyleSheet(QStringLiteral("background: #6a8caf;"));
    }
  }
  EdtLeftTopX = MarginEdit(pnlCenter, "EdtLeftTopX", 56, 6);
  EdtLeftTopY = MarginEdit(pnlCenter, "EdtLeftTopY", 2, 34);
  EdtRightTopX = MarginEdit(pnlCenter, "EdtRightTopX", 437, 6);
  EdtLeftBottomX = MarginEdit(pnlCenter, "EdtLeftBottomX", 56, 340);
  EdtLeftBottomY = MarginEdit(pnlCenter, "EdtLeftBottomY", 2, 312);
  EdtRightBottomX = MarginEdit(pnlCenter, "EdtRightBottomX", 437, 340);
  const TButtonMargins m = LoadButtonMargins(buttons_);
  const std::pair<QLineEdit*, int> values[] = {{EdtLeftTopX, m.lt_x},    {EdtLeftTopY, m.lt_y},
                                               {EdtRightTopX, m.rt_x},   {EdtLeftBottomX, m.lb_x},
                                               {EdtLeftBottomY, m.lb_y}, {EdtRightBottomX, m.rb_x}};
  for (const auto& [edit, value] : values) {
    // Each text goes in before its own connect, so filling the edits triggers no EditChange; the
    // call at the end of the constructor places the pictures once, with all six values present.
    edit->setText(QString::number(value));
    connect(edit, &QLineEdit::textChanged, this, [this] { EditChange(); });
  }
  BtnOK = AddCommandButton("BtnOK", QStringLiteral("OK"), 0);
  BtnCancel = AddCommandButton("BtnCancel", QStringLiteral("Cancel"), platform::kIdCancel);
  connect(BtnOK, &QAbstractButton::clicked, this, [this] { BtnOKClick(); });
  EditChange();
}

void TBtnMarginsForm::EditChange() {
  TButtonMargins m;
  m.lt_x = MarginOfText(EdtLeftTopX->text().toStdString());
  m.lt_y = MarginOfText(EdtLeftTopY->text().toStdString());
  m.rt_x = MarginOfText(EdtRightTopX->text().toStdString());
  m.lb_x = MarginOfText(EdtLeftBottomX->text().toStdString());
  m.lb_y = MarginOfText(EdtLeftBottomY->text().toStdString());
  m.rb_x = MarginOfText(EdtRightBottomX->text().toStdString());
  // The four labels share one size, so the first one's is passed for the whole set; the positions
  // are applied in the order of Pictures.
  const auto at = MarginPicturePositions(m, Pnl->width(), Pnl->height(), Pictures[0]->width(), Pictures[0]->height());
  for (size_t i = 0; i < 4; ++i) Pictures[i]->move(at[i].x, at[i].y);
}

void TBtnMarginsForm::BtnOKClick() {
  TButtonMargins m;
  QLineEdit* edits[] = {EdtLeftTopX, EdtLeftTopY, EdtRightTopX, EdtLeftBottomX, EdtLeftBottomY, EdtRightBottomX};
  // Entry i here receives the number typed in entry i of edits, so both lists must keep the same
  // order.
  int32_t* fields[] = {&m.lt_x, &m.lt_y, &m.rt_x, &m.lb_x, &m.lb_y, &m.rb_x};
  for (size_t i = 0; i < 6; ++i) {
    if (!ParseMargin(edits[i]->text().toStdString(), *fields[i])) {
      // The dialog stays open on the edit that holds no number.
      edits[i]->setFocus();
      edits[i]->selectAll();
      return;
    }
  }
  // Until this point the numbers sit in the local m, so a failed parse above leaves buttons_
  // untouched.
  StoreButtonMargins(m, buttons_);
  done(platform::kIdOk);
}

int ShowButtonMargins(TQBButtons& Buttons) {
  auto form = TBaseForm::Create<TBtnMarginsForm>(Buttons);
  return form->ShowModal();
}
