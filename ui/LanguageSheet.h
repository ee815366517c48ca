#pragma once
// The language sheet (tsLanguage): the reader languages the book offers (LVLangs, checked and in
// order), the language whose texts are edited (CbxCurLangs) and its 13 text lists in the group bar
// GbLangs. The rules are TBookLanguages' (ui/logic); this widget shows its state and forwards events.
#include <QWidget>
#include <array>
#include <functional>

#include "ui/logic/BookLanguages.h"

class QAction;
class QCheckBox;
class QComboBox;
class QListWidget;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TGroupBar;

class TLanguageSheet : public QWidget {
  Q_OBJECT
 public:
  explicit TLanguageSheet(QWidget* parent = nullptr);

  std::function<void()> OnChanged;          // Modified and PreviewStale set
  std::function<void()> ApplyAllLanguages;  // "Apply": PrepareBookLanguages, merge, preview reload

  void LoadBookLanguages();
  // The rows the rebuild reads.
  std::vector<TBookLanguageRow> Rows() const { return languages_.Rows; }
  TBookLanguages& Languages() { return languages_; }

  void CbxCurLangsChange();
  void BtnAddLangClick();
  void BtnDelLangClick();
  void BtnUpLangClick() { Move(-1); }
  void BtnDownLangClick() { Move(+1); }
  void BtnAdvancedLangsClick();
  void MMLangExpandClick();
  void MMLangCollapseClick();

  QComboBox* CbxCurLangs;
  QCheckBox* CbxUseSysDefault;
  QPushButton* BtnAdvancedLangs;
  QWidget* PnlLangs;
  QListWidget* LVLangs;
  QPushButton* BtnUpLang;
  QPushButton* BtnDownLang;
  QPushButton* BtnDelLang;
  QPushButton* BtnAddLang;
  QPushButton* BtnApplyAllLangs;
  TGroupBar* GbLangs;
  QMenu* PmLangs;  // the group bar's menu
  QAction* MMLangExpand;
  QAction* MMLangCollapse;
  std::array<QTreeWidget*, kTextListCount> TextLists;

 private:
  void ShowState();
  void Move(int step);
  void Changed() {
    if (OnChanged) OnChanged();
  }
  TAnswer AskAboutEdits(const std::string& edited);
  void Guarded(const char* operation, const std::function<void()>& action);

  TBookLanguages languages_;
  bool showing_ = false;
};
