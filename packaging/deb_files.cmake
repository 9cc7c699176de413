# Run by CPack after it has installed each component into its staging
# folder and before it packs them.  For the .debs only, adds what Debian
# asks of every package: /usr/share/doc/PACKAGE/copyright and changelog.gz,
# and the man pages compressed.  The .tar.gz keeps the tree as
# cmake --install makes it.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

function(gzip_file file) # gzip -9n: no name or time stamp in the header
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
endfunction()

string(TIMESTAMP TAVRI_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
foreach(package IN LISTS CPACK_COMPONENTS_ALL)
  set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/${package}${CPACK_PACKAGING_INSTALL_PREFIX}")
  if(NOT IS_DIRECTORY "${root}")
    message(FATAL_ERROR "deb_files.cmake: no staging folder ${root}")
  endif()
  set(doc "${root}/share/doc/${package}")
  file(MAKE_DIRECTORY "${doc}")
  file(COPY_FILE "${CPACK_TAVRI_PACKAGING_DIR}/copyright" "${doc}/copyright")
  set(TAVRI_PACKAGE_NAME "${package}")
  configure_file("${CPACK_TAVRI_PACKAGING_DIR}/changelog.in" "${doc}/changelog" @ONLY)
  gzip_file("${doc}/changelog")
  file(GLOB pages "${root}/${CPACK_TAVRI_MANDIR}/man*/*.[1-9]")
  foreach(page IN LISTS pages)
    gzip_file("${page}")
  endforeach()
  file(CHMOD_RECURSE "${root}/share/doc"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
    DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
      WORLD_READ WORLD_EXECUTE)
  if(IS_DIRECTORY "${root}/${CPACK_TAVRI_MANDIR}")
    file(CHMOD_RECURSE "${root}/${CPACK_TAVRI_MANDIR}"
      FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
      DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
        WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
