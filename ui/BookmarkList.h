#pragma once
// The "Bookmarks" group of the Design tab: the list LvBookmark (title, page, colour), the in-place edit
// box EdtBookmark and colour picker CeBookmark, the Add, Insert and Delete buttons and the tag/box mode
// buttons. Each row is one bookmark of the book, in the same order; the rules are BookmarkRules'.
#include <QTreeWidget>
#include <QWidget>
#include <functional>

class QLineEdit;
class QPushButton;
class QRadioButton;
class TColorEdit;
class TMBookmarks;

class TBookmarkList : public QWidget {
  Q_OBJECT
 public:
  explicit TBookmarkList(QWidget* parent = nullptr);

  // The book's list the rows show (not owned; set again when the book is made anew).
  void SetBookmarks(TMBookmarks* bookmarks);
  // The rows made anew from the book's list (LoadBookmarkControls).
  void LoadBookmarkControls();
  bool TagMode() const;
  void SetTagMode(bool tag);
  // The mode buttons' change: the colour column's width and the picker.
  void ApplyMode();

  std::function<int()> PreviewPage;
  std::function<void()> OnModified;

  void BtnAddBookmarkClick();
  void BtnInsertBookmarkClick();
  void BtnDelBookmarkClick();
  // A click at a point of the list's viewport.
  void LvBookmarkClick(const QPoint& at);
  void EdtBookmarkExit();
  void CeBookmarkChange();

  QTreeWidget* LvBookmark;
  QLineEdit* EdtBookmark;
  TColorEdit* CeBookmark;
  QPushButton* BtnAddBookmark;
  QPushButton* BtnInsertBookmark;
  QPushButton* BtnDelBookmark;
  QRadioButton* rbBookmarkTag;
  QRadioButton* RbBookmarkBox;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTreeWidgetItem* RowItem(int row) const;
  void SetRowTexts(QTreeWidgetItem* item, int row);
  std::vector<int> ColumnWidths() const;
  void Modified();

  TMBookmarks* bookmarks_ = nullptr;
  int clickedColumn_ = -1;
};
