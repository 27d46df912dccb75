# Holds a built library against its export list, and prints how they differ.
#
#   cmake -DNM=<nm> -DLIBRARY=<libwsruntime.so> -DLIST=<exports.txt> -P CheckExports.cmake
#
# The list has one demangled name a line, in the order of `LC_ALL=C sort -u`, and is the same for
# every architecture. After an intended change, -DUPDATE=ON rewrites it from the library.
cmake_minimum_required(VERSION 3.22)

execute_process(COMMAND ${NM} --dynamic --defined-only --demangle ${LIBRARY}
                OUTPUT_VARIABLE table COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[^\n]+" exported "${table}")
list(TRANSFORM exported REPLACE "^[0-9a-f]+ . (.*)$" "\\1")
list(REMOVE_DUPLICATES exported)  # a constructor or destructor has several symbols
list(SORT exported)

if(UPDATE)
    list(JOIN exported "\n" text)
    file(WRITE ${LIST} "${text}\n")
    return()
endif()

file(STRINGS ${LIST} listed)
if("${listed}" STREQUAL "${exported}")
    return()
endif()

function(print_absent mark names others)
    foreach(name IN LISTS names)
        if(NOT name IN_LIST others)
            message("${mark} ${name}")
        endif()
    endforeach()
endfunction()

print_absent("+" "${exported}" "${listed}")
print_absent("-" "${listed}" "${exported}")
message(FATAL_ERROR "${LIST} does not match the library. Above, + marks what is exported but not "
                    "listed and - the reverse; with neither, the list is out of order or repeats a "
                    "name. If the library is right, build the target update_exports.")
