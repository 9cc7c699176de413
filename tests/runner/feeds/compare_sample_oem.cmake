# The committed sample ephemeris (data/iss-sample-oem.txt and .xml) is what
# make_sample_oem writes today.
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${MAKER} ${WORK}/iss-sample-oem.txt ${WORK}/iss-sample-oem.xml
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_sample_oem failed: ${status}")
endif()
foreach(name iss-sample-oem.txt iss-sample-oem.xml)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${name} ${DATA}/${name}
                  RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "data/${name} is not what make_sample_oem writes "
                        "(make_sample_oem data/iss-sample-oem.txt data/iss-sample-oem.xml)")
  endif()
endforeach()
