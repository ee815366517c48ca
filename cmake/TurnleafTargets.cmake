# tl_own_files(<var> <pattern>)
# The files of the calling folder and its sub-folders that match the pattern, leaving out every
# sub-folder with a CMakeLists.txt of its own (a library or test program of its own, such as ui/logic).
function(tl_own_files var pattern)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${pattern}")
  file(GLOB_RECURSE nested CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt")
  foreach(list_file ${nested})
    get_filename_component(folder "${list_file}" DIRECTORY)
    list(FILTER files EXCLUDE REGEX "^${folder}/")
  endforeach()
  set(${var} ${files} PARENT_SCOPE)
endfunction()

# tl_add_library(<target> DEPENDS <libs...> [EXCLUDE <files relative to the folder...>])
# One library per folder: every .cpp of the calling folder (and its sub-folders) belongs to it, apart
# from the files named after EXCLUDE (a program's entry).
function(tl_add_library target)
  cmake_parse_arguments(ARG "" "" "DEPENDS;EXCLUDE" ${ARGN})
  tl_own_files(sources "*.cpp")
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources "${CMAKE_CURRENT_SOURCE_DIR}/${excluded}")
  endforeach()
  # Headers are listed too, so a new header re-runs the configure step and Qt's moc sees it.
  tl_own_files(headers "*.h")
  if(NOT sources)
    # A layer that has no code yet still links, so the folders above it can name it.
    set(sources "${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp")
    file(WRITE "${sources}" "")
  endif()
  add_library(${target} STATIC ${sources} ${headers})
  target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
endfunction()

# Tests that start a browser (Chromium, or the Chromium inside Qt WebEngine) each take one of a few
# browser lanes, a ctest resource lock each: however large `ctest -j` is, no more browsers run at once
# than there are lanes (half the machine's cores, at least one), and the rest of the suite runs beside
# them. Lanes are handed out in turn, so a program's browser tests spread over all of them.
cmake_host_system_information(RESULT tl_cores QUERY NUMBER_OF_LOGICAL_CORES)
math(EXPR tl_lanes "${tl_cores} / 2")
if(tl_lanes LESS 1)
  set(tl_lanes 1)
endif()
set(TL_BROWSER_LANES ${tl_lanes} CACHE STRING "How many tests that start a browser may run at once")
set_property(GLOBAL PROPERTY TL_NEXT_BROWSER_LANE 0)

function(tl_next_browser_lane var)
  get_property(lane GLOBAL PROPERTY TL_NEXT_BROWSER_LANE)
  math(EXPR next "(${lane} + 1) % ${TL_BROWSER_LANES}")
  set_property(GLOBAL PROPERTY TL_NEXT_BROWSER_LANE ${next})
  set(${var} ${lane} PARENT_SCOPE)
endfunction()

# tl_browser_tests(<test names...>): tests added with add_test() that start a browser.
function(tl_browser_tests)
  foreach(test ${ARGN})
    tl_next_browser_lane(lane)
    set_tests_properties(${test} PROPERTIES RESOURCE_LOCK browser-lane-${lane})
  endforeach()
endfunction()

# tl_add_tests(<label> DEPENDS <libs...> [TIMEOUT <seconds>] [BROWSER <regex>] [PRINT <regex>])
# The tests of one folder: every .cpp under tests/<folder> becomes one GoogleTest program whose cases
# carry the folder's label, so `ctest -L <label>` runs them. Each case gets its own TURNLEAF_HOME.
# A case may run TIMEOUT seconds (600 unless given). Cases whose full name (Suite.Case) matches the
# BROWSER expression start a browser and take a browser lane. Cases matching the PRINT expression start
# printers of their own (CUPS's test printer) and also carry the label `print`.
function(tl_add_tests label)
  cmake_parse_arguments(ARG "" "TIMEOUT;BROWSER;PRINT" "DEPENDS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  tl_own_files(sources "*.cpp")
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" exe "test_${label}")
  add_executable(${exe} ${sources})
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  target_link_libraries(${exe} PRIVATE tl_test_support ${ARG_DEPENDS} GTest::gtest GTest::gmock)
  # DISABLED_ cases (pictures to look at, such as the dialog screenshots) stay out of ctest altogether.
  gtest_discover_tests(${exe}
    TEST_FILTER "-*.DISABLED_*"
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 300
    PROPERTIES LABELS "${label}" TIMEOUT ${ARG_TIMEOUT})
  if(ARG_BROWSER)
    # The cases are known only when ctest runs (the discovery above lists them into ${exe}_TESTS), so
    # the lanes are handed out then, by a script ctest reads after the discovery's own.
    tl_next_browser_lane(first)
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${exe}_browser_lanes.cmake")
    file(WRITE "${script}" "set(lane ${first})\n"
                           "foreach(test IN LISTS ${exe}_TESTS)\n"
                           "  if(test MATCHES [==[${ARG_BROWSER}]==])\n"
                           "    set_tests_properties(\"\${test}\" PROPERTIES RESOURCE_LOCK browser-lane-\${lane})\n"
                           "    math(EXPR lane \"(\${lane} + 1) % ${TL_BROWSER_LANES}\")\n"
                           "  endif()\n"
                           "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
  endif()
  if(ARG_PRINT)
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${exe}_print_labels.cmake")
    file(WRITE "${script}" "foreach(test IN LISTS ${exe}_TESTS)\n"
                           "  if(test MATCHES [==[${ARG_PRINT}]==])\n"
                           "    set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${label};print\")\n"
                           "  endif()\n"
                           "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
  endif()
endfunction()
