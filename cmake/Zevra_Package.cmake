# `make package` (cpack -G DEB): one Debian package of everything installed.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zevra)
set(CPACK_PACKAGE_VENDOR "Zevra")
set(CPACK_PACKAGE_CONTACT "Zevra module library developers <zevra@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Zevra module library, the zevra tool and the virtual module")
set(CPACK_PACKAGE_DESCRIPTION "Host library for the Zevra waveform modules (AWG, DSM, DSM2, SYN, WM, FHM), its headers, CMake package and pkg-config file, the zevra command-line tool, the example generator, the udev rules for access without root and the example definition files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
# The run-time needs (libusb-1.0-0, libstdc++6, libc6) come from
# dpkg-shlibdeps; without that tool libusb is named by hand.
find_program(ZEVRA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ZEVRA_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libusb-1.0-0 (>= 2:1.0.16), libstdc++6")
endif()
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# The Python module is built for one interpreter version and hands back numpy
# arrays; the library and the programs need neither, so they are recommended.
if(ZEVRA_BUILD_PYTHON AND ZEVRA_PYTHON_MINOR)
  math(EXPR zevra_python_next "${ZEVRA_PYTHON_MINOR} + 1")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
      "python3 (>= 3.${ZEVRA_PYTHON_MINOR}), python3 (<< 3.${zevra_python_next}), python3-numpy")
endif()
set(CPACK_DEB_COMPONENT_INSTALL OFF)
include(CPack)
