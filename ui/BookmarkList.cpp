/*
 * Keeps a three-column tree in step with a borrowed bookmark list: a row's index in the tree is
 * its index in the list, so adding, inserting and deleting must change both alike. Mouse events
 * reach the class through an event filter on the tree's viewport. A click records the column and
 * lays one of two shared editors over the cell, and leaving the edit box or picking a colour
 * writes the value back to the current row. Handlers that change the list then report it through
 * Modified.
 */
#include "ui/BookmarkList.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "model/MLinks.h"
#include "model/UILang.h"
#include "platform/ui_services.h"
#include "ui/ColorEdit.h"
#include "ui/logic/BookmarkRules.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The low byte is red, so 0x0000FF gives pure red and 0xFF0000 pure blue.
QColor WindowsColor(uint32_t value) { return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }

// The list's own drawing of sub-items is replaced: the page text at a fixed place, and in tag mode the
// colour cell filled with the row's colour.
class TBookmarkCellDelegate : public QStyledItemDelegate {
 public:
  // The tree becomes the delegate's parent and so deletes it, since setItemDelegate takes no
  // ownership. LvBookmark must therefore exist before the delegate is made.
  TBookmarkCellDelegate(TBookmarkList* list) : QStyledItemDelegate(list->LvBookmark), list_(list) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (index.column() == 0) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    // The base painting is bypassed for these columns, so the selection background has to be drawn
    // here, before the content.
    if (option.state & QStyle::State_Selected) painter->fillRect(option.rect, option.palette.highlight());
    if (index.column() == 1) {
      painter->drawText(option.rect.adjusted(5, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, index.data().toString());
    } else if (index.column() == 2 && list_->TagMode()) {
      // The cell text is the colour value in decimal; text that is no number reads as 0, black.
      // The fill covers the highlight, so a selected row still shows its own colour.
      const uint32_t color = index.data().toString().toUInt();
      painter->fillRect(option.rect, WindowsColor(color));
    }
  }

 private:
  TBookmarkList* list_;
};

QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  // Without focus of their own, the buttons do not take it from an open edit box, so pressing one
  // does not trigger EdtBookmarkExit.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

}  // namespace

TBookmarkList::TBookmarkList(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PnlBookmark"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* modes = new QHBoxLayout;
  rbBookmarkTag = new QRadioButton(QStringLiteral("Tag Mode"), this);
  rbBookmarkTag->setObjectName(QStringLiteral("rbBookmarkTag"));
  RbBookmarkBox = new QRadioButton(QStringLiteral("Box Mode"), this);
  RbBookmarkBox->setObjectName(QStringLiteral("RbBookmarkBox"));
  rbBookmarkTag->setChecked(true);
  modes->addWidget(rbBookmarkTag);
  modes->addWidget(RbBookmarkBox);
  modes->addStretch(1);
  column->addLayout(modes);
  // Connected after the first setChecked, because ApplyMode uses LvBookmark, which is made only
  // below. The two radio buttons exclude each other, so this one's toggled signal reports a change
  // to either mode.
  connect(rbBookmarkTag, &QRadioButton::toggled, this, [this] { ApplyMode(); });

  LvBookmark = new QTreeWidget(this);
  LvBookmark->setObjectName(QStringLiteral("LvBookmark"));
  LvBookmark->setColumnCount(3);
  LvBookmark->setHeaderLabels({QStringLiteral("Title"), QStringLiteral("Page"), QStringLiteral("Color")});
  LvBookmark->setRootIsDecorated(false);
  LvBookmark->setAllColumnsShowFocus(true);
  LvBookmark->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The tree's built-in editing is off; LvBookmarkClick opens the editors instead.
  LvBookmark->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // A stretched last section would ignore the width of 0 that hides the colour column in box mode.
  LvBookmark->header()->setStretchLastSection(false);
  LvBookmark->header()->resizeSection(0, 120);
  LvBookmark->header()->resizeSection(1, 40);
  LvBookmark->header()->resizeSection(2, 74);
  LvBookmark->setStyleSheet(
      QStringLiteral("QTreeView::item { border-right: 1px solid #d8d8d8; border-bottom: 1px solid #d8d8d8; }"));
  LvBookmark->setItemDelegate(new TBookmarkCellDelegate(this));
  // Mouse events go to the viewport rather than to the tree itself, so the filter has to sit
  // there.
  LvBookmark->viewport()->installEventFilter(this);
  column->addWidget(LvBookmark, 1);

  // Both editors are children of the viewport, so cell rectangles in viewport coordinates can be
  // used as their geometry unchanged.
  EdtBookmark = new QLineEdit(LvBookmark->viewport());
  EdtBookmark->setObjectName(QStringLiteral("EdtBookmark"));
  EdtBookmark->setFrame(false);
  EdtBookmark->hide();
  EdtBookmark->installEventFilter(this);
  CeBookmark = new TColorEdit(LvBookmark->viewport());
  CeBookmark->setObjectName(QStringLiteral("CeBookmark"));
  CeBookmark->hide();
  connect(CeBookmark, &TColorEdit::ColorChanged, this, [this] { CeBookmarkChange(); });

  auto* buttons = new QHBoxLayout;
  BtnAddBookmark = Button(this, "BtnAddBookmark", QStringLiteral("Add"));
  BtnInsertBookmark = Button(this, "BtnInsertBookmark", QStringLiteral("Insert"));
  BtnDelBookmark = Button(this, "BtnDelBookmark", QStringLiteral("Delete"));
  for (QPushButton* button : {BtnAddBookmark, BtnInsertBookmark, BtnDelBookmark}) buttons->addWidget(button);
  column->addLayout(buttons);
  connect(BtnAddBookmark, &QPushButton::clicked, this, [this] { BtnAddBookmarkClick(); });
  connect(BtnInsertBookmark, &QPushButton::clicked, this, [this] { BtnInsertBookmarkClick(); });
  connect(BtnDelBookmark, &QPushButton::clicked, this, [this] { BtnDelBookmarkClick(); });
  // Gives the colour column the width for tag mode, replacing the 74 set above.
  ApplyMode();
}

void TBookmarkList::SetBookmarks(TMBookmarks* bookmarks) {
  bookmarks_ = bookmarks;
  LoadBookmarkControls();
}

void TBookmarkList::LoadBookmarkControls() {
  // Hiding comes first, so that an unfinished edit is dropped: the focus loss that follows finds
  // the box hidden and stores nothing into the list now set.
  EdtBookmark->hide();
  CeBookmark->hide();
  LvBookmark->clear();
  if (!bookmarks_) return;
  // Constructing an item with the tree as parent appends it, which keeps the rows in list order.
  for (int row = 0; row < bookmarks_->Count(); ++row) SetRowTexts(new QTreeWidgetItem(LvBookmark), row);
}

bool TBookmarkList::TagMode() const { return rbBookmarkTag->isChecked(); }

void TBookmarkList::SetTagMode(bool tag) { (tag ? rbBookmarkTag : RbBookmarkBox)->setChecked(true); }

void TBookmarkList::ApplyMode() {
  // Width 0 hides the column but keeps its index, so column numbers are the same in both modes.
  // The repaint below is needed because the delegate draws by mode.
  LvBookmark->header()->resizeSection(2, TagMode() ? 63 : 0);
  if (!TagMode()) CeBookmark->hide();
  LvBookmark->viewport()->update();
}

QTreeWidgetItem* TBookmarkList::RowItem(int row) const { return LvBookmark->topLevelItem(row); }

void TBookmarkList::SetRowTexts(QTreeWidgetItem* item, int row) {
  const TBookmarkRow texts = BookmarkRowTexts(*bookmarks_->GetItem(row));
  item->setText(0, Q(texts.title));
  item->setText(1, Q(texts.page));
  item->setText(2, Q(texts.color));
}

void TBookmarkList::Modified() {
  if (OnModified) OnModified();
}

void TBookmarkList::BtnAddBookmarkClick() {
  if (!bookmarks_) return;
  // Without a PreviewPage callback the new bookmark is made with page 0.
  const int row = AddBookmark(*bookmarks_, MakeNewBookmark(PreviewPage ? PreviewPage() : 0));
  // The item goes to the end of the tree, while its texts come from the index AddBookmark
  // returned; the two agree as long as the bookmark was added last.
  SetRowTexts(new QTreeWidgetItem(LvBookmark), row);
  Modified();
}

void TBookmarkList::BtnInsertBookmarkClick() {
  if (!bookmarks_) return;
  int selected = LvBookmark->currentItem() ? LvBookmark->indexOfTopLevelItem(LvBookmark->currentItem()) : -1;
  // With rows but no current one, the first row is made current and used. With an empty list, -1
  // goes on to InsertBookmark, whose return value decides the new row's place.
  if (selected < 0 && LvBookmark->topLevelItemCount() > 0) {
    selected = 0;
    LvBookmark->setCurrentItem(RowItem(0));
  }
  const int row = InsertBookmark(*bookmarks_, selected, MakeNewBookmark(PreviewPage ? PreviewPage() : 0));
  auto* item = new QTreeWidgetItem;
  LvBookmark->insertTopLevelItem(row, item);
  SetRowTexts(item, row);
  Modified();
}

void TBookmarkList::BtnDelBookmarkClick() {
  // An item can stay current after its selection is cleared, so being current is not enough to
  // delete it.
  if (!bookmarks_ || !LvBookmark->currentItem() || !LvBookmark->currentItem()->isSelected()) return;
  const int selected = LvBookmark->indexOfTopLevelItem(LvBookmark->currentItem());
  const int next = DeleteBookmark(*bookmarks_, selected);
  // takeTopLevelItem only detaches the item, which leaves the caller to delete it.
  delete LvBookmark->takeTopLevelItem(selected);
  EdtBookmark->hide();
  CeBookmark->hide();
  LvBookmark->clearSelection();
  // next is an index into the shortened list; a negative value leaves no row selected.
  if (next >= 0) LvBookmark->setCurrentItem(RowItem(next));
  Modified();
}

std::vector<int> TBookmarkList::ColumnWidths() const {
  std::vector<int> widths;
  for (int column = 0; column < LvBookmark->columnCount(); ++column)
    widths.push_back(LvBookmark->header()->sectionSize(LvBookmark->header()->logicalIndex(column)));
  return widths;
}

void TBookmarkList::LvBookmarkClick(const QPoint& at) {
  QTreeWidgetItem* item = LvBookmark->itemAt(at);
  if (!item || !bookmarks_) return;
  // The store functions find their row through the current item, so it must be set before an
  // editor opens. An edit box still open was already stored under its old row and column, as the
  // mouse press took its focus before this release.
  LvBookmark->setCurrentItem(item);
  const std::vector<int> widths = ColumnWidths();
  const int scrollX = LvBookmark->horizontalScrollBar()->value();
  clickedColumn_ = BookmarkColumnAt(widths, scrollX, at.x());
  if (!BookmarkColumnEditable(clickedColumn_, static_cast<int>(widths.size()), TagMode())) return;
  const QRect row = LvBookmark->visualItemRect(item);
  const TCellRect cell = BookmarkCellRect(widths, scrollX, clickedColumn_, row.top(), row.height());
  if (clickedColumn_ == static_cast<int>(TBookmarkColumn::Color)) {
    const TCellRect r = BookmarkPickerRect(cell);
    CeBookmark->setGeometry(r.left, r.top, r.width, r.height);
    // A differing value emits ColorChanged, and CeBookmarkChange then writes the row's own colour
    // back and hides the picker. Showing it must therefore come after this call.
    CeBookmark->SetColorValue(item->text(2).toUInt());
    CeBookmark->show();
    CeBookmark->setFocus();
    return;
  }
  const TCellRect r = BookmarkEditRect(cell);
  EdtBookmark->setGeometry(r.left, r.top, r.width, r.height);
  EdtBookmark->setText(item->text(clickedColumn_));
  EdtBookmark->show();
  EdtBookmark->setFocus();
  EdtBookmark->selectAll();
}

void TBookmarkList::EdtBookmarkExit() {
  // Hiding the box below moves the focus and brings a FocusOut back here; this test ends that
  // second call. After Enter it likewise prevents storing twice.
  if (!EdtBookmark->isVisible()) return;
  QTreeWidgetItem* item = LvBookmark->currentItem();
  const int row = item ? LvBookmark->indexOfTopLevelItem(item) : -1;
  EdtBookmark->hide();
  // Only the title and page columns, 0 and 1, are edited as text.
  if (row < 0 || !bookmarks_ || row >= bookmarks_->Count() || clickedColumn_ < 0 || clickedColumn_ > 1) return;
  const auto column = static_cast<TBookmarkColumn>(clickedColumn_);
  const TBookmarkEditResult result =
      StoreBookmarkEdit(*bookmarks_->GetItem(row), column, EdtBookmark->text().toStdString());
  if (result.askForNumber)
    platform::Ui().ShowMessage(GetLangConstant("LANG_INPUT_NUMBER"), GetLangConstant("LANG_INFO"),
                               platform::MessageButtons::Ok, platform::MessageIcon::Information);
  // A refused entry leaves the cell with its former text and reports no change.
  if (!result.stored) return;
  item->setText(clickedColumn_, Q(result.cellText));
  Modified();
}

void TBookmarkList::CeBookmarkChange() {
  QTreeWidgetItem* item = LvBookmark->currentItem();
  const int row = item ? LvBookmark->indexOfTopLevelItem(item) : -1;
  CeBookmark->hide();
  // The picker can report a colour with no current row, or with one the list no longer has;
  // nothing is stored then.
  if (row < 0 || !bookmarks_ || row >= bookmarks_->Count()) return;
  item->setText(2, Q(StoreBookmarkColor(*bookmarks_->GetItem(row), CeBookmark->ColorValue())));
  Modified();
}

bool TBookmarkList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == LvBookmark->viewport() && event->type() == QEvent::MouseButtonRelease) {
    LvBookmarkClick(static_cast<QMouseEvent*>(event)->position().toPoint());
  } else if (watched == LvBookmark->viewport() && event->type() == QEvent::MouseButtonPress) {
    CeBookmark->hide();  // a click elsewhere closes the picker without a pick
  } else if (watched == EdtBookmark) {
    if (event->type() == QEvent::FocusOut) {
      EdtBookmarkExit();
    } else if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        EdtBookmarkExit();
        // Enter is consumed here, so the line edit does not handle it as well. The other events go
        // on to their widget after the handler has run.
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}
