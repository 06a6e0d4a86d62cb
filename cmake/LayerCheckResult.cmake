# Tells one layer check's compile, as the shared build of the checks left it:
# prints what the compiler said, and fails when it did not build.
#   -DRESULT=path of the result, without .log or .status
if(NOT EXISTS ${RESULT}.status)
    message(FATAL_ERROR "not compiled: the build of the layer checks stopped before it")
endif()
file(READ ${RESULT}.log log)
file(STRINGS ${RESULT}.status status)
message("${log}")
if(NOT status STREQUAL "0")
    message(FATAL_ERROR "does not build (exit status ${status})")
endif()
