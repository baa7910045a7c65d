# The include check of velk6/program (cmake/VelkProgramLayer.cmake) run on a
# folder made for each case: a header with one include line. The cases it
# must refuse, each named in its message, and those it must let through.
#
#   cmake -DGUARD=<the check> -DSCRATCH=<an empty folder> -P this file
cmake_minimum_required(VERSION 3.25)

set(refused
  "#include \"velk6/documents/recorddocuments.h\""
  "#include <velk6/tablewindow/gridwindow.h>"
  "  #  include \"velk6/editing/editinghost.h\""
  "#include \"./velk6/entrybar/entrybar.h\""
  "#include \"../documents/docslot.h\""
  "#include \"../../velk6/reports/runstate.h\""
  "#include \"./../tablewindow/tablewindowhost.h\""
  "#include \"velk6/program/../documents/docslot.h\""
  "#include \"../program/services.h\""
  "#include <../shell/mainwindow.h>")
set(passed
  "#include \"velk6/program/services.h\""
  "#include \"services.h\""
  "#include \"platform/db/connection.h\""
  "#include \"common/lockfile.h\""
  "#include <QString>"
  "// #include \"../documents/docslot.h\" (a comment names no header)")

set(failures "")
set(n 0)
foreach(kind refused passed)
  foreach(line IN LISTS ${kind})
    math(EXPR n "${n} + 1")
    set(dir "${SCRATCH}/case${n}")
    file(REMOVE_RECURSE "${dir}")
    file(WRITE "${dir}/slotuser.h" "#pragma once\n${line}\n")
    execute_process(COMMAND ${CMAKE_COMMAND} -DPROGRAM_DIR=${dir} -P ${GUARD}
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    string(STRIP "${line}" named)
    string(FIND "${out}" "slotuser.h: ${named}" at)
    if(kind STREQUAL "refused" AND (rc EQUAL 0 OR at EQUAL -1))
      list(APPEND failures "let through or not named: ${line}\n${out}")
    elseif(kind STREQUAL "passed" AND NOT rc EQUAL 0)
      list(APPEND failures "refused: ${line}\n${out}")
    endif()
  endforeach()
endforeach()
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "${n} cases as they should be")
