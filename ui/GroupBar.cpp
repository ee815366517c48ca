/*
 * Stacks named groups in one column, each a header button with a face widget below it that shows
 * while the group is open. A click toggles the header, whose signal leads to SetOpen; callers use
 * SetOpen directly, so both ways end in the same place. The header's checked state is the record
 * of open or closed, and IsOpen reads it back.
 */
#include "ui/GroupBar.h"

#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

TGroupBar::TGroupBar(QWidget* parent) : QWidget(parent) {
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(1);
  column_->addStretch(1);
}

QWidget* TGroupBar::AddGroup(const char* name, const QString& caption, QWidget* face) {
  Entry entry;
  entry.header = new QToolButton(this);
  entry.header->setObjectName(QString::fromLatin1(name));
  entry.header->setText(caption);
  entry.header->setCheckable(true);
  entry.header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  entry.header->setArrowType(Qt::RightArrow);
  entry.header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  entry.header->setStyleSheet(
      QStringLiteral("QToolButton { background: #e4e7ec; border: none; padding: 4px; "
                     "text-align: left; font-weight: bold; }"));
  entry.face = face ? face : new QWidget;
  entry.face->setParent(this);
  entry.face->hide();
  // The stretch stays last and pushes the groups to the top. With one group the layout holds
  // header, face and stretch, so count() is 3 and the next header goes in at 2, its face at 3.
  const int at = column_->count() - 1;  // before the stretch
  column_->insertWidget(at, entry.header);
  column_->insertWidget(at + 1, entry.face);
  const std::string key = name;
  connect(entry.header, &QToolButton::toggled, this, [this, key](bool open) { SetOpen(key, open); });
  groups_[key] = entry;
  return entry.face;
}

void TGroupBar::SetOpen(const std::string& name, bool open) {
  const auto found = groups_.find(name);
  if (found == groups_.end()) return;
  // Without the blocker, setChecked would emit toggled and run SetOpen again from within itself.
  const QSignalBlocker quiet(found->second.header);
  found->second.header->setChecked(open);
  found->second.header->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
  found->second.face->setVisible(open);
}

bool TGroupBar::IsOpen(const std::string& name) const {
  const auto found = groups_.find(name);
  return found != groups_.end() && found->second.header->isChecked();
}

void TGroupBar::CollapseAll() {
  for (const auto& [name, entry] : groups_) SetOpen(name, false);
}

void TGroupBar::ExpandAll() {
  for (const auto& [name, entry] : groups_) SetOpen(name, true);
}

QWidget* TGroupBar::Group(const std::string& name) const {
  const auto found = groups_.find(name);
  return found == groups_.end() ? nullptr : found->second.face;
}
