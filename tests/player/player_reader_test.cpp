// The player on an EXE published from a corpus PDF: it shows the book in the web reader, page 1's
// picture at page 1's place, turns with the Right key, reports the page change, and still deletes its
// private folder on close. The reader's Print prints the pages its print box chose on the printer
// chosen for the program (CUPS's test printer), on that printer's sheet; without any printer the user
// is told so.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QSpinBox>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <regex>

#include "books/editor_elements.h"
#include "fake_ipp_printer.h"
#include "ipp_test_printer.h"
#include "judges.h"
#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/QBProjects.h"
#include "model/uPathGetter.h"
#include "pdf_words.h"
#include "platform/files.h"
#include "platform/launcher.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "player/MainForm.h"
#include "production/LoadProjectThread.h"
#include "production/PublishedDataFiles.h"
#include "production/uImportPDFThread.h"
#include "production/uPublishThread.h"
#include "qt/ShockwaveEx.h"
#include "qt/WebMovieHost.h"
#include "qt/WebPrinting.h"
#include "qt_test_app.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace {

std::string S(const fs::path& p) { return platform::FromNativePath(p, '\\'); }

// A book imported from a corpus PDF in a stand-in program folder, published as an EXE; `decorate` may
// change the book after the import, as the author does in the page editor.
fs::path PublishExe(const fs::path& out, const std::string& pdf = "pdf/pdflatex-4-pages.pdf",
                    const std::string& title = "", const std::function<void(TMBook&)>& decorate = {}) {
  const fs::path home = testenv::Home();
  fs::copy(testenv::StageDir() / "res", home / "res",
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  fs::copy_file(testenv::StageDir() / "TurnleafPlayer", home / "TurnleafPlayer", fs::copy_options::overwrite_existing);
  InitializePathGetter();
  PublishAsApp = false;
  platform::DeleteTree(home / "Temp");
  CreateWorkBookFolders();
  const fs::path work = home / "Temp/files";
  for (const char* name : {"book.swf", "framework.swf"})
    fs::copy_file(home / "res/files" / name, work / name, fs::copy_options::overwrite_existing);
  fs::copy_file(home / "res/files/index.html", home / "Temp/index.html", fs::copy_options::overwrite_existing);
  for (const char* folder : {"languages", "flags"})
    fs::copy(home / "res" / folder, work / "res" / folder,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  fs::copy_file(home / "res/layout/layout1/toolbar.swf", work / "res/other/toolbar.swf",
                fs::copy_options::overwrite_existing);

  TMBook book;
  TQBProject project;
  book.Chapters().Add();
  book.lang = "en";
  project.preloader().filename = "tunnel.swf";  // as the look settings name it
  project.exetitle = title;
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  platform::MessageReceiver sink([](int, intptr_t, intptr_t) -> intptr_t { return 0; });
  {
    TPDFImportThread worker(sink.Target(), sink.Target(), "{P}", book, project);
    if (!worker.OpenPdf((testenv::CorpusDir() / pdf).string())) return {};
    worker.SetFormat(1);
    worker.Resume();
    platform::JoinProcessingMessages(worker);
    platform::ProcessMessages();
    if (worker.Result() != TPDFImportResult::Done) return {};
  }
  if (decorate) decorate(book);
  std::ostringstream xml;
  book.SavePublishXML(xml);
  if (!MergeMagazineXML(xml.str(), GetWorkFilesPath(true))) return {};
  BuildSearchText(book);
  TPublishThread thread(sink.Target(), project, book, S(out), "book", pmEXE);
  thread.Resume();
  thread.WaitFor();
  platform::ProcessMessages();
  if (!thread.Published()) {
    ADD_FAILURE() << thread.ErrorText();
    return {};
  }
  return out / "book" / "book.exe";
}

QVariant Js(TWebMovieHost& view, const QString& script) { return ViewJs(view, script); }

// Whether the reader in `view` has drawn its first spread, is idle, and the script condition `more` holds.
bool ReaderIdle(TWebMovieHost& view, const char* more = "true") {
  return Js(view, QStringLiteral("!!(window.Turnleaf && Turnleaf.viewer && Turnleaf.viewer.firstPaint > 0 && "
                                 "!Turnleaf.viewer.busy && (%1))")
                      .arg(QString::fromUtf8(more)))
      .toBool();
}

// Normalised cross-correlation of the grey values of two pictures of one size: near 1 when one shows
// the other, near 0 for a blank or shifted page.
double Correlation(const QImage& a, const QImage& b) {
  double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
  const double n = double(a.width()) * a.height();
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const double va = qGray(a.pixel(x, y)), vb = qGray(b.pixel(x, y));
      sa += va, sb += vb, saa += va * va, sbb += vb * vb, sab += va * vb;
    }
  const double cov = sab - sa * sb / n, da = saa - sa * sa / n, db = sbb - sb * sb / n;
  return da > 0 && db > 0 ? cov / std::sqrt(da * db) : 0;
}

// A left click at a point of the view. On X it is a real pointer click that the window system
// delivers (xdotool); on the offscreen platform the events go straight to the view's input widget.
void ClickAt(TWebMovieHost& view, const QPointF& point) {
  if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
    const QPoint global = view.mapToGlobal(point.toPoint());
    QProcess xdotool;
    xdotool.start("xdotool",
                  {"mousemove", "--sync", QString::number(global.x()), QString::number(global.y()), "click", "1"});
    ASSERT_TRUE(xdotool.waitForStarted()) << "xdotool did not start; scripts/setup installs it";
    ASSERT_TRUE(RunEventsUntil([&] { return xdotool.state() == QProcess::NotRunning; }));
    ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
    return;
  }
  QWidget* input = view.focusProxy();
  ASSERT_NE(input, nullptr);
  QMouseEvent press(QEvent::MouseButtonPress, point, view.mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(input, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, point, view.mapToGlobal(point), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(input, &release);
}

std::vector<int> PageChanges(const std::vector<std::string>& calls) {
  static const std::regex change(
      "<invoke name=\"onPageChange\" returntype=\"xml\"><arguments><number>(-?\\d+)</number>");
  std::vector<int> pages;
  std::smatch m;
  for (const std::string& c : calls)
    if (std::regex_search(c, m, change)) pages.push_back(std::stoi(m[1]));
  return pages;
}

// Shows the player and waits until its reader is ready; false when it does not get there.
bool WaitForReader(player::TMainForm& form) {
  form.show();
  if (!RunEventsUntil([&] { return form.Playing() || form.Failed(); }) || form.Failed()) return false;
  if (form.SWF->Page().kind != TMoviePage::Kind::Viewer) return false;
  return RunEventsUntil([&] { return ReaderIdle(*form.SWF->WebView()); });
}

// Pages from..to chosen in the reader's print box, and its Print pressed; the print's end.
TPrintOutcome PrintFromReader(player::TMainForm& form, int from, int to) {
  TWebMovieHost& view = *form.SWF->WebView();
  std::optional<TPrintOutcome> outcome;
  view.Printing()->OnFinished = [&](const TPrintOutcome& o) { outcome = o; };
  Js(view, "document.querySelector('[data-action=print]').click(); true");
  EXPECT_TRUE(RunEventsUntil([&] { return Js(view, "!!document.querySelector('.tl-print-dialog')").toBool(); }));
  Js(view, QString("(function(){var d=document.querySelector('.tl-print-dialog');"
                   "d.querySelector('input[value=range]').checked=true; var n=d.querySelectorAll('.tl-print-number');"
                   "n[0].value='%1'; n[1].value='%2'; d.querySelector('.tl-ok').click(); return true;})()")
               .arg(from)
               .arg(to));
  EXPECT_TRUE(RunEventsUntil([&] { return outcome.has_value(); }));
  view.Printing()->OnFinished = nullptr;
  return outcome.value_or(TPrintOutcome{});
}

// The page editor's text, link text and picture on page 3 of the book; print_judge.py's arguments for
// them, kept in `judge`.
std::function<void(TMBook&)> EditorElementsOnPage3(std::string& judge) {
  return [&judge](TMBook& book) {
    TMPage& page = *book.Chapters().GetItem(0)->Pages().GetItem(2);
    judge = testbooks::AddEditorElements(book, page, platform::ToNativePath(GetWorkPagesPath(true) + "stamp.png"));
  };
}

// The CHECK lines of print_judge.py on sheet `sheet` of a printed PDF: the page editor's text and picture
// at their places on it.
void ExpectEditorElementsPrinted(const fs::path& pdf, int sheet, const std::string& judge) {
  std::string output;
  testenv::RunCommand("python3 '" + (testenv::SourceDir() / "tests/viewer/print_judge.py").string() + "' --pdf '" +
                          pdf.string() + "' --sheet " + std::to_string(sheet) + " --prefix editor" + judge + " 2>&1",
                      &output);
  for (const char* name : {"editor_text", "editor_picture"})
    EXPECT_NE(output.find(std::string("CHECK ") + name + " PASS"), std::string::npos) << name << "\n" << output;
}

// The bounding box of what is not white on a picture.
QRect InkBox(const QImage& image) {
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 230) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

TEST(PlayerReader, ShowsThePublishedBookTurnsWithRightAndCleansUp) {
  TestApp();
  InitializeAppLog();
  testenv::TempDir out;
  const fs::path exe = PublishExe(out.path());
  ASSERT_FALSE(exe.empty());
  ASSERT_TRUE(fs::exists(exe));

  fs::path w;
  {
    player::TMainForm form(exe.string(), exe.string(), {});
    std::vector<std::string> calls;
    auto toWindow = form.SWF->OnFlashCall;
    form.SWF->OnFlashCall = [&](const std::string& r) {
      calls.push_back(r);
      toWindow(r);
    };
    form.show();
    ASSERT_TRUE(RunEventsUntil([&] { return form.Playing() || form.Failed(); }));
    ASSERT_FALSE(form.Failed());
    w = form.WorkFolder();
    ASSERT_EQ(form.SWF->Page().kind, TMoviePage::Kind::Viewer) << form.SWF->LoadError();
    EXPECT_EQ(form.SWF->Page().viewerFolder, w / "files/viewer");
    ASSERT_TRUE(RunEventsUntil([&] { return !PageChanges(calls).empty(); })) << ::testing::PrintToString(calls);
    EXPECT_EQ(PageChanges(calls).front(), 0);
    EXPECT_TRUE(RunEventsUntil([&] { return form.SWF->ReadyState() == IMovieHost::kReadyComplete; }));
    TWebMovieHost& view = *form.SWF->WebView();
    ASSERT_TRUE(RunEventsUntil([&] { return ReaderIdle(view); }));

    // Page 1's picture at page 1's place, once it has arrived.
    QVariantMap info;
    ASSERT_TRUE(RunEventsUntil(
        [&] {
          info = Js(view,
                    "(function(){var i=document.querySelector('.tl-slot .tl-page[data-page=\"1\"] img.tl-picture');"
                    "if(!i||!i.complete) return null; var r=i.getBoundingClientRect();"
                    "return {src:i.src, x:r.left, y:r.top, w:r.width, h:r.height};})()")
                     .toMap();
          return !info.isEmpty();
        },
        "a picture of page 1 on the screen"));
    const QRect place(qRound(info["x"].toDouble()), qRound(info["y"].toDouble()), qRound(info["w"].toDouble()),
                      qRound(info["h"].toDouble()));
    ASSERT_GT(place.width(), 50);
    // Served through the view's own scheme, whose path is the file's full path (never a file: address).
    const QUrl source(info["src"].toString());
    EXPECT_EQ(source.scheme(), QStringLiteral("turnleaf")) << source.toString().toStdString();
    const QString picture = source.path(QUrl::FullyDecoded);
    EXPECT_TRUE(picture.startsWith(QString::fromStdString((w / "files/").string()))) << picture.toStdString();
    QImage reference(picture);
    ASSERT_FALSE(reference.isNull()) << picture.toStdString();
    reference = reference.scaled(place.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double ncc = 0;
    // The first frames may still be on their way: the picture is taken again until it fits.
    EXPECT_TRUE(RunEventsUntil(
        [&] {
          const QImage shot = view.grab().toImage().copy(place).convertToFormat(QImage::Format_RGB32);
          ncc = shot.size() == reference.size() ? Correlation(shot, reference) : 0;
          return ncc > 0.7;
        },
        "the view to show page 1's picture"))
        << "correlation " << ncc << " at " << place.x() << "," << place.y() << " " << place.width() << "x"
        << place.height();
    if (const char* shots = std::getenv("TL_PLAYER_SHOTS")) view.grab().save(QString(shots) + "/player.png");

    // The Right key turns the page; the reader reports the new page.
    QWidget* input = view.focusProxy();
    ASSERT_NE(input, nullptr);
    form.activateWindow();
    input->setFocus();
    ASSERT_TRUE(RunEventsUntil([&] { return input->hasFocus(); }));
    const size_t before = PageChanges(calls).size();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(input, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(input, &release);
    ASSERT_TRUE(RunEventsUntil([&] { return PageChanges(calls).size() > before; }));
    EXPECT_GT(PageChanges(calls).back(), 0);
    EXPECT_TRUE(form.isFullScreen());

    // The reader's own full-screen button cannot switch the page (the host keeps that to the window):
    // its "fullscreen_error" toggles the window, here out of full screen.
    Js(view, "Turnleaf.viewer.fullscreen(true); true");
    EXPECT_TRUE(RunEventsUntil([&] { return !form.isFullScreen(); }));
    EXPECT_EQ(form.size(), QSize(900, 600));

    form.close();
    form.Cleanup();
  }
  EXPECT_FALSE(fs::exists(w));
  InitializePathGetter();
}

// The PDF's links play in the player: clicking the visible text of a contents line of a corpus PDF
// opens the page the line names.
TEST(PlayerReader, ContentsLinksOfThePdfOpenTheirPages) {
  TestApp();
  InitializeAppLog();
  testenv::TempDir out;
  const fs::path exe = PublishExe(out.path(), "pdf/pdflatex-outline.pdf");
  ASSERT_FALSE(exe.empty());
  {
    player::TMainForm form(exe.string(), exe.string(), {});
    form.show();
    ASSERT_TRUE(RunEventsUntil([&] { return form.Playing() || form.Failed(); }));
    ASSERT_FALSE(form.Failed());
    ASSERT_EQ(form.SWF->Page().kind, TMoviePage::Kind::Viewer) << form.SWF->LoadError();
    TWebMovieHost& view = *form.SWF->WebView();
    ASSERT_TRUE(RunEventsUntil([&] { return ReaderIdle(view); }));
    EXPECT_EQ(Js(view, "Turnleaf.viewer.book.pages[0].links.length").toInt(), 9);
    // The contents line "5 Bar ... 3" of page 1: its title word, where pdftotext finds it, is the place
    // to click, mapped onto page 1's picture as the screen shows it.
    const testenv::PdfPageWords words = testenv::PdftotextWords(testenv::CorpusDir() / "pdf/pdflatex-outline.pdf", 1);
    const testenv::PdfWord* title = nullptr;
    for (size_t i = 0; i + 1 < words.words.size(); ++i)
      if (words.words[i].text == "5" && words.words[i + 1].text == "Bar") title = &words.words[i + 1];
    ASSERT_TRUE(title && words.width > 0) << "pdftotext found no \"5 Bar\" on page 1 (poppler-utils)";
    // Once page 1's picture has arrived, so it has its size on the screen.
    QVariantMap at;
    ASSERT_TRUE(RunEventsUntil(
        [&] {
          at = Js(view, QString("(function(){var i=document.querySelector('.tl-slot .tl-page[data-page=\"1\"] "
                                "img.tl-picture');"
                                "if(!i||!i.complete) return null; var r=i.getBoundingClientRect();"
                                "var x=r.left+%1*r.width, y=r.top+%2*r.height, e=document.elementFromPoint(x,y);"
                                "return {x:x, y:y, under:e?e.className:''};})()")
                            .arg(title->cx() / words.width, 0, 'f', 6)
                            .arg(title->cy() / words.height, 0, 'f', 6))
                   .toMap();
          return !at.isEmpty();
        },
        "a picture of page 1 on the screen"));
    EXPECT_TRUE(at["under"].toString().split(' ').contains("tl-pdflink")) << at["under"].toString().toStdString();
    ClickAt(view, QPointF(at["x"].toDouble(), at["y"].toDouble()));
    EXPECT_TRUE(RunEventsUntil([&] {
      return Js(view,
                "Array.prototype.some.call(Turnleaf.viewer.bookNode.querySelectorAll('.tl-slot .tl-page'),"
                "function(n){return n.getAttribute('data-page')==='3';}) && !Turnleaf.viewer.busy")
          .toBool();
    }));
    form.close();
    form.Cleanup();
  }
  InitializePathGetter();
}

// A web link of the PDF, clicked in the player's reader, goes to the desktop's browser; a click beside
// it opens nothing.
TEST(PlayerReader, AClickOnAWebLinkOfThePdfOpensItOnTheDesktop) {
  TestApp();
  InitializeAppLog();
  testenv::TempDir out;
  const fs::path opened = out.path() / "opened";
  const fs::path opener = out.path() / "opener";
  testenv::WriteFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened.string() + "'\n");
  fs::permissions(opener, fs::perms::owner_all);
  platform::SetDesktopOpenProgram(opener.string());
  const auto openedText = [&] { return fs::exists(opened) ? testenv::ReadFile(opened) : std::string(); };
  const fs::path exe = PublishExe(out.path(), "pdf/libre-office-link.pdf");
  ASSERT_FALSE(exe.empty());
  {
    player::TMainForm form(exe.string(), exe.string(), {});
    form.show();
    ASSERT_TRUE(RunEventsUntil([&] { return form.Playing() || form.Failed(); }));
    ASSERT_FALSE(form.Failed());
    TWebMovieHost& view = *form.SWF->WebView();
    ASSERT_TRUE(RunEventsUntil([&] { return ReaderIdle(view, "document.querySelector('.tl-slot .tl-pdflink')"); }));
    const QString url = Js(view, "Turnleaf.viewer.book.pages[0].links[0].url").toString();
    EXPECT_EQ(url, QStringLiteral("https://martin-thoma.com/"));
    const QVariantMap link =
        Js(view,
           "(function(){var r=document.querySelector('.tl-slot .tl-pdflink').getBoundingClientRect();"
           "return {x:r.left+r.width/2, y:r.top+r.height/2, below:r.bottom+20};})()")
            .toMap();
    ASSERT_FALSE(link.isEmpty());
    ClickAt(view, QPointF(link["x"].toDouble(), link["below"].toDouble()));
    ClickAt(view, QPointF(link["x"].toDouble(), link["y"].toDouble()));
    ASSERT_TRUE(RunEventsUntil([&] { return !openedText().empty(); }));
    EXPECT_EQ(openedText(), url.toStdString() + "\n");
    form.close();
    form.Cleanup();
  }
  platform::SetDesktopOpenProgram("");
  InitializePathGetter();
}

// The reader's Print with a printer chosen for the program: the job the printer receives is a PDF of
// the pages chosen, each on a sheet of the printer's size (A4, which it states besides listing
// Letter first), each page's largest picture whole inside the printable area, with the elements the
// page editor placed on it.
TEST(PlayerPrint, ChosenPagesReachThePrinterOnItsSheet) {
  TestApp();
  InitializeAppLog();
  testenv::IppTestPrinter printer(testenv::TwoSizePpd("A4", 300));
  ASSERT_FALSE(printer.Uri().empty()) << printer.Error();
  setenv("TURNLEAF_PRINTER", printer.Uri().c_str(), 1);
  testenv::TempDir out;
  std::string judge;
  const fs::path exe =
      PublishExe(out.path(), "pdf/pdflatex-4-pages.pdf", "Our Trip, Summer 2026", EditorElementsOnPage3(judge));
  ASSERT_FALSE(exe.empty());
  {
    player::TMainForm form(exe.string(), exe.string(), {});
    ASSERT_TRUE(WaitForReader(form)) << form.SWF->LoadError();
    TWebMovieHost& view = *form.SWF->WebView();
    const auto pagePicture = [&](int index) {
      const QString path = QUrl(Js(view, QString("new URL(Turnleaf.viewer.url(Turnleaf.files.bookPath("
                                                 "Turnleaf.viewer.book.pages[%1].print, true)), document.baseURI).href")
                                             .arg(index))
                                    .toString())
                               .path(QUrl::FullyDecoded);
      return QImage(path).convertToFormat(QImage::Format_RGB32);
    };
    const QImage page2 = pagePicture(1), page3 = pagePicture(2);
    ASSERT_FALSE(page2.isNull() || page3.isNull());

    const TPrintOutcome outcome = PrintFromReader(form, 2, 3);
    EXPECT_EQ(outcome.kind, TPrintOutcome::Kind::Printed) << outcome.error;
    EXPECT_EQ(outcome.destination, printer.Uri());
    const auto documents = printer.WaitForDocuments(1);
    ASSERT_EQ(documents.size(), 1u);
    const auto fields = testenv::PdfinfoFields(documents[0]);
    ASSERT_TRUE(fields.count("Pages") && fields.count("Page size")) << testenv::ReadFile(documents[0]).size();
    EXPECT_EQ(fields.at("Pages"), "2");
    // The queue shows the job by the book's title, not by the reader's address.
    std::string attributes;
    testenv::RunCommand("ipptool -tv " + printer.Uri() + "/" + std::to_string(outcome.jobId) +
                            " /usr/share/cups/ipptool/get-job-attributes.test 2>&1",
                        &attributes);
    EXPECT_NE(attributes.find("job-name (nameWithoutLanguage) = Our Trip, Summer 2026\n"), std::string::npos)
        << attributes;
    EXPECT_EQ(attributes.find("turnleaf:"), std::string::npos) << attributes;
    double width = 0, height = 0;
    ASSERT_EQ(std::sscanf(fields.at("Page size").c_str(), "%lf x %lf", &width, &height), 2);
    EXPECT_NEAR(width, 595.3, 1.5);
    EXPECT_NEAR(height, 841.9, 1.5);

    // The first sheet shows page 2 whole from its largest picture (pdfimages: its pixels and where they
    // stand), inside the printable area and the reader's margin of 8 mm (22 points).
    const testenv::JudgeResult listing = testenv::RunJudge({"pdfimages", "-list", documents[0].string()});
    int imagePage = 0, imageWidth = 0, imageHeight = 0;
    double ppi = 0;
    for (const QString& line : QString::fromStdString(listing.Output()).split('\n')) {
      const QStringList cols = line.split(' ', Qt::SkipEmptyParts);
      if (cols.size() >= 14 && cols[0] == "1" && cols[2] == "image") {
        imagePage = 1, imageWidth = cols[3].toInt(), imageHeight = cols[4].toInt(), ppi = cols[12].toDouble();
        break;
      }
    }
    ASSERT_EQ(imagePage, 1) << listing.Output();
    EXPECT_EQ(QSize(imageWidth, imageHeight), page2.size()) << listing.Output();
    ASSERT_GT(ppi, 0);
    const testenv::TempDir shots;
    const testenv::JudgeResult png =
        testenv::RunJudge({"pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-png", "-singlefile", documents[0].string(),
                           (shots.path() / "sheet").string()});
    ASSERT_EQ(png.exitCode, 0) << png.Output();
    const QImage sheet =
        QImage(QString::fromStdString((shots.path() / "sheet.png").string())).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(sheet.isNull());
    // The picture's place: its printed ink lines up with the ink of the picture itself.
    const QImage& picture2 = page2;
    const QRect ink = InkBox(sheet), pictureInk = InkBox(picture2);
    ASSERT_TRUE(ink.isValid() && pictureInk.isValid());
    const double scale = 72.0 / ppi;
    const QRect placed(qRound(ink.left() - pictureInk.left() * scale), qRound(ink.top() - pictureInk.top() * scale),
                       qRound(picture2.width() * scale), qRound(picture2.height() * scale));
    EXPECT_GE(placed.left(), 22);
    EXPECT_GE(placed.top(), 22);
    EXPECT_LE(placed.right(), sheet.width() - 22);
    EXPECT_LE(placed.bottom(), sheet.height() - 22);
    // Compared at a scale where a pixel's misplacement cannot part lines of text.
    const QSize coarse(placed.width() / 4, placed.height() / 4);
    const QImage printed = sheet.copy(placed).scaled(coarse, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const double same = Correlation(printed, picture2.scaled(coarse, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    const double other = Correlation(printed, page3.scaled(coarse, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    EXPECT_GT(same, 0.8) << placed.x() << "," << placed.y();
    EXPECT_GT(same, other + 0.1) << "the sheet shows page 3 as well as page 2";
    // Page 3 with the page editor's elements on it, as the reader shows it.
    ExpectEditorElementsPrinted(documents[0], 2, judge);
    form.close();
    form.Cleanup();
  }
  unsetenv("TURNLEAF_PRINTER");
  InitializePathGetter();
}

// Without any printer (no CUPS server answers) the Print is told to the user and logged; nothing else
// happens.
TEST(PlayerPrint, WithoutAPrinterTheUserIsTold) {
  TestApp();
  InitializeAppLog();
  unsetenv("TURNLEAF_PRINTER");
  const testenv::TempDir nowhere;
  setenv("CUPS_SERVER", (nowhere.path() / "no-cups.sock").c_str(), 1);
  testenv::TempDir out;
  const fs::path exe = PublishExe(out.path());
  ASSERT_FALSE(exe.empty());
  {
    player::TMainForm form(exe.string(), exe.string(), {});
    ASSERT_TRUE(WaitForReader(form)) << form.SWF->LoadError();
    // The print dialog offers a PDF file; cancelled there too, the message tells why nothing printed.
    // Both are modal: each is read and closed from inside its own loop.
    QString told;
    bool offeredPdf = false;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
          dialog && dialog->isVisible()) {
        offeredPdf = dialog->printer()->outputFormat() == QPrinter::PdfFormat;
        dialog->reject();
      } else if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        told = box->text();
        if (const char* shots = std::getenv("TL_PLAYER_SHOTS")) box->grab().save(QString(shots) + "/no-printer.png");
        box->accept();
      }
    });
    closer.start();
    const TPrintOutcome outcome = PrintFromReader(form, 1, 1);
    EXPECT_EQ(outcome.kind, TPrintOutcome::Kind::NoPrinter);
    EXPECT_TRUE(offeredPdf);
    EXPECT_TRUE(told.contains("No printer is set up")) << told.toStdString();
    ASSERT_NE(AppLog, nullptr);
    EXPECT_NE(testenv::ReadFile(AppLog->FileName()).find("[Print]: Error: no printer is set up"), std::string::npos);
    form.close();
    form.Cleanup();
  }
  unsetenv("CUPS_SERVER");
  InitializePathGetter();
}

// Without any printer the print dialog still prints to a PDF file: it opens on its PDF output with a
// file in the user's folder named after the book, and the pages chosen arrive there, each as the
// reader shows it (page 3 with the page editor's text and picture).
TEST(PlayerPrint, WithoutAPrinterThePagesGoToAPdfFile) {
  TestApp();
  InitializeAppLog();
  unsetenv("TURNLEAF_PRINTER");
  const testenv::TempDir nowhere, home;
  setenv("CUPS_SERVER", (nowhere.path() / "no-cups.sock").c_str(), 1);
  const std::string ownHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("HOME", home.path().c_str(), 1);
  testenv::TempDir out;
  std::string judge;
  const fs::path exe = PublishExe(out.path(), "pdf/pdflatex-4-pages.pdf", "Our Trip", EditorElementsOnPage3(judge));
  ASSERT_FALSE(exe.empty());
  {
    player::TMainForm form(exe.string(), exe.string(), {});
    ASSERT_TRUE(WaitForReader(form)) << form.SWF->LoadError();
    QString proposed;
    int boxes = 0;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* dialog = qobject_cast<QPrintDialog*>(modal); dialog && dialog->isVisible()) {
        if (auto* file = dialog->findChild<QLineEdit*>("filename")) proposed = file->text();
        if (const char* shots = std::getenv("TL_PLAYER_SHOTS"))
          dialog->grab().save(QString(shots) + "/print-dialog-no-printer.png");
        dialog->accept();
      } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        ++boxes;
        box->accept();
      }
    });
    answer.start();
    const TPrintOutcome outcome = PrintFromReader(form, 2, 3);
    const fs::path file = home.path() / "Our Trip.pdf";
    EXPECT_EQ(proposed.toStdString(), file.string());
    EXPECT_EQ(outcome.kind, TPrintOutcome::Kind::Printed) << outcome.error;
    EXPECT_EQ(outcome.destination, file.string());
    EXPECT_EQ(boxes, 0);
    const auto fields = testenv::PdfinfoFields(file);
    ASSERT_TRUE(fields.count("Pages")) << "pdfinfo cannot read " << file;
    EXPECT_EQ(fields.at("Pages"), "2");
    ExpectEditorElementsPrinted(file, 2, judge);
    form.close();
    form.Cleanup();
  }
  setenv("HOME", ownHome.c_str(), 1);
  unsetenv("CUPS_SERVER");
  InitializePathGetter();
}

// Without a printer chosen beforehand, the system's print dialog asks (here over a CUPS server of the
// test's own holding one Letter queue): Cancel prints nothing; Print with two copies sends the chosen
// page to that queue as one job of two copies on its Letter sheet.
TEST(PlayerPrint, TheDialogChoosesThePrinterAndCancelPrintsNothing) {
  TestApp();
  InitializeAppLog();
  unsetenv("TURNLEAF_PRINTER");
  FakeIppPrinter::Sheet letter;
  letter.queue = "Turnleaf_Test";
  letter.ppd = testenv::TwoSizePpd("Letter", 300);
  FakeIppPrinter server(letter);
  ASSERT_FALSE(server.Uri().empty()) << "the test's CUPS server could not listen";
  setenv("CUPS_SERVER", server.Server().c_str(), 1);
  testenv::TempDir out;
  const fs::path exe = PublishExe(out.path());
  ASSERT_FALSE(exe.empty());
  {
    player::TMainForm form(exe.string(), exe.string(), {});
    ASSERT_TRUE(WaitForReader(form)) << form.SWF->LoadError();
    bool accept = false;
    QString printerShown;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) return;
      printerShown = dialog->printer()->printerName();
      if (const char* shots = std::getenv("TL_PLAYER_SHOTS")) dialog->grab().save(QString(shots) + "/print-dialog.png");
      if (!accept) {
        dialog->reject();
        return;
      }
      if (auto* copies = dialog->findChild<QSpinBox*>("copies")) copies->setValue(2);
      dialog->accept();
    });
    answer.start();

    TPrintOutcome outcome = PrintFromReader(form, 2, 2);
    EXPECT_EQ(outcome.kind, TPrintOutcome::Kind::Cancelled);
    EXPECT_EQ(printerShown.toStdString(), letter.queue);
    EXPECT_TRUE(server.Jobs().empty());

    accept = true;
    outcome = PrintFromReader(form, 2, 2);
    EXPECT_EQ(outcome.kind, TPrintOutcome::Kind::Printed) << outcome.error;
    EXPECT_EQ(outcome.destination, letter.queue);
    const auto jobs = server.Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].copies, 2);
    EXPECT_EQ(jobs[0].media, "na_letter_8.5x11in");
    const testenv::TempDir kept;
    testenv::WriteFile(kept.path() / "job.pdf", jobs[0].document);
    const auto fields = testenv::PdfinfoFields(kept.path() / "job.pdf");
    ASSERT_TRUE(fields.count("Pages") && fields.count("Page size"));
    EXPECT_EQ(fields.at("Pages"), "1");
    EXPECT_EQ(fields.at("Page size").rfind("612 x 792 pts", 0), 0u) << fields.at("Page size");
    form.close();
    form.Cleanup();
  }
  unsetenv("CUPS_SERVER");
  InitializePathGetter();
}
