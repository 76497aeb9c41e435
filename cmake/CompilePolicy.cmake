# One interface target carries the compile policy; every target links it.
add_library(kronalo_policy INTERFACE)
target_compile_features(kronalo_policy INTERFACE cxx_std_20)
target_compile_options(kronalo_policy INTERFACE
    -Wall -Wextra -pedantic -Wnon-virtual-dtor -Woverloaded-virtual)
# The one include root: every project header is named from the top of the tree
# ("core/timing/MainEngine.h"), and generated headers from the top of the build.
target_include_directories(kronalo_policy INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)

# Optional sanitizer build: -DKRONALO_SANITIZE=address,undefined
set(KRONALO_SANITIZE "" CACHE STRING "Comma-separated sanitizers to build with")
if(KRONALO_SANITIZE)
    target_compile_options(kronalo_policy INTERFACE -fsanitize=${KRONALO_SANITIZE} -fno-omit-frame-pointer)
    target_link_options(kronalo_policy INTERFACE -fsanitize=${KRONALO_SANITIZE})
endif()

# The fuzz build (clang): the code under test reports its own coverage to the
# fuzzer, and any undefined behaviour stops the run instead of scrolling past.
if(KRONALO_BUILD_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "The fuzz harnesses need clang: configure with CC=clang CXX=clang++")
    endif()
    set(kronalo_fuzz_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=undefined)
    target_compile_options(kronalo_policy INTERFACE -fsanitize=fuzzer-no-link ${kronalo_fuzz_sanitizers})
    target_link_options(kronalo_policy INTERFACE ${kronalo_fuzz_sanitizers})
endif()

# Qt-facing targets also get Qt's stricter string policy.
add_library(kronalo_qt_policy INTERFACE)
target_link_libraries(kronalo_qt_policy INTERFACE kronalo_policy)
target_compile_definitions(kronalo_qt_policy INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_USE_QSTRINGBUILDER
    QT_DISABLE_DEPRECATED_BEFORE=0x060400)
