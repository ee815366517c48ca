#include "ui/logic/PreviewBridge.h"

#include <clocale>
#include <cmath>
#include <exception>
#include <optional>

#include "model/FlashParamParser.h"
#include "model/NymLog.h"
#include "model/NymUtils.h"
#include "model/UILang.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "platform/ui_services.h"

namespace {

const std::string& Arg(const TFlashParamParser& parser, size_t index) {
  static const std::string none;
  return index < parser.Params.size() ? parser.Params[index] : none;
}

}  // namespace

std::string WithSystemDecimalSeparator(const std::string& number) {
  const lconv* conventions = std::localeconv();
  const std::string separator =
      conventions && conventions->decimal_point && *conventions->decimal_point ? conventions->decimal_point : ".";
  return platform::ReplaceAll(number, ".", separator);
}

void TPreviewBridge::Reset() {
  previewPage_ = 0;
  zoomTaken_ = false;
}

void TPreviewBridge::FlashCall(const std::string& request) {
  // A request that carries code is never acted upon.
  if (request.find("function(") != std::string::npos) return;
  const TFlashParamParser parser(request);
  const std::string name = parser.GetFunctionName();
  if (name.empty()) return;
  // A report whose numbers do not convert changes nothing; it is logged, not left to end the program.
  try {
    if (name == "onMagazineComplete")
      SetInitialZoom(Arg(parser, 0));
    else if (name == "onPageChange")
      SetPreviewPage(Arg(parser, 0));
    else if (name == "fullscreen_error")
      ShowFullscreenError();
    else if (name == "flash_error")
      LogFlashError(Arg(parser, 0), Arg(parser, 1));
  } catch (const platform::ConvertError& error) {
    WriteLog("[MainForm.SWFFlashCall]: Error: " + std::string(error.what()));
  }
}

void TPreviewBridge::FSCommand(const std::string& command, const std::string& argument) {
  if (command == "log") {
    WriteLog(argument);
  } else if (command == "error") {
    if (AppLog) AppLog->LogError(argument);
    platform::Ui().ShowMessage(argument, GetLangConstant("LANG_ERROR"), platform::MessageButtons::Ok,
                               platform::MessageIcon::Error);
  }
}

void TPreviewBridge::SetInitialZoom(const std::string& zoom) {
  if (zoomTaken_) return;
  const std::string text = platform::Trim(zoom);
  // A number written with "." only: the movie never writes a comma.
  const std::optional<double> value = platform::TryTextToFloat(text);
  if (text.find(',') != std::string::npos || !value || !std::isfinite(*value))
    throw platform::ConvertError("'" + zoom + "' is not a valid floating point value");
  view_.SetZoomFieldQuietly(WithSystemDecimalSeparator(text));
  zoomTaken_ = true;
}

void TPreviewBridge::SetPreviewPage(const std::string& page) {
  int value = 0;
  if (!TryParseInt(platform::Trim(page), value))
    throw platform::ConvertError("'" + page + "' is not a valid integer value");
  previewPage_ = value;
}

void TPreviewBridge::ShowFullscreenError() {
  platform::Ui().ShowMessage(GetLangConstant("LANG_CANT_FULLSCREEN"), GetLangConstant("LANG_INFO"),
                             platform::MessageButtons::Ok, platform::MessageIcon::Information);
}

void TPreviewBridge::LogFlashError(const std::string& code, const std::string& text) { WriteLog(code + ":" + text); }
