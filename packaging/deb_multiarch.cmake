# Run by CPack after it has made the packages.  Writes "Multi-Arch: same"
# into the control file of each .deb named in CPACK_TAVRI_MULTIARCH_SAME
# (the library and its development files, whose files all lie in the
# multiarch folder or are the same on every architecture), so that they
# can be installed for several architectures at once.  The package is
# unpacked with dpkg-deb -R and built again with the same compression and
# owners.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name "${deb}" NAME)
  string(REGEX REPLACE "_.*" "" package "${name}")
  if(NOT package IN_LIST CPACK_TAVRI_MULTIARCH_SAME)
    continue()
  endif()
  set(tree "${deb}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb -R "${deb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  file(READ "${tree}/DEBIAN/control" control)
  if(NOT control MATCHES "(^|\n)Multi-Arch:")
    string(REGEX REPLACE "(^|\n)(Architecture: [^\n]*\n)" "\\1\\2Multi-Arch: same\n"
      control "${control}")
    if(NOT control MATCHES "\nMulti-Arch: same\n")
      message(FATAL_ERROR "deb_multiarch.cmake: no Architecture field in ${name}")
    endif()
    file(WRITE "${tree}/DEBIAN/control" "${control}")
  endif()
  execute_process(COMMAND dpkg-deb --root-owner-group -Zxz -b "${tree}" "${deb}"
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
