#pragma once
// Numbers of the messages that worker threads send or post to windows through platform/messages.
// Every layer takes them from here so sender and receiver agree. WM_USER is the first number free
// for a program's own messages; the numbers are kept as the program has always used them.
namespace AppMessages {
constexpr int WM_USER = 1024;
}

// Both import threads (sent) -> main window: a page was added (wParam thumbnail path, lParam page name).
constexpr int WM_PAGE_IMPORTED = 3037;

// PDF import thread -> PDF import dialog.
constexpr int WM_IMPORT_SWF_BEGIN = 2024;
constexpr int WM_IMPORT_SWF_PROGRESS = 2025;
constexpr int WM_IMPORT_IMAGE_BEGIN = 2027;
constexpr int WM_IMPORT_IMAGE_PROGRESS = 2028;
constexpr int WM_IMPORT_DONE = 2029;
constexpr int WM_IMPORT_TEXT_PROGRESS = 2031;
constexpr int WM_IMPORT_SPLIT_BEGIN = 2032;
constexpr int WM_IMPORT_SPLIT_PROGRESS = 2033;
// The run ended on an error (sent; lParam a const char* UTF-8 reason): the dialog need not wait for a done.
constexpr int WM_IMPORT_FAILED = 2034;

// Other-file import thread -> import progress dialog.
constexpr int WM_IMPORT_FILE_PROGRESS = AppMessages::WM_USER + 2010;  // 3034
constexpr int WM_IMPORT_FILES_DONE = AppMessages::WM_USER + 2011;     // 3035
constexpr int WM_IMPORT_FILES_CANCEL = AppMessages::WM_USER + 2012;   // 3036

// Publishing thread (posted) -> publish progress dialog.
constexpr int CM_PUBLISH_PROGRESS = 3024;
constexpr int CM_PUBLISH_FINISH = 3025;
constexpr int CM_PUBLISH_CANCEL = 3026;
// The run ended on an error (wParam, lParam 0); the publishing thread's ErrorText() says why.
constexpr int CM_PUBLISH_FAILED = 3027;

// Project container writer (sent) -> publish progress dialog.
constexpr int WM_SAVE_PROGRESS = AppMessages::WM_USER + 2020;  // 3044
constexpr int WM_SAVE_DONE = AppMessages::WM_USER + 2021;      // 3045

// Project container reader (sent) -> project-load dialog, player window.
constexpr int WM_LOAD_PROGRESS = AppMessages::WM_USER + 600;  // 1624: wParam done, lParam total (100)
constexpr int WM_LOAD_DONE = AppMessages::WM_USER + 601;      // 1625
constexpr int WM_LOAD_TITLE = AppMessages::WM_USER + 602;     // 1626: lParam a const char* UTF-8 title
// Both loader threads (sent) -> project-load dialog, player window: the load failed; lParam a const char* UTF-8 reason.
constexpr int WM_LOAD_FAILED = AppMessages::WM_USER + 603;  // 1627

// Download thread -> update dialog.
constexpr int WM_DOWNLOAD_PROGRESS = 1524;   // posted: bytes received, bytes expected
constexpr int WM_DOWNLOAD_DONE = 1525;       // posted
constexpr int WM_DOWNLOAD_BEGIN = 1526;      // posted
constexpr int WM_DOWNLOAD_FILE_DONE = 1527;  // sent: lParam a const char* target file name

static_assert(WM_IMPORT_FILE_PROGRESS == 3034 && WM_SAVE_PROGRESS == 3044 && WM_LOAD_PROGRESS == 1624);
