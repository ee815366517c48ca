# `cmake --install`: the two programs in bin/, the data files they read (res/, skin/, UILanguages/, as staged
# beside the binaries) in share/turnleaf/, where the programs find them when run from bin/, and the
# desktop entry with its icon, and the project files' type for the desktop's file type database
# (`update-mime-database <prefix>/share/mime` makes it known, as a distribution package's trigger does).
# An installed program writes only under the user's XDG folders.
include(GNUInstallDirs)

install(TARGETS TurnleafMaker TurnleafPlayer RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
foreach(tree res skin UILanguages)
  install(DIRECTORY "${TL_STAGE_DIR}/${tree}" DESTINATION "${CMAKE_INSTALL_DATADIR}/turnleaf"
          USE_SOURCE_PERMISSIONS)
endforeach()
install(FILES "${CMAKE_SOURCE_DIR}/ui/desktop/turnleaf-maker.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${CMAKE_SOURCE_DIR}/ui/desktop/turnleaf-maker.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/mime/packages")
install(FILES "${CMAKE_SOURCE_DIR}/ui/desktop/turnleaf-maker.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
