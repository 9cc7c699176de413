# What `cmake --install` puts under the prefix (cmake/tavri_layout.cmake
# names the folders), the man page, the files through which other plug-ins
# build against the stand-in host (pkg-config and CMake package), and the
# packages (`cmake --build build --target package`: a .deb and a .tar.gz).
# Benchmarks, soak, fuzz and test programs are not installed.

include(CMakePackageConfigHelpers)

# Installs each "name|file" entry of entries (file under TAVRI_NODE_MODULES)
# as destination/name.
function(tavri_install_from_node_modules entries destination)
  foreach(entry IN LISTS entries)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 name)
    list(GET parts 1 file)
    install(FILES "${TAVRI_NODE_MODULES}/${file}"
      DESTINATION ${destination} RENAME ${name})
  endforeach()
endfunction()

# Without the browser files the install stops at once, saying what is
# missing and how to get it, before anything is put in place.
if(TAVRI_MISSING_BROWSER_FILES)
  install(CODE "message(FATAL_ERROR [==[${TAVRI_BROWSER_FILES_ADVICE}]==])")
endif()

# ---- Programs and libraries ---------------------------------------------
install(TARGETS tavri-run RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS tavri EXPORT tavriTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tavri)
install(TARGETS tavri_vendra LIBRARY DESTINATION ${TAVRI_PLUGIN_INSTALL_DIR})
install(FILES include/tavri.h standin_host/tavri_host.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tavri)

# ---- Data: the viewer's page, browser code, land, scene description ------
install(DIRECTORY web/ DESTINATION ${TAVRI_DATA_INSTALL_DIR}/web)
install(FILES standin_host/scene_description.json DESTINATION ${TAVRI_DATA_INSTALL_DIR})
tavri_install_from_node_modules("${TAVRI_VENDOR_FILES}" ${TAVRI_DATA_INSTALL_DIR}/vendor)

# ---- Documentation and licences -----------------------------------------
install(FILES README.md packaging/THIRD-PARTY.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
tavri_install_from_node_modules("${TAVRI_VENDOR_LICENSES}" ${CMAKE_INSTALL_DOCDIR}/licenses)

# ---- Man page: generated from --help and --version by help2man, with the
# hand-written sections of packaging/tavri-run.h2m --------------------------
find_program(HELP2MAN help2man REQUIRED)
set(TAVRI_MAN_PAGE "${PROJECT_BINARY_DIR}/man/tavri-run.1")
add_custom_command(OUTPUT "${TAVRI_MAN_PAGE}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${PROJECT_BINARY_DIR}/man"
  COMMAND ${CMAKE_COMMAND} "-DHELP2MAN=${HELP2MAN}" "-DPROGRAM=$<TARGET_FILE:tavri-run>"
    "-DINCLUDE=${PROJECT_SOURCE_DIR}/packaging/tavri-run.h2m" "-DOUTPUT=${TAVRI_MAN_PAGE}"
    -P "${PROJECT_SOURCE_DIR}/cmake/tavri_man_page.cmake"
  DEPENDS tavri-run "${PROJECT_SOURCE_DIR}/packaging/tavri-run.h2m"
    "${PROJECT_SOURCE_DIR}/cmake/tavri_man_page.cmake"
  COMMENT "Writing the man page tavri-run(1)"
  VERBATIM)
add_custom_target(tavri-run-man ALL DEPENDS "${TAVRI_MAN_PAGE}")
install(FILES "${TAVRI_MAN_PAGE}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# ---- pkg-config: every path relative to the .pc file's own folder -------
file(RELATIVE_PATH TAVRI_PREFIX_FROM_PKGCONFIG
  "${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig" "${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "/$" "" TAVRI_PREFIX_FROM_PKGCONFIG "${TAVRI_PREFIX_FROM_PKGCONFIG}")
configure_file(packaging/tavri.pc.in "${PROJECT_BINARY_DIR}/packaging/tavri.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/packaging/tavri.pc"
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# ---- CMake package: find_package(tavri) gives tavri::tavri ----------------
set(TAVRI_CMAKE_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/tavri")
install(EXPORT tavriTargets NAMESPACE tavri:: DESTINATION ${TAVRI_CMAKE_INSTALL_DIR})
configure_package_config_file(packaging/tavriConfig.cmake.in
  "${PROJECT_BINARY_DIR}/packaging/tavriConfig.cmake"
  INSTALL_DESTINATION ${TAVRI_CMAKE_INSTALL_DIR}
  PATH_VARS TAVRI_PLUGIN_INSTALL_DIR)
write_basic_package_version_file("${PROJECT_BINARY_DIR}/packaging/tavriConfigVersion.cmake"
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/packaging/tavriConfig.cmake"
  "${PROJECT_BINARY_DIR}/packaging/tavriConfigVersion.cmake"
  DESTINATION ${TAVRI_CMAKE_INSTALL_DIR})

# ---- Packages -------------------------------------------------------------
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_PACKAGE_NAME "tavri-run")
set(CPACK_PACKAGE_VENDOR "tavri_vendra developers")
set(CPACK_PACKAGE_CONTACT "tavri_vendra developers <tavri-vendra@example.org>")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ISS display plug-in of the tavri scene host, with its runner")
set(CPACK_PACKAGE_DESCRIPTION [=[
tavri_vendra reads International Space Station telemetry from a sibling
telemetry plug-in, keeps the orbit between samples with a Kepler
propagator, turns it into the Earth-fixed frame and moves the nodes of a
tavri scene. tavri-run loads it into a stand-in host, feeds it from a
simulation, an element set, recorded or live telemetry, and writes the node
values, the host log, a ground-track map and an accuracy report, or shows
the scene live in a web browser. The stand-in host library libtavri, its
headers, pkg-config and CMake files let other plug-ins build and test
against it.]=])
set(CPACK_STRIP_FILES ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "science")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY "=")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# ldconfig runs through dpkg's trigger when libtavri is installed or removed.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${PROJECT_SOURCE_DIR}/packaging/triggers")
set(CPACK_DEBIAN_COMPRESSION_TYPE "xz")
# Debian's own files of the .deb (copyright, changelog, compressed man page).
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/packaging/deb_files.cmake")
set(CPACK_TAVRI_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")
set(CPACK_TAVRI_MANDIR "${CMAKE_INSTALL_MANDIR}")
include(CPack)
