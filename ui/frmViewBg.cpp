#include "ui/frmViewBg.h"

#include <QButtonGroup>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>

#include "model/QBProjects.h"
#include "platform/ui_services.h"
#include "qt/SkinWidgets.h"

namespace {

constexpr int kCellW = 160;
constexpr int kCellH = 120;
constexpr int kFileRole = Qt::UserRole;

QListWidget* MakeView(QWidget* sheet, const char* name, int gapAbove) {
  auto* view = new QListWidget(sheet);
  view->setObjectName(QString::fromLatin1(name));
  view->setViewMode(QListView::IconMode);
  view->setMovement(QListView::Static);
  view->setResizeMode(QListView::Adjust);
  view->setIconSize(QSize(kCellW, kCellH));
  view->setGridSize(QSize(kCellW + 12, kCellH + 30));
  view->setUniformItemSizes(true);
  view->setFrameShape(QFrame::NoFrame);
  view->setStyleSheet(QStringLiteral("QListWidget { background: rgb(242, 242, 244); color: black; }"));
  view->setGeometry(0, gapAbove, sheet->width(), sheet->height() - gapAbove);
  return view;
}

// The cell picture: the thumbnail fitted into 160 x 120 on the cell colour with a black border. Large
// pictures are decoded at the reduced size only.
QIcon CellIcon(const std::string& file) {
  QImage cell(kCellW, kCellH, QImage::Format_RGB32);
  cell.fill(QColor(253, 253, 253));
  QImageReader reader(QString::fromStdString(file));
  const QSize size = reader.size();
  if (size.isValid() && size.width() > 0 && size.height() > 0) {
    reader.setScaledSize(size.scaled(kCellW - 2, kCellH - 2, Qt::KeepAspectRatio));
  }
  const QImage picture = reader.read();
  QPainter painter(&cell);
  if (!picture.isNull()) {
    painter.drawImage((kCellW - picture.width()) / 2, (kCellH - picture.height()) / 2, picture);
  }
  painter.setPen(Qt::black);
  painter.drawRect(0, 0, kCellW - 1, kCellH - 1);
  return QIcon(QPixmap::fromImage(cell));
}

}  // namespace

void FillBackgroundCategory(QListWidget* view, const std::string& category) {
  view->clear();
  for (const TBackgroundCell& cell : ListBackgroundCategory(BackgroundLibraryFolder() + category + "/")) {
    auto* item = new QListWidgetItem(CellIcon(cell.shown), QString::fromStdString(cell.caption), view);
    item->setData(kFileRole, QString::fromStdString(cell.file));
    item->setData(kFileRole + 1, QString::fromStdString(cell.shown));
  }
}

TViewBgForm::TViewBgForm(TQBProject& project) : TBaseForm("TViewBgForm"), Project(project) {
  setWindowTitle(QStringLiteral("Background"));
  lbTitle->setText(QStringLiteral("Background"));
  resize(724, 537);
  const int panelW = 724 - 16;
  const int panelH = 537 - 30 - 44;

  Categories = new QButtonGroup(this);
  Categories->setExclusive(false);
  auto category = [this](const char* name, const QString& caption, int x) {
    auto* b = new QPushButton(caption, pnlCenter);
    b->setObjectName(QString::fromLatin1(name));
    b->setCheckable(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setGeometry(x, 6, 80, 24);
    Categories->addButton(b);
    connect(b, &QPushButton::clicked, this, [this, b] { CategoryClick(b); });
    return b;
  };
  BtnDynamic = category("BtnDynamic", QStringLiteral("dynamic"), 10);
  BtnStatic = category("BtnStatic", QStringLiteral("static"), 95);
  BtnDynamic->setChecked(true);

  pcBackgrounds = new QStackedWidget(pnlCenter);
  pcBackgrounds->setObjectName(QStringLiteral("pcBackgrounds"));
  pcBackgrounds->setGeometry(10, 36, panelW - 20, panelH - 42);
  auto sheet = [this](const char* name) {
    auto* w = new QWidget;
    w->setObjectName(QString::fromLatin1(name));
    w->resize(pcBackgrounds->size());
    pcBackgrounds->addWidget(w);
    return w;
  };
  tsDynamic = sheet("tsDynamic");
  tsStatic = sheet("tsStatic");
  TsOther = sheet("TsOther");
  lvDynamic = MakeView(tsDynamic, "lvDynamic", 0);
  lvStatic = MakeView(tsStatic, "lvStatic", 10);
  lvOther = MakeView(TsOther, "lvOther", 10);
  for (QListWidget* view : {lvDynamic, lvStatic, lvOther}) {
    connect(view, &QListWidget::itemDoubleClicked, this, [this] { BtnOKClick(); });
  }

  BtnOK = AddCommandButton("BtnOK", QStringLiteral("OK"), 0);
  BtnCancel = AddCommandButton("BtnCancel", QStringLiteral("Cancel"), 2);
  connect(BtnOK, &QAbstractButton::clicked, this, [this] { BtnOKClick(); });
}

void TViewBgForm::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  FormShow();
}

void TViewBgForm::FormShow() {
  AddCategoryButtons();
  StaticFilled = false;
  FillBackgroundCategory(lvDynamic, BtnDynamic->text().toStdString());
}

void TViewBgForm::AddCategoryButtons() {
  for (QPushButton* b : OtherButtons) delete b;
  OtherButtons.clear();
  const std::vector<std::string> names = ExtraBackgroundCategories(
      BackgroundLibraryFolder(), BtnDynamic->text().toStdString(), BtnStatic->text().toStdString());
  for (size_t i = 0; i < names.size(); ++i) {
    auto* b = new QPushButton(QString::fromStdString(names[i]), pnlCenter);
    b->setCheckable(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setGeometry(BtnStatic->x() + (BtnStatic->width() + 5) * static_cast<int>(i + 1), BtnStatic->y(),
                   BtnStatic->width(), BtnStatic->height());
    Categories->addButton(b);
    connect(b, &QPushButton::clicked, this, [this, b] { CategoryClick(b); });
    b->show();
    OtherButtons.push_back(b);
  }
}

void TViewBgForm::CategoryClick(QPushButton* sender) {
  // One button down at a time, but all may be up.
  for (QAbstractButton* b : Categories->buttons()) {
    if (b != sender) b->setChecked(false);
  }
  if (sender == BtnDynamic) {
    pcBackgrounds->setCurrentWidget(tsDynamic);
  } else if (sender == BtnStatic) {
    pcBackgrounds->setCurrentWidget(tsStatic);
    if (!StaticFilled) {
      FillBackgroundCategory(lvStatic, BtnStatic->text().toStdString());
      StaticFilled = true;
    }
  } else {
    pcBackgrounds->setCurrentWidget(TsOther);
    FillBackgroundCategory(lvOther, sender->text().toStdString());
  }
}

void TViewBgForm::BtnOKClick() {
  QWidget* sheet = pcBackgrounds->currentWidget();
  QListWidget* view = sheet == tsDynamic ? lvDynamic : sheet == tsStatic ? lvStatic : lvOther;
  const TBackgroundSheet kind = sheet == tsDynamic  ? TBackgroundSheet::Dynamic
                                : sheet == tsStatic ? TBackgroundSheet::Static
                                                    : TBackgroundSheet::Other;
  QListWidgetItem* item = view->currentItem();
  if (!item || !item->isSelected()) return;  // nothing chosen: the dialog stays open
  TBackgroundCell cell;
  cell.file = item->data(kFileRole).toString().toStdString();
  const std::string chosen = ChosenBackgroundFile(cell, kind);
  if (chosen.empty()) return;
  try {
    ApplyBackgroundChoice(Project.background(), chosen, kind);
  } catch (const std::exception& e) {
    platform::Ui().ShowMessage(e.what(), "Error", platform::MessageButtons::Ok, platform::MessageIcon::Error);
    return;
  }
  done(1);
}

int ChooseBackground(TQBProject& project) {
  auto form = TBaseForm::Create<TViewBgForm>(project);
  return form->ShowModal();
}
