#pragma once
// A main window that shows nothing, for tests of the commands that run beside the window's rules.
#include <filesystem>
#include <string>

#include "ui/logic/MainFormController.h"

class TQuietMainView : public IMainFormView {
 public:
  void LoadWindowIcon(const std::filesystem::path&) override {}
  void RunResize() override {}
  void ScreenSize(int& w, int& h) const override { w = 1000, h = 800; }
  void SetWindowSize(int, int) override {}
  void SetTitleText(const std::string&) override {}
  void SetChangeHintSuppressed(bool) override {}
  void StartUpdateCheck() override {}
  void FreeUpdateWindow() override {}
  IMovieHost* PreviewMovie() override { return nullptr; }
};
