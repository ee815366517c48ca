#pragma once
// Printing from a web view. A page that asks to print (window.print(); our reader does once its own
// print box has chosen the pages) is printed as the page lays itself out for print: the web engine
// makes it into a PDF at the sheet's size, inside the printer's printable area, and the PDF goes to
// the printer through CUPS as one job.
//
// The printer is the one the user chooses in the system's print dialog (destination, copies, paper;
// or a PDF file), or, where one was chosen for the program beforehand (TURNLEAF_PRINTER: a CUPS queue or
// an IPP printer's address), that one, straight and without a dialog, on its own default sheet.
// Cancelling the dialog prints nothing. On a computer without any printer the dialog opens on its PDF
// file output; cancelled there too, the user is told that no printer is set up.
#include <QObject>
#include <QPageLayout>
#include <functional>
#include <string>
#include <thread>

#include "platform/printing/printer_sheet.h"

class QWebEnginePage;
class QWidget;

// How one print ended.
struct TPrintOutcome {
  enum class Kind { Printed, Cancelled, NoPrinter, Failed };
  Kind kind = Kind::Failed;
  // The CUPS queue, IPP address or PDF file printed to.
  std::string destination;
  int jobId = 0;
  std::string error;
};

// The sheet and printable area the page is laid out on for a printer's sheet: never closer to an edge
// than the printer can print, nor than the reader's own print margin.
QPageLayout PrintLayoutForSheet(const platform::PrinterSheet& sheet);

class TWebPrinting : public QObject {
 public:
  // The printer chosen for the program beforehand, from TURNLEAF_PRINTER; empty when none is.
  static std::string ChosenPrinter();

  // Answers the page's print requests; dialogs and messages open over `window`, which owns this.
  TWebPrinting(QWebEnginePage* page, QWidget* window);
  ~TWebPrinting() override;

  bool Busy() const { return busy_; }
  // The name print queues show for the job: the book's title. Without one, the title of the window
  // the view is in (the player's is the book's title), else "Turnleaf"; never the page's address.
  void SetDocumentName(const std::string& name) { documentName_ = name; }
  std::string JobName() const;
  // Raised when a print has ended, however it ended.
  std::function<void(const TPrintOutcome&)> OnFinished;

  // What the page's window.print() starts.
  void Print();
  // The page is about to go: a print under way ends without a word (its job, once sent, is the
  // printer's).
  void Abandon();

 private:
  struct Target {
    std::string destination;  // queue or IPP address; empty for a file
    std::string file;         // the PDF file the dialog chose
    QPageLayout layout;
    platform::PrintJobOptions options;
  };
  bool ChooseTarget(Target& target, TPrintOutcome& outcome);
  void PrintOn(const Target& target);
  void Send(const Target& target, const QByteArray& pdf);
  void Finish(const TPrintOutcome& outcome);
  void Tell(const std::string& text);

  QWebEnginePage* page_;
  QWidget* window_;
  std::string documentName_;
  bool busy_ = false;
  bool abandoned_ = false;
  std::thread sender_;
};
