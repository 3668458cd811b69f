# The libFuzzer targets over the Markdown reader and the code colouring, and over the decoding of
# vault images, in a build of their own:
#   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DVELLUMARK_FUZZ=ON \
#         -DVELLUMARK_CORE_ARCHIVE=$PWD/build/libvellumark_core.a
# The modules under test are compiled here with coverage and the address and undefined-behaviour
# sanitizers. What else they call (the vault's percent decoding) comes from the core archive of
# the ordinary build: the headers of the file layer need std::expected, which this clang's
# standard library lacks.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "VELLUMARK_FUZZ needs clang for libFuzzer")
endif()
set(VELLUMARK_CORE_ARCHIVE "" CACHE FILEPATH "libvellumark_core.a of the ordinary build")
if(NOT EXISTS "${VELLUMARK_CORE_ARCHIVE}")
  message(FATAL_ERROR "VELLUMARK_CORE_ARCHIVE must name libvellumark_core.a of the ordinary build")
endif()

find_package(PkgConfig REQUIRED)
find_package(fmt REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
pkg_check_modules(RE2 REQUIRED IMPORTED_TARGET re2)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)

add_library(vellumark_core_archive STATIC IMPORTED)
set_target_properties(vellumark_core_archive PROPERTIES IMPORTED_LOCATION "${VELLUMARK_CORE_ARCHIVE}")

set(VELLUMARK_SANITIZERS -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
add_executable(markdown_fuzz
  tests/fuzz/markdown_fuzz.cpp
  src/markdown.cpp src/markdown_spans.cpp src/codigo.cpp src/platform/unicode.cpp)
target_include_directories(markdown_fuzz PRIVATE src tests)
target_compile_definitions(markdown_fuzz PRIVATE _GLIBCXX_ASSERTIONS)
target_compile_options(markdown_fuzz PRIVATE ${VELLUMARK_SANITIZERS} -O1 -g)
target_link_options(markdown_fuzz PRIVATE ${VELLUMARK_SANITIZERS})
# Objects before the archive: the archive only fills in what they leave undefined.
target_link_libraries(markdown_fuzz PRIVATE
  vellumark_core_archive fmt::fmt ICU::uc ICU::i18n PkgConfig::RE2 PkgConfig::GIO)

pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
add_executable(image_fuzz tests/fuzz/image_fuzz.cpp src/reading_images.cpp)
target_include_directories(image_fuzz PRIVATE src)
target_include_directories(image_fuzz SYSTEM PRIVATE ${STB_INCLUDE_DIRS})
target_compile_definitions(image_fuzz PRIVATE _GLIBCXX_ASSERTIONS)
# The image library copies a zero-length chunk from a null buffer (a PNG whose first data chunk is
# empty): harmless, since nothing is copied, but flagged by the nonnull check, which would stop
# every run that reaches it without telling anything about our code.
target_compile_options(image_fuzz PRIVATE ${VELLUMARK_SANITIZERS} -fno-sanitize=nonnull-attribute
  -O1 -g)
target_link_options(image_fuzz PRIVATE ${VELLUMARK_SANITIZERS})
target_link_libraries(image_fuzz PRIVATE PkgConfig::WEBP)
