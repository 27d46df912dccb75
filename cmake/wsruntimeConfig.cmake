# Gives wsruntime::wsruntime, for web servers, C services and ZELs alike. It brings wsruntime::zud
# along.
#
# The component "standins", once it is installed, adds the stand-ins: wsruntime::kzengine for
# modules of ZELs and for hosts that report its misuses, and wsruntime::kzhost, which makes a program
# export the engine's memory manager.
include(CMakeFindDependencyMacro)
find_dependency(Threads)

include(${CMAKE_CURRENT_LIST_DIR}/wsruntimeTargets.cmake)

set(_wsruntime_standins ${CMAKE_CURRENT_LIST_DIR}/wsruntimeStandinsTargets.cmake)
foreach(_wsruntime_component IN LISTS wsruntime_FIND_COMPONENTS)
    if(_wsruntime_component STREQUAL "standins" AND EXISTS ${_wsruntime_standins})
        include(${_wsruntime_standins})
        set(wsruntime_standins_FOUND TRUE)
    elseif(wsruntime_FIND_REQUIRED_${_wsruntime_component})
        set(wsruntime_FOUND FALSE)
        set(wsruntime_NOT_FOUND_MESSAGE "wsruntime has no component ${_wsruntime_component} here. \
The stand-ins come with: cmake --install BUILD_DIR --component standins")
    endif()
endforeach()
unset(_wsruntime_standins)
unset(_wsruntime_component)
