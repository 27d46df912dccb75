# The two libraries, the public headers, and what finds them: a CMake package and a pkg-config file.
# An installed tree can be moved.

include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

set(header_directory ${CMAKE_INSTALL_INCLUDEDIR}/wsruntime)
set(package_directory ${CMAKE_INSTALL_LIBDIR}/cmake/wsruntime)

install(TARGETS wsruntime zud EXPORT wsruntime INCLUDES DESTINATION ${header_directory})

# The public headers are embed.h, service.h and whatever those include.
set(unread embed.h service.h)
set(public_headers "")
while(unread)
    list(POP_FRONT unread header)
    if(header IN_LIST public_headers)
        continue()
    endif()
    list(APPEND public_headers ${header})
    cmake_path(GET header PARENT_PATH folder)
    install(FILES src/${header} DESTINATION ${header_directory}/${folder})

    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS src/${header})
    file(STRINGS src/${header} includes REGEX "^#include \"")
    list(TRANSFORM includes REPLACE "^#include \"([^\"]+)\".*" "\\1")
    list(APPEND unread ${includes})
endwhile()

install(EXPORT wsruntime NAMESPACE wsruntime:: FILE wsruntimeTargets.cmake
        DESTINATION ${package_directory})
write_basic_package_version_file(wsruntimeConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES cmake/wsruntimeConfig.cmake ${PROJECT_BINARY_DIR}/wsruntimeConfigVersion.cmake
        DESTINATION ${package_directory})

cmake_path(RELATIVE_PATH CMAKE_INSTALL_FULL_INCLUDEDIR BASE_DIRECTORY ${CMAKE_INSTALL_FULL_LIBDIR}
           OUTPUT_VARIABLE includedir_from_libdir)
configure_file(cmake/wsruntime.pc.in wsruntime.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/wsruntime.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
