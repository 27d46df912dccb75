# What every target of this project is compiled with.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")

add_compile_definitions(_TIME_BITS=64 _FILE_OFFSET_BITS=64)
add_compile_options(
    -Wall -Wextra -Wshadow -Wconversion -Wno-sign-conversion -Wformat=2 -Wno-format-nonliteral
    -Woverloaded-virtual -Wimplicit-fallthrough
    -Wno-psabi  # notes about calling conventions that changed in GCC 7
    -ffunction-sections -fdata-sections
    -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)  # exceptions record __FILE__
add_link_options(LINKER:--gc-sections)

if(WSRUNTIME_WERROR)
    add_compile_options(-Werror)
endif()

if(WSRUNTIME_SANITIZE)
    add_compile_options(-fsanitize=${WSRUNTIME_SANITIZE} -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
    add_link_options(-fsanitize=${WSRUNTIME_SANITIZE})
endif()
