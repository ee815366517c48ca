#pragma once
// The "Table of contents" group of the Design tab: the outline tree VsOutline, its in-place cell
// editor (TPropertyEditLink) and the add, insert, insert-sub and delete buttons. The tree's entries and
// every rule about them live in TOutlineTree (ui/logic); this shows them and forwards the events.
#include <QAbstractItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QWidget>
#include <functional>

#include "ui/logic/OutlineTree.h"

class QPushButton;

// The tree as a Qt item model: two columns, "Title" and "Page".
class TOutlineModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  explicit TOutlineModel(QObject* parent = nullptr) : QAbstractItemModel(parent) {}

  TOutlineTree& Tree() { return tree_; }
  TOutlineNode* NodeOf(const QModelIndex& index) const;
  QModelIndex IndexOf(const TOutlineNode* node, int column = 0) const;

  void Assign(const std::vector<TTocEntry>& entries, bool complete);
  void Clear();
  void RenumberPages(const TPageRenumbering& renumbering);
  TOutlineNode* Insert(const TOutlinePlace& place, const std::string& title, int previewPage);
  void Delete(TOutlineNode* node);
  // Stores a cell edit; true when the node changed.
  bool StoreCell(const QModelIndex& index, const std::string& text);

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  TOutlineTree tree_;
};

// The cell editor: a one-line edit box over the cell. Enter ends editing, Escape cancels it, Up and
// Down move to the row above or below (where editing goes on); the page cell takes only digits, "."
// and Backspace.
class TPropertyEditLink : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit TPropertyEditLink(QTreeView* tree);
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override;
  // Told when an edit changed a node.
  std::function<void()> OnStored;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTreeView* tree_;
};

class TOutlineView : public QWidget {
  Q_OBJECT
 public:
  explicit TOutlineView(QWidget* parent = nullptr);

  // The page the preview shows (counted from 0); new entries point to it.
  std::function<int()> PreviewPage;
  // An edit changed the outline (the window sets Modified and PreviewStale).
  std::function<void()> OnModified;

  // Fills the tree from the working book's toc.xml; a missing file leaves the tree as it is.
  void Outline2VirtualTV();
  void Clear();
  // The entries follow pages moved or deleted on the page strip.
  void RenumberPages(const TPageRenumbering& renumbering) { model_->RenumberPages(renumbering); }
  const TOutlineSource& Source() { return model_->Tree(); }
  TOutlineModel& Model() { return *model_; }

  void BtnAddTocClick();
  void BtnInsertTocItemClick();
  void BtnInsertTocSubItemClick();
  void BtnDeleteTocClick();

  QTreeView* VsOutline;
  QPushButton* BtnAddToc;
  QPushButton* BtnInsertTocItem;
  QPushButton* BtnInsertTocSubItem;
  QPushButton* BtnDeleteToc;

 private:
  void SelectAlone(TOutlineNode* node);
  void Modified();
  TOutlineModel* model_;
};
