# Sources are found by folder so that a new module needs no edit here.
#   src/platform/*.cpp and the window-free modules of src/  -> vellumark_core
#   src/gui/<room>/*.cpp                                   -> vellumark_gui_<room> (all: vellumark_gui)
#   the window modules of src/ (listed below)              -> vellumark_ui, over the toolkit
#   src/main.cpp                                           -> vellumark
#   tests/*_test.cpp (core), tests/gui/*_test.cpp (toolkit) and
#   tests/ui/*_test.cpp (window modules)              -> one test program a layer: core_tests,
#                                                        gui_tests, ui_tests
#   bench/*_bench.cpp, bench/gui/*_bench.cpp and
#   bench/ui/*_bench.cpp                              -> one benchmark program a layer:
#                                                        core_benchmarks, gui_benchmarks, ui_benchmarks

# Modules of src/ that draw or own the window, one a line (a header alone too); everything else in
# src/ is window-free, which scripts/check-layers holds to.
set(VELLUMARK_WINDOW_MODULES
  icons
  theme
  twemoji
  editor_format
  editor_state
  editor_menu
  ui_note
  ui_note_tab
  ui_note_decoracoes
  ui_note_find
  ui_note_input
  ui_note_props
  ui_note_props_panel
  ui_note_margem
  ui_note_menu
  ui_note_preview
  editor_dialogs
  realce_layout
  editor_live
  editor_tabela_layout
  brand
  splash
  app
  app_commands
  app_actions
  app_templates
  app_tabs
  app_cofre
  app_side_files
  app_rename
  app_periodic
  app_editor
  app_screenshot
  app_types
  app_frame
  app_explorer
  app_tree_panel
  app_note_body
  app_side_panels
  app_vault_images
  app_favourites_panel
  app_link_graph
  app_session
  app_startup
  app_links
  ui_modals
  ui_modals_host
  ui_modals_picker
  ui_modals_settings
  ui_modals_pages
  ui_modals_cores
  ui_modals_integracao
  ui_modals_dialogos
  reading_images
  reading
  reading_view
  ui_chrome
  ui_chrome_frame
  ui_chrome_titlebar
  ui_chrome_centro
  ui_chrome_barra
  ui_chrome_paineis
  ui_chrome_status
  ui_terminal
  ui_terminal_painel
  ui_terminal_teclas
  terminal
  terminal_real
  ui_launcher
  ui_seletor
  ui_panels
  ui_avulso
  ui_panels_tree
  ui_panels_search
  ui_panels_right
  ui_panels_menus
  side_trees
  side_trees_panels
  ui_panels_favoritos
  canvas_view
  app_base_view
  ui_base
  app_canvas_views
  ui_canvas
  ui_graph
)

file(GLOB CORE_SOURCES CONFIGURE_DEPENDS src/*.cpp src/platform/*.cpp)
# The graph's layout must come out the same on every machine, so its arithmetic (and that of the
# tests' and benchmarks' plain reference) never fuses a multiplication and an addition.
file(GLOB GRAPH_SOURCES CONFIGURE_DEPENDS src/graph*.cpp tests/graph*_test.cpp
     bench/graph*_bench.cpp)
set_source_files_properties(${GRAPH_SOURCES} PROPERTIES COMPILE_OPTIONS -ffp-contract=off)
list(REMOVE_ITEM CORE_SOURCES ${CMAKE_SOURCE_DIR}/src/main.cpp)
set(UI_SOURCES)
foreach(module IN LISTS VELLUMARK_WINDOW_MODULES)
  if(EXISTS ${CMAKE_SOURCE_DIR}/src/${module}.cpp)
    list(REMOVE_ITEM CORE_SOURCES ${CMAKE_SOURCE_DIR}/src/${module}.cpp)
    list(APPEND UI_SOURCES ${CMAKE_SOURCE_DIR}/src/${module}.cpp)
  endif()
endforeach()

# The platform layer speaks to the X server (its error handling) through Xlib.
find_package(X11 REQUIRED)
add_library(vellumark_core STATIC ${CORE_SOURCES})
target_include_directories(vellumark_core PUBLIC src)
target_link_libraries(vellumark_core PUBLIC
  fmt::fmt nlohmann_json::nlohmann_json ICU::uc ICU::i18n PkgConfig::RE2 PkgConfig::GIO X11::X11)

# The toolkit: ImGui only for its draw lists and OpenGL3 renderer, on SDL2 and FreeType.
find_package(OpenGL REQUIRED)
find_package(Freetype REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
file(GLOB GUI_SOURCES CONFIGURE_DEPENDS src/gui/*/*.cpp)
if(GUI_SOURCES)
  # The toolkit's rooms, each a library that depends only on the rooms below it: the backend and
  # the text engine on the core, the widgets on the text engine.
  function(vellumark_gui_room room)
    file(GLOB sources CONFIGURE_DEPENDS src/gui/${room}/*.cpp)
    add_library(vellumark_gui_${room} STATIC ${sources})
    target_link_libraries(vellumark_gui_${room} PUBLIC ${ARGN})
  endfunction()
  vellumark_gui_room(core vellumark_core PkgConfig::IMGUI)
  # Faces for characters the built-in fonts lack are found through the system's fontconfig.
  pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
  # Runs of text are shaped (kerning, joined and reordered letters) by HarfBuzz.
  pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
  vellumark_gui_room(text vellumark_gui_core Freetype::Freetype PkgConfig::FONTCONFIG PkgConfig::HARFBUZZ)
  # The terminal view emulates its screen with libvterm.
  pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET vterm)
  vellumark_gui_room(widgets vellumark_gui_text PkgConfig::VTERM)
  vellumark_gui_room(backend vellumark_gui_core PkgConfig::SDL2 OpenGL::GL X11::X11)
  add_library(vellumark_gui INTERFACE)
  target_link_libraries(vellumark_gui INTERFACE vellumark_gui_widgets vellumark_gui_backend)
  set(VELLUMARK_APP_LIBRARY vellumark_gui)
  # The toolkit's fallback faces are assembled into the program from Debian's font packages.
  find_file(VELLUMARK_FONT_SANS DejaVuSans.ttf PATHS /usr/share/fonts/truetype/dejavu REQUIRED)
  find_file(VELLUMARK_FONT_MONO DejaVuSansMono.ttf PATHS /usr/share/fonts/truetype/dejavu REQUIRED)
  find_file(VELLUMARK_FONT_SYMBOLS Symbola_hint.ttf PATHS /usr/share/fonts/truetype/ancient-scripts
            REQUIRED)
  set_source_files_properties(src/gui/text/font_builtin.cpp PROPERTIES
    COMPILE_DEFINITIONS "VELLUMARK_FONT_SANS=\"${VELLUMARK_FONT_SANS}\";VELLUMARK_FONT_MONO=\"${VELLUMARK_FONT_MONO}\";VELLUMARK_FONT_SYMBOLS=\"${VELLUMARK_FONT_SYMBOLS}\""
    OBJECT_DEPENDS "${VELLUMARK_FONT_SANS};${VELLUMARK_FONT_MONO};${VELLUMARK_FONT_SYMBOLS}")
  # The window icon and the logo, drawn by a generator of ours and embedded as PNG files.
  pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
  add_executable(brand_art tools/brand_art.cpp)
  target_link_libraries(brand_art PRIVATE PkgConfig::STB)
  set(BRAND_ART ${CMAKE_BINARY_DIR}/generated/brand_art.cpp)
  add_custom_command(OUTPUT ${BRAND_ART}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
    COMMAND brand_art ${BRAND_ART}
    DEPENDS brand_art VERBATIM)
  list(APPEND UI_SOURCES ${BRAND_ART})
  if(UI_SOURCES)
    add_library(vellumark_ui STATIC ${UI_SOURCES})
    pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp)
    target_link_libraries(vellumark_ui PUBLIC vellumark_gui PRIVATE PkgConfig::STB PkgConfig::WEBP)
    set(VELLUMARK_APP_LIBRARY vellumark_ui)
    # The colour emoji images are fetched, checked and rasterised at build time and kept in the
    # build folder; twemoji.cpp assembles them into the program as font_builtin.cpp does the fonts.
    set(twemoji_dir ${CMAKE_BINARY_DIR}/twemoji)
    set(twemoji_outputs ${twemoji_dir}/imagens.bin ${twemoji_dir}/indice.txt ${twemoji_dir}/pacote.txt)
    add_custom_command(OUTPUT ${twemoji_outputs}
      COMMAND ${CMAKE_SOURCE_DIR}/tools/twemoji_assets.sh ${twemoji_dir}
      DEPENDS ${CMAKE_SOURCE_DIR}/tools/twemoji_assets.sh
      COMMENT "Building the colour emoji images (npm pack, rsvg-convert)" VERBATIM)
    add_custom_target(twemoji_assets DEPENDS ${twemoji_outputs})
    add_dependencies(vellumark_ui twemoji_assets)
    set_source_files_properties(src/twemoji.cpp PROPERTIES
      COMPILE_DEFINITIONS "VELLUMARK_TWEMOJI_IMAGES=\"${twemoji_dir}/imagens.bin\";VELLUMARK_TWEMOJI_INDEX=\"${twemoji_dir}/indice.txt\";VELLUMARK_TWEMOJI_PACKAGE=\"${twemoji_dir}/pacote.txt\""
      OBJECT_DEPENDS "${twemoji_outputs}")
  endif()
else()
  set(VELLUMARK_APP_LIBRARY vellumark_core)
endif()

add_executable(vellumark src/main.cpp)
target_link_libraries(vellumark PRIVATE ${VELLUMARK_APP_LIBRARY})

# The time from start to the first frame, measured whole (scripts/first-frame): a hook loaded
# into the program that notes its first buffer swap, and the program that starts it.
add_library(first_swap MODULE tools/first_swap.cpp)
target_link_libraries(first_swap PRIVATE ${CMAKE_DL_LIBS})
add_executable(first_frame tools/first_frame.cpp)
target_include_directories(first_frame PRIVATE bench)
target_link_libraries(first_frame PRIVATE fmt::fmt)

enable_testing()
include(GoogleTest)

# One test program per layer, its tests found by folder; ctest still runs each test in a process
# of its own, so no test sees what another left behind.
function(vellumark_test_program name folder library)
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*_test.cpp)
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE tests)
  target_link_libraries(${name} PRIVATE ${library} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
endfunction()

vellumark_test_program(core_tests tests vellumark_core)
if(GUI_SOURCES)
  vellumark_test_program(gui_tests tests/gui vellumark_gui)
endif()
if(UI_SOURCES)
  vellumark_test_program(ui_tests tests/ui vellumark_ui)
  # The screenshot test runs the program itself.
  set_source_files_properties(tests/ui/screenshot_test.cpp PROPERTIES
    COMPILE_DEFINITIONS "VELLUMARK_EXE=\"$<TARGET_FILE:vellumark>\"")
  add_dependencies(ui_tests vellumark)
endif()

# Benchmarks likewise, one program per layer: bench/ (the core), bench/gui/ (the toolkit) and
# bench/ui/ (the window modules); `--benchmark_filter` picks them by name.
function(vellumark_bench_program name folder library)
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*_bench.cpp)
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE bench)
  target_link_libraries(${name} PRIVATE ${library} benchmark::benchmark benchmark::benchmark_main)
endfunction()

vellumark_bench_program(core_benchmarks bench vellumark_core)
if(GUI_SOURCES)
  vellumark_bench_program(gui_benchmarks bench/gui vellumark_gui)
endif()
if(UI_SOURCES)
  vellumark_bench_program(ui_benchmarks bench/ui vellumark_ui)
endif()
