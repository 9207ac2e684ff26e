# Copies the fixture tree (QEL_LATIN1_FIXTURE, files named *.in) to QEL_LATIN1_ROOT with its
# Chinese texts filled in, then runs the Latin-1 literal check on the copy. The faulty literals
# exist only in the copy, so no checker of the source tree trips over them.
set(INPATIENT "住院")
set(REFUND "退款")
set(MIDDLE "中")
set(ALL_DOCTORS "所有医生")
set(PATIENT "病人")
set(DISCHARGE "出院")
set(DEPOSIT "押金")
set(RECEIVE "收款")
file(REMOVE_RECURSE ${QEL_LATIN1_ROOT})
file(GLOB_RECURSE inputs RELATIVE ${QEL_LATIN1_FIXTURE} ${QEL_LATIN1_FIXTURE}/*.in)
foreach(f ${inputs})
  string(REGEX REPLACE "\\.in$" "" out "${f}")
  configure_file(${QEL_LATIN1_FIXTURE}/${f} ${QEL_LATIN1_ROOT}/${out} @ONLY)
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/QelLatin1Literals.cmake)
