# velk_target_defaults(<target>): warnings and common settings for our own code.
function(velk_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
endfunction()

# velk_qt_libraries_first(<program>): Qt's libraries and the C++ runtime named
# first among the program's libraries. The loader looks a symbol up library
# by library in that order, and the thousands that Qt's libraries take from
# one another and from the runtime are then found before it searches the
# database, workbook and print libraries the program needs as well (about a
# millisecond of every start).
function(velk_qt_libraries_first target)
  target_link_options(${target} PRIVATE "SHELL:-Wl,--push-state,--no-as-needed $<TARGET_FILE:Qt6::Widgets> \
$<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Core> -lstdc++ -lgcc_s -Wl,--pop-state")
endfunction()

# velk_add_test(<name> SOURCES ... LIBS ...): one GoogleTest executable run by
# ctest, under the offscreen platform and with a private program folder.
function(velk_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  velk_target_defaults(${name})
  target_compile_definitions(${name} PRIVATE
    VELK_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    VELK_PROGRAM_DIR_BUILD="${VELK_PROGRAM_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
endfunction()

# velk_add_fuzz(<name> SOURCES ... LIBS ...): a libFuzzer target, built only
# with -DVELK_BUILD_FUZZ=ON and clang, into build/fuzz. Every fuzz target lives
# in tests/fuzz/<area>/ and is added this way; the libraries it links are
# instrumented as a whole (see the top CMakeLists). Never part of ctest.
function(velk_add_fuzz name)
  if(NOT VELK_BUILD_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  velk_target_defaults(${name})
endfunction()

# velk_add_subfolders(): adds every subfolder of the current source folder
# that has a CMakeLists.txt of its own.
function(velk_add_subfolders)
  file(GLOB dirs LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(dir ${dirs})
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
