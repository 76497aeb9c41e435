# One interface target carries the compile policy; every target links it.
add_library(kronalo_policy INTERFACE)
target_compile_features(kronalo_policy INTERFACE cxx_std_20)
target_compile_options(kronalo_policy INTERFACE
    -Wall -Wextra -pedantic -Wnon-virtual-dtor -Woverloaded-virtual)

# Optional sanitizer build: -DKRONALO_SANITIZE=address,undefined
set(KRONALO_SANITIZE "" CACHE STRING "Comma-separated sanitizers to build with")
if(KRONALO_SANITIZE)
    target_compile_options(kronalo_policy INTERFACE -fsanitize=${KRONALO_SANITIZE} -fno-omit-frame-pointer)
    target_link_options(kronalo_policy INTERFACE -fsanitize=${KRONALO_SANITIZE})
endif()

# Qt-facing targets also get Qt's stricter string policy.
add_library(kronalo_qt_policy INTERFACE)
target_link_libraries(kronalo_qt_policy INTERFACE kronalo_policy)
target_compile_definitions(kronalo_qt_policy INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_USE_QSTRINGBUILDER
    QT_DISABLE_DEPRECATED_BEFORE=0x060400)
