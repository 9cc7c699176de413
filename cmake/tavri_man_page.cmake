# cmake -DHELP2MAN=... -DPROGRAM=... -DINCLUDE=... -DOUTPUT=... -P tavri_man_page.cmake
#
# Writes tavri-run(1) from the program's --help and --version with help2man
# and the hand-written sections of INCLUDE; the help's closing "Exit
# status:" part, which help2man makes a subsection of OPTIONS, becomes the
# section EXIT STATUS that follows OPTIONS.
set(ENV{ASAN_OPTIONS} "detect_leaks=0")
execute_process(
  COMMAND "${HELP2MAN}" --no-info --section=1
    "--name=run the tavri_vendra plug-in in the stand-in tavri host"
    "--include=${INCLUDE}" "--output=${OUTPUT}.tmp" "${PROGRAM}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed (${status}) on ${PROGRAM}")
endif()
file(READ "${OUTPUT}.tmp" page)
string(FIND "${page}" ".SS \"Exit status:\"" at)
if(at LESS 0)
  message(FATAL_ERROR "${PROGRAM} --help has no \"Exit status:\" part")
endif()
string(REPLACE ".SS \"Exit status:\"" ".SH \"EXIT STATUS\"" page "${page}")
file(WRITE "${OUTPUT}" "${page}")
file(REMOVE "${OUTPUT}.tmp")
