# The project's own code builds without warnings, and its own flows hold it
# to that: scripts/build.sh (and with it the test command and CI) configures
# with VELK_WERROR on, so that a new warning fails the build. A plain
# configure (a packager's Release build, say, with a compiler of other
# warnings) builds with the warnings shown and not failing. Code of others
# (Qt, GoogleTest, the system's headers, all included as system headers) is
# never held to it.
option(VELK_WERROR "Warnings in the project's own targets are errors" OFF)

# velk_target_defaults(<target>): warnings and common settings for our own code.
function(velk_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
  if(VELK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  else()
    # Changes nothing for the compiler, but keeps what such a build stores in
    # ccache apart from the builds with -Werror (see the top CMakeLists).
    target_compile_options(${target} PRIVATE -Wno-error)
  endif()
  set_property(TARGET ${target} PROPERTY VELK_DEFAULTS ON)
endfunction()

# velk_check_target_defaults(): every library and executable built from the
# tree's sources takes the settings above; one that does not is named and the
# configuration fails (its warnings would pass unseen). Run once every folder
# is read.
function(velk_check_target_defaults)
  set(missing "")
  set(dirs "${PROJECT_SOURCE_DIR}")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
        get_target_property(done ${t} VELK_DEFAULTS)
        if(NOT done)
          file(RELATIVE_PATH where "${PROJECT_SOURCE_DIR}" "${dir}")
          list(APPEND missing "  ${t} (${where}/CMakeLists.txt)")
        endif()
      endif()
    endforeach()
  endwhile()
  if(missing)
    list(JOIN missing "\n" text)
    message(FATAL_ERROR "Targets built without velk_target_defaults (warnings unchecked):\n${text}")
  endif()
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

# velk_add_test(<name> SOURCES ... LIBS ... [TIMEOUT seconds]): one GoogleTest
# executable run by ctest, under the offscreen platform and with a private
# program folder. TIMEOUT bounds each of its tests where the test command's
# default would not hold (a test that waits on a bound of the product).
function(velk_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  velk_target_defaults(${name})
  target_compile_definitions(${name} PRIVATE
    VELK_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    VELK_PROGRAM_DIR_BUILD="${VELK_PROGRAM_DIR}")
  # One variable a property: gtest_discover_tests writes every element of
  # PROPERTIES as a word of its own, so that a list of two variables given to
  # ENVIRONMENT would leave the second out of the test's environment.
  set(env ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ENVIRONMENT_MODIFICATION "LC_ALL=set:C.UTF-8")
  if(ARG_TIMEOUT)
    gtest_discover_tests(${name}
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT ${ARG_TIMEOUT} ${env})
  else()
    gtest_discover_tests(${name}
      DISCOVERY_TIMEOUT 60
      PROPERTIES ${env})
  endif()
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

# velk_shared_testdata(<test> ...): the shared test data beside the project's
# tree (read-only files, such as the Jet samples) named to the tests as
# VELK_SHARED_TEST_DATA_DIR. A tree checked out one folder deeper finds it
# as well; a clone without it uses the copy kept in tests/data/shared;
# VELK_SHARED_TEST_DATA overrides.
set(_velk_shared_candidates "${CMAKE_SOURCE_DIR}/../shared/testdata" "${CMAKE_SOURCE_DIR}/../../shared/testdata"
                            "${CMAKE_SOURCE_DIR}/tests/data/shared")
set(_velk_shared_found "${CMAKE_SOURCE_DIR}/../shared/testdata")
foreach(_candidate ${_velk_shared_candidates})
  if(EXISTS "${_candidate}/jet")
    get_filename_component(_velk_shared_found "${_candidate}" ABSOLUTE)
    break()
  endif()
endforeach()
set(VELK_SHARED_TEST_DATA "${_velk_shared_found}" CACHE PATH "The shared test data (Jet samples)")
function(velk_shared_testdata)
  foreach(target ${ARGN})
    target_compile_definitions(${target} PRIVATE VELK_SHARED_TEST_DATA_DIR="${VELK_SHARED_TEST_DATA}")
  endforeach()
endfunction()

# velk_stalled_reader(<test> ...): the Jet reader that never ends by itself
# (tests/common/stalledreader) named to the tests as VELK_STALLED_READER and
# built before them, for jetsamples::putStalledReader.
function(velk_stalled_reader)
  foreach(target ${ARGN})
    target_compile_definitions(${target} PRIVATE VELK_STALLED_READER="$<TARGET_FILE:stalled_jetread>")
    add_dependencies(${target} stalled_jetread)
  endforeach()
endfunction()
