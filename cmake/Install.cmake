# The two libraries, the public headers, and what finds them: a CMake package and a pkg-config file.
# The stand-ins make a development component of their own, which a plain install leaves out. An
# installed tree can be moved.

include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

set(header_directory ${CMAKE_INSTALL_INCLUDEDIR}/wsruntime)
set(standins_header_directory ${CMAKE_INSTALL_INCLUDEDIR}/wsruntime-standins)
set(package_directory ${CMAKE_INSTALL_LIBDIR}/cmake/wsruntime)

# install_headers(DESTINATION SKIP SEED...): installs the seeds and every header that they include,
# each from the first of src/ and standins/ that has it. Headers listed in the variable named SKIP
# are left out, and all that are installed are added to it.
function(install_headers destination skip)
    set(unread ${ARGN})
    set(installed ${${skip}})
    while(unread)
        list(POP_FRONT unread header)
        if(header IN_LIST installed)
            continue()
        endif()
        list(APPEND installed ${header})
        find_file(source ${header} PATHS src standins NO_DEFAULT_PATH NO_CACHE REQUIRED)
        cmake_path(GET header PARENT_PATH folder)
        install(FILES ${source} DESTINATION ${destination}/${folder} ${install_options})

        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
        file(STRINGS ${source} includes REGEX "^#include \"")
        list(TRANSFORM includes REPLACE "^#include \"([^\"]+)\".*" "\\1")
        list(APPEND unread ${includes})
        unset(source)
    endwhile()
    set(${skip} ${installed} PARENT_SCOPE)
endfunction()

# The product: for web servers, C services and ZELs alike.

install(TARGETS wsruntime zud EXPORT wsruntime INCLUDES DESTINATION ${header_directory})

set(public_headers "")
set(install_options "")
install_headers(${header_directory} public_headers
    embed.h service.h request_api/KZRequestAPI.h zud/kz/HostMemory.h)

install(EXPORT wsruntime NAMESPACE wsruntime:: FILE wsruntimeTargets.cmake
        DESTINATION ${package_directory})
write_basic_package_version_file(wsruntimeConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES cmake/wsruntimeConfig.cmake ${PROJECT_BINARY_DIR}/wsruntimeConfigVersion.cmake
        DESTINATION ${package_directory})

cmake_path(RELATIVE_PATH CMAKE_INSTALL_FULL_INCLUDEDIR BASE_DIRECTORY ${CMAKE_INSTALL_FULL_LIBDIR}
           OUTPUT_VARIABLE includedir_from_libdir)
configure_file(cmake/wsruntime.pc.in wsruntime.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/wsruntime.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The stand-ins' headers, the package component "standins" and the pkg-config module
# wsruntime-standins. The folders of their targets install themselves.

set(install_options COMPONENT standins EXCLUDE_FROM_ALL)
install_headers(${standins_header_directory} public_headers engine/ZEL.h engine/Control.h
                engine/Misuses.h)
target_include_directories(kzengine_headers INTERFACE
    $<INSTALL_INTERFACE:${standins_header_directory}> $<INSTALL_INTERFACE:${header_directory}>)

install(EXPORT wsruntimeStandins NAMESPACE wsruntime:: FILE wsruntimeStandinsTargets.cmake
        DESTINATION ${package_directory} ${install_options})

cmake_path(RELATIVE_PATH standins_libdir BASE_DIRECTORY ${CMAKE_INSTALL_LIBDIR}/pkgconfig
           OUTPUT_VARIABLE standins_libdir_from_pcfiledir)
configure_file(cmake/wsruntime-standins.pc.in wsruntime-standins.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/wsruntime-standins.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig ${install_options})
