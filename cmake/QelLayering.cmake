# The layering rules of the source tree, checked when the build is configured:
# - the runtime layers under platform/ include nothing from core/, controls/, framework/,
#   client/ or modules/ (the stand-in peers peers/appserver and peers/paypeer speak
#   the client's protocol and may use core/);
# - headless core/ (outside widgets/ folders and core/ui) includes nothing from controls/,
#   framework/, client/ or modules/;
# - the capture-device layer connectors/imaging/capture stands on Qt alone: it includes
#   nothing from platform/, core/, controls/, framework/, client/, modules/ or the connector
#   around it.
# qel_check_layering(root) fails the configure step naming every offending line. The same
# file runs as a script (cmake -DQEL_LAYERING_ROOT=dir -P QelLayering.cmake) for its test.

function(qel_layering_violations root out)
  set(found)
  file(GLOB_RECURSE files RELATIVE ${root} ${root}/platform/*.h ${root}/platform/*.cpp
    ${root}/core/*.h ${root}/core/*.cpp ${root}/connectors/imaging/capture/*.h
    ${root}/connectors/imaging/capture/*.cpp)
  foreach(f ${files})
    if(f MATCHES "^connectors/imaging/capture/")
      set(forbidden "platform|core|controls|framework|client|modules|connectors")
    elseif(f MATCHES "^platform/(appserver|paypeer)/")
      continue()
    elseif(f MATCHES "^platform/")
      set(forbidden "core|controls|framework|client|modules")
    elseif(f MATCHES "(^|/)widgets/" OR f MATCHES "^core/ui/")
      continue()
    else()
      set(forbidden "controls|framework|client|modules")
    endif()
    file(STRINGS ${root}/${f} lines
      REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](${forbidden})/")
    # The capture layer's own headers are the connectors/ includes it may use.
    list(FILTER lines EXCLUDE REGEX "[\"<]connectors/imaging/capture/")
    foreach(l ${lines})
      string(STRIP "${l}" l)
      list(APPEND found "${f}: ${l}")
    endforeach()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(qel_check_layering root)
  qel_layering_violations(${root} bad)
  if(bad)
    list(JOIN bad "\n  " text)
    message(FATAL_ERROR "Upward includes break the layering:\n  ${text}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED QEL_LAYERING_ROOT)
  qel_check_layering(${QEL_LAYERING_ROOT})
endif()
