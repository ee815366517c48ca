# Every outside library the project links, found once here as imported targets.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED)

pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET pugixml)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(LIBTIFF REQUIRED IMPORTED_TARGET libtiff-4)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale)
# The sound element dialog plays a trial of the sound: decoded by FFmpeg, resampled, played by SDL.
pkg_check_modules(SWRESAMPLE REQUIRED IMPORTED_TARGET libswresample)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
# A dialog that grows under an X11 window manager asks the X server for the new size alone.
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
pkg_check_modules(LIBCURL REQUIRED IMPORTED_TARGET libcurl)
# The PDF renderer draws with Cairo; JPEG 2000 images are decoded by OpenJPEG.
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(OPENJP2 REQUIRED IMPORTED_TARGET libopenjp2)
# Colour profiles (ICCBased spaces, profiles inside JPEG and JPEG 2000 images) go through Little CMS.
pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2)
# Installed fonts are found through fontconfig; FreeType serves the font tests only, as a judge.
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
find_package(nlohmann_json 3 REQUIRED)

# giflib ships no pkg-config file on Debian 12.
find_path(GIF_INCLUDE_DIR gif_lib.h REQUIRED)
find_library(GIF_LIBRARY gif REQUIRED)
add_library(tl_giflib INTERFACE)
target_include_directories(tl_giflib INTERFACE "${GIF_INCLUDE_DIR}")
target_link_libraries(tl_giflib INTERFACE "${GIF_LIBRARY}")

# Printer output goes to CUPS; libcups2 ships no pkg-config file on Debian 12.
find_path(CUPS_INCLUDE_DIR cups/cups.h REQUIRED)
find_library(CUPS_LIBRARY cups REQUIRED)
add_library(tl_cups INTERFACE)
target_include_directories(tl_cups INTERFACE "${CUPS_INCLUDE_DIR}")
target_link_libraries(tl_cups INTERFACE "${CUPS_LIBRARY}")
