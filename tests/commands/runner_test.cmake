# The command case runner itself: an absent .err is an empty standard error and an absent .status
# the exit status 0, a missing .out fails, and REDTRACE_UPDATE_CASES=1 rewrites a case's files.
# Usage: cmake -DRUNNER=<run_command_case.cmake> -DWORK=<scratch folder> -P runner_test.cmake
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/loud.sh "printf 'out\\n'; printf 'err\\n' >&2; exit 3\n")
file(WRITE ${WORK}/quiet.sh "printf 'out\\n'\n")

# Runs the case WORK/<name> with the script; sets <result> to the runner's exit status.
function(run_case result name script update)
  set(env)
  if(update)
    set(env REDTRACE_UPDATE_CASES=1)
  else()
    set(env REDTRACE_UPDATE_CASES=)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env}
      ${CMAKE_COMMAND} -DCOMMAND=sh -DCASE=${WORK}/${name} -DSOURCE=${WORK} -DOUTDIR=${WORK}/out-${name}
      -DLEADING=${WORK}/${script} -P ${RUNNER}
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  set(${result} ${status} PARENT_SCOPE)
endfunction()

function(expect_file path content)
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "${path} is missing")
  endif()
  file(READ ${path} actual)
  if(NOT actual STREQUAL content)
    message(FATAL_ERROR "${path} holds '${actual}', expected '${content}'")
  endif()
endfunction()

function(expect_status actual expected what)
  if((expected EQUAL 0 AND NOT actual EQUAL 0) OR (NOT expected EQUAL 0 AND actual EQUAL 0))
    message(FATAL_ERROR "${what}: the runner exited ${actual}")
  endif()
endfunction()

# A loud case written from scratch by the update mode, then passing as written.
file(WRITE ${WORK}/loud.args "")
file(WRITE ${WORK}/loud.out "stale\n")
run_case(status loud loud.sh TRUE)
expect_status(${status} 0 "update mode")
expect_file(${WORK}/loud.out "out\n")
expect_file(${WORK}/loud.err "err\n")
expect_file(${WORK}/loud.status "3\n")
run_case(status loud loud.sh FALSE)
expect_status(${status} 0 "the updated loud case")
# Without .err, standard error must be empty; without .status, the status must be 0.
file(REMOVE ${WORK}/loud.err)
run_case(status loud loud.sh FALSE)
expect_status(${status} 1 "a case without .err whose command writes to standard error")
file(WRITE ${WORK}/loud.err "err\n")
file(REMOVE ${WORK}/loud.status)
run_case(status loud loud.sh FALSE)
expect_status(${status} 1 "a case without .status whose command exits 3")

# A quiet case: the update mode removes an .err and a .status that no longer apply.
file(WRITE ${WORK}/quiet.args "")
file(WRITE ${WORK}/quiet.out "out\n")
file(WRITE ${WORK}/quiet.err "old\n")
file(WRITE ${WORK}/quiet.status "2\n")
run_case(status quiet quiet.sh FALSE)
expect_status(${status} 1 "a quiet case expecting an error and status 2")
run_case(status quiet quiet.sh TRUE)
expect_status(${status} 0 "update mode on the quiet case")
if(EXISTS ${WORK}/quiet.err OR EXISTS ${WORK}/quiet.status)
  message(FATAL_ERROR "the update mode left an empty .err or a .status of 0")
endif()
run_case(status quiet quiet.sh FALSE)
expect_status(${status} 0 "the updated quiet case")

# A case without .out fails, whatever the command prints.
file(REMOVE ${WORK}/quiet.out)
run_case(status quiet quiet.sh FALSE)
expect_status(${status} 1 "a case without .out")
message(STATUS "the command case runner checks and updates as it should")
