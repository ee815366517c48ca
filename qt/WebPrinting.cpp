#include "qt/WebPrinting.h"

#include <QMarginsF>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QTimer>
#include <QWebEnginePage>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

#include "model/NymLog.h"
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
  if (QPrinterInfo::availablePrinterNames().isEmpty()) {
    outcome.kind = TPrintOutcome::Kind::NoPrinter;
    LogError("no printer is set up");
    Tell(
        "No printer is set up on this computer.\n\nAdd a printer in the system's printer settings, then print "
        "again.");
    return false;
  }
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, window_);
  dialog.setWindowTitle(QStringLiteral("Print"));
  // The reader has chosen the pages already; the dialog chooses where, how many and on what.
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  if (dialog.exec() != QDialog::Accepted) {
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
  const std::string title = U8(page_->title()).substr(0, 200);
  sender_ = std::thread([this, target, pdf, title] {
    TPrintOutcome outcome;
    outcome.destination = target.destination;
    const bool sent = platform::SubmitPrintJob(target.destination, title.empty() ? "Turnleaf" : title,
                                               "application/pdf", std::string_view(pdf.constData(), pdf.size()),
                                               outcome.jobId, outcome.error, target.options);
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
