#include "ui/PageStrip.h"

#include <QDragMoveEvent>
#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

#include "platform/paths.h"
#include "ui/logic/PageStripLogic.h"

TPageStrip::TPageStrip(QWidget* parent) : QListWidget(parent) {
  setObjectName(QStringLiteral("PvPage"));
  setViewMode(QListView::IconMode);
  setResizeMode(QListView::Adjust);
  setMovement(QListView::Snap);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(false);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::MoveAction);
  setWrapping(true);
  setSpacing(8);
  // The chosen cell: an orange frame on a light face whose caption reads dark (far above 4.5:1), also
  // while the strip has no focus.
  setStyleSheet(
      QStringLiteral("QListWidget{background:#FDFDFD;} QListWidget::item:selected{border:3px solid #FF8000;"
                     "background:#FFE9D2;color:#1A1A1A;}"));
  SetThumbPosition(10);
  connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
    if (OnSelectCell && row >= 0) OnSelectCell(row);
  });
}

QIcon TPageStrip::CellIcon(const std::string& picture) const {
  QImage image;
  if (!picture.empty()) {
    QImageReader reader(QString::fromStdString(platform::ToNativePath(picture).string()));
    reader.setAutoTransform(false);
    if (reader.size().width() <= 8000 && reader.size().height() <= 8000) image = reader.read();
  }
  if (image.isNull()) {
    // The placeholder keeps the cell for a page whose thumbnail is gone.
    image = QImage(120, 160, QImage::Format_RGB32);
    image.fill(QColor(230, 230, 230));
    QPainter p(&image);
    p.setPen(QColor(160, 160, 160));
    p.drawRect(0, 0, 119, 159);
    p.drawLine(0, 0, 119, 159);
    p.drawLine(119, 0, 0, 159);
  }
  return QIcon(QPixmap::fromImage(image));
}

void TPageStrip::AddCell(const std::string& picture) {
  auto* item = new QListWidgetItem(CellIcon(picture), QString::fromStdString(PageCaption(count() + 1)), this);
  item->setData(Qt::UserRole, QString::fromStdString(picture));
  item->setTextAlignment(Qt::AlignHCenter | Qt::AlignBottom);
}

void TPageStrip::RenumberCaptions() {
  for (int i = 0; i < count(); ++i) item(i)->setText(QString::fromStdString(PageCaption(i + 1)));
}

std::vector<int> TPageStrip::SelectedIndexes() const {
  std::vector<int> out;
  for (const QModelIndex& index : selectionModel()->selectedIndexes()) out.push_back(index.row());
  std::sort(out.begin(), out.end());
  return out;
}

void TPageStrip::SetThumbPosition(int position) {
  position = std::clamp(position, 5, 15);
  setIconSize(QSize(position * 120 / 10, position * 160 / 10));
  setGridSize(QSize(position * 120 / 10 + 24, position * 160 / 10 + 36));
}

void TPageStrip::Refresh() {
  doItemsLayout();
  viewport()->update();
}

int TPageStrip::SlotAt(const QPoint& point) const {
  for (int i = 0; i < count(); ++i) {
    const QRect cell = visualItemRect(item(i));
    // The left half of a cell means "before it", the right half "after it".
    if (cell.contains(point)) return point.x() < cell.center().x() ? i : i + 1;
  }
  // Between rows or past the last cell: the first cell whose row is below, or the end.
  for (int i = 0; i < count(); ++i) {
    const QRect cell = visualItemRect(item(i));
    if (cell.top() > point.y() || (cell.bottom() >= point.y() && cell.left() > point.x())) return i;
  }
  return count();
}

void TPageStrip::dragEnterEvent(QDragEnterEvent* event) {
  if (ReorderEnabled && event->source() == this)
    event->acceptProposedAction();
  else
    event->ignore();
}

void TPageStrip::dragMoveEvent(QDragMoveEvent* event) {
  if (!ReorderEnabled || event->source() != this) {
    event->ignore();
    return;
  }
  marker_ = SlotAt(event->position().toPoint());
  event->acceptProposedAction();
  viewport()->update();
}

void TPageStrip::dragLeaveEvent(QDragLeaveEvent* event) {
  marker_ = -1;
  viewport()->update();
  QListWidget::dragLeaveEvent(event);
}

void TPageStrip::dropEvent(QDropEvent* event) {
  marker_ = -1;
  viewport()->update();
  if (!ReorderEnabled || event->source() != this) {
    event->ignore();
    return;
  }
  const int target = SlotAt(event->position().toPoint());
  // The cells are rebuilt by the window from the model: no item moves here.
  event->setDropAction(Qt::IgnoreAction);
  event->accept();
  if (OnDropCells) OnDropCells(SelectedIndexes(), target);
}

void TPageStrip::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete || (event->key() == Qt::Key_Period && (event->modifiers() & Qt::KeypadModifier))) {
    if (OnDeletePressed) OnDeletePressed();
    return;
  }
  QListWidget::keyPressEvent(event);
}

void TPageStrip::paintEvent(QPaintEvent* event) {
  QListWidget::paintEvent(event);
  if (marker_ < 0) return;
  // The insertion marker: a red line at the left edge of the slot (after the last cell at the end).
  QRect cell;
  int x = 0;
  if (marker_ < count()) {
    cell = visualItemRect(item(marker_));
    x = cell.left() - 4;
  } else if (count() > 0) {
    cell = visualItemRect(item(count() - 1));
    x = cell.right() + 4;
  } else {
    return;
  }
  QPainter painter(viewport());
  painter.setPen(QPen(Qt::red, 2));
  painter.drawLine(x, cell.top() + 10, x, cell.top() + iconSize().width() - 10 + 10);
}
