# Gives wsruntime::wsruntime, for web servers and C services alike. It brings wsruntime::zud along.
include(CMakeFindDependencyMacro)
find_dependency(Threads)

include(${CMAKE_CURRENT_LIST_DIR}/wsruntimeTargets.cmake)
