# Keeps velk6/program below the subsystems of velk6: it may include the
# platform and common layers and its own headers, never another folder of
# velk6, and its library links no velk6 library. Every header is named from
# the top of the tree; an include that climbs with ".." ("../documents/...",
# "velk6/program/../tablewindow/...") could reach any folder and is refused
# as well.
#
# Run as a script (cmake -DPROGRAM_DIR=... [-DSTAMP=...] -P this file) it
# reads the includes of every source and header of the folder and fails,
# naming each include above it; the build runs it before velk6_program and
# the suite runs it again.
if(CMAKE_SCRIPT_MODE_FILE)
  set(include_line "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">]")
  file(GLOB files "${PROGRAM_DIR}/*.h" "${PROGRAM_DIR}/*.cpp")
  set(found "")
  foreach(f ${files})
    file(STRINGS "${f}" lines REGEX "${include_line}")
    get_filename_component(name "${f}" NAME)
    foreach(line ${lines})
      string(REGEX MATCH "${include_line}" ignored "${line}")
      set(path "${CMAKE_MATCH_1}")
      set(why "")
      if(path MATCHES "(^|/)\\.\\.(/|$)")
        set(why "a relative include")
      elseif(path MATCHES "^(\\./)*velk6/" AND NOT path MATCHES "^(\\./)*velk6/program/")
        set(why "a subsystem above it")
      endif()
      if(why)
        string(STRIP "${line}" line)
        list(APPEND found "  ${name}: ${line} (${why})")
      endif()
    endforeach()
  endforeach()
  if(found)
    list(JOIN found "\n" text)
    message(FATAL_ERROR "velk6/program includes a subsystem of velk6 above it or climbs out of its folder:\n${text}")
  endif()
  if(STAMP)
    file(TOUCH "${STAMP}")
  endif()
  return()
endif()

# velk_check_program_links(target): the target links no velk6 library,
# directly or through its interface; checked once every folder is read.
function(velk_check_program_links target)
  get_target_property(links ${target} LINK_LIBRARIES)
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  foreach(lib IN LISTS links interface)
    if(lib MATCHES "^velk6_")
      message(FATAL_ERROR "${target} links ${lib}: velk6/program lies below every subsystem of velk6")
    endif()
  endforeach()
endfunction()
