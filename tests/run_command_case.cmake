# Runs one command case and compares its standard output, standard error and exit status exactly.
# -DCOMMAND=program -DCASE=<folder>/<name> -DSOURCE=<source tree> -DOUTDIR=<scratch folder>
# [-DLEADING=<words before the case's arguments, separated by "|">]. The case's files are
# described in tests/commands/README.md: .args and .out must exist; without .err the expected
# standard error is empty, without .status the expected exit status is 0. With the environment's
# REDTRACE_UPDATE_CASES=1 the case's expected files are rewritten from what the command did, for
# review with git diff, and the case passes.
foreach(expected args out)
  if(NOT EXISTS ${CASE}.${expected})
    message(FATAL_ERROR "missing expected file ${CASE}.${expected}")
  endif()
endforeach()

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

if("$ENV{REDTRACE_UPDATE_CASES}" STREQUAL "1")
  configure_file(${OUTDIR}/stdout ${CASE}.out COPYONLY)
  file(SIZE ${OUTDIR}/stderr err_size)
  if(err_size EQUAL 0)
    file(REMOVE ${CASE}.err)
  else()
    configure_file(${OUTDIR}/stderr ${CASE}.err COPYONLY)
  endif()
  if(status STREQUAL "0")
    file(REMOVE ${CASE}.status)
  else()
    file(WRITE ${CASE}.status "${status}\n")
  endif()
  message(STATUS "updated ${CASE}: review the change with git diff")
  return()
endif()

# An absent .err is an empty standard error, an absent .status the exit status 0.
set(expected_err ${CASE}.err)
if(NOT EXISTS ${expected_err})
  set(expected_err ${OUTDIR}/expected-empty-stderr)
  file(WRITE ${expected_err} "")
endif()
set(expected_status 0)
if(EXISTS ${CASE}.status)
  file(STRINGS ${CASE}.status expected_status LIMIT_COUNT 1)
endif()

foreach(stream out err)
  set(actual ${OUTDIR}/std${stream})
  if(stream STREQUAL "out")
    set(expected ${CASE}.out)
  else()
    set(expected ${expected_err})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${expected} ${actual} RESULT_VARIABLE differs)
  if(differs)
    execute_process(COMMAND diff -u ${expected} ${actual})
    message(SEND_ERROR "std${stream} differs from ${CASE}.${stream}")
  endif()
endforeach()
if(NOT "${status}" STREQUAL "${expected_status}")
  message(SEND_ERROR "exit status ${status}, expected ${expected_status}")
endif()
