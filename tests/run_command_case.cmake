# Runs one command case and compares its standard output, standard error and exit status exactly.
# -DCOMMAND=program -DCASE=<folder>/<name> -DSOURCE=<source tree> -DOUTDIR=<scratch folder>
# [-DLEADING=<words before the case's arguments, separated by "|">]. The case's files are
# described in tests/commands/README.md; every expected file must exist.
set(failed FALSE)
foreach(expected args out err status)
  if(NOT EXISTS ${CASE}.${expected})
    message(SEND_ERROR "missing expected file ${CASE}.${expected}")
    set(failed TRUE)
  endif()
endforeach()
if(failed)
  return()
endif()

# One argument per line.
file(READ ${CASE}.args text)
string(REGEX REPLACE "\n$" "" text "${text}")
if(text STREQUAL "")
  set(args)
else()
  string(REPLACE "\n" ";" args "${text}")
endif()
if(LEADING)
  string(REPLACE "|" ";" leading "${LEADING}")
  list(PREPEND args ${leading})
endif()

get_filename_component(workdir ${CASE} DIRECTORY)
if(EXISTS ${CASE}.cwd)
  file(STRINGS ${CASE}.cwd cwd LIMIT_COUNT 1)
  set(workdir ${SOURCE}/${cwd})
endif()
set(stdin_args)
if(EXISTS ${CASE}.stdin)
  file(STRINGS ${CASE}.stdin input LIMIT_COUNT 1)
  if(NOT IS_ABSOLUTE ${input})
    set(input ${SOURCE}/${input})
  endif()
  set(stdin_args INPUT_FILE ${input})
endif()

file(REMOVE_RECURSE ${OUTDIR})
file(MAKE_DIRECTORY ${OUTDIR})
file(WRITE ${OUTDIR}/stdout "")
set(stdout_file ${OUTDIR}/stdout)
if(EXISTS ${CASE}.full)
  set(stdout_file /dev/full)
endif()
execute_process(COMMAND ${COMMAND} ${args}
  WORKING_DIRECTORY ${workdir}
  ${stdin_args}
  OUTPUT_FILE ${stdout_file}
  ERROR_FILE ${OUTDIR}/stderr
  RESULT_VARIABLE status)

foreach(stream out err)
  set(actual ${OUTDIR}/std${stream})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${CASE}.${stream} ${actual} RESULT_VARIABLE differs)
  if(differs)
    execute_process(COMMAND diff -u ${CASE}.${stream} ${actual})
    message(SEND_ERROR "std${stream} differs from ${CASE}.${stream}")
  endif()
endforeach()
file(STRINGS ${CASE}.status expected_status LIMIT_COUNT 1)
if(NOT "${status}" STREQUAL "${expected_status}")
  message(SEND_ERROR "exit status ${status}, expected ${expected_status}")
endif()
