# Sources are found by folder so that a new module needs no edit here.
#   src/platform/*.cpp and the window-free modules of src/  -> vellumark_core
#   src/gui/<room>/*.cpp                                   -> vellumark_gui_<room> (all: vellumark_gui)
#   the window modules of src/ (listed below)              -> vellumark_ui, over the toolkit
#   src/main.cpp                                           -> vellumark
#   tests/*_test.cpp (core), tests/gui/*_test.cpp (toolkit) and
#   tests/ui/*_test.cpp (window modules)                   -> one test program each
#   bench/*_bench.cpp                                      -> one benchmark program each

# Modules of src/ that draw or own the window, one a line; everything else in src/ is window-free.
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
  app_dates
  app_templates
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
  ui_panels
  ui_avulso
  ui_panels_tree
  ui_panels_search
  ui_panels_right
  ui_panels_menus
  side_trees
  side_trees_panels
  ui_panels_favoritos
)

file(GLOB CORE_SOURCES CONFIGURE_DEPENDS src/*.cpp src/platform/*.cpp)
list(REMOVE_ITEM CORE_SOURCES ${CMAKE_SOURCE_DIR}/src/main.cpp)
set(UI_SOURCES)
foreach(module IN LISTS VELLUMARK_WINDOW_MODULES)
  list(REMOVE_ITEM CORE_SOURCES ${CMAKE_SOURCE_DIR}/src/${module}.cpp)
  list(APPEND UI_SOURCES ${CMAKE_SOURCE_DIR}/src/${module}.cpp)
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
  vellumark_gui_room(text vellumark_gui_core Freetype::Freetype)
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

enable_testing()
include(GoogleTest)

function(vellumark_tests pattern library)
  file(GLOB test_sources CONFIGURE_DEPENDS ${pattern})
  foreach(source IN LISTS test_sources)
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} ${source})
    target_include_directories(${name} PRIVATE tests)
    target_link_libraries(${name} PRIVATE ${library} GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
  endforeach()
endfunction()

vellumark_tests("tests/*_test.cpp" vellumark_core)
if(GUI_SOURCES)
  vellumark_tests("tests/gui/*_test.cpp" vellumark_gui)
endif()
if(UI_SOURCES)
  vellumark_tests("tests/ui/*_test.cpp" vellumark_ui)
  # Runs the program itself.
  target_compile_definitions(screenshot_test PRIVATE VELLUMARK_EXE="$<TARGET_FILE:vellumark>")
  add_dependencies(screenshot_test vellumark)
endif()

# Benchmarks of the toolkit or the window modules link them; every other one links the core alone.
set(VELLUMARK_GUI_BENCHES text_layout_bench gui_frame_bench widgets_bench text_edit_bench
    terminal_view_bench)
set(VELLUMARK_UI_BENCHES
    twemoji_bench editor_bench ui_note_bench ui_note_tab_bench ui_note_margem_bench reading_bench editor_live_bench
    app_frame_bench ui_modals_bench editor_dialogs_bench editor_tabela_bench ui_panels_bench
    app_templates_bench reading_view_bench ui_chrome_titlebar_bench ui_note_decoracoes_bench
    ui_chrome_centro_bench
    ui_chrome_status_bench
    ui_panels_favoritos_bench
    ui_note_menu_bench
    ui_note_props_bench
    ui_chrome_barra_bench
    side_trees_bench
    app_idle_bench
    app_keystroke_bench)
file(GLOB BENCH_SOURCES CONFIGURE_DEPENDS bench/*_bench.cpp)
foreach(source IN LISTS BENCH_SOURCES)
  get_filename_component(name ${source} NAME_WE)
  set(library vellumark_core)
  if(GUI_SOURCES AND name IN_LIST VELLUMARK_GUI_BENCHES)
    set(library vellumark_gui)
  elseif(UI_SOURCES AND name IN_LIST VELLUMARK_UI_BENCHES)
    set(library vellumark_ui)
  endif()
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${library} benchmark::benchmark benchmark::benchmark_main)
endforeach()
