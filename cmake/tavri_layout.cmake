# The installed layout (GNUInstallDirs) and its copy in the build tree.
#
#   bin/tavri-run
#   LIB/libtavri.so.MAJOR          LIB/tavri/plugins/tavri_vendra.so
#     (LIB: lib/x86_64-linux-gnu, the multiarch folder, where known)
#   share/tavri/web/               the viewer's page
#   share/tavri/vendor/            three.js, OrbitControls, topojson-client,
#                                  Natural Earth land (from the npm packages)
#   share/tavri/scene_description.json
#
# tavri-run finds the plug-in and share/tavri from its own folder, through
# the relative paths below.  In the build tree the executable and the
# module lie in the top build folder, and BUILD/share/tavri/ holds symbolic
# links to the source tree's web/, the npm packages' files and the scene
# description, so that an edit of the page is served without a rebuild.

# The runner's documents are those of its Debian package, tavri-run.
set(CMAKE_INSTALL_DOCDIR "share/doc/tavri-run" CACHE PATH "Documentation root (DATAROOTDIR/doc/tavri-run)")
# Libraries in the multiarch folder (lib/x86_64-linux-gnu), as Debian has
# them, whatever the prefix, so that the library package can be installed
# for several architectures at once.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(CMAKE_INSTALL_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}" CACHE PATH "Object code libraries")
endif()
include(GNUInstallDirs)

set(TAVRI_PLUGIN_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/tavri/plugins")
set(TAVRI_DATA_INSTALL_DIR "${CMAKE_INSTALL_DATADIR}/tavri")

file(RELATIVE_PATH TAVRI_LIB_DIR_FROM_BIN
  "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_LIBDIR}")
file(RELATIVE_PATH TAVRI_PLUGIN_DIR_FROM_BIN
  "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_PREFIX}/${TAVRI_PLUGIN_INSTALL_DIR}")
file(RELATIVE_PATH TAVRI_LIB_DIR_FROM_PLUGINS
  "${CMAKE_INSTALL_PREFIX}/${TAVRI_PLUGIN_INSTALL_DIR}" "${CMAKE_INSTALL_FULL_LIBDIR}")
file(RELATIVE_PATH TAVRI_DATA_DIR_FROM_BIN
  "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_PREFIX}/${TAVRI_DATA_INSTALL_DIR}")
foreach(var TAVRI_LIB_DIR_FROM_BIN TAVRI_PLUGIN_DIR_FROM_BIN TAVRI_LIB_DIR_FROM_PLUGINS
    TAVRI_DATA_DIR_FROM_BIN)
  string(REGEX REPLACE "/+$" "" ${var} "${${var}}")
endforeach()

# The viewer's browser code and land data: the name under vendor/ | the
# file in node_modules/ (npm ci, pinned by package-lock.json).
set(TAVRI_VENDOR_FILES
  "three.module.js|three/build/three.module.js"
  "OrbitControls.js|three/examples/jsm/controls/OrbitControls.js"
  "topojson-client.js|topojson-client/dist/topojson-client.min.js"
  "land-110m.json|world-atlas/land-110m.json")
# Licences of the bundled npm packages: the name under the doc folder | the
# file in node_modules/.
set(TAVRI_VENDOR_LICENSES
  "LICENSE.three|three/LICENSE"
  "LICENSE.topojson-client|topojson-client/LICENSE"
  "LICENSE.world-atlas|world-atlas/LICENSE")

# Where those npm packages are: node_modules/ of the source tree (npm ci),
# or a copy elsewhere, e.g. one a source package carries for a build
# without network.
set(TAVRI_NODE_MODULES "${PROJECT_SOURCE_DIR}/node_modules" CACHE PATH
  "Folder holding the npm packages three, topojson-client and world-atlas")
set(TAVRI_MISSING_BROWSER_FILES "")
foreach(entry IN LISTS TAVRI_VENDOR_FILES TAVRI_VENDOR_LICENSES)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 1 file)
  if(NOT EXISTS "${TAVRI_NODE_MODULES}/${file}")
    list(APPEND TAVRI_MISSING_BROWSER_FILES "${TAVRI_NODE_MODULES}/${file}")
  endif()
endforeach()
if(TAVRI_MISSING_BROWSER_FILES)
  list(JOIN TAVRI_MISSING_BROWSER_FILES "\n  " missing)
  set(TAVRI_BROWSER_FILES_ADVICE
    "The viewer's browser code and land data are missing:\n  ${missing}\n"
    "Run `npm ci` in ${PROJECT_SOURCE_DIR} (the versions are pinned by "
    "package-lock.json), or name a folder that holds those npm packages with "
    "-DTAVRI_NODE_MODULES=DIR.  Without them tavri-run builds and runs, but its "
    "map has no land, --view has no page, and cmake --install and the packages "
    "cannot be made.")
  string(JOIN "" TAVRI_BROWSER_FILES_ADVICE ${TAVRI_BROWSER_FILES_ADVICE})
  message(WARNING "${TAVRI_BROWSER_FILES_ADVICE}")
endif()

# The build tree's share/tavri/, made of symbolic links.
set(TAVRI_BUILD_DATA_DIR "${PROJECT_BINARY_DIR}/share/tavri")
file(MAKE_DIRECTORY "${TAVRI_BUILD_DATA_DIR}/vendor")
function(tavri_build_link target link)
  if(IS_SYMLINK "${link}" OR EXISTS "${link}")
    file(REMOVE "${link}")
  endif()
  file(CREATE_LINK "${target}" "${link}" SYMBOLIC)
endfunction()
tavri_build_link("${PROJECT_SOURCE_DIR}/web" "${TAVRI_BUILD_DATA_DIR}/web")
tavri_build_link("${PROJECT_SOURCE_DIR}/standin_host/scene_description.json"
  "${TAVRI_BUILD_DATA_DIR}/scene_description.json")
foreach(entry IN LISTS TAVRI_VENDOR_FILES)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 file)
  tavri_build_link("${TAVRI_NODE_MODULES}/${file}" "${TAVRI_BUILD_DATA_DIR}/vendor/${name}")
endforeach()
