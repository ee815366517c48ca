#include "ui/OutlineView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "model/UILang.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

QPushButton* ToolButton(QWidget* parent, const char* name, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

}  // namespace

// ---- model -------------------------------------------------------------------------------------------

TOutlineNode* TOutlineModel::NodeOf(const QModelIndex& index) const {
  return index.isValid() ? static_cast<TOutlineNode*>(index.internalPointer()) : nullptr;
}

QModelIndex TOutlineModel::IndexOf(const TOutlineNode* node, int column) const {
  const int row = tree_.RowOf(node);
  return row < 0 ? QModelIndex() : createIndex(row, column, const_cast<TOutlineNode*>(node));
}

void TOutlineModel::Assign(const std::vector<TTocEntry>& entries, bool complete) {
  beginResetModel();
  tree_.Assign(entries, complete);
  endResetModel();
}

void TOutlineModel::RenumberPages(const TPageRenumbering& renumbering) {
  tree_.RenumberPages(renumbering);
  if (tree_.TopCount() > 0)
    emit dataChanged(index(0, 1), index(tree_.TopCount() - 1, 1));  // the page column of the top rows
  emit layoutChanged();                                             // and of every row below them
}

void TOutlineModel::Clear() {
  beginResetModel();
  tree_.Clear();
  endResetModel();
}

TOutlineNode* TOutlineModel::Insert(const TOutlinePlace& place, const std::string& title, int previewPage) {
  const int row = std::clamp(place.row, 0, static_cast<int>(tree_.ChildrenOf(place.parent).size()));
  beginInsertRows(IndexOf(place.parent), row, row);
  TOutlineNode* node = tree_.InsertNode({place.parent, row}, title, previewPage);
  endInsertRows();
  return node;
}

void TOutlineModel::Delete(TOutlineNode* node) {
  const int row = tree_.RowOf(node);
  if (row < 0) return;
  beginRemoveRows(IndexOf(node->parent), row, row);
  tree_.DeleteNode(node);
  endRemoveRows();
}

bool TOutlineModel::StoreCell(const QModelIndex& index, const std::string& text) {
  TOutlineNode* node = NodeOf(index);
  if (!node || !StoreOutlineCell(*node, index.column(), text)) return false;
  emit dataChanged(index, index);
  return true;
}

QModelIndex TOutlineModel::index(int row, int column, const QModelIndex& parent) const {
  const auto& children = tree_.ChildrenOf(NodeOf(parent));
  if (row < 0 || row >= static_cast<int>(children.size()) || column < 0 || column > 1) return {};
  return createIndex(row, column, children[static_cast<size_t>(row)].get());
}

QModelIndex TOutlineModel::parent(const QModelIndex& child) const {
  const TOutlineNode* node = NodeOf(child);
  return node && node->parent ? IndexOf(node->parent) : QModelIndex();
}

int TOutlineModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() && parent.column() != 0) return 0;
  return static_cast<int>(tree_.ChildrenOf(NodeOf(parent)).size());
}

int TOutlineModel::columnCount(const QModelIndex&) const { return 2; }

QVariant TOutlineModel::data(const QModelIndex& index, int role) const {
  const TOutlineNode* node = NodeOf(index);
  if (!node || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  return Q(OutlineCellText(*node, index.column()));
}

QVariant TOutlineModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return section == 0 ? QStringLiteral("Title") : QStringLiteral("Page");
}

Qt::ItemFlags TOutlineModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

// ---- cell editor -------------------------------------------------------------------------------------

TPropertyEditLink::TPropertyEditLink(QTreeView* tree) : QStyledItemDelegate(tree), tree_(tree) {}

QWidget* TPropertyEditLink::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
  const auto* model = qobject_cast<const TOutlineModel*>(index.model());
  const TOutlineNode* node = model ? model->NodeOf(index) : nullptr;
  if (!node || node->kind != 1) return nullptr;
  auto* edit = new QLineEdit(parent);
  edit->setMaxLength(kMaxOutlineTitle);
  edit->setProperty("column", index.column());
  edit->installEventFilter(const_cast<TPropertyEditLink*>(this));
  return edit;
}

void TPropertyEditLink::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* edit = qobject_cast<QLineEdit*>(editor)) edit->setText(index.data(Qt::EditRole).toString());
}

void TPropertyEditLink::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  auto* edit = qobject_cast<QLineEdit*>(editor);
  auto* outline = qobject_cast<TOutlineModel*>(model);
  if (!edit || !outline) return;
  if (outline->StoreCell(index, edit->text().toStdString()) && OnStored) OnStored();
}

void TPropertyEditLink::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const {
  // To the right edge of the edited column.
  QRect bounds = option.rect;
  const QHeaderView* header = tree_->header();
  bounds.setRight(header->sectionViewportPosition(index.column()) + header->sectionSize(index.column()) - 1);
  editor->setGeometry(bounds);
}

bool TPropertyEditLink::eventFilter(QObject* watched, QEvent* event) {
  auto* edit = qobject_cast<QLineEdit*>(watched);
  if (edit && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool plain = !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && plain) {
      // Ends this edit and moves the focus; the tree starts editing the new row.
      emit commitData(edit);
      emit closeEditor(edit, QAbstractItemDelegate::NoHint);
      QKeyEvent move(QEvent::KeyPress, key->key(), Qt::NoModifier);
      QApplication::sendEvent(tree_, &move);
      return true;
    }
    if (edit->property("column").toInt() == 1 && !key->text().isEmpty() && key->key() != Qt::Key_Return &&
        key->key() != Qt::Key_Enter && key->key() != Qt::Key_Escape && key->key() != Qt::Key_Tab) {
      const QString text = key->text();
      for (const QChar character : text)
        if (!OutlinePageKeyAllowed(character.unicode())) return true;  // dropped
    }
  }
  return QStyledItemDelegate::eventFilter(watched, event);
}

// ---- view --------------------------------------------------------------------------------------------

TOutlineView::TOutlineView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PnlOutline"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  VsOutline = new QTreeView(this);
  VsOutline->setObjectName(QStringLiteral("VsOutline"));
  model_ = new TOutlineModel(VsOutline);
  VsOutline->setModel(model_);
  VsOutline->header()->setSectionsMovable(true);
  VsOutline->header()->setSectionResizeMode(QHeaderView::Interactive);
  VsOutline->header()->resizeSection(0, 150);
  VsOutline->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  VsOutline->setSelectionMode(QAbstractItemView::ExtendedSelection);
  VsOutline->setSelectionBehavior(QAbstractItemView::SelectItems);
  VsOutline->setEditTriggers(QAbstractItemView::NoEditTriggers);  // the focus rule starts editing
  VsOutline->setExpandsOnDoubleClick(true);
  auto* editLink = new TPropertyEditLink(VsOutline);
  editLink->OnStored = [this] { Modified(); };
  VsOutline->setItemDelegate(editLink);
  connect(VsOutline->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    if (current.isValid()) VsOutline->edit(current);
  });
  column->addWidget(VsOutline, 1);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(4);
  BtnAddToc = ToolButton(this, "BtnAddToc", QStringLiteral("Add"));
  BtnInsertTocItem = ToolButton(this, "BtnInsertTocItem", QStringLiteral("Insert"));
  BtnInsertTocSubItem = ToolButton(this, "BtnInsertTocSubItem", QStringLiteral("Insert Sub"));
  BtnDeleteToc = ToolButton(this, "BtnDeleteToc", QStringLiteral("Delete"));
  for (QPushButton* button : {BtnAddToc, BtnInsertTocItem, BtnInsertTocSubItem, BtnDeleteToc}) {
    button->setFocusPolicy(Qt::NoFocus);
    buttons->addWidget(button);
  }
  column->addLayout(buttons);
  connect(BtnAddToc, &QPushButton::clicked, this, [this] { BtnAddTocClick(); });
  connect(BtnInsertTocItem, &QPushButton::clicked, this, [this] { BtnInsertTocItemClick(); });
  connect(BtnInsertTocSubItem, &QPushButton::clicked, this, [this] { BtnInsertTocSubItemClick(); });
  connect(BtnDeleteToc, &QPushButton::clicked, this, [this] { BtnDeleteTocClick(); });
}

void TOutlineView::Outline2VirtualTV() {
  const TOutlineLoadResult read = ReadWorkOutline();
  if (read.state == TOutlineLoadState::Missing) return;
  model_->Assign(read.entries, read.state == TOutlineLoadState::Complete);
  VsOutline->expandAll();
  if (read.state == TOutlineLoadState::Damaged) ReportDamagedOutline(read);
}

void TOutlineView::Clear() { model_->Clear(); }

void TOutlineView::Modified() {
  if (OnModified) OnModified();
}

void TOutlineView::SelectAlone(TOutlineNode* node) {
  const QModelIndex index = model_->IndexOf(node);
  VsOutline->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TOutlineView::BtnAddTocClick() {
  const int page = PreviewPage ? PreviewPage() : 0;
  SelectAlone(model_->Insert(model_->Tree().PlaceForAdd(), GetLangConstant("LANG_BOOKMARK_UNTITLED"), page));
  Modified();
}

void TOutlineView::BtnInsertTocItemClick() {
  const auto place = model_->Tree().PlaceForInsert(model_->NodeOf(VsOutline->currentIndex()));
  if (!place) return;
  const int page = PreviewPage ? PreviewPage() : 0;
  SelectAlone(model_->Insert(*place, GetLangConstant("LANG_BOOKMARK_UNTITLED"), page));
  Modified();
}

void TOutlineView::BtnInsertTocSubItemClick() {
  TOutlineNode* focused = model_->NodeOf(VsOutline->currentIndex());
  const auto place = model_->Tree().PlaceForInsertSub(focused);
  if (!place) return;
  VsOutline->expand(model_->IndexOf(focused));
  const int page = PreviewPage ? PreviewPage() : 0;
  SelectAlone(model_->Insert(*place, GetLangConstant("LANG_BOOKMARK_UNTITLED"), page));
  Modified();
}

void TOutlineView::BtnDeleteTocClick() {
  std::vector<TOutlineNode*> selected;
  for (const QModelIndex& index : VsOutline->selectionModel()->selectedIndexes())
    if (TOutlineNode* node = model_->NodeOf(index)) selected.push_back(node);
  for (TOutlineNode* node : TOutlineTree::TopmostOf(selected)) model_->Delete(node);
  Modified();
}
