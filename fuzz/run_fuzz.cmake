# A fixed, short fuzz run for the test suite: libFuzzer from the committed
# seed corpus with a fixed seed and number of executions, in a scratch
# corpus directory emptied first (libFuzzer adds new inputs to the first
# directory it is given; the committed one stays as it is).
#   cmake -DFUZZER=<exe> -DSEEDS=<dir> -DWORK=<dir> -DRUNS=<n> -P run_fuzz.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/corpus" "${WORK}/artifacts")
execute_process(
  COMMAND "${FUZZER}" -runs=${RUNS} -seed=1 -max_len=2048 -timeout=30 -rss_limit_mb=2048
          -print_final_stats=1 -artifact_prefix=${WORK}/artifacts/ "${WORK}/corpus" "${SEEDS}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tavri_vendra_fuzz failed (${status}); the failing input is in ${WORK}/artifacts")
endif()
