# tl_drop_nested_folders(<list variable>)
# Removes from the list the files that lie in a sub-folder of the current folder holding its own
# CMakeLists.txt: such a folder is a library (or test program) of its own.
function(tl_drop_nested_folders var)
  file(GLOB_RECURSE nested LIST_DIRECTORIES false CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt")
  set(files ${${var}})
  foreach(list_file ${nested})
    get_filename_component(dir "${list_file}" DIRECTORY)
    list(FILTER files EXCLUDE REGEX "^${dir}/")
  endforeach()
  set(${var} ${files} PARENT_SCOPE)
endfunction()

# tl_add_library(<target> DEPENDS <libs...>)
# One library per folder: every .cpp of the calling folder (and its sub-folders) belongs to it, except
# the sub-folders that are libraries of their own (they hold a CMakeLists.txt).
function(tl_add_library target)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  # Headers are listed too, so a new header re-runs the configure step and Qt's moc sees it.
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  tl_drop_nested_folders(sources)
  tl_drop_nested_folders(headers)
  if(NOT sources)
    # A layer that has no code yet still links, so the folders above it can name it.
    set(sources "${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp")
    file(WRITE "${sources}" "")
  endif()
  add_library(${target} STATIC ${sources} ${headers})
  target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
endfunction()

# tl_add_tests(<label> DEPENDS <libs...>)
# The tests of one folder: every .cpp under tests/<folder> becomes one GoogleTest program whose cases
# carry the folder's label, so `ctest -L <label>` runs them. Each case gets its own TURNLEAF_HOME.
function(tl_add_tests label)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  tl_drop_nested_folders(sources)
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" exe "test_${label}")
  add_executable(${exe} ${sources})
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  target_link_libraries(${exe} PRIVATE tl_test_support ${ARG_DEPENDS} GTest::gtest GTest::gmock)
  gtest_discover_tests(${exe}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${label}" TIMEOUT 300)
endfunction()
