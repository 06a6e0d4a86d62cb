# cmake -DCLANG_FORMAT=... -DROOT=... -P CheckFormat.cmake
# Fails when a C++ file of ours differs from what .clang-format makes of it;
# the files are listed when the test runs, so a new one is checked too.
file(GLOB_RECURSE files
    "${ROOT}/src/*.cpp" "${ROOT}/src/*.h"
    "${ROOT}/tests/*.cpp" "${ROOT}/tests/*.h"
    "${ROOT}/bench/*.cpp" "${ROOT}/bench/*.h"
    "${ROOT}/fuzz/*.cpp" "${ROOT}/fuzz/*.h")
execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror ${files}
    WORKING_DIRECTORY "${ROOT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Not formatted as .clang-format says: run ${CLANG_FORMAT} -i on the files above")
endif()
list(LENGTH files count)
message(STATUS "${count} files formatted as .clang-format says")
