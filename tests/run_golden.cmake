# Runs one command and compares its standard output, standard error and exit status exactly.
file(MAKE_DIRECTORY ${OUTDIR})
set(stdin_args)
if(STDIN)
  set(stdin_args INPUT_FILE ${STDIN})
endif()
execute_process(COMMAND ${COMMAND} ${ARGS}
  WORKING_DIRECTORY ${WORKDIR}
  ${stdin_args}
  OUTPUT_FILE ${OUTDIR}/stdout
  ERROR_FILE ${OUTDIR}/stderr
  RESULT_VARIABLE status)
set(failed FALSE)
foreach(stream out err)
  if(stream STREQUAL "out")
    set(actual ${OUTDIR}/stdout)
  else()
    set(actual ${OUTDIR}/stderr)
  endif()
  set(expected ${EXPECT}.${stream})
  if(NOT EXISTS ${expected})
    file(WRITE ${OUTDIR}/empty "")
    set(expected ${OUTDIR}/empty)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${expected} ${actual} RESULT_VARIABLE differs)
  if(differs)
    execute_process(COMMAND diff -u ${expected} ${actual})
    message(SEND_ERROR "std${stream} differs from ${expected}")
    set(failed TRUE)
  endif()
endforeach()
if(NOT "${status}" STREQUAL "${STATUS}")
  message(SEND_ERROR "exit status ${status}, expected ${STATUS}")
endif()
