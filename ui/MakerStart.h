#pragma once
// The start of TurnleafMaker's windows: the About window as the splash screen while the main window is
// made, the application title, and the main window, created but not yet shown. The splash is gone
// before this returns, so before the main window's show handler runs.
#include <memory>

class TMainForm;

std::unique_ptr<TMainForm> CreateMainWindowUnderSplash();
