# What `cmake --install` puts under the prefix (cmake/tavri_layout.cmake
# names the folders), the man page, the files through which other plug-ins
# build against the stand-in host (pkg-config and CMake package), and the
# packages (`cmake --build build --target package`: three .debs and one
# .tar.gz).  Benchmarks, soak, fuzz and test programs are not installed.
#
# Every file belongs to one of three components, which are Debian's split
# of the project into packages:
#   libtavri1     the stand-in host library (libtavri.so.1 and its file)
#   libtavri-dev  its headers, the libtavri.so link, pkg-config, CMake files
#   tavri-run     the runner, the plug-in module, the data, man page, docs

include(CMakePackageConfigHelpers)

# Installs each "name|file" entry of entries (file under TAVRI_NODE_MODULES)
# as destination/name.
function(tavri_install_from_node_modules entries destination)
  foreach(entry IN LISTS entries)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 name)
    list(GET parts 1 file)
    install(FILES "${TAVRI_NODE_MODULES}/${file}"
      DESTINATION ${destination} RENAME ${name} COMPONENT tavri-run)
  endforeach()
endfunction()

# Without the browser files the install stops at once, saying what is
# missing and how to get it, before anything is put in place.
if(TAVRI_MISSING_BROWSER_FILES)
  install(CODE "message(FATAL_ERROR [==[${TAVRI_BROWSER_FILES_ADVICE}]==])")
endif()

# ---- Programs and libraries ---------------------------------------------
install(TARGETS tavri-run RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tavri-run)
install(TARGETS tavri EXPORT tavriTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT libtavri1
    NAMELINK_COMPONENT libtavri-dev)
install(TARGETS tavri_vendra LIBRARY DESTINATION ${TAVRI_PLUGIN_INSTALL_DIR} COMPONENT tavri-run)
install(FILES include/tavri.h standin_host/tavri_host.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tavri COMPONENT libtavri-dev)

# ---- Data: the viewer's page, browser code, land, scene description, the
# sample element sets ------------------------------------------------------
install(DIRECTORY web/ DESTINATION ${TAVRI_DATA_INSTALL_DIR}/web COMPONENT tavri-run)
install(FILES standin_host/scene_description.json DESTINATION ${TAVRI_DATA_INSTALL_DIR}
  COMPONENT tavri-run)
# The samples only: the script that writes a sample's XML twin stays in the source.
install(DIRECTORY data/ DESTINATION ${TAVRI_DATA_INSTALL_DIR}/data COMPONENT tavri-run
  PATTERN "*.py" EXCLUDE)
tavri_install_from_node_modules("${TAVRI_VENDOR_FILES}" ${TAVRI_DATA_INSTALL_DIR}/vendor)

# ---- Documentation and licences -----------------------------------------
install(FILES README.md packaging/THIRD-PARTY.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
  COMPONENT tavri-run)
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs COMPONENT tavri-run)
tavri_install_from_node_modules("${TAVRI_VENDOR_LICENSES}" ${CMAKE_INSTALL_DOCDIR}/licenses)
install(FILES packaging/licenses/LICENSE.CLI11 packaging/licenses/LICENSE.nlohmann-json
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/licenses COMPONENT tavri-run)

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
install(FILES "${TAVRI_MAN_PAGE}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tavri-run)

# ---- pkg-config: every path relative to the .pc file's own folder -------
file(RELATIVE_PATH TAVRI_PREFIX_FROM_PKGCONFIG
  "${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig" "${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "/$" "" TAVRI_PREFIX_FROM_PKGCONFIG "${TAVRI_PREFIX_FROM_PKGCONFIG}")
configure_file(packaging/tavri.pc.in "${PROJECT_BINARY_DIR}/packaging/tavri.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/packaging/tavri.pc"
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT libtavri-dev)

# ---- CMake package: find_package(tavri) gives tavri::tavri ----------------
set(TAVRI_CMAKE_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/tavri")
install(EXPORT tavriTargets NAMESPACE tavri:: DESTINATION ${TAVRI_CMAKE_INSTALL_DIR}
  COMPONENT libtavri-dev)
configure_package_config_file(packaging/tavriConfig.cmake.in
  "${PROJECT_BINARY_DIR}/packaging/tavriConfig.cmake"
  INSTALL_DESTINATION ${TAVRI_CMAKE_INSTALL_DIR}
  PATH_VARS TAVRI_PLUGIN_INSTALL_DIR)
write_basic_package_version_file("${PROJECT_BINARY_DIR}/packaging/tavriConfigVersion.cmake"
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/packaging/tavriConfig.cmake"
  "${PROJECT_BINARY_DIR}/packaging/tavriConfigVersion.cmake"
  DESTINATION ${TAVRI_CMAKE_INSTALL_DIR} COMPONENT libtavri-dev)

# ---- Packages -------------------------------------------------------------
# Three .debs, one a component, as Debian splits a library from its users;
# one .tar.gz of the whole tree.
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_PACKAGE_NAME "tavri-run")
set(CPACK_PACKAGE_VENDOR "tavri_vendra developers")
set(CPACK_PACKAGE_CONTACT "tavri_vendra developers <tavri-vendra@example.org>")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_COMPONENTS_ALL libtavri1 libtavri-dev tavri-run)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A shlibs file for each package with a shared library (libtavri1 alone).
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE "xz")

# libtavri1: the library, its shlibs file ("libtavri 1 libtavri1 (>= 1.0.0)")
# and the ldconfig trigger.
set(CPACK_DEBIAN_LIBTAVRI1_PACKAGE_NAME "libtavri1")
set(CPACK_DEBIAN_LIBTAVRI1_PACKAGE_SECTION "libs")
set(CPACK_DEBIAN_LIBTAVRI1_PACKAGE_CONTROL_EXTRA "${PROJECT_SOURCE_DIR}/packaging/triggers")
set(CPACK_DEBIAN_LIBTAVRI1_DESCRIPTION [=[stand-in tavri scene host library
libtavri serves the plug-in interface of the tavri 3-D scene host (named
shared data, a scene of named nodes, the host clock and log, plug-in loading)
and lets a host program or a test drive it. tavri-run runs the tavri_vendra
plug-in in it; other plug-ins are built and tested against it.]=])

# libtavri-dev: what a plug-in or host program is built with.
set(CPACK_DEBIAN_LIBTAVRI-DEV_PACKAGE_NAME "libtavri-dev")
set(CPACK_DEBIAN_LIBTAVRI-DEV_PACKAGE_SECTION "libdevel")
set(CPACK_DEBIAN_LIBTAVRI-DEV_PACKAGE_DEPENDS "libtavri1 (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_LIBTAVRI-DEV_DESCRIPTION [=[stand-in tavri scene host library - development files
The headers of the tavri plug-in interface (tavri.h) and of the stand-in
host (tavri_host.h), the libtavri.so link, and the pkg-config and CMake
package files (find_package(tavri)) through which a plug-in of the tavri
scene host is built and tested against libtavri.]=])

# tavri-run: the runner and the plug-in it runs.  Its dependency on
# libtavri1 is written here because dpkg-shlibdeps cannot see the shlibs of
# a package built beside it; the others come from dpkg-shlibdeps.
set(CPACK_DEBIAN_TAVRI-RUN_PACKAGE_NAME "tavri-run")
set(CPACK_DEBIAN_TAVRI-RUN_PACKAGE_SECTION "science")
set(CPACK_DEBIAN_TAVRI-RUN_PACKAGE_DEPENDS "libtavri1 (>= ${PROJECT_VERSION})")
# dpkg-shlibdeps runs in the component's staging folder; the library it
# needs to read lies in the sibling folder of libtavri1.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "../libtavri1/usr/${CMAKE_INSTALL_LIBDIR}")
set(CPACK_DEBIAN_TAVRI-RUN_DESCRIPTION [=[ISS display plug-in of the tavri scene host, with its runner
tavri_vendra reads International Space Station telemetry from a sibling
telemetry plug-in, keeps the orbit between samples with a Kepler
propagator, turns it into the Earth-fixed frame and moves the nodes of a
tavri scene. tavri-run loads it into the stand-in host libtavri, feeds it
from a simulation, an element set, recorded or live telemetry, and writes
the node values, the host log, a ground-track map and an accuracy report,
or shows the scene live in a web browser.]=])

# Each .deb's description is its own, first line the synopsis: no summary
# common to all of them is set, so CPack puts none before it.
# Debian's own files of each .deb (copyright, changelog, compressed man page).
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/packaging/deb_files.cmake")
# "Multi-Arch: same" for the library and its development files, which this
# CPack cannot write itself (packaging/deb_multiarch.cmake).
set(CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/packaging/deb_multiarch.cmake")
set(CPACK_TAVRI_MULTIARCH_SAME libtavri1 libtavri-dev)
set(CPACK_TAVRI_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")
set(CPACK_TAVRI_MANDIR "${CMAKE_INSTALL_MANDIR}")
include(CPack)
