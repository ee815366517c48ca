#pragma once
// The group bar of the advanced settings: a column of groups, each with a header that opens and closes
// it. Unlike a tool box, several groups may be open at once.
#include <QString>
#include <QWidget>
#include <map>
#include <string>

class QToolButton;
class QVBoxLayout;

class TGroupBar : public QWidget {
  Q_OBJECT
 public:
  explicit TGroupBar(QWidget* parent = nullptr);
  // Adds a group; its face (may be null: an empty group) is shown while it is open.
  QWidget* AddGroup(const char* name, const QString& caption, QWidget* face);
  void SetOpen(const std::string& name, bool open);
  bool IsOpen(const std::string& name) const;
  void CollapseAll();
  void ExpandAll();
  QWidget* Group(const std::string& name) const;

 private:
  struct Entry {
    QToolButton* header = nullptr;
    QWidget* face = nullptr;
  };
  QVBoxLayout* column_;
  std::map<std::string, Entry> groups_;
};
