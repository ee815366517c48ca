/*
 * Answers the program's requests for message boxes, passwords, files and folders with Qt windows
 * shown on the main thread. The requests that need an answer wrap their dialog in a lambda and
 * give it to OnMainThread, which runs it in place or sends its address through receiver_ and
 * waits. That wait is what lets those lambdas capture locals by reference and leave their results
 * there. PostMessage does not wait, so it queues copies on anchor_ instead. For its lifetime the
 * object also replaces the shared message box shower.
 */
#include "ui/QtUiServices.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QThread>
#include <memory>

#include "model/UILang.h"
#include "platform/text.h"
#include "qt/PlainMessageBox.h"
#include "ui/frmMessage.h"
#include "ui/frmPassword.h"

using platform::MessageButtons;
using platform::MessageIcon;

namespace {

constexpr int kRunOnMainThread = 1;

// Reads the bytes as UTF-8 and by length, so a zero byte inside the text does not cut it short.
QString Q(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }
std::string S(const QString& text) { return text.toUtf8().toStdString(); }

// A box without a caption gets the UI language's usual one.
QString Caption(const std::string& caption) {
  if (!caption.empty()) return Q(caption);
  std::string info = GetLangConstant("LANG_INFO");
  return Q(info.empty() ? std::string("Information") : info);
}

}  // namespace

std::string QtFileFilter(const std::string& filter) {
  std::vector<std::string> parts = platform::Split(filter, '|');
  std::string out;
  // Parts are taken in pairs of description and patterns. A last description without a partner is
  // left out: "Text|*.txt|All" yields one filter.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string patterns;
    for (const std::string& pattern : platform::Split(parts[i + 1], ';')) {
      std::string trimmed = platform::Trim(pattern);
      // Blank patterns are skipped, so "*.txt;;*.log" becomes "*.txt *.log" with a single blank
      // between.
      if (trimmed.empty()) continue;
      if (!patterns.empty()) patterns += ' ';
      patterns += trimmed;
    }
    if (patterns.empty()) continue;
    if (!out.empty()) out += ";;";
    std::string description = platform::Trim(parts[i]);
    // A description that already ends with its patterns ("Project(*.vq)") names them once; they are
    // given again in Qt's form, separated by blanks, since Qt reads the patterns from that last pair
    // of brackets.
    if (description.size() > 2 && description.back() == ')') {
      // Example: for "Project(*.vq;*.vp)" open is 7 and the length 18, so 18 - 7 - 2 = 9
      // characters are cut out, "*.vq;*.vp". They are joined as "*.vq *.vp", equal the real
      // patterns, and the description shrinks to "Project".
      const size_t open = description.rfind('(');
      std::string named;
      if (open != std::string::npos)
        for (const std::string& pattern :
             platform::Split(description.substr(open + 1, description.size() - open - 2), ';')) {
          std::string trimmed = platform::Trim(pattern);
          if (trimmed.empty()) continue;
          if (!named.empty()) named += ' ';
          named += trimmed;
        }
      // Brackets that hold something else belong to the description: "Text (old)" with *.txt stays
      // "Text (old) (*.txt)".
      if (open != std::string::npos && platform::SameText(named, patterns))
        description = platform::Trim(description.substr(0, open));
    }
    // When nothing is left of the description the patterns stand alone: "(*.vq)|*.vq" gives
    // "*.vq".
    out += description.empty() ? patterns : description + " (" + patterns + ")";
  }
  return out;
}

void ConfigureFileDialog(QFileDialog& dialog, const platform::FileDialogOptions& options, bool save) {
  if (!options.title.empty()) dialog.setWindowTitle(Q(options.title));
  std::string filter = QtFileFilter(options.filter);
  // The joined string is split at the same ";;" that QtFileFilter put in. Without a usable filter
  // the dialog keeps its default.
  if (!filter.empty()) dialog.setNameFilters(Q(filter).split(QStringLiteral(";;")));
  if (!options.initialFolder.empty()) dialog.setDirectory(Q(options.initialFolder));
  if (!options.defaultExtension.empty()) dialog.setDefaultSuffix(Q(options.defaultExtension));
  // AnyFile accepts a name that does not exist yet, which saving needs; the two modes for opening
  // accept existing files.
  if (save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(options.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  }
}

TQtUiServices::TQtUiServices(QWidget* parent)
    : parent_(parent), receiver_([](int message, intptr_t wParam, intptr_t) -> intptr_t {
        // The answer 1 tells OnMainThread that the work has run, so other messages must be
        // answered with something else.
        if (message != kRunOnMainThread) return 0;
        (*reinterpret_cast<const std::function<void()>*>(wParam))();
        return 1;
      }) {
  // Boxes of the shared Qt pieces (a print that cannot be made in the Design preview) look like the
  // program's others.
  previousShower_ =
      SetMessageBoxShower([](QMessageBox::Icon icon, const QString& title, const QString& text, QWidget* parent) {
        // An icon without a case of its own, such as Question, is shown as Information.
        const MessageIcon shown = icon == QMessageBox::Critical  ? MessageIcon::Error
                                  : icon == QMessageBox::Warning ? MessageIcon::Warning
                                  : icon == QMessageBox::NoIcon  ? MessageIcon::None
                                                                 : MessageIcon::Information;
        TBaseForm::Create<TMessageForm>(shown, title, text, MessageButtons::Ok, parent)->Run();
      });
}

TQtUiServices::~TQtUiServices() {
  // Puts back the shower that the constructor displaced. Several instances must therefore be
  // destroyed in the reverse order of their creation.
  SetMessageBoxShower(std::move(previousShower_));
  receiver_.Close();
}

void TQtUiServices::SetParentWindow(QWidget* parent) { parent_ = parent; }

// anchor_ belongs to the thread that constructed this object, which is why construction has to
// happen on the main thread.
bool TQtUiServices::IsMainThread() const { return QThread::currentThread() == anchor_.thread(); }

// When this returns false, the callers' captured results still hold their starting values, so each
// caller sets those to its "no answer" case first.
bool TQtUiServices::OnMainThread(const std::function<void()>& work) {
  if (IsMainThread()) {
    work();
    return true;
  }
  // The function lives on this (waiting) thread's stack until the send returns.
  return platform::Send(receiver_.Target(), kRunOnMainThread, reinterpret_cast<intptr_t>(&work)) == 1;
}

int TQtUiServices::ShowMessage(const std::string& text, const std::string& caption, MessageButtons buttons,
                               MessageIcon icon) {
  // The headless answer is fetched before the box is tried and remains the result if the main
  // thread cannot show it.
  int result = platform::HeadlessUi().ShowMessage(text, caption, buttons, icon);
  OnMainThread(
      [&] { result = TBaseForm::Create<TMessageForm>(icon, Caption(caption), Q(text), buttons, parent_)->Run(); });
  return result;
}

void TQtUiServices::PostMessage(const std::string& text, const std::string& caption, MessageIcon icon) {
  // The box appears later, when the parent may already be destroyed; the QPointer is then null and
  // the box gets no parent. The texts are converted now because the caller's strings may be gone
  // by then too.
  QPointer<QWidget> parent = parent_;
  QString qtext = Q(text), qcaption = Caption(caption);
  // Queued even when called on the main thread, so the caller goes on first. With anchor_ as
  // context, a call still waiting when this object is destroyed is dropped.
  QMetaObject::invokeMethod(
      &anchor_, [parent, qtext, qcaption, icon] { TMessageForm::Post(parent.data(), icon, qcaption, qtext); },
      Qt::QueuedConnection);
}

// The caller's password changes only after OK. A confirmed empty password counts as an answer,
// which is why acceptance has its own flag.
bool TQtUiServices::AskPassword(const std::string& caption, const std::string& prompt, std::string& password) {
  bool accepted = false;
  std::string answer;
  OnMainThread([&] {
    auto dialog = TBaseForm::Create<TPasswordForm>(Caption(caption), Q(prompt), parent_);
    if (dialog->exec() == platform::kIdOk) {
      accepted = true;
      answer = S(dialog->EdtPassword->text());
    }
  });
  if (accepted) password = answer;
  return accepted;
}

bool TQtUiServices::ChooseOpenFiles(const platform::FileDialogOptions& options, std::vector<std::string>& files) {
  std::vector<std::string> chosen;
  OnMainThread([&] {
    QFileDialog dialog(parent_);
    ConfigureFileDialog(dialog, options, false);
    if (dialog.exec() != QDialog::Accepted) return;
    for (const QString& file : dialog.selectedFiles()) chosen.push_back(S(file));
  });
  // An empty list stands for a cancelled dialog as well as for one that could not be shown; the
  // caller's files stay as they were.
  if (chosen.empty()) return false;
  files = std::move(chosen);
  return true;
}

bool TQtUiServices::ChooseSaveFile(const platform::FileDialogOptions& options, std::string& file) {
  std::string chosen;
  OnMainThread([&] {
    QFileDialog dialog(parent_);
    ConfigureFileDialog(dialog, options, true);
    if (dialog.exec() != QDialog::Accepted) return;
    QStringList selected = dialog.selectedFiles();
    if (!selected.isEmpty()) chosen = S(selected.front());
  });
  // As with opening, no name means no choice, and the caller's file is left alone.
  if (chosen.empty()) return false;
  file = chosen;
  return true;
}

bool TQtUiServices::ChooseFolder(const std::string& title, const std::string& root, std::string& folder) {
  std::string chosen;
  OnMainThread([&] {
    QFileDialog dialog(parent_);
    if (!title.empty()) dialog.setWindowTitle(Q(title));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // The folder chosen earlier is the better starting point; root serves when there is none. It
    // only sets where the dialog opens and does not confine the choice.
    QString start = Q(folder.empty() ? root : folder);
    if (!start.isEmpty()) dialog.setDirectory(start);
    if (dialog.exec() != QDialog::Accepted) return;
    QStringList selected = dialog.selectedFiles();
    if (!selected.isEmpty()) chosen = S(selected.front());
  });
  if (chosen.empty()) return false;
  folder = chosen;
  return true;
}
