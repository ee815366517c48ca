#pragma once
// The publish sheet's rules without Qt: the output types and their modes, the proposed output name,
// and the Start button with the steps after a finished publish (trust file, autorun.inf, .scr).
#include <cstdint>
#include <string>

#include "ui/logic/MainFormController.h"
#include "ui/logic/WorkingBook.h"

enum class TOutputType { HTML, EXE, ZIP, APP, ScreenSaver, Mobile };

// 0 HTML, ZIP 1, EXE and ScreenSaver 2, APP 3; the mobile output publishes like HTML.
uint8_t OutputMode(TOutputType Type);

// The output name proposed for Folder: the current name when no folder of that name exists there,
// else the first "magazine" + N (N = 2, 3, ...) whose folder does not exist.
std::string SuggestOutputName(const std::string& Folder, const std::string& Current);

class IPublishView {
 public:
  virtual ~IPublishView() = default;
  virtual void ShowWait(bool shown) = 0;
  virtual TRebuildState RebuildState() = 0;
  // 1 when the publish finished, 2 when it was cancelled.
  virtual int ShowPublishForm(const std::string& Folder, const std::string& Name, int Mode) = 0;
  virtual void ShowPublishEnd(const std::string& Folder, const std::string& Name, int Mode, int SwfWidth,
                              int SwfHeight) = 0;
};

struct TPublishRequest {
  TOutputType Type = TOutputType::HTML;
  std::string Folder;  // EdtFilePath
  std::string Name;    // EdtFileName
  std::string ExeTitle;
  bool AutoRunFile = true;
};

// The Start button. Returns the publish dialog's result (0 when it did not run).
int StartPublish(TMainFormController& Controller, IPublishView& View, const TPublishRequest& Request);

// After a finished publish, in the output directory (folder + name + "\"): the Flash Player trust
// file, autorun.inf for an EXE, the screensaver's ".exe" renamed to ".scr".
void FinishPublish(const TPublishRequest& Request, const std::string& OutputDir);
