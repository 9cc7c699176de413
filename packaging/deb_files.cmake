# Run by CPack after it has installed the tree into its staging folder and
# before it packs it.  For the .deb only, adds what Debian asks of every
# package: /usr/share/doc/PACKAGE/copyright and changelog.gz, and the man
# page compressed.  The .tar.gz keeps the tree as cmake --install makes it.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT EXISTS "${root}/bin/tavri-run")
  message(FATAL_ERROR "deb_files.cmake: no ${root}/bin/tavri-run")
endif()

function(gzip_file file) # gzip -9n: no name or time stamp in the header
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
endfunction()

set(doc "${root}/share/doc/${CPACK_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${doc}")
file(COPY_FILE "${CPACK_TAVRI_PACKAGING_DIR}/copyright" "${doc}/copyright")
string(TIMESTAMP TAVRI_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file("${CPACK_TAVRI_PACKAGING_DIR}/changelog.in" "${doc}/changelog" @ONLY)
gzip_file("${doc}/changelog")
file(GLOB pages "${root}/${CPACK_TAVRI_MANDIR}/man*/*.[1-9]")
foreach(page IN LISTS pages)
  gzip_file("${page}")
endforeach()
file(CHMOD_RECURSE "${root}/share/doc" "${root}/${CPACK_TAVRI_MANDIR}"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
  DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
