#pragma once
// The balloon: a light-yellow popup with a rounded body and a pointer, holding an optional icon, an
// optional bold title, a wrapped text and a check box, placed next to a control and kept on screen.
// TNymToolTip is the component a window keeps; every ShowHint makes a new TToolTipForm, which frees
// itself when it closes.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "ui/logic/BalloonRules.h"

class QCheckBox;
class QLabel;
class QScrollArea;
class QTimer;

class TToolTipForm : public QWidget {
  Q_OBJECT
 public:
  // `params`: the parameter text of the component (see balloon::BuildParams).
  TToolTipForm(const std::string& params, bool checked, std::function<void(QWidget*)> onClick);
  ~TToolTipForm() override;

  // Places and shows the balloon pointing at `control` (or at (x, y) on the screen without one).
  void ShowAt(QWidget* control, int x, int y, bool autoPosition, TToolTipFormArrowPosition arrowPos, int duration,
              TToolTipFormAnimationType animation, unsigned speed);

  QWidget* MainPanel;
  QLabel* Icon = nullptr;
  QLabel* Title = nullptr;
  QLabel* Text;
  QCheckBox* CbxNoShow;
  QScrollArea* Scroll = nullptr;
  std::string Params;  // with "MainPanelMaxWidth" and "MainPanelMaxHeight" once shown
  TToolTipFormArrowPosition Position = TToolTipFormArrowPosition::bapTopLeft;
  balloon::WindowShape Shape;

 signals:
  void Closed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void LayOut(balloon::Size maxPanel);
  void Clicked(QWidget* control);
  std::function<void(QWidget*)> onClick_;
  QTimer* closeTimer_;
};

class TNymToolTip : public QObject {
  Q_OBJECT
 public:
  explicit TNymToolTip(QObject* owner = nullptr);

  int Duration = 0;
  TToolTipFormAnimationType AnimationType = TToolTipFormAnimationType::batBlend;
  unsigned AnimationSpeed = 300;
  bool Checked = false;
  bool AutoPosition = true;
  TToolTipFormArrowPosition ArrowPos = TToolTipFormArrowPosition::bapTopLeft;
  TToolTipFormMsgType MsgType = TToolTipFormMsgType::bmtInfo;
  std::function<void(QWidget*)> OnClick;

  void SetChecked(bool value) { Checked = value; }
  void SetAutoPosition(bool value) { AutoPosition = value; }
  void SetArrowPos(TToolTipFormArrowPosition value) { ArrowPos = value; }
  void SetMsgType(TToolTipFormMsgType value) { MsgType = value; }
  void SetOnClick(std::function<void(QWidget*)> value) { OnClick = std::move(value); }

  void ShowHint(const std::string& Title, const std::string& Text, const std::string& CheckBoxTitle, QWidget* Control,
                int X, int Y, int BestWidth);
  // The balloon shown last, while it is open.
  TToolTipForm* Last() const { return last_; }

 private:
  QPointer<TToolTipForm> last_;
};
