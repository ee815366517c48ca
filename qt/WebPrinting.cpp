#include "qt/WebPrinting.h"

#include <QDir>
#include <QMarginsF>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QWebEnginePage>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

#include "model/NymLog.h"
#include "platform/text.h"
#include "qt/PlainMessageBox.h"

namespace {

// The margin the reader's print page gives every sheet (its print style sheet's @page rule).
constexpr double kReaderMarginPoints = 8.0 * 72.0 / 25.4;

QString Q(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

std::string U8(const QString& text) { return text.toStdString(); }

void LogError(const std::string& text) { WriteLog("[Print]: Error: " + text); }

QPageLayout LayoutOf(const QPageSize& size, QMarginsF margins) {
  margins.setLeft(std::max(margins.left(), kReaderMarginPoints));
  margins.setTop(std::max(margins.top(), kReaderMarginPoints));
  margins.setRight(std::max(margins.right(), kReaderMarginPoints));
  margins.setBottom(std::max(margins.bottom(), kReaderMarginPoints));
  QPageLayout layout(size, QPageLayout::Portrait, QMarginsF(), QPageLayout::Point);
  layout.setMode(QPageLayout::FullPageMode);
  layout.setMargins(margins);
  return layout;
}

// A PDF file for the book in the user's documents folder, named after the job.
QString ProposedPdfFile(const std::string& jobName) {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
  QString name = Q(jobName);
  for (QChar& c : name)
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control) c = QLatin1Char('_');
  if (name.startsWith(QLatin1Char('.'))) name.prepend(QLatin1Char('_'));
  return QDir(folder).filePath(name + QStringLiteral(".pdf"));
}

}  // namespace

QPageLayout PrintLayoutForSheet(const platform::PrinterSheet& sheet) {
  const QPageSize size(QSizeF(sheet.width, sheet.height), QPageSize::Point, QString(), QPageSize::FuzzyMatch);
  return LayoutOf(size, QMarginsF(sheet.left, sheet.top, sheet.right, sheet.bottom));
}

std::string TWebPrinting::ChosenPrinter() {
  const char* chosen = std::getenv("TURNLEAF_PRINTER");
  return chosen ? chosen : "";
}

TWebPrinting::TWebPrinting(QWebEnginePage* page, QWidget* window) : QObject(window), page_(page), window_(window) {
  // The request comes while the page is inside window.print(); the print itself runs from the event
  // loop, so a dialog never opens inside the engine's call.
  connect(page_, &QWebEnginePage::printRequested, this, [this] { QTimer::singleShot(0, this, [this] { Print(); }); });
}

TWebPrinting::~TWebPrinting() {
  if (sender_.joinable()) sender_.join();
}

std::string TWebPrinting::JobName() const {
  std::string name = documentName_;
  if (name.empty() && window_) name = U8(window_->window()->windowTitle());
  // Queues show the name on one line, and keep only so much of it.
  for (char& c : name)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  name = platform::Trim(name);
  if (name.size() > 200) {
    size_t end = 200;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;  // a whole UTF-8 character
    name.resize(end);
  }
  return name.empty() ? "Turnleaf" : name;
}

void TWebPrinting::Print() {
  if (busy_) {
    WriteLog("[Print]: a print is already under way; the page's request waits for none");
    return;
  }
  busy_ = true;
  Target target;
  TPrintOutcome outcome;
  if (!ChooseTarget(target, outcome)) {
    Finish(outcome);
    return;
  }
  PrintOn(target);
}

bool TWebPrinting::ChooseTarget(Target& target, TPrintOutcome& outcome) {
  const std::string chosen = ChosenPrinter();
  if (!chosen.empty()) {
    platform::PrinterSheet sheet;
    std::string error;
    outcome.destination = chosen;
    if (!platform::QueryPrinterSheet(chosen, sheet, error)) {
      outcome.error = error;
      LogError("the printer \"" + chosen + "\" cannot be asked for its sheet: " + error);
      Tell("The printer \"" + chosen + "\" cannot print now:\n" + error);
      return false;
    }
    target.destination = chosen;
    target.layout = PrintLayoutForSheet(sheet);
    target.options.media = sheet.media;
    WriteLog("[Print]: printing on \"" + chosen + "\", sheet " + sheet.media);
    return true;
  }
  QPrinter printer(QPrinter::HighResolution);
  const bool noPrinter = QPrinterInfo::availablePrinterNames().isEmpty();
  if (noPrinter) {
    // Without a printer the dialog still prints to a PDF file: it opens on that, with a name proposed.
    WriteLog("[Print]: no printer is set up; the dialog offers a PDF file");
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(ProposedPdfFile(JobName()));
  }
  QPrintDialog dialog(&printer, window_);
  dialog.setWindowTitle(QStringLiteral("Print"));
  // The reader has chosen the pages already; the dialog chooses where, how many and on what.
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  if (dialog.exec() != QDialog::Accepted) {
    if (noPrinter) {
      outcome.kind = TPrintOutcome::Kind::NoPrinter;
      LogError("no printer is set up, and no file was chosen");
      Tell(
          "No printer is set up on this computer, and nothing was printed to a file.\n\nAdd a printer in the "
          "system's printer settings, then print again.");
      return false;
    }
    outcome.kind = TPrintOutcome::Kind::Cancelled;
    WriteLog("[Print]: cancelled");
    return false;
  }
  const QPageLayout chosenLayout = printer.pageLayout();
  target.layout = LayoutOf(chosenLayout.pageSize(), chosenLayout.margins(QPageLayout::Point));
  if (printer.outputFormat() == QPrinter::PdfFormat) {
    target.file = U8(printer.outputFileName());
    outcome.destination = target.file;
    if (target.file.empty()) {
      LogError("the print dialog chose a file without a name");
      Tell("No file was named to print to.");
      return false;
    }
    return true;
  }
  target.destination = U8(printer.printerName());
  const QSizeF paper = chosenLayout.pageSize().size(QPageSize::Point);
  target.options.copies = std::max(1, printer.copyCount());
  target.options.media = platform::MediaNameForSize(paper.width(), paper.height());
  WriteLog("[Print]: printing on \"" + target.destination + "\", sheet " + target.options.media + ", " +
           std::to_string(target.options.copies) + " copies");
  return true;
}

void TWebPrinting::PrintOn(const Target& target) {
  page_->printToPdf(
      [this, target](const QByteArray& pdf) {
        // A page that goes away hands its waiting prints back empty: nothing is left to tell.
        if (abandoned_) return;
        if (pdf.isEmpty()) {
          TPrintOutcome outcome;
          outcome.destination = target.file.empty() ? target.destination : target.file;
          outcome.error = "the page could not be made into a PDF";
          LogError(outcome.error);
          Tell("The pages could not be prepared for printing.");
          Finish(outcome);
          return;
        }
        Send(target, pdf);
      },
      target.layout);
}

void TWebPrinting::Send(const Target& target, const QByteArray& pdf) {
  if (!target.file.empty()) {
    TPrintOutcome outcome;
    outcome.destination = target.file;
    QSaveFile file(Q(target.file));
    if (file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size() && file.commit()) {
      outcome.kind = TPrintOutcome::Kind::Printed;
      WriteLog("[Print]: printed to the file \"" + target.file + "\"");
    } else {
      outcome.error = U8(file.errorString());
      LogError("the file \"" + target.file + "\" could not be written: " + outcome.error);
      Tell("The file \"" + target.file + "\" could not be written:\n" + outcome.error);
    }
    Finish(outcome);
    return;
  }
  // CUPS may take its time to answer (a printer on the network): the job is sent beside the window.
  if (sender_.joinable()) sender_.join();
  const std::string title = JobName();
  sender_ = std::thread([this, target, pdf, title] {
    TPrintOutcome outcome;
    outcome.destination = target.destination;
    const bool sent = platform::SubmitPrintJob(target.destination, title, "application/pdf",
                                               std::string_view(pdf.constData(), pdf.size()), outcome.jobId,
                                               outcome.error, target.options);
    outcome.kind = sent ? TPrintOutcome::Kind::Printed : TPrintOutcome::Kind::Failed;
    QMetaObject::invokeMethod(
        this,
        [this, outcome] {
          if (abandoned_) return;
          if (outcome.kind == TPrintOutcome::Kind::Printed) {
            WriteLog("[Print]: job " + std::to_string(outcome.jobId) + " sent to \"" + outcome.destination + "\"");
          } else {
            LogError("the job did not reach \"" + outcome.destination + "\": " + outcome.error);
            Tell("The pages could not be printed on \"" + outcome.destination + "\":\n" + outcome.error);
          }
          Finish(outcome);
        },
        Qt::QueuedConnection);
  });
}

void TWebPrinting::Abandon() {
  abandoned_ = true;
  if (sender_.joinable()) sender_.join();
}

void TWebPrinting::Finish(const TPrintOutcome& outcome) {
  busy_ = false;
  if (OnFinished) OnFinished(outcome);
}

void TWebPrinting::Tell(const std::string& text) {
  ShowPlainMessage(QMessageBox::Information, QStringLiteral("Print"), Q(text), window_ ? window_->window() : nullptr);
}
