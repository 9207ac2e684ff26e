# The layering rules of the source tree, checked when the build is configured. Each layer
# includes only itself and the layers below it (platform < core < controls < framework <
# client, modules):
# - platform/ includes nothing from another project folder;
# - headless core/ includes nothing from controls/, charts/ or above; its widget parts
#   (widgets/ folders and core/ui) may use controls/ and charts/, nothing from framework/ or
#   above;
# - controls/ includes nothing from framework/ or above, framework/ nothing from client/ or
#   modules/, client/ nothing from modules/;
# - a module (modules/<name>/) includes its own folder, modules/shared/, the layers below
#   and the public headers of the shared libraries listed in QEL_SHARED_MODULE_HEADERS,
#   never another module's folders; modules/shared/ includes only itself and the layers
#   below;
# - the stand-in peers under peers/ speak the client's protocol with its codec: they may use
#   platform/ and core/ only;
# - the capture-device layer connectors/imaging/capture stands on Qt alone: it includes
#   nothing from platform/, core/, controls/, framework/, client/, modules/ or the connector
#   around it;
# - no include climbs with "../", wherever it starts ("modules/lab/../ward/x.h" too): every
#   include names its path from the top of the tree, so the rules above see where it leads.
# qel_check_layering(root) fails the configure step naming every offending line. The same
# file runs as a script (cmake -DQEL_LAYERING_ROOT=dir -P QelLayering.cmake) for its test.

# Static libraries that several modules carry but that live in the subsystem owning them:
# their public headers, which any module may include.
set(QEL_SHARED_MODULE_HEADERS
  # qelbillingshared: scan-code payment, discount schemes, item library
  "modules/inpatient/billing/shared/[^/]+\\.h"
  # qelcycleplan: the cycle plan windows
  "modules/inpatient/orders/cycleplan/[^/]+\\.h"
  # qelstaffdialog: the staff-record dialog and the dialog steps it rests on
  "modules/master/people/(staff_dialog|account_password|account_fields)\\.h"
  "modules/master/dictionaries/dict_dialog\\.h")

function(qel_layering_violations root out)
  set(found)
  set(globs)
  foreach(dir platform core controls framework client modules peers
      connectors/imaging/capture)
    list(APPEND globs ${root}/${dir}/*.h ${root}/${dir}/*.cpp)
  endforeach()
  file(GLOB_RECURSE files RELATIVE ${root} ${globs})
  set(above_core "framework|client|modules|peers|connectors|tools")
  foreach(f ${files})
    set(module "")
    set(own "")
    if(f MATCHES "^connectors/imaging/capture/")
      set(forbidden "platform|core|controls|framework|client|modules|peers|connectors|tools")
    elseif(f MATCHES "^platform/")
      set(forbidden "core|controls|charts|${above_core}")
    elseif(f MATCHES "^peers/([^/]+)/")
      set(own "peers/${CMAKE_MATCH_1}")
      set(forbidden "controls|charts|${above_core}")
    elseif(f MATCHES "^core/(.*/)?widgets/" OR f MATCHES "^core/ui/")
      set(forbidden "${above_core}")
    elseif(f MATCHES "^core/")
      set(forbidden "controls|charts|${above_core}")
    elseif(f MATCHES "^controls/")
      set(forbidden "${above_core}")
    elseif(f MATCHES "^framework/")
      set(forbidden "client|modules|peers|connectors|tools")
    elseif(f MATCHES "^client/")
      set(forbidden "modules|peers|connectors|tools")
    elseif(f MATCHES "^modules/([^/]+)/")
      set(module ${CMAKE_MATCH_1})
      set(own "modules/(${module}|shared)")
      set(forbidden "client|modules|peers|connectors|tools")
    else()
      continue()
    endif()
    set(directive "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    set(climbs "([^\">]*/)?\\.\\./")
    file(STRINGS ${root}/${f} lines REGEX "${directive}((${forbidden})/|${climbs})")
    # What a forbidden prefix may still name here.
    set(allowed)
    if(f MATCHES "^connectors/imaging/capture/")
      # The capture layer's own headers are the connectors/ includes it may use.
      list(APPEND allowed "connectors/imaging/capture/")
    endif()
    if(own)
      list(APPEND allowed "${own}/")
    endif()
    if(module AND NOT module STREQUAL "shared")
      foreach(h ${QEL_SHARED_MODULE_HEADERS})
        list(APPEND allowed "${h}[\">]")
      endforeach()
    endif()
    foreach(l ${lines})
      # An include that climbs is refused wherever it starts: its start says nothing about
      # where it leads.
      set(ok FALSE)
      if(NOT l MATCHES "${directive}${climbs}")
        foreach(a ${allowed})
          if(l MATCHES "${directive}${a}")
            set(ok TRUE)
            break()
          endif()
        endforeach()
      endif()
      if(NOT ok)
        string(STRIP "${l}" l)
        list(APPEND found "${f}: ${l}")
      endif()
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
