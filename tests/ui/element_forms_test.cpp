// The element dialogs on the offscreen platform, used as a person would: fill the fields, press OK or
// Cancel, and look at what the element holds afterwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "model/NymLog.h"
#include "model/UILang.h"
#include "platform/ui_services.h"
#include "qt/SkinWidgets.h"
#include "qt_test_app.h"
#include "test_env.h"
#include "ui/ColorEdit.h"
#include "ui/frmAddArea.h"
#include "ui/frmAddImg.h"
#include "ui/frmAddLink.h"
#include "ui/frmAddSWF.h"
#include "ui/frmAddText.h"

namespace fs = std::filesystem;

namespace {

// Runs `fill` on the dialog once it is shown modally, then presses OK (or Cancel).
template <class Form>
void WhenShown(std::function<void(Form&)> fill, bool ok) {
  QTimer::singleShot(0, [fill, ok] {
    auto* form = qobject_cast<Form*>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    fill(*form);
    (ok ? form->BtnOK : form->BtnCancel)->click();
    // A dialog that refused OK is closed with Cancel so the runner returns.
    if (form->isVisible()) QTimer::singleShot(0, form, [form] { form->BtnCancel->click(); });
  });
}

// An uncompressed SWF header with the given stage size in pixels.
std::string SwfBytes(int width, int height) {
  std::string bits = "01111";  // 15 bits per field
  auto field = [&bits](int value) {
    for (int i = 14; i >= 0; --i) bits += ((value >> i) & 1) ? '1' : '0';
  };
  field(0);
  field(width * 20);
  field(0);
  field(height * 20);
  while (bits.size() % 8) bits += '0';
  std::string rect;
  for (size_t i = 0; i < bits.size(); i += 8) rect += static_cast<char>(std::stoi(bits.substr(i, 8), nullptr, 2));
  std::string out = "FWS";
  out += static_cast<char>(10);
  const uint32_t length = static_cast<uint32_t>(8 + rect.size() + 4);
  for (int i = 0; i < 4; ++i) out += static_cast<char>((length >> (8 * i)) & 0xFF);
  out += rect;
  out += std::string("\x00\x18\x01\x00", 4);
  return out;
}

class ElementFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    StageSkinIntoHome();
    InitializeUILanguage(testenv::StageDir() / "UILanguages" / "UILangCFG.xml");
    InitializeAppLog();
    previous_ = platform::SetUi(&ui_);
  }
  void TearDown() override {
    platform::SetUi(previous_);
    FinalizeUILanguage();
  }
  std::string Picture(int w, int h) {
    const fs::path file = dir_ / "pic.png";
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.save(QString::fromStdString(file.string()));
    return file.string();
  }
  testenv::TempDir dir_;
  platform::ScriptedUi ui_;
  platform::UiServices* previous_ = nullptr;
};

TEST_F(ElementFormsTest, TextDialogStoresWhatWasTyped) {
  TMTxt text(nullptr);
  text.content = "old";
  text.linktype = "email";
  text.target = "_top";
  WhenShown<TAddTextForm>(
      [](TAddTextForm& f) {
        EXPECT_TRUE(f.rbEmail->isChecked());
        EXPECT_EQ(f.CbxTarget->currentIndex(), 1);
        EXPECT_EQ(f.focusWidget(), f.EdtText);
        f.EdtText->setPlainText("Hello");
        f.BtnBold->setChecked(true);
        f.cbFontSize->setCurrentText("36");
        f.ceColor->SetColorValue(0x0000FF);  // red as a Windows colour
        f.rbLink->setChecked(true);
        f.EdtURL->setText("example.com");
        f.CbxTarget->setCurrentIndex(0);
        f.EdtLeft->setText("15");
        f.EdtWd->setText("120");
        EXPECT_TRUE(f.EdtText->font().bold());
      },
      true);
  EXPECT_EQ(EditTextElement(text), 1);
  EXPECT_EQ(text.content, "Hello");
  EXPECT_TRUE(text.bold);
  EXPECT_EQ(text.size, 36);
  EXPECT_EQ(text.color, 0xFF0000u);
  EXPECT_EQ(text.linktype, "url");
  EXPECT_EQ(text.url, "http://example.com");
  EXPECT_EQ(text.target, "_blank");
  EXPECT_EQ(text.left, 15);
  EXPECT_EQ(text.width, 120);
}

TEST_F(ElementFormsTest, HyperlinkDialogSwitchesBetweenAddressAndPage) {
  TMTxt link(nullptr);
  link.linktype = "page";
  link.email = "kept@x";
  WhenShown<TAddLinkForm>(
      [](TAddLinkForm& f) {
        EXPECT_EQ(f.rbNoneAction, nullptr);
        EXPECT_EQ(f.rbEmail, nullptr);
        EXPECT_TRUE(f.rbPage->isChecked());
        f.rbLink->setChecked(true);
        f.EdtURL->setText("https://a.org");
      },
      true);
  EXPECT_EQ(EditLinkElement(link), 1);
  EXPECT_EQ(link.linktype, "url");
  EXPECT_EQ(link.url, "https://a.org");
  EXPECT_EQ(link.email, "kept@x");
}

TEST_F(ElementFormsTest, ImageDialogReadsThePictureSizeForTheScale) {
  TMImg image(nullptr);
  const std::string file = Picture(300, 150);
  WhenShown<TAddImgForm>(
      [file](TAddImgForm& f) {
        f.EdtFileName->setText(QString::fromStdString(file));
        f.EdtWd->setText("200");
        f.EdtHt->setText("150");
      },
      true);
  EXPECT_EQ(EditImageElement(image), 1);
  EXPECT_EQ(image.Getsrc(), file);
  EXPECT_EQ(image.orgwd, 300);
  EXPECT_EQ(image.orght, 150);
  EXPECT_DOUBLE_EQ(image.scaleX, 200.0 / 300);
  EXPECT_DOUBLE_EQ(image.scaleY, 1.0);
}

TEST_F(ElementFormsTest, SwfDialogTakesTheStageAndSurvivesAnEmptyOne) {
  testenv::WriteFile(dir_ / "movie.swf", SwfBytes(400, 300));
  testenv::WriteFile(dir_ / "empty.swf", "FWS");
  const struct {
    const char* file;
    int orgwd, orght;
    double scaleX;
  } cases[] = {{"movie.swf", 400, 300, 0.5}, {"empty.swf", 0, 0, 1.0}};
  for (const auto& c : cases) {
    TMImg swf(nullptr);
    const std::string file = (dir_ / c.file).string();
    WhenShown<TAddSWFForm>(
        [file](TAddSWFForm& f) {
          f.EdtFileName->setText(QString::fromStdString(file));
          f.EdtWd->setText("200");
          f.CbxActiveWhenOpen->setChecked(true);
        },
        true);
    EXPECT_EQ(EditSwfElement(swf), 1) << c.file;
    EXPECT_EQ(swf.orgwd, c.orgwd) << c.file;
    EXPECT_EQ(swf.orght, c.orght) << c.file;
    EXPECT_DOUBLE_EQ(swf.scaleX, c.scaleX) << c.file;
    EXPECT_TRUE(swf.onlywhenactive);
  }
}

TEST_F(ElementFormsTest, HotspotTransparencyLoadsRoundedAndStoresTenths) {
  TMArea area(nullptr);
  area.alpha = 0.25;
  WhenShown<TAddAreaForm>(
      [](TAddAreaForm& f) {
        EXPECT_EQ(f.tbAlpha->value(), 2);
        f.tbAlpha->setValue(3);
      },
      true);
  EXPECT_EQ(EditAreaElement(area), 1);
  EXPECT_DOUBLE_EQ(area.alpha, 0.3);
  EXPECT_EQ(area.bgcolor, 0xFFFFFFu);
}

TEST_F(ElementFormsTest, MissingFileWarnsAndKeepsTheDialogOpen) {
  TMImg image(nullptr);
  image.Setsrc("before.png");
  WhenShown<TAddImgForm>(
      [this](TAddImgForm& f) { f.EdtFileName->setText(QString::fromStdString((dir_ / "none.png").string())); }, true);
  EXPECT_EQ(EditImageElement(image), 2);
  EXPECT_EQ(image.Getsrc(), "before.png");
  const auto shown = ui_.Messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, GetLangConstant("LANG_WARNING"));
  EXPECT_EQ(shown[0].text, GetLangConstant("LANG_INVALID_FILE"));
  EXPECT_EQ(shown[0].icon, platform::MessageIcon::Warning);
}

TEST_F(ElementFormsTest, BadNumberKeepsTheDialogOpenAndTheElementUnchanged) {
  TMArea area(nullptr);
  area.left = 4;
  WhenShown<TAddAreaForm>(
      [](TAddAreaForm& f) {
        f.EdtLeft->setText("12");
        f.EdtTop->setText("abc");
      },
      true);
  EXPECT_EQ(EditAreaElement(area), 2);
  EXPECT_EQ(area.left, 4);
  ASSERT_EQ(ui_.Messages().size(), 1u);
}

TEST_F(ElementFormsTest, CancelLeavesEveryElementAsItWas) {
  const std::string file = Picture(10, 10);
  auto fillCommon = [file](TElementForm& f) {
    if (f.EdtFileName) f.EdtFileName->setText(QString::fromStdString(file));
    f.EdtLeft->setText("99");
    if (f.EdtURL) f.EdtURL->setText("changed.org");
  };
  TMTxt text(nullptr), link(nullptr);
  TMImg image(nullptr), swf(nullptr);
  TMArea area(nullptr);
  const struct {
    const char* name;
    std::function<int()> run;
    std::function<int()> left;
  } cases[] = {
      {"text",
       [&] {
         WhenShown<TAddTextForm>(fillCommon, false);
         return EditTextElement(text);
       },
       [&] { return text.left; }},
      {"link",
       [&] {
         WhenShown<TAddLinkForm>(fillCommon, false);
         return EditLinkElement(link);
       },
       [&] { return link.left; }},
      {"image",
       [&] {
         WhenShown<TAddImgForm>(fillCommon, false);
         return EditImageElement(image);
       },
       [&] { return image.left; }},
      {"swf",
       [&] {
         WhenShown<TAddSWFForm>(fillCommon, false);
         return EditSwfElement(swf);
       },
       [&] { return swf.left; }},
      {"area",
       [&] {
         WhenShown<TAddAreaForm>(fillCommon, false);
         return EditAreaElement(area);
       },
       [&] { return area.left; }},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.run(), 2) << c.name;
    EXPECT_EQ(c.left(), 0) << c.name;
  }
  EXPECT_EQ(text.url, "");
  EXPECT_EQ(image.Getsrc(), "");
}

TEST_F(ElementFormsTest, DialogsAreTranslated) {
  auto form = TBaseForm::Create<TAddTextForm>();
  form->LoadElement();
  form->show();
  EXPECT_EQ(form->rbLink->text().toStdString(), "Hyperlink");
  EXPECT_EQ(form->BtnBold->toolTip().toStdString(), "Bold");
  EXPECT_EQ(form->lbTitle->text().toStdString(), "Add Text");
  EXPECT_EQ(form->SkinError(), "");
  // TL_SCREENSHOTS names a folder to look at the dialogs in.
  if (const char* shots = std::getenv("TL_SCREENSHOTS")) {
    const QString folder = QString::fromUtf8(shots);
    form->grab().save(folder + "/text.png");
    std::vector<std::pair<QString, std::unique_ptr<TBaseForm>>> more;
    more.emplace_back("link", TBaseForm::Create<TAddLinkForm>());
    more.emplace_back("image", TBaseForm::Create<TAddImgForm>());
    more.emplace_back("swf", TBaseForm::Create<TAddSWFForm>());
    more.emplace_back("area", TBaseForm::Create<TAddAreaForm>());
    for (auto& [name, f] : more) {
      f->show();
      f->grab().save(folder + "/" + name + ".png");
    }
  }
}

}  // namespace
