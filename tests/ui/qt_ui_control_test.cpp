/*
 * Writes a small language file into a temporary folder, builds a widget tree whose object names
 * match the file's elements, and checks the texts after a single TranslateWidget call. The
 * language has to be initialised before that call. Most widgets start out showing their own object
 * name, so a text that was not replaced fails its check.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include "model/UILang.h"
#include "qt_test_app.h"
#include "test_env.h"
#include "ui/QtUIControl.h"

// Tab pages, group boxes, check boxes and the two panes of the centre splitter, as the main window
// holds them, take their texts from the language file.
TEST(QtUIControl, TabPagesGroupBoxesAndSplitterPanesAreTranslated) {
  TestApp();
  testenv::TempDir dir;
  // The default id 1 selects the entry that names L.xml, which is written to the same folder.
  testenv::WriteFile(dir / "UILangCFG.xml",
                     "<UILanguages default=\"1\"><Language id=\"1\">L.xml</Language></UILanguages>");
  testenv::WriteFile(dir / "L.xml",
                     "<Language><Forms><TMainForm Caption=\"Main\">"
                     "<PcMain Hint=\"Main\"><tsFile Caption=\"File\" Hint=\"Files\"><gbCustom Caption=\"Settings\">"
                     "<CbxMobile Caption=\"Mobile too\"/></gbCustom></tsFile></PcMain>"
                     "<SplitterCenter><UpperPane><lbUp Caption=\"Up\"/></UpperPane>"
                     "<LowerPane><lbDown Caption=\"Down\"/></LowerPane></SplitterCenter>"
                     "</TMainForm></Forms></Language>");
  InitializeUILanguage(dir / "UILangCFG.xml");

  QWidget window;
  auto* column = new QVBoxLayout(&window);
  auto* tabs = new QTabWidget(&window);
  tabs->setObjectName("PcMain");
  // Created without a parent because addTab hands the page to the tab widget; the splitter takes
  // over its two panes in the same way.
  auto* page = new QWidget;
  page->setObjectName("tsFile");
  tabs->addTab(page, "tsFile");
  auto* group = new QGroupBox("gbCustom", page);
  group->setObjectName("gbCustom");
  auto* check = new QCheckBox("CbxMobile", group);
  check->setObjectName("CbxMobile");
  auto* splitter = new QSplitter(Qt::Vertical, &window);
  splitter->setObjectName("SplitterCenter");
  // Neither pane gets an object name, unlike the labels inside them. The upper one is added to the
  // splitter first, which makes it index 0.
  auto* upper = new QWidget;
  auto* up = new QLabel("lbUp", upper);
  up->setObjectName("lbUp");
  auto* lower = new QWidget;
  auto* down = new QLabel("lbDown", lower);
  down->setObjectName("lbDown");
  splitter->addWidget(upper);
  splitter->addWidget(lower);
  column->addWidget(tabs);
  column->addWidget(splitter);

  TranslateWidget(window, "TMainForm");
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Main"));
  EXPECT_EQ(tabs->toolTip(), QStringLiteral("Main"));
  // A page's caption and hint belong to its tab, so they are read from the tab widget by index.
  EXPECT_EQ(tabs->tabText(0), QStringLiteral("File"));
  EXPECT_EQ(tabs->tabToolTip(0), QStringLiteral("Files"));
  EXPECT_EQ(group->title(), QStringLiteral("Settings"));
  EXPECT_EQ(check->text(), QStringLiteral("Mobile too"));
  EXPECT_EQ(up->text(), QStringLiteral("Up"));
  EXPECT_EQ(down->text(), QStringLiteral("Down"));
  FinalizeUILanguage();
}
