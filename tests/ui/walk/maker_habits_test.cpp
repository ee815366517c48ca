// Habits a person brings from other programs, tried on a real X server (ctest runs these as
// MakerHabits.UnderXvfb, with a window manager): a clipart dragged from its palette with the pointer
// lands on the page where it is dropped, and the result window stays where it is when it shows the
// embed code. The pointer is moved by xdotool, as a person's hand would move it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDrag>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <functional>
#include <map>
#include <optional>

#include "../maker_fixture.h"
#include "model/MBook.h"
#include "model/MPageElements.h"
#include "model/QBProjects.h"
#include "qt/ShockwaveEx.h"
#include "ui/MainForm.h"
#include "ui/PageEditSheet.h"
#include "ui/frmPublishEnd.h"
#include "ui/logic/PageEditor.h"
#include "walk_support.h"

namespace fs = std::filesystem;

namespace {

class MakerHabits : public MakerWindowTest {
 protected:
  void SetUp() override {
    MakerWindowTest::SetUp();
    fs::copy(testenv::StageDir() / "res", testenv::Home() / "res",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
};

// Steps of pointer input, each handed to xdotool once its condition holds; the event loop keeps
// running meanwhile (also inside the drag's own loop).
class TPointerScript : public QObject {
 public:
  struct Step {
    std::function<bool()> ready;
    std::function<QStringList()> xdotool;  // asked for once the step is ready
  };
  explicit TPointerScript(std::vector<Step> steps) : steps_(std::move(steps)) {
    connect(&timer_, &QTimer::timeout, this, [this] { Advance(); });
    timer_.start(5);
    clock_.start();
  }
  bool Done() const { return next_ == steps_.size() && process_.state() == QProcess::NotRunning; }
  std::string Failure() const { return failure_; }

 private:
  void Advance() {
    if (process_.state() != QProcess::NotRunning || next_ == steps_.size()) return;
    if (clock_.elapsed() > 60000) {
      // A safety net: the button is let go, which ends a drag the program may be stuck in.
      failure_ = "step " + std::to_string(next_) + " never became ready";
      next_ = steps_.size();
      process_.start(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")});
      return;
    }
    if (process_.exitStatus() != QProcess::NormalExit || process_.exitCode() != 0) {
      failure_ = process_.readAllStandardError().toStdString();
    }
    if (!steps_[next_].ready()) return;
    process_.start(QStringLiteral("xdotool"), steps_[next_].xdotool());
    ++next_;
  }

  std::vector<Step> steps_;
  size_t next_ = 0;
  QProcess process_;
  QTimer timer_;
  QElapsedTimer clock_;
  std::string failure_;
};

QStringList MoveTo(QPoint global) {
  return {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())};
}

QStringList MoveBy(QPoint delta) {
  return {QStringLiteral("mousemove_relative"), QStringLiteral("--"), QString::number(delta.x()),
          QString::number(delta.y())};
}

// The last press of the mouse button: on which widget, where in it. Its place is the X server's own,
// which a pointer moved to a global position may miss while Qt's idea of where the window stands is
// behind the window manager's.
struct TPressWatch : QObject {
  TPressWatch() { qApp->installEventFilter(this); }
  ~TPressWatch() override { qApp->removeEventFilter(this); }
  QPointer<QWidget> widget;
  QPoint at;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
      widget = static_cast<QWidget*>(watched);
      at = static_cast<QMouseEvent*>(event)->position().toPoint();
    }
    return false;
  }
  // Where the press was in `window`'s own coordinates, when it was on it.
  std::optional<QPoint> In(QWidget* window) const {
    if (!widget || widget->window() != window) return std::nullopt;
    return widget->mapTo(window, at);
  }
};

// Counts the drag events that reach a widget or one of its children (the page it shows).
struct TDragWatch : QObject {
  explicit TDragWatch(QWidget* target) : target_(target) { qApp->installEventFilter(this); }
  ~TDragWatch() override { qApp->removeEventFilter(this); }
  int moves = 0;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if ((event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) && watched->isWidgetType() &&
        (watched == target_ || target_->isAncestorOf(static_cast<QWidget*>(watched))))
      ++moves;
    return false;
  }

 private:
  QWidget* target_;
};

}  // namespace

TEST_F(MakerHabits, AClipartDraggedFromItsPaletteLandsWhereItIsDropped) {
  ASSERT_TRUE(testenv::HaveTool("xdotool")) << "scripts/setup installs xdotool";
  auto form = TBaseForm::Create<TMainForm>();
  form->show();
  ASSERT_TRUE(RunEventsUntil([&] { return form->isVisible() && form->Controller().Shown(); }));
  form->ProjectCommands().miNewClick();
  ImportOnePicture(*form, testenv::Home() / "walk");
  ASSERT_EQ(form->Controller().CurrentChapter().Pages().Count(), 1);

  form->btnPage->click();
  TShockwaveFlashEx* editor = form->SWFPage;
  ASSERT_TRUE(RunEventsUntil([&] {
    return editor->Movie().find("PageEditor") != std::string::npos && editor->ReadyState() == 4 && editor->isVisible();
  }));
  TPageEditSheet& sheet = *form->PageEdit();
  sheet.BtnClipart->click();
  QListWidget* palette = sheet.PVElem;
  ASSERT_TRUE(RunEventsUntil([&] { return palette->isVisible() && palette->count() > 0; }));
  QListWidgetItem* cell = palette->item(0);
  palette->scrollToItem(cell);
  QApplication::processEvents();
  const TMPage& page = *form->Controller().CurrentChapter().Pages().GetItem(0);
  const int before = page.elem().Count();

  // The pointer goes to the cell by Qt's idea of where the window stands, and from the press on it
  // moves by distances inside the window, which hold whatever that idea is.
  QWidget* window = form.get();
  const QRect cellRect = palette->visualItemRect(cell);
  const QPoint cellAt = palette->viewport()->mapTo(window, cellRect.center());
  const QPoint local(editor->width() / 3, editor->height() / 2);
  const QPoint dropAt = editor->mapTo(window, local);
  TDragWatch watch(editor);
  TPressWatch press;
  const auto pressedOnCell = [&] { return press.widget == palette->viewport() && cellRect.contains(press.at); };
  const auto dragging = [palette] { return palette->findChild<QDrag*>() != nullptr; };
  TPointerScript script({
      {[] { return true; },
       [&] {
         return MoveTo(palette->viewport()->mapToGlobal(cellRect.center())) + QStringList{"mousedown", "1"};
       }},
      // A press beside the cell is let go and made again over it.
      {[&] { return press.In(window).has_value(); },
       [&] {
         if (pressedOnCell()) return MoveBy({0, 0});
         const QPoint missed = *press.In(window);
         press.widget = nullptr;
         return QStringList{"mouseup", "1"} + MoveBy(cellAt - missed) + QStringList{"mousedown", "1"};
       }},
      {pressedOnCell,
       [] {
         return MoveBy({6, 6});
       }},
      {dragging, [&] { return MoveBy(dropAt - QPoint(4, 0) - (*press.In(window) + QPoint(6, 6))); }},
      {[&] { return watch.moves > 0; },
       [] {
         return MoveBy({4, 0});
       }},
      {[&] { return watch.moves > 1; },
       [] {
         return QStringList{"mouseup", "1"};
       }},
  });
  ASSERT_TRUE(RunEventsUntil([&] { return script.Done() && page.elem().Count() > before; }))
      << "drag events on the editor: " << watch.moves << "; " << script.Failure();
  MakerWindowTest::Screenshot(*form, "habits_clipart_dropped");

  // One clipart element, at the point of the page under the pointer.
  ASSERT_EQ(page.elem().Count(), before + 1);
  const auto* added = dynamic_cast<const TMImg*>(page.elem().GetItem(before));
  ASSERT_NE(added, nullptr);
  EXPECT_TRUE(added->mouseenabled);
  const TQBProject& project = form->Controller().Project();
  const int x = local.x() * project.pagewidth / editor->width();
  const int y = local.y() * project.pageheight / editor->height();
  EXPECT_NEAR(added->left, x, project.pagewidth / 50 + 2);
  EXPECT_NEAR(added->top, y, project.pageheight / 50 + 2);
  form->Controller().SetModified(false);
  form->close();
}

// Where the X server has a window (Qt's own idea of it may be out of date under a window manager).
QRect XGeometry(WId window) {
  QProcess xdotool;
  xdotool.start(QStringLiteral("xdotool"),
                {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(window)});
  if (!xdotool.waitForFinished(30000)) return {};
  std::map<QString, int> values;
  for (const QString& line : QString::fromUtf8(xdotool.readAllStandardOutput()).split(QLatin1Char('\n'))) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq > 0) values[line.left(eq)] = line.mid(eq + 1).toInt();
  }
  return QRect(values[QStringLiteral("X")], values[QStringLiteral("Y")], values[QStringLiteral("WIDTH")],
               values[QStringLiteral("HEIGHT")]);
}

// Under a window manager the result window grows in place when it shows the embed code.
TEST_F(MakerHabits, TheResultWindowGrowsInPlaceToShowTheCode) {
  QRect shown, after, last;
  bool clicked = false, done = false;
  QElapsedTimer clock;
  clock.start();
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [&, timer] {
    auto* form = dynamic_cast<TPublishEndForm*>(QApplication::activeModalWidget());
    if (!form) return;
    if (clock.elapsed() > 60000) {  // a safety net: the dialog ends and the checks below fail
      timer->stop();
      form->done(2);
      return;
    }
    if (!form->isVisible() || !form->windowHandle() || !form->windowHandle()->isExposed()) return;
    const QRect now = XGeometry(form->winId());
    if (!clicked) {
      // Placed by the window manager: the same place twice in a row.
      if (now != last) {
        last = now;
        return;
      }
      shown = now;
      clicked = true;
      form->BtnShowHTMLCode->click();
      return;
    }
    // The window system has made it taller.
    if (now.height() <= shown.height()) return;
    after = now;
    MakerWindowTest::Screenshot(*form, "habits_result_code");
    timer->stop();
    done = true;
    form->done(2);
  });
  timer->start(5);
  ShowPublishEnd((testenv::Home() / "out").string(), "magazine", 0, 900, 600);
  timer->deleteLater();
  ASSERT_TRUE(done);
  EXPECT_GT(after.height(), shown.height());
  EXPECT_EQ(after.topLeft(), shown.topLeft());
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_GT(after.x(), screen.left() + 50) << "thrown to the left edge";
  EXPECT_GT(after.y(), screen.top() + 50) << "thrown to the top edge";
}
