#include "ui/ColorEdit.h"

#include <QColorDialog>
#include <QPainter>

namespace {
QColor ToQColor(uint32_t value) { return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }
uint32_t FromQColor(const QColor& c) {
  return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
         (static_cast<uint32_t>(c.blue()) << 16);
}
}  // namespace

TColorEdit::TColorEdit(QWidget* parent) : QPushButton(parent) {
  // In a dialog a push button takes Enter pressed in any field: the colour picker would open from the
  // width or height field of the same panel.
  setAutoDefault(false);
  setDefault(false);
  connect(this, &QPushButton::clicked, this, [this] { Choose(); });
}

void TColorEdit::SetColorValue(uint32_t value) {
  value &= 0xFFFFFF;
  if (value == value_) return;
  value_ = value;
  update();
  emit ColorChanged();
}

void TColorEdit::Choose() {
  const QColor chosen = QColorDialog::getColor(ToQColor(value_), this);
  if (chosen.isValid()) SetColorValue(FromQColor(chosen));
}

void TColorEdit::paintEvent(QPaintEvent* event) {
  QPushButton::paintEvent(event);
  QPainter painter(this);
  painter.setPen(Qt::black);
  painter.setBrush(ToQColor(value_));
  painter.drawRect(rect().adjusted(4, 4, -5, -5));
}
