/*
 * Packs a hint's texts and options into one parameter string and turns it into a frameless popup
 * cut to a rounded body with a pointer. The constructor builds the child widgets from that string;
 * ShowAt then measures the room around the anchor, lays out the panel, picks the side and sets the
 * masks. It also fills Shape, which paintEvent needs to draw its line along the same outline as
 * the mask. A filter on the application object watches mouse presses; a press outside, a click on
 * anything but the check box, or the timer closes the balloon, which also frees it.
 */
#include "ui/uNymToolTip.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>

namespace {

// Width of the ring left free around the panel, where the line drawn by paintEvent shows.
constexpr int kBorder = 1;

QPainterPath Outline(const balloon::WindowShape& shape) {
  QPainterPath body;
  const balloon::Rect& b = shape.body;
  body.addRoundedRect(QRectF(b.left, b.top, b.Width(), b.Height()), 3.5, 3.5);
  QPainterPath pointer;
  QPolygonF triangle;
  for (const balloon::Point& p : shape.pointer) triangle << QPointF(p.x, p.y);
  pointer.addPolygon(triangle);
  pointer.closeSubpath();
  // United into one path, so no line runs between body and pointer.
  return body.united(pointer);
}

// An unknown or empty name gives the information icon.
QPixmap IconPicture(const std::string& name) {
  QStyle::StandardPixmap which = QStyle::SP_MessageBoxInformation;
  if (name == "ERROR") which = QStyle::SP_MessageBoxCritical;
  if (name == "WARNING") which = QStyle::SP_MessageBoxWarning;
  return QApplication::style()->standardIcon(which).pixmap(32, 32);
}

}  // namespace

TToolTipForm::TToolTipForm(const std::string& params, bool checked, std::function<void(QWidget*)> onClick)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      Params(params),
      onClick_(std::move(onClick)) {
  setObjectName(QStringLiteral("TToolTipForm"));
  // Any close() frees the form, so a pointer kept outside must be able to notice that, as the
  // QPointer in TNymToolTip does.
  setAttribute(Qt::WA_DeleteOnClose);
  // The window the user is working in stays active while the balloon appears.
  setAttribute(Qt::WA_ShowWithoutActivating);
  MainPanel = new QWidget(this);
  MainPanel->setObjectName(QStringLiteral("MainPanel"));
  MainPanel->setAutoFillBackground(true);
  QPalette palette = MainPanel->palette();
  palette.setColor(QPalette::Window, QColor(255, 255, 225));
  palette.setColor(QPalette::WindowText, Qt::black);
  palette.setColor(QPalette::Base, QColor(255, 255, 225));
  MainPanel->setPalette(palette);
  QFont font(QStringLiteral("Tahoma"));
  font.setPointSize(8);
  MainPanel->setFont(font);
  const auto values = balloon::ParseParams(params);
  auto value = [&values](const char* name) {
    const auto it = values.find(name);
    return it == values.end() ? std::string() : it->second;
  };
  // Icon and Title stay null when their value is empty or missing; later code tests them before
  // use.
  if (!value("IconeResName").empty()) {
    Icon = new QLabel(MainPanel);
    Icon->setObjectName(QStringLiteral("Icon"));
    Icon->setPixmap(IconPicture(value("IconeResName")));
    Icon->adjustSize();
  }
  if (!value("Title").empty()) {
    Title = new QLabel(QString::fromStdString(value("Title")), MainPanel);
    Title->setObjectName(QStringLiteral("Title"));
    QFont bold = font;
    bold.setBold(true);
    Title->setFont(bold);
    Title->adjustSize();
  }
  Text = new QLabel(QString::fromStdString(value("Text")), MainPanel);
  Text->setObjectName(QStringLiteral("Text"));
  // LayOut relies on wrapping: it asks this label for its height at a given width.
  Text->setWordWrap(true);
  CbxNoShow = new QCheckBox(QString::fromStdString(value("CheckBoxTitle")), MainPanel);
  CbxNoShow->setObjectName(QStringLiteral("CbxNoShow"));
  CbxNoShow->setChecked(checked);
  closeTimer_ = new QTimer(this);
  closeTimer_->setSingleShot(true);
  connect(closeTimer_, &QTimer::timeout, this, &QWidget::close);
  // Presses anywhere in the program pass here: on the balloon they are its clicks, elsewhere they
  // take the focus away from it.
  qApp->installEventFilter(this);
}

TToolTipForm::~TToolTipForm() {
  // Closed is emitted from the destructor, so it also reports a form deleted without close().
  qApp->removeEventFilter(this);
  emit Closed();
}

void TToolTipForm::LayOut(balloon::Size maxPanel) {
  balloon::ContentInput in;
  if (Icon) in.icon = {Icon->width(), Icon->height()};
  if (Title) in.title = {Title->width(), Title->height()};
  const auto values = balloon::ParseParams(Params);
  const auto best = values.find("MainPanelBestWidth");
  // A missing width means 300; text that is no number becomes 0.
  in.bestWidth = best == values.end() ? 300 : std::atoi(best->second.c_str());
  in.maxPanel = maxPanel;
  in.checkBox = {CbxNoShow->sizeHint().width(), CbxNoShow->sizeHint().height()};
  in.textHeight = [this](int width) { return Text->heightForWidth(width); };
  const balloon::ContentLayout layout = balloon::LayOutContent(in);
  auto place = [](QWidget* w, const balloon::Rect& r) { w->setGeometry(r.left, r.top, r.Width(), r.Height()); };
  if (Icon) place(Icon, layout.icon);
  if (Title) place(Title, layout.title);
  place(Text, layout.text);
  if (layout.scrolls) {
    Scroll = new QScrollArea(MainPanel);
    Scroll->setObjectName(QStringLiteral("Scroll"));
    Scroll->setFrameShape(QFrame::NoFrame);
    // When the content is too tall or wide for the panel, icon, title and text move into a
    // scrolled widget. The check box stays on MainPanel and does not scroll away.
    auto* inner = new QWidget;
    inner->setPalette(MainPanel->palette());
    for (QWidget* w : {static_cast<QWidget*>(Icon), static_cast<QWidget*>(Title), static_cast<QWidget*>(Text)}) {
      if (w) w->setParent(inner);
    }
    inner->resize(layout.text.right + balloon::kMargin, layout.text.bottom + balloon::kMargin);
    Scroll->setWidget(inner);
    Scroll->setGeometry(0, 0, layout.scrollArea.width, layout.scrollArea.height);
  }
  place(CbxNoShow, layout.checkBox);
  MainPanel->resize(layout.panel.width, layout.panel.height);
}

void TToolTipForm::ShowAt(QWidget* control, int x, int y, bool autoPosition, TToolTipFormArrowPosition arrowPos,
                          int duration, TToolTipFormAnimationType animation, unsigned speed) {
  balloon::Rect r;
  balloon::Point anchor{x, y};
  if (control) {
    const QPoint topLeft = control->mapToGlobal(QPoint(0, 0));
    // A control at (100, 200) sized 80 x 20 gives r = {100, 200, 180, 220}. The automatic anchor
    // is its centre (140, 210); otherwise x and y count from its top left corner, so (5, 5) gives
    // (105, 205).
    r = {topLeft.x(), topLeft.y(), topLeft.x() + control->width(), topLeft.y() + control->height()};
    anchor = autoPosition ? balloon::Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2}
                          : balloon::Point{r.left + x, r.top + y};
  } else {
    // Without a control the rectangle is empty, so its half sizes below are 0.
    r = {x, y, x, y};
  }
  const QRect screen =
      (control && control->screen() ? control->screen() : QGuiApplication::primaryScreen())->geometry();
  const balloon::FreeSpace space =
      balloon::FreeSpaceAround(anchor, r.Width() / 2, r.Height() / 2, {screen.width(), screen.height()});
  const balloon::Size maxPanel = balloon::MaxPanelSize(space);
  Params += ";" + balloon::BuildParams({{"MainPanelMaxWidth", std::to_string(maxPanel.width)},
                                        {"MainPanelMaxHeight", std::to_string(maxPanel.height)}});
  // The order matters: the free space limits the panel, and only the laid out panel has the size
  // that ChoosePosition and ShapeWindow need.
  LayOut(maxPanel);
  const balloon::Size panel{MainPanel->width(), MainPanel->height()};
  Position = balloon::ChoosePosition(autoPosition, arrowPos, space, panel);
  // The centre served to measure the space; the pointer now aims at the corner belonging to the
  // chosen position.
  if (autoPosition) anchor = balloon::AnchorCorner(Position, r);
  Shape = balloon::ShapeWindow(Position, anchor, panel);
  resize(Shape.client.width, Shape.client.height);
  move(Shape.position.x, Shape.position.y);
  MainPanel->move(0, Shape.panelTop);
  setMask(QRegion(Outline(Shape).toFillPolygon().toPolygon()));
  QPainterPath inner;
  // In the panel's own coordinates: a 200 x 100 panel keeps the 198 x 98 area starting at (1, 1).
  inner.addRoundedRect(QRectF(kBorder, kBorder, panel.width - 2 * kBorder, panel.height - 2 * kBorder), 3.5, 3.5);
  MainPanel->setMask(QRegion(inner.toFillPolygon().toPolygon()));
  if (animation == TToolTipFormAnimationType::batBlend && speed > 0) {
    // Set before show(), so the balloon never flashes at full strength. The fade has no start
    // value and therefore begins at this 0.
    setWindowOpacity(0);
    auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
    fade->setDuration(static_cast<int>(speed));
    fade->setEndValue(1.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
  }
  show();
  update();
  // Counted from show(), so the fade is part of it; with 0 or less no timer runs.
  if (duration > 0) closeTimer_->start(duration);
}

void TToolTipForm::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(255, 255, 225));
  painter.setPen(QPen(Qt::black, 1));
  painter.drawPath(Outline(Shape).translated(-0.5, -0.5));
}

bool TToolTipForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    // The filter also sees presses sent to objects that are no widgets; the cast gives null and
    // they pass through untouched.
    auto* widget = qobject_cast<QWidget*>(watched);
    const bool inside = widget && (widget == this || isAncestorOf(widget));
    if (inside) {
      Clicked(widget);
      // Returning true swallows the press for everything but the check box.
      return widget != CbxNoShow;  // the box still toggles
    }
    // A press anywhere else takes the focus away from the balloon: it closes.
    if (widget && widget->window() != this) close();
  }
  return QWidget::eventFilter(watched, event);
}

void TToolTipForm::Clicked(QWidget* control) {
  // Runs before the press reaches the check box, so a handler reading it sees the state before the
  // toggle.
  if (onClick_) onClick_(control);
  // Closing waits for the event loop, so the handler and the filter finish first.
  if (control != CbxNoShow) QTimer::singleShot(0, this, &QWidget::close);
}

TNymToolTip::TNymToolTip(QObject* owner) : QObject(owner) {}

void TNymToolTip::ShowHint(const std::string& Title, const std::string& Text, const std::string& CheckBoxTitle,
                           QWidget* Control, int X, int Y, int BestWidth) {
  const std::string params = balloon::BuildParams({{"IconeResName", balloon::IconName(MsgType)},
                                                   {"Title", Title},
                                                   {"Text", Text},
                                                   {"MainPanelBestWidth", std::to_string(BestWidth)},
                                                   {"CheckBoxTitle", CheckBoxTitle}});
  // The form has no parent and owns itself. It takes Checked and OnClick as they are now; later
  // changes to the component do not reach an open balloon.
  auto* form = new TToolTipForm(params, Checked, OnClick);
  last_ = form;
  form->ShowAt(Control, X, Y, AutoPosition, ArrowPos, Duration, AnimationType, AnimationSpeed);
}
