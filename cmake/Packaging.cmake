# The Debian package: cpack -G DEB in a build folder. Its run-time dependencies are the
# packages that hold the libraries this build links, found with dpkg, plus the
# programs and plug-ins the program starts or loads.
set(VANTREL_RUNTIME_PROGRAMS zip unzip qt6-qpa-plugins)

function(vantrel_package_of file out)
  get_filename_component(real ${file} REALPATH)
  execute_process(COMMAND dpkg-query -S ${real} OUTPUT_VARIABLE owner RESULT_VARIABLE failed ERROR_QUIET)
  if(failed AND real MATCHES "^/usr/")
    # Merged /usr: dpkg may know the file under its /lib name.
    string(REGEX REPLACE "^/usr" "" short ${real})
    execute_process(COMMAND dpkg-query -S ${short} OUTPUT_VARIABLE owner RESULT_VARIABLE failed ERROR_QUIET)
  endif()
  if(failed)
    message(FATAL_ERROR "No Debian package holds ${real}")
  endif()
  string(REGEX REPLACE "[:,].*" "" owner "${owner}")
  set(${out} ${owner} PARENT_SCOPE)
endfunction()

function(vantrel_packages_of libraries out)
  set(packages)
  foreach(library ${libraries})
    vantrel_package_of(${library} package)
    list(APPEND packages ${package})
  endforeach()
  list(REMOVE_DUPLICATES packages)
  list(SORT packages)
  set(${out} ${packages} PARENT_SCOPE)
endfunction()

# The commands link the engine's libraries and the C and C++ run-time only; Qt comes
# with the window part.
set(engine_libraries ${LIBDEFLATE_LINK_LIBRARIES} ${SODIUM_LINK_LIBRARIES} ${ZLIB_LINK_LIBRARIES}
                     ${ISAL_LINK_LIBRARIES} ${LIBCRYPTO_LINK_LIBRARIES})
foreach(runtime libc.so.6 libstdc++.so.6 libgcc_s.so.1)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime} OUTPUT_VARIABLE location
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  list(APPEND engine_libraries ${location})
endforeach()
set(window_libraries)
foreach(module Core Gui Widgets DBus PrintSupport)
  get_target_property(location Qt6::${module} IMPORTED_LOCATION_RELEASE)
  if(NOT location)
    get_target_property(location Qt6::${module} LOCATION)
  endif()
  list(APPEND window_libraries ${location})
endforeach()
vantrel_packages_of("${engine_libraries}" engine_packages)
string(REPLACE ";" ", " VANTREL_ENGINE_PACKAGES "${engine_packages}")
vantrel_packages_of("${engine_libraries};${window_libraries}" packages)
list(APPEND packages ${VANTREL_RUNTIME_PROGRAMS})
list(REMOVE_DUPLICATES packages)
list(SORT packages)
set(VANTREL_DEB_PACKAGES ${packages})
string(REPLACE ";" ", " VANTREL_DEB_DEPENDS "${packages}")
string(REPLACE ";" "\n  " VANTREL_DEB_LINES "${packages}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vantrel")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "split-file manager: cut, join and verify large files")
# The control file shows the description as it stands, in lines short enough for it.
set(CPACK_PACKAGE_DESCRIPTION
    "Vantrel cuts a large file into numbered pieces of a chosen size, writes
them to a folder or across removable disks, joins them back and proves
with CRC-32 that the rebuilt file is the original. It also compares, finds
files, zips and unzips through zip and unzip, encrypts a file with a
password and prints reports.")
# A host of its own: lintian refuses localhost, and .example never reaches anyone.
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vantrel developers <vantrel@vantrel.example>")
# The package's first revision of the upstream version; share/changelog.Debian names it.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${VANTREL_DEB_DEPENDS}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, shared-mime-info")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
