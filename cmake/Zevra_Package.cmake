# `make package` (cpack -G DEB): the packages a distribution would make of
# this tree, one per install component, each with its copyright file and
# change log under /usr/share/doc/<package>:
#
#   Runtime      libzevra1      the library, the udev rules
#   Development  libzevra-dev   headers, the .so link, CMake package, zevra.pc
#   Tools        zevra          zevra, uda_generator, man page, completion,
#                               the Wireshark dissector, example definitions
#   Python       python3-zevra  the Python module and its type stubs
#   Doc          zevra-doc      the user guide (built by `make docs`)
#
# The packages depend on each other by exact version; the rest of what they
# need at run time comes from dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_PACKAGE_NAME zevra)
set(CPACK_PACKAGE_VENDOR "Zevra")
set(CPACK_PACKAGE_CONTACT "Zevra module library developers <zevra-dev@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://example.org/zevra")
set(CPACK_DEBIAN_PACKAGE_SOURCE zevra)

set(zevra_deb_version "${PROJECT_VERSION}")
# Each install component and the package made of it (the names below, the
# packaged components, their doc folders).
set(zevra_packages Runtime:libzevra1 Development:libzevra-dev Tools:zevra Doc:zevra-doc)
if(TARGET zevra_python)
  list(INSERT zevra_packages 3 Python:python3-zevra)
endif()
set(CPACK_COMPONENTS_ALL)
foreach(pair ${zevra_packages})
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 component)
  list(GET pair 1 package)
  string(TOUPPER ${component} upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${package})
  list(APPEND CPACK_COMPONENTS_ALL ${component})
endforeach()
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# The library's package lets dpkg run ldconfig once per transaction.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/debian/libzevra1/triggers)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "shared library of the Zevra waveform modules
Host library for the Zevra USB waveform modules (AWG, DSM, DST, DSM2, SYN,
WM, FHM) with its built-in virtual module, and the udev rules that give the
plugdev group access to the modules.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libzevra1 (= ${zevra_deb_version})")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "development files of the Zevra module library
The C++17 headers <zevra/...>, the CMake package (Zevra::Zevra) and the
pkg-config file of the Zevra module library.")
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "libzevra1 (= ${zevra_deb_version})")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "command line of the Zevra waveform modules
The zevra tool (list, shell, download, samples, words, plot, demo, traces,
firmware), the example generator uda_generator, the man page, the bash
completion, the Wireshark dissector and the example definition files.")
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
# The module is built for one interpreter version.
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "libzevra1 (= ${zevra_deb_version}), python3-numpy")
if(ZEVRA_PYTHON_MINOR)
  math(EXPR zevra_python_next "${ZEVRA_PYTHON_MINOR} + 1")
  string(APPEND CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
         ", python3 (>= 3.${ZEVRA_PYTHON_MINOR}), python3 (<< 3.${zevra_python_next})")
endif()
set(CPACK_COMPONENT_PYTHON_DESCRIPTION "Python module of the Zevra waveform modules
The Python module zevra: one class per module family with every property as
an attribute, numpy arrays of samples and memory words, and the virtual
module.")
set(CPACK_DEBIAN_DOC_PACKAGE_SECTION doc)
set(CPACK_DEBIAN_DOC_PACKAGE_ARCHITECTURE all)
set(CPACK_COMPONENT_DOC_DESCRIPTION "user guide of the Zevra module library
Getting started, installing, the waveform definition files, how-tos, and the
reference of the waveform codes, properties, CLI, C++ and Python API, as
HTML.")

# The run-time needs (libusb-1.0-0, libstdc++6, libc6) from dpkg-shlibdeps;
# the library itself is found in the package tree being built.
find_program(ZEVRA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ZEVRA_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR})
else()
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libusb-1.0-0 (>= 2:1.0.16), libstdc++6")
endif()
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)

# /usr/share/doc/<package>: copyright and the Debian change log, compressed
# as Debian wants it.
set(zevra_changelog ${CMAKE_BINARY_DIR}/packaging/changelog)
configure_file(${CMAKE_SOURCE_DIR}/packaging/debian/changelog.in ${zevra_changelog} @ONLY)
find_program(ZEVRA_GZIP gzip)
if(ZEVRA_GZIP)
  execute_process(COMMAND ${ZEVRA_GZIP} -9nf ${zevra_changelog})
endif()
foreach(component ${CPACK_COMPONENTS_ALL})
  string(TOUPPER ${component} upper)
  set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/copyright ${zevra_changelog}.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()
include(CPack)
