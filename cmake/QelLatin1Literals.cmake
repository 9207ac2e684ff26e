# Latin-1 literals hold ASCII only. Sources are UTF-8: a Chinese text inside
# QLatin1String("..."), QLatin1StringView("..."), QLatin1Char('...'), QString::fromLatin1("...")
# or "..."_L1 is read byte by byte as Latin-1, so it never equals the text it shows and every
# comparison with it is false. Write such texts with QStringLiteral or u"...". Escapes ("\xb0")
# are left alone: they are written in ASCII and say which byte they mean.
# qel_check_latin1_literals(root) fails the configure step naming every such literal with its
# file and line. The same file runs as a script (cmake -DQEL_LATIN1_ROOT=dir -P
# QelLatin1Literals.cmake) for its test.

# Appends "file:line: literal" to the list named out for each hit, hits in the order of the
# text (a literal may stand more than once).
function(qel_latin1_name_lines f text hits out)
  set(found ${${out}})
  set(offset 0)
  foreach(h ${hits})
    string(SUBSTRING "${text}" ${offset} -1 rest)
    string(FIND "${rest}" "${h}" at)
    math(EXPR at "${offset} + ${at}")
    string(SUBSTRING "${text}" 0 ${at} before)
    string(REGEX MATCHALL "\n" breaks "${before}")
    list(LENGTH breaks line)
    math(EXPR line "${line} + 1")
    string(REGEX REPLACE "[ \t\r\n]+" " " shown "${h}")
    list(APPEND found "${f}:${line}: ${shown}")
    string(LENGTH "${h}" length)
    math(EXPR offset "${at} + ${length}")
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(qel_latin1_literal_violations root out)
  set(found)
  set(globs)
  foreach(dir platform core controls framework client modules peers connectors tools charts
      tests bench fuzz)
    foreach(ext h hpp cpp cc cxx)
      list(APPEND globs ${root}/${dir}/*.${ext})
    endforeach()
  endforeach()
  file(GLOB_RECURSE files RELATIVE ${root} ${globs})
  # A literal is one line long: a string of plain characters and escapes, or a character.
  set(str "\"([^\"\\\\\n]|\\\\.)*\"")
  set(chr "'([^'\\\\\n]|\\\\.)*'")
  set(ws "[ \t\r\n]*")
  # A byte outside printable ASCII (tab aside): what a UTF-8 text brings.
  set(high "[^\t -~]")
  set(bad_str "\"([^\"\\\\\n]|\\\\.)*${high}([^\"\\\\\n]|\\\\.)*\"")
  set(bad_chr "'([^'\\\\\n]|\\\\.)*${high}([^'\\\\\n]|\\\\.)*'")
  # Both start with a plain word, which keeps the search fast ("Latin1(" is fromLatin1).
  set(call "Latin1(String|StringView)?${ws}[({]${ws}(${str}${ws})*${bad_str}")
  set(char "Latin1Char${ws}[({]${ws}${bad_chr}")
  set(udl "${bad_str}_L1")
  foreach(f ${files})
    file(READ ${root}/${f} text)
    string(FIND "${text}" "Latin1" latin1)
    string(FIND "${text}" "_L1" l1)
    if(latin1 EQUAL -1 AND l1 EQUAL -1)
      continue()
    endif()
    set(hits)
    if(NOT latin1 EQUAL -1)
      string(REGEX MATCHALL "${call}|${char}" hits "${text}")
      qel_latin1_name_lines("${f}" "${text}" "${hits}" found)
    endif()
    if(NOT l1 EQUAL -1)
      string(REGEX MATCHALL "${udl}" hits "${text}")
      qel_latin1_name_lines("${f}" "${text}" "${hits}" found)
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(qel_check_latin1_literals root)
  qel_latin1_literal_violations(${root} bad)
  if(bad)
    list(JOIN bad "\n  " text)
    message(FATAL_ERROR "Latin-1 literals holding non-ASCII text (always unequal to the text "
      "they show; write QStringLiteral or u\"...\"):\n  ${text}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED QEL_LATIN1_ROOT)
  qel_check_latin1_literals(${QEL_LATIN1_ROOT})
endif()
