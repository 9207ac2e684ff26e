# The layering rules of the source tree, checked when the build is configured. Each layer
# includes only itself and the layers below it (platform < core < controls < framework <
# client, modules):
# - platform/ includes nothing from another project folder;
# - headless core/ includes nothing from controls/, charts/ or above; its widget parts
#   (widgets/ folders and core/ui) may use controls/ and charts/, nothing from framework/ or
#   above;
# - the DICOM picture library charts/ (Qt Gui, no widgets) includes only itself and platform/
#   outside its widgets/ folders;
# - controls/ includes nothing from framework/ or above, framework/ nothing from client/ or
#   modules/, client/ nothing from modules/;
# - a module (modules/<name>/) includes its own folder, modules/shared/, the layers below
#   and the public headers of the shared libraries listed in QEL_SHARED_MODULE_HEADERS,
#   never another module's folders; modules/shared/ includes only itself and the layers
#   below;
# - the stand-in peers under peers/ speak the client's protocol with its codec: they may use
#   platform/ and core/ only;
# - the capture-device layer connectors/imaging/capture stands on Qt alone: it includes
#   nothing from platform/, core/, controls/, charts/, framework/, client/, modules/ or the
#   connector around it; a connector (connectors/<name>/) includes its own folder and the
#   layers up to framework/, nothing from charts/, client/, modules/, peers/ or tools/;
# - the programs under tools/ include their own folder, never another tool's, client/,
#   modules/, peers/ or connectors/: the print service tools/printsvc uses platform/, core/
#   and framework/ only; the connectivity check tools/probe, which links qelcore alone, only
#   platform/ and headless core/ (no widgets/ folders, no core/ui);
# - no include climbs with "../", wherever it starts ("modules/lab/../ward/x.h" too), or
#   starts at "/": every include names its path from the top of the tree, so the rules above
#   see where it leads. A path given by a macro (#include NAME) is refused for the same
#   reason.
# A directive counts however it is written: after comments on its line (one may run over
# lines), as #include_next or #import, with %: for #, with its path on a line continued by a
# backslash. One inside a comment or a raw string is none. The directives are read from the
# text: the compiler's dependency lists exist only after a build, and running the
# preprocessor over the tree would take the configure step far longer.
# qel_check_layering(root) fails the configure step naming every offending directive with its
# file and line. The same file runs as a script (cmake -DQEL_LAYERING_ROOT=dir -P
# QelLayering.cmake) for its test.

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

include(${CMAKE_CURRENT_LIST_DIR}/QelSourceText.cmake)

# The text with each line continued by a backslash joined to the next, as the compiler joins
# them before it looks for directives. The newlines move to the end of the joined line, so
# every line still starts on the line it starts on in the file.
function(qel_layering_join_lines text out)
  set(previous "")
  while(NOT text STREQUAL previous)
    set(previous "${text}")
    string(REGEX REPLACE "\\\\[ \t\r]*\n(([^\n]*[^\\\\ \t\r\n])?[ \t\r]*)\n" "\\1\n\n" text
      "${text}")
  endwhile()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(qel_layering_violations root out)
  set(found)
  set(projects platform core controls charts framework client modules peers connectors tools)
  list(JOIN projects "|" projects_regex)
  set(globs)
  foreach(dir ${projects})
    foreach(ext h hpp cpp cc cxx)
      list(APPEND globs ${root}/${dir}/*.${ext})
    endforeach()
  endforeach()
  file(GLOB_RECURSE files RELATIVE ${root} ${globs})
  set(above_core "framework|client|modules|peers|connectors|tools")
  # Folders of widget code, which only qelframework holds.
  set(widgets "core/ui|core/([^/]*/)*widgets|platform/([^/]*/)*widgets")
  # Blanks and comments may stand between the parts of a directive; a comment may span lines.
  set(sp "[ \t]*(/\\*[^*]*\\*+([^*/][^*]*\\*+)*/[ \t]*)*")
  # A directive starts its line: "#" or "%:", then a name, then what it includes.
  set(directive "\n${sp}[#%]:?${sp}i[nm][a-z_]*${sp}[^\n]*")
  foreach(f ${files})
    set(module "")
    set(own "")
    if(f MATCHES "^connectors/imaging/capture/")
      set(own "connectors/imaging/capture")
      set(forbidden "platform|core|controls|charts|${above_core}")
    elseif(f MATCHES "^connectors/(([^/]+)/)?")
      set(own "${CMAKE_MATCH_2}")
      if(own)
        set(own "connectors/${own}")
      endif()
      set(forbidden "charts|client|modules|peers|connectors|tools")
    elseif(f MATCHES "^platform/")
      set(forbidden "core|controls|charts|${above_core}")
    elseif(f MATCHES "^peers/(([^/]+)/)?")
      set(own "${CMAKE_MATCH_2}")
      if(own)
        set(own "peers/${own}")
      endif()
      set(forbidden "controls|charts|${above_core}")
    elseif(f MATCHES "^core/(.*/)?widgets/" OR f MATCHES "^core/ui/")
      set(forbidden "${above_core}")
    elseif(f MATCHES "^core/")
      set(forbidden "controls|charts|${above_core}")
    elseif(f MATCHES "^charts/")
      set(own "charts")
      set(forbidden "core|controls|charts|${above_core}|${widgets}")
    elseif(f MATCHES "^controls/")
      set(forbidden "${above_core}")
    elseif(f MATCHES "^framework/")
      set(forbidden "client|modules|peers|connectors|tools")
    elseif(f MATCHES "^client/")
      set(forbidden "modules|peers|connectors|tools")
    elseif(f MATCHES "^modules/(([^/]+)/)?")
      set(module "${CMAKE_MATCH_2}")
      if(module)
        set(own "modules/(${module}|shared)")
      endif()
      set(forbidden "client|modules|peers|connectors|tools")
    elseif(f MATCHES "^tools/probe/")
      set(own "tools/probe")
      set(forbidden "controls|charts|${above_core}|${widgets}")
    elseif(f MATCHES "^tools/printsvc/")
      set(own "tools/printsvc")
      set(forbidden "controls|charts|client|modules|peers|connectors|tools")
    elseif(f MATCHES "^tools/(([^/]+)/)?")
      set(own "${CMAKE_MATCH_2}")
      if(own)
        set(own "tools/${own}")
      endif()
      set(forbidden "client|modules|peers|connectors|tools")
    else()
      continue()
    endif()
    # What a forbidden prefix may still name here.
    set(allowed)
    if(own)
      list(APPEND allowed "${own}/")
    endif()
    if(module AND NOT module STREQUAL "shared")
      foreach(h ${QEL_SHARED_MODULE_HEADERS})
        list(APPEND allowed "${h}$")
      endforeach()
    endif()
    # A plain include of a path that leaves the project, or enters a folder none of whose
    # parts is forbidden, or the file's own, is settled by one filter; the rest is read
    # directive by directive. Project paths are marked with "@" for it.
    string(MD5 key "${forbidden} ${own}")
    set(key "qel_layering_plain_${key}")
    if(NOT DEFINED ${key})
      set(open)
      foreach(top ${projects})
        if(NOT "|${forbidden}|" MATCHES "\\|${top}[|/]")
          list(APPEND open ${top})
        endif()
      endforeach()
      list(JOIN open "|" open)
      set(begins "[^@\"<>./]")
      if(open)
        string(APPEND begins "|@(${open})/")
      endif()
      if(own)
        string(APPEND begins "|@${own}/")
      endif()
      set(${key} "^\n[ \t]*#[ \t]*include[ \t]*[\"<](${begins})([^\"<>./]|[./][^\"<>./])*[\">]")
    endif()
    file(READ ${root}/${f} text)
    string(REGEX MATCH "\\\\[ \t\r]*\n" continued "${text}")
    if(continued)
      qel_layering_join_lines("${text}\n" text)
    endif()
    # A newline first: every directive then follows one.
    set(text "\n${text}")
    string(REGEX MATCHALL "${directive}" directives "${text}")
    # Directives travel in a list: no comment in them may hide a ";" that splits one, and no
    # bracket may join two.
    if(directives MATCHES "[][]|/\\*")
      string(REPLACE ";" "," text "${text}")
      string(REPLACE "[" "(" text "${text}")
      string(REPLACE "]" ")" text "${text}")
      string(REGEX MATCHALL "${directive}" directives "${text}")
    endif()
    string(REGEX REPLACE "([\"<])(${projects_regex})/" "\\1@\\2/" marked "${directives}")
    set(unsettled ${marked})
    list(FILTER unsettled EXCLUDE REGEX "${${key}}")
    set(refused)
    foreach(d ${unsettled})
      if(NOT d MATCHES "^(\n${sp}(#|%:)${sp}(include_next|include|import)${sp})")
        continue()
      endif()
      string(LENGTH "${CMAKE_MATCH_1}" length)
      string(SUBSTRING "${d}" ${length} -1 operand)
      set(bad TRUE)
      if(operand MATCHES "^(\"[^\"]*\"|<[^>]*>)")
        string(LENGTH "${CMAKE_MATCH_1}" length)
        math(EXPR length "${length} - 2")
        string(SUBSTRING "${CMAKE_MATCH_1}" 1 ${length} path)
        # Seen from the top of the tree, as the rules read it.
        string(REPLACE "@" "" path "${path}")
        string(REGEX REPLACE "/+" "/" path "${path}")
        string(REGEX REPLACE "^(\\./)+" "" path "${path}")
        string(REGEX REPLACE "/(\\./)+" "/" path "${path}")
        # An include that climbs, or starts at the root of the file system, is refused
        # wherever it starts: its start says nothing about where it leads.
        if(NOT path MATCHES "^/|(^|/)\\.\\.(/|$)")
          set(bad FALSE)
          if(path MATCHES "^(${forbidden})/")
            set(bad TRUE)
            foreach(a ${allowed})
              if(path MATCHES "^${a}")
                set(bad FALSE)
                break()
              endif()
            endforeach()
          endif()
        endif()
      endif()
      # Otherwise a name stands for the path: where it leads is known only to the compiler.
      if(bad)
        list(APPEND refused "${d}")
      endif()
    endforeach()
    if(NOT refused)
      continue()
    endif()
    # Where each refused directive stands: the directives are found in the order of the text.
    set(offset 0)
    foreach(d m IN ZIP_LISTS directives marked)
      string(SUBSTRING "${text}" ${offset} -1 rest)
      string(FIND "${rest}" "${d}" at)
      math(EXPR at "${offset} + ${at}")
      string(LENGTH "${d}" length)
      math(EXPR offset "${at} + ${length}")
      list(FIND refused "${m}" known)
      if(known EQUAL -1)
        continue()
      endif()
      # A directive inside a comment or a raw string is none.
      math(EXPR start "${at} + 1")
      qel_source_hidden(text ${start} hidden)
      if(hidden)
        continue()
      endif()
      if(d MATCHES "^(\n${sp})[#%]")
        string(LENGTH "${CMAKE_MATCH_1}" length)
      endif()
      math(EXPR at "${at} + ${length}")
      # The newline put first is no line of the file.
      qel_source_line(text ${at} line)
      math(EXPR line "${line} - 1")
      string(SUBSTRING "${d}" ${length} -1 shown)
      string(REGEX REPLACE
        "^((#|%:)${sp}[a-z_]+${sp}(\"[^\"]*\"|<[^>]*>|[A-Za-z_][A-Za-z0-9_]*)).*$" "\\1" shown
        "${shown}")
      string(REPLACE "\n" " " shown "${shown}")
      list(APPEND found "${f}:${line}: ${shown}")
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
