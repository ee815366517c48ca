#include "ui/logic/LoadProjectState.h"

#include <algorithm>

#include "model/FormatLangText.h"
#include "model/UILang.h"
#include "production/LoadProjectThread.h"

namespace {

// The UI language's text, or the English one when the language file lacks the key.
std::string LangText(const char* key, const char* english) {
  std::string text = GetLangConstant(key);
  return text.empty() ? english : text;
}

}  // namespace

void TLoadProjectState::OnProgress(intptr_t done, intptr_t total) {
  if (total <= 0) return;
  const int64_t percent = static_cast<int64_t>(done) * 100 / static_cast<int64_t>(total);
  percent_ = static_cast<int>(std::clamp<int64_t>(percent, 0, 100));
}

void TLoadProjectState::OnDone() {
  if (!Closed()) result_ = platform::kIdOk;
}

void TLoadProjectState::OnFailed() {
  if (!Closed()) result_ = platform::kIdCancel;
}

void TLoadProjectState::OnCancel(TLoadProjectThread* thread) {
  if (Closed()) return;
  if (thread) thread->Cancel();
  result_ = platform::kIdCancel;
}

TLoadProjectState::TOutcome TLoadProjectState::Outcome(const TLoadProjectThread& thread) {
  TOutcome outcome;
  if (thread.Loaded()) {
    outcome.result = platform::kIdOk;
    return outcome;
  }
  const std::string error = thread.ErrorText();
  if (!error.empty()) {
    outcome.message = FormatLangText(
        LangText("LANG_LOAD_FAILED", "The project \"%s\" could not be opened; nothing was loaded.\n\n%s"),
        thread.FileName, error);
    outcome.caption = LangText("LANG_ERROR", "Error");
    outcome.icon = platform::MessageIcon::Error;
  } else {
    outcome.message =
        FormatLangText(LangText("LANG_LOAD_CANCELLED", "Opening the project \"%s\" was cancelled; nothing was loaded."),
                       thread.FileName);
    outcome.caption = LangText("LANG_INFO", "Information");
    outcome.icon = platform::MessageIcon::Information;
  }
  return outcome;
}

int TLoadProjectState::Report(const TOutcome& outcome) {
  if (!outcome.message.empty())
    platform::Ui().ShowMessage(outcome.message, outcome.caption, platform::MessageButtons::Ok, outcome.icon);
  return outcome.result;
}
