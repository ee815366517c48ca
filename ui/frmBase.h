#pragma once
// The base of the authoring program's windows and dialogs. Every dialog has one look: a borderless
// window with slightly rounded corners, a top bar (icon, title, close button) that drags the window,
// a centre panel with the main window's light face for the dialog's own controls and a bottom bar with bitmap command
// buttons; its frame is drawn from the eight pieces of the skin. A form is translated into the UI language when it is
// made (TBaseForm::Create) and skinned at every show.
//
// A dialog subclass passes its class name (the key of its texts in the language file, such as
// "TImportForm") to the constructor, puts its controls into pnlCenter with object names the language
// file knows, and adds its command buttons with AddCommandButton. ShowModal returns the classic modal
// result: kIdOk (1) or kIdCancel (2, also for the close button, Escape and closing the window).
#include <QDialog>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QFrame;
class QHBoxLayout;
class QLabel;
class TBitmapButton;
class TSkinImage;

class QProgressBar;

class TBaseForm : public QDialog {
  Q_OBJECT
 public:
  // Makes a form and translates it, the way every window of the program is created.
  template <class Form, class... Args>
  static std::unique_ptr<Form> Create(Args&&... args) {
    auto form = std::make_unique<Form>(std::forward<Args>(args)...);
    form->Translate();
    return form;
  }

  explicit TBaseForm(std::string className, QWidget* parent = nullptr);
  ~TBaseForm() override;

  const std::string& ClassName() const { return className_; }
  // Sets the captions and hints listed for ClassName() in the UI language; texts without an entry
  // keep what the form was built with.
  void Translate();

  // Loads "LeftT.bmp", "LeftM.bmp", "LeftB.bmp", "TopM.bmp", "BottomM.bmp", "RightT.bmp",
  // "RightM.bmp" and "RightB.bmp" from the folder into the eight images, in this order. A picture that
  // cannot be read raises platform::IOError naming the file; the images before it stay loaded.
  static void LoadSkinFrame(const std::filesystem::path& folder, TSkinImage* topLeft, TSkinImage* leftMiddle,
                            TSkinImage* leftBottom, TSkinImage* topMiddle, TSkinImage* bottomMiddle,
                            TSkinImage* topRight, TSkinImage* rightMiddle, TSkinImage* rightBottom);
  // "skin/en/common" in the program folder.
  static std::filesystem::path SkinFolder();

  // The dialog skin: the rounded window region, the icon, the frame, the close button's and every
  // command button's three pictures. Raises platform::IOError naming a missing file; the dialog stays
  // unskinned from there on.
  virtual void SkinDialog();
  // Makes the window's region the client rectangle with rounded corners.
  void SetRoundRegion();
  // Gives the shown window a new size where it stands (the window manager keeps its place).
  void ResizeInPlace(int width, int height);

  // Skins the dialog (a missing skin file raises here, before anything is shown), shows it modally and
  // returns its modal result.
  int ShowModal();

  // A 70 x 23 command button at the right of the bottom bar, after the ones added before; a non-zero
  // modal result ends the dialog with it when the button is clicked.
  TBitmapButton* AddCommandButton(const char* name, const QString& caption, int modalResult);
  const std::vector<TBitmapButton*>& CommandButtons() const { return commandButtons_; }
  // The layout every worker dialog shares: a label and a progress bar (0..100) in the centre panel and a
  // Cancel command button; Cancel and the close button both call onCancel instead of ending the dialog.
  void AddProgressPanel(const QString& text, QLabel*& label, QProgressBar*& bar, TBitmapButton*& cancel,
                        std::function<void()> onCancel);

  // What the last automatic skinning at show time reported (empty when it went well).
  const std::string& SkinError() const { return skinError_; }

  // The standard parts, named as the language file and the skin know them.
  QWidget* pnlT;
  TSkinImage* imgTopL;
  TSkinImage* ImgTopM;
  TSkinImage* imgTopR;
  TSkinImage* ImgIco;
  QLabel* lbTitle;
  TBitmapButton* btnClose;
  TSkinImage* ImgLeftM;
  TSkinImage* ImgRightM;
  QFrame* pnlCenter;
  QWidget* pnlB;
  TSkinImage* imgLeftB;
  TSkinImage* ImgBottomM;
  TSkinImage* ImgRightB;

 protected:
  void reject() override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::string className_;
  QHBoxLayout* buttonRow_ = nullptr;
  std::vector<TBitmapButton*> commandButtons_;
  std::string skinError_;
  bool skinnedForShow_ = false;
};
