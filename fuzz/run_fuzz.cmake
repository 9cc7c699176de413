# A fixed, short fuzz run for the test suite: libFuzzer from the committed
# seed corpus with a fixed seed and number of executions, in a scratch
# corpus directory emptied first (libFuzzer adds new inputs to the first
# directory it is given; the committed one stays as it is).
#   cmake -DFUZZER=<exe> -DSEEDS=<dir> -DWORK=<dir> -DRUNS=<n> [-DMAX_LEN=<bytes>] -P run_fuzz.cmake
if(NOT DEFINED MAX_LEN)
  set(MAX_LEN 2048)
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/corpus" "${WORK}/artifacts")
execute_process(
  COMMAND "${FUZZER}" -runs=${RUNS} -seed=1 -max_len=${MAX_LEN} -timeout=30 -rss_limit_mb=2048
          -print_final_stats=1 -artifact_prefix=${WORK}/artifacts/ "${WORK}/corpus" "${SEEDS}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  get_filename_component(name "${FUZZER}" NAME)
  message(FATAL_ERROR "${name} failed (${status}); the failing input is in ${WORK}/artifacts")
endif()
