# Builds every layer check in one build run that goes on past failures:
# most of them must fail. Each check's source is touched first, so that each
# is compiled again and leaves a fresh result; the run itself always passes,
# and each check's test reads its own result.
#   -DBUILD_DIR= -DCONFIG= -DCHECK_DIR= -DCHECKS=a,b,... -DKEEP_GOING=a,b (the build tool's own)
string(REPLACE "," ";" checks "${CHECKS}")
string(REPLACE "," ";" keep_going "${KEEP_GOING}")
foreach(check IN LISTS checks)
    file(REMOVE ${CHECK_DIR}/${check}.log ${CHECK_DIR}/${check}.status)
    file(TOUCH ${CHECK_DIR}/${check}.cpp)
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --config ${CONFIG} --target ${checks}
                        -- ${keep_going}
                OUTPUT_QUIET ERROR_QUIET)
