# What `cmake --install` and the package carry, and how a client finds it.
#
#   lib/            libZevra_Module_V1p2.so.1 (+ the .so link, Development)
#   bin/            the programs (INSTALL_RPATH $ORIGIN/../lib)
#   include/zevra/  the public headers: the API classes, the property tables,
#                   the module ids and status, the virtual-module selection
#   lib/cmake/Zevra ZevraConfig.cmake, ZevraConfigVersion.cmake, the targets
#   lib/pkgconfig   zevra.pc
#   lib/udev/rules.d, share/zevra (example definition files)
#
# Components, one Debian package each (cmake/Zevra_Package.cmake): Runtime
# (the library and the udev rules), Development (headers, the .so link, CMake
# package, pkg-config file), Tools (the programs, the man page, completion,
# dissector and example definitions), Python (the module), Doc (the guide).
# Every install() rule names its component.
include(CMakePackageConfigHelpers)

set(ZEVRA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Zevra)

# The public headers: every header of src/api (its detail/ folder is
# internal), each family's API classes and groups (they live in the family's
# folder beside the code they drive), plus the low headers a client needs.
# The `headers` test compiles each installed one alone.
file(GLOB ZEVRA_PUBLIC_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/api/*.h)
set(ZEVRA_FAMILY_PUBLIC_HEADERS
  shared/Common_Module_API.h shared/DSM_Family_API.h shared/DDS_Group_API.h shared/Plane_Family_API.h
  awg/AWG_API.h awg/AWG_Group_API.h dsm/DSMX.h dsm2/DSMX2.h syn/SYN.h wm/WM_API.h fhm/FHM_API.h)
list(TRANSFORM ZEVRA_FAMILY_PUBLIC_HEADERS PREPEND ${CMAKE_SOURCE_DIR}/src/families/)
list(APPEND ZEVRA_PUBLIC_HEADERS ${ZEVRA_FAMILY_PUBLIC_HEADERS}
  ${CMAKE_SOURCE_DIR}/src/files/MODULE_ID.h
  ${CMAKE_SOURCE_DIR}/src/files/MODULE_CODES.h
  ${CMAKE_SOURCE_DIR}/src/sim/Sim_Config.h)

# In the build tree the same names work: build/include/zevra/X.h forwards to
# the source header, so a program of this tree can include <zevra/X.h> as an
# installed client does.
foreach(header IN LISTS ZEVRA_PUBLIC_HEADERS)
  get_filename_component(name ${header} NAME)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/include/zevra/${name}
       CONTENT "// Build-tree view of the installed <zevra/${name}>.\n#include \"${header}\"\n")
endforeach()
# Public headers name each other by plain name ("Common_API.h"), as they
# stand side by side in include/zevra; in the build tree that folder of
# forwarding headers finds them wherever their sources live.
target_include_directories(Zevra_Module_V1p2 PUBLIC $<BUILD_INTERFACE:${CMAKE_BINARY_DIR}/include>
                                                    $<BUILD_INTERFACE:${CMAKE_BINARY_DIR}/include/zevra>)

install(TARGETS Zevra_Module_V1p2 EXPORT ZevraTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${ZEVRA_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zevra COMPONENT Development)

install(EXPORT ZevraTargets NAMESPACE Zevra:: DESTINATION ${ZEVRA_CMAKE_DIR} COMPONENT Development)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/ZevraConfig.cmake.in
  ${CMAKE_BINARY_DIR}/ZevraConfig.cmake INSTALL_DESTINATION ${ZEVRA_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/ZevraConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/ZevraConfig.cmake ${CMAKE_BINARY_DIR}/ZevraConfigVersion.cmake
  DESTINATION ${ZEVRA_CMAKE_DIR} COMPONENT Development)

# zevra.pc finds its prefix from its own place, so one file serves every
# install prefix (cmake --install --prefix, the package's /usr).
file(RELATIVE_PATH ZEVRA_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" ZEVRA_PC_TO_PREFIX "${ZEVRA_PC_TO_PREFIX}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/zevra.pc.in ${CMAKE_BINARY_DIR}/zevra.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/zevra.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT Development)

install(FILES ${CMAKE_SOURCE_DIR}/packaging/udev/60-zevra.rules DESTINATION lib/udev/rules.d COMPONENT Runtime)
file(GLOB ZEVRA_EXAMPLE_FILES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/examples/*.wfa ${CMAKE_SOURCE_DIR}/examples/*.wf ${CMAKE_SOURCE_DIR}/examples/*.wf2)
install(FILES ${ZEVRA_EXAMPLE_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/zevra COMPONENT Tools)
