# qel_collect(VAR dir...): every .cpp directly in each dir and its sub-folders,
# except sub-folders named "widgets" (they belong to the widget library).
function(qel_collect var)
  set(result)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_SOURCE_DIR}/${dir})
      file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
      foreach(f ${found})
        file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/${dir} ${f})
        if(NOT dir MATCHES "widgets$" AND rel MATCHES "(^|/)widgets/")
          continue()
        endif()
        list(APPEND result ${f})
      endforeach()
    endif()
  endforeach()
  set(${var} ${result} PARENT_SCOPE)
endfunction()

# Fails the configure step when a headless target links a widget module.
function(qel_forbid_widgets target)
  get_target_property(libs ${target} LINK_LIBRARIES)
  foreach(l ${libs})
    if(l MATCHES "Qt6::(Widgets|Gui|PrintSupport|Charts|Svg)")
      message(FATAL_ERROR "${target} must stay headless but links ${l}")
    endif()
  endforeach()
endfunction()

# Test code is compiled without optimisation: the code under test lives in the libraries,
# built as everywhere else, and a test unit compiles about three times faster at -O0.
function(qel_test_compile_options target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# qel_add_test_area(name dir): one GoogleTest binary for the .cpp files of a tests folder,
# one ctest entry per binary (-DQEL_TEST_EACH_CASE=ON: one per case, for `ctest -R <case>`).
function(qel_add_test_area name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE qel_test_main ${ARGN})
  qel_test_compile_options(${name})
  if(TARGET qel_test_pch)
    target_precompile_headers(${name} REUSE_FROM qel_test_pch)
  endif()
  # The binary finds its fixtures (tests/<area>/data) at run time through the build folder's
  # qel-paths.txt (tests/support/source_paths.h): no per-binary compile definition, so every
  # test binary shares one precompiled header and no object depends on the clone's path.
  file(RELATIVE_PATH rel_dir ${CMAKE_SOURCE_DIR} ${dir})
  set_property(GLOBAL APPEND PROPERTY QEL_TEST_AREAS "area.${name}=${rel_dir}")
  set(soak_props "")
  if(name STREQUAL "test_soak")
    # Long runs against the stand-in server: labelled "soak", left out with `-LE soak`.
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/peers/appserver/test_client.cpp)
    set(soak_props LABELS soak)
  endif()
  if(QEL_TEST_EACH_CASE)
    # Listing a binary's tests starts Qt; on a loaded two-core machine that outlasted the
    # default five seconds.
    if(soak_props)
      list(APPEND soak_props TIMEOUT 600)
    endif()
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES ${soak_props} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  else()
    # One entry per binary: a case in a process of its own paid start-up, a server and a
    # login every time, half the test time on two cores. Larger binaries start first.
    list(LENGTH srcs cost)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ${soak_props} TIMEOUT 3600 COST ${cost}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endfunction()

# Qt's moc step keeps a stamp whose only real inputs are the files it scanned last time, so
# a reconfigure that globbed a new Q_OBJECT header left it out until a clean build. When a
# target's source list changes, the stamp is removed and the step runs again.
function(qel_autogen_tracks_sources target)
  get_target_property(srcs ${target} SOURCES)
  list(JOIN srcs "\n" content)
  set(list_file ${CMAKE_BINARY_DIR}/autogen_sources/${target}.txt)
  set(previous "")
  if(EXISTS ${list_file})
    file(READ ${list_file} previous)
  endif()
  if(NOT previous STREQUAL "${content}\n")
    file(WRITE ${list_file} "${content}\n")
    # The autogen folder lies in the target's own binary folder (client/, tests/, ...).
    get_target_property(target_bin ${target} BINARY_DIR)
    file(REMOVE ${target_bin}/${target}_autogen/timestamp)
  endif()
endfunction()
