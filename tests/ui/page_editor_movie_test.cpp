// Our page editor in the real main window, offscreen in Qt WebEngine: the user's mouse and keys on
// the editor reach the book model through the editor's reports, and the window's commands change
// what the editor shows.
#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>

#include "maker_fixture.h"
#include "model/GDIUtils.h"
#include "model/MBook.h"
#include "model/QBProjects.h"
#include "platform/graphics/bitmap.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/ui_services.h"
#include "qt/ShockwaveEx.h"
#include "qt/SkinWidgets.h"
#include "qt/WebMovieHost.h"
#include "ui/MainForm.h"
#include "ui/PageEditSheet.h"
#include "ui/PageStrip.h"
#include "ui/frmAddText.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kRed = 0xDC1414, kBlue = 0x285AC8;

class PageEditorMovieTest : public MakerWindowTest {
 protected:
  void SetUp() override {
    MakerWindowTest::SetUp();
    fs::copy(testenv::StageDir() / "res", testenv::Home() / "res",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    previous_ = &platform::Ui();
    platform::SetUi(&ui_);
  }
  void TearDown() override {
    platform::SetUi(previous_);
    MakerWindowTest::TearDown();
  }
  platform::ScriptedUi ui_;
  platform::UiServices* previous_ = nullptr;
};

std::string Picture(const std::string& name, int width, int height, uint32_t rgb) {
  const fs::path folder = testenv::Home() / "Temp" / "files" / "res" / "pages";
  fs::create_directories(folder);
  platform::Bitmap bitmap(width, height, platform::PixelFormat::Bgr24);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bitmap.Scanline(y);
    for (int x = 0; x < width; ++x) {
      row[3 * x] = rgb & 0xFF;
      row[3 * x + 1] = (rgb >> 8) & 0xFF;
      row[3 * x + 2] = (rgb >> 16) & 0xFF;
    }
  }
  const std::string path = platform::FromNativePath(folder / name);
  SaveGPImage(bitmap, path);
  return path;
}

template <class T>
T& AddElement(TMPage& page, int left, int top, int width, int height) {
  auto element = std::make_unique<T>(&page.elem());
  element->left = left;
  element->top = top;
  element->width = width;
  element->height = height;
  T& out = *element;
  page.elem().AddItem(std::move(element));
  return out;
}

// Page 1: a blue page picture and a red picture (element 1) at (50, 60), 100 x 50. Page 2, a landscape
// page: two hotspots, one in each half.
std::unique_ptr<TMainForm> WindowWithPages() {
  auto form = TBaseForm::Create<TMainForm>();
  form->show();
  EXPECT_TRUE(RunEventsUntil([&] { return form->isVisible(); }));
  // Larger than the offscreen screen, so the editor shows the page at more than its own size.
  form->resize(1800, 1500);
  TMainFormController& controller = form->Controller();
  controller.Project().pagewidth = 400;
  controller.Project().pageheight = 500;
  const std::string page = Picture("page.png", 400, 500, kBlue);
  const std::string red = Picture("red.png", 100, 50, kRed);
  for (int i = 0; i < 2; ++i) {
    TMPage& p = *controller.CurrentChapter().Pages().Add();
    TMImg& image = AddElement<TMImg>(p, 0, 0, i ? 800 : 400, 500);
    image.Setsrc(page);
    image.orgwd = 400;
    image.orght = 500;
  }
  TMPage& first = *controller.CurrentChapter().Pages().GetItem(0);
  TMImg& picture = AddElement<TMImg>(first, 50, 60, 100, 50);
  picture.Setsrc(red);
  picture.orgwd = 100;
  picture.orght = 50;
  TMPage& wide = *controller.CurrentChapter().Pages().GetItem(1);
  wide.SetisSimplePage(true);
  AddElement<TMArea>(wide, 100, 100, 100, 100);
  AddElement<TMArea>(wide, 500, 100, 100, 100);
  // A sound whose file is there and a video whose file is not.
  const fs::path sound = testenv::Home() / "Temp" / "files" / "res" / "sounds" / "tune.mp3";
  fs::create_directories(sound.parent_path());
  testenv::WriteFile(sound, std::string(64, '\0'));
  AddElement<TMSnd>(wide, 300, 300, 0, 0).Setsrc("res\\sounds\\tune.mp3");
  TMVid& video = AddElement<TMVid>(wide, 600, 300, 120, 90);
  video.Setsrc(platform::FromNativePath(testenv::Home() / "gone" / "clip.mp4"));
  form->FillPageStrip();
  form->SetBigImportVisible(false);
  return form;
}

QVariant Js(TWebMovieHost& view, const QString& script) { return ViewJs(view, script); }

// The editor shows a page of `count` elements.
::testing::AssertionResult EditorShows(TWebMovieHost& view, int count) {
  int shown = -1;
  auto result = RunEventsUntil(
      [&] {
        shown = Js(view,
                   "window.Turnleaf && Turnleaf.editor && Turnleaf.editor.state.loaded ?"
                   " Turnleaf.editor.state.elements.length : -1")
                    .toInt();
        return shown == count;
      },
      "the editor to show " + std::to_string(count) + " elements");
  return result ? result : result << " (it showed " << shown << ")";
}

// A page point as a point of the view.
QPoint At(TWebMovieHost& view, double x, double y) {
  const QVariantMap p = Js(view, QStringLiteral("Turnleaf.editor.toClient(%1, %2)").arg(x).arg(y)).toMap();
  return QPoint(qRound(p.value("x").toDouble()), qRound(p.value("y").toDouble()));
}

void Mouse(QWidget* input, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
  QMouseEvent event(type, QPointF(at), QPointF(input->mapToGlobal(at)),
                    type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(input, &event);
}

// The pointer events that reached the page so far, as "downs,ups,x,y" (x, y: the last one's place):
// each step of a drag is sent once the page has seen the one before, as a hand moves.
QString PageInput(TWebMovieHost& view) {
  return Js(view,
            "(function () {"
            "  var s = window.__tlInput;"
            "  if (!s) {"
            "    s = window.__tlInput = {downs: 0, ups: 0, x: -1, y: -1};"
            "    var note = function (e) { s.x = Math.round(e.clientX); s.y = Math.round(e.clientY); };"
            "    addEventListener('pointerdown', function (e) { s.downs++; note(e); }, true);"
            "    addEventListener('pointermove', note, true);"
            "    addEventListener('pointerup', function (e) { s.ups++; note(e); }, true);"
            "  }"
            "  return [s.downs, s.ups, s.x, s.y].join(',');"
            "})()")
      .toString();
}

void Drag(TWebMovieHost& view, QPoint from, QPoint to) {
  QWidget* input = view.focusProxy();
  const QStringList before = PageInput(view).split(',');
  ASSERT_EQ(before.size(), 4);
  const int downs = before[0].toInt(), ups = before[1].toInt();
  const auto seen = [&](int wantDowns, int wantUps, QPoint at, const std::string& what) {
    QString last;
    ASSERT_TRUE(RunEventsUntil(
        [&] {
          last = PageInput(view);
          const QStringList s = last.split(',');
          return s.size() == 4 && s[0].toInt() == wantDowns && s[1].toInt() == wantUps &&
                 std::abs(s[2].toInt() - at.x()) <= 1 && std::abs(s[3].toInt() - at.y()) <= 1;
        },
        "the page to see the " + what))
        << "the page's input (downs, ups, x, y): " << last.toStdString();
  };
  Mouse(input, QEvent::MouseButtonPress, from, Qt::LeftButton);
  seen(downs + 1, ups, from, "press");
  for (int i = 1; i <= 5; ++i) {
    const QPoint at = from + (to - from) * i / 5;
    Mouse(input, QEvent::MouseMove, at, Qt::LeftButton);
    seen(downs + 1, ups, at, "move " + std::to_string(i));
  }
  Mouse(input, QEvent::MouseButtonRelease, to, Qt::NoButton);
  seen(downs + 1, ups + 1, to, "release");
}

uint32_t PixelAt(TShockwaveFlashEx& swf, QPoint at) {
  const platform::Bitmap picture = swf.PaintToBitmap();
  const QPoint p = swf.WebView()->mapTo(&swf, at);
  if (p.x() < 0 || p.y() < 0 || p.x() >= picture.Width() || p.y() >= picture.Height()) return 0;
  return picture.GetPixel(p.x(), p.y()) & 0xFFFFFF;
}

bool Near(uint32_t a, uint32_t b) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 24) return false;
  return true;
}

std::vector<std::string> Named(const std::vector<std::string>& calls, const std::string& name) {
  std::vector<std::string> out;
  for (const std::string& c : calls)
    if (c.rfind("<invoke name=\"" + name + "\"", 0) == 0) out.push_back(c);
  return out;
}

void OpenPageSheet(TMainForm& form) {
  form.btnPage->click();
  EXPECT_TRUE(RunEventsUntil([&] { return form.SWFPage->Movie().find("PageEditor") != std::string::npos; }));
}

}  // namespace

TEST_F(PageEditorMovieTest, MouseAndKeysOnTheEditorChangeTheModel) {
  auto form = WindowWithPages();
  OpenPageSheet(*form);
  TPageEditSheet& sheet = *form->PageEdit();
  TShockwaveFlashEx& swf = *form->SWFPage;
  ASSERT_EQ(swf.Page().kind, TMoviePage::Kind::Editor);
  TWebMovieHost& view = *swf.WebView();
  ASSERT_TRUE(EditorShows(view, 2));
  std::vector<std::string> calls;
  auto bridge = swf.OnFlashCall;
  swf.OnFlashCall = [&](const std::string& r) {
    calls.push_back(r);
    bridge(r);
  };
  TMPage& page = *form->Controller().CurrentChapter().Pages().GetItem(0);
  TBasicVisualPageElement& picture = *page.elem().GetItem(1);
  ASSERT_TRUE(RunEventsUntil([&] { return Near(PixelAt(swf, At(view, 100, 85)), kRed); }));
  EXPECT_TRUE(Near(PixelAt(swf, At(view, 300, 300)), kBlue));
  MakerWindowTest::Screenshot(*form, "page_editor_movie");

  // Element 1 dragged by (+50, +20) page pixels: one report, and the model follows.
  form->Controller().SetModified(false);
  const QPoint start = At(view, 100, 85);
  ASSERT_NO_FATAL_FAILURE(Drag(view, start, At(view, 150, 105)));
  ASSERT_TRUE(RunEventsUntil([&] { return !Named(calls, "f_onElemChanged").empty(); }));
  RunEventsFor(200);  // no second report follows
  EXPECT_EQ(Named(calls, "f_onElemChanged").size(), 1u);
  EXPECT_EQ(picture.left, 100);
  EXPECT_EQ(picture.top, 80);
  EXPECT_TRUE(form->Controller().Modified());
  EXPECT_EQ(sheet.LbElem->currentRow(), 0);  // the editor's selection reached the list

  // The bottom right corner dragged: width and scale change.
  calls.clear();
  ASSERT_NO_FATAL_FAILURE(Drag(view, At(view, 200, 130), At(view, 240, 130)));
  ASSERT_TRUE(RunEventsUntil([&] { return !Named(calls, "f_onElemChanged").empty(); }));
  EXPECT_NEAR(picture.width, 140, 1);
  EXPECT_EQ(picture.height, 50);
  EXPECT_NEAR(picture.scaleX, 1.4, 0.011);
  EXPECT_DOUBLE_EQ(picture.scaleY, 1.0);

  // Delete on the editor removes the element from the model and from the picture.
  ASSERT_TRUE(Near(PixelAt(swf, At(view, 150, 100)), kRed));
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QApplication::sendEvent(view.focusProxy(), &press);
  EXPECT_EQ(page.elem().Count(), 1);
  EXPECT_TRUE(EditorShows(view, 1));
  EXPECT_TRUE(RunEventsUntil([&] { return Near(PixelAt(swf, At(view, 150, 100)), kBlue); }));

  // A frame drawn in add-text mode adds a text element at that frame.
  sheet.BtnAddText->click();
  QTimer poll;
  bool filled = false;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<TAddTextForm*>(QApplication::activeModalWidget());
    if (!dialog || filled) return;
    filled = true;
    dialog->EdtText->setPlainText("Framed");
    dialog->BtnOK->click();
  });
  poll.start(20);
  ASSERT_NO_FATAL_FAILURE(Drag(view, At(view, 40, 300), At(view, 240, 360)));
  ASSERT_TRUE(RunEventsUntil([&] { return page.elem().Count() == 2; })) << ::testing::PrintToString(calls);
  poll.stop();
  const auto* text = dynamic_cast<const TMTxt*>(page.elem().GetItem(1));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->content, "Framed");
  EXPECT_NEAR(text->left, 40, 1);
  EXPECT_NEAR(text->top, 300, 1);
  EXPECT_NEAR(text->width, 200, 1);
  EXPECT_NEAR(text->height, 60, 1);
  EXPECT_TRUE(EditorShows(view, 2));
  MakerWindowTest::Screenshot(*form, "page_editor_movie_text");
}

TEST_F(PageEditorMovieTest, AClickInTheRightHalfOfALandscapePageSelectsTheElementThere) {
  auto form = WindowWithPages();
  OpenPageSheet(*form);
  form->PvPage->setCurrentRow(1);
  ASSERT_TRUE(RunEventsUntil([&] { return form->CurrentPage() == 1; }));
  TShockwaveFlashEx& swf = *form->SWFPage;
  EXPECT_EQ(swf.Movie(), GetWorkPageEditorSingleSWF(true));
  TWebMovieHost& view = *swf.WebView();
  ASSERT_TRUE(EditorShows(view, 5));
  TPageEditSheet& sheet = *form->PageEdit();
  QWidget* input = view.focusProxy();
  const QPoint right = At(view, 550, 150);
  EXPECT_GT(right.x(), view.width() / 2);
  Mouse(input, QEvent::MouseButtonPress, right, Qt::LeftButton);
  Mouse(input, QEvent::MouseButtonRelease, right, Qt::NoButton);
  EXPECT_TRUE(RunEventsUntil([&] { return sheet.LbElem->currentRow() == 1; }));

  // Only the missing file is reported, once: an error message for the user.
  EXPECT_TRUE(RunEventsUntil([&] { return !ui_.Messages().empty(); }));
  RunEventsFor(500);  // no second one follows
  ASSERT_EQ(ui_.Messages().size(), 1u);
  EXPECT_NE(ui_.Messages()[0].text.find("clip.mp4"), std::string::npos) << ui_.Messages()[0].text;
  EXPECT_EQ(ui_.Messages()[0].icon, platform::MessageIcon::Error);
  MakerWindowTest::Screenshot(*form, "page_editor_movie_landscape");
}

// The palettes' pictures on the editor: a clipart drawn where it lies, an effect that moves.
TEST_F(PageEditorMovieTest, PaletteClipartAndEffectShowOnTheEditor) {
  auto form = WindowWithPages();
  OpenPageSheet(*form);
  TPageEditSheet& sheet = *form->PageEdit();
  TShockwaveFlashEx& swf = *form->SWFPage;
  TWebMovieHost& view = *swf.WebView();
  ASSERT_TRUE(EditorShows(view, 2));
  ASSERT_GT(sheet.PVElem->count(), 0);
  ASSERT_GT(sheet.PVEffect->count(), 0);
  QListWidgetItem* smile = sheet.PVElem->findItems(QStringLiteral("smile"), Qt::MatchExactly).value(0);
  ASSERT_NE(smile, nullptr);
  // The clipart lands at (0, 0) at its stage size (100 x 100): its face lies over the blue page.
  emit sheet.PVElem->itemDoubleClicked(smile);
  ASSERT_TRUE(EditorShows(view, 3));
  TMPage& page = *form->Controller().CurrentChapter().Pages().GetItem(0);
  const auto* art = dynamic_cast<const TMImg*>(page.elem().GetItem(2));
  ASSERT_NE(art, nullptr);
  EXPECT_TRUE(platform::EndsWithText(art->Getsrc(), "smile.svg")) << art->Getsrc();
  EXPECT_EQ(art->width, 100);
  EXPECT_TRUE(RunEventsUntil([&] { return Near(PixelAt(swf, At(view, 50, 50)), 0xF2B705); }))
      << std::hex << PixelAt(swf, At(view, 50, 50));
  EXPECT_TRUE(Near(PixelAt(swf, At(view, 300, 300)), kBlue));

  // The effect covers the page and moves by itself.
  emit sheet.PVEffect->itemDoubleClicked(sheet.PVEffect->item(0));
  ASSERT_TRUE(EditorShows(view, 4));
  const QPoint topLeft = At(view, 0, 120), bottomRight = At(view, 400, 500);
  auto area = [&] {
    const platform::Bitmap picture = swf.PaintToBitmap();
    const QPoint from = view.mapTo(&swf, topLeft), to = view.mapTo(&swf, bottomRight);
    std::vector<uint32_t> pixels;
    for (int y = std::max(0, from.y()); y < std::min(to.y(), picture.Height()); y += 3)
      for (int x = std::max(0, from.x()); x < std::min(to.x(), picture.Width()); x += 3)
        pixels.push_back(picture.GetPixel(x, y) & 0xFFFFFF);
    return pixels;
  };
  std::vector<uint32_t> before;
  size_t notBlue = 0;
  EXPECT_TRUE(RunEventsUntil(
      [&] {
        before = area();
        notBlue = 0;
        for (uint32_t p : before) notBlue += Near(p, kBlue) ? 0 : 1;
        return notBlue > 20;
      },
      "the effect to draw over the page"))
      << notBlue << " pixels not blue";
  size_t changed = 0;
  EXPECT_TRUE(RunEventsUntil(
      [&] {
        const std::vector<uint32_t> after = area();
        changed = 0;
        for (size_t i = 0; i < before.size() && i < after.size(); ++i) changed += Near(before[i], after[i]) ? 0 : 1;
        return changed > 20;
      },
      "the effect to move"))
      << changed << " pixels changed";
  MakerWindowTest::Screenshot(*form, "page_editor_palette");
}
