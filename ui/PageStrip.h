#pragma once
// The page strip: one thumbnail cell per page of the first chapter, captioned "Page n". It shows and
// forwards: a drop of the selected cells reports the cell slot under the drop point, Delete reports
// the selection; the rules are in ui/logic/PageStripLogic.
#include <QListWidget>
#include <functional>
#include <string>
#include <vector>

class TPageStrip : public QListWidget {
  Q_OBJECT
 public:
  explicit TPageStrip(QWidget* parent = nullptr);

  // Appends a cell; an empty or unreadable picture gives a placeholder cell.
  void AddCell(const std::string& picture);
  // Every caption "Page " + (index + 1).
  void RenumberCaptions();
  std::vector<int> SelectedIndexes() const;
  // Thumbnail size from a slider position 5..15.
  void SetThumbPosition(int position);
  // The strip lays out its cells again.
  void Refresh();
  // The cell slot a point of the viewport falls on: the cell under it, or the count past the last.
  int SlotAt(const QPoint& point) const;

  bool ReorderEnabled = true;
  std::function<void(const std::vector<int>& selected, int target)> OnDropCells;
  std::function<void()> OnDeletePressed;
  std::function<void(int index)> OnSelectCell;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QIcon CellIcon(const std::string& picture) const;
  int marker_ = -1;
};
