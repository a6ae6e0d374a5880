# The two programs of the browser build:
#  - atelier.html (+ .js, .wasm, .data): the game on a page, the window host only, its content
#    preloaded into the page's file system under /assets;
#  - atelier-node.js: the headless host for Node.js, reading the real file system, which plays the
#    scenarios, the monkey soaks and the promotion server's faults against the same WebAssembly
#    code, its requests on Node's fetch.
set(WEB_COMMON host/session.cpp host/event_log.cpp host/line_file.cpp
               host/startup_log.cpp host/options.cpp host/viewer.cpp)
# The page carries the fonts cut down to the letters a label can show here (Latin, its
# punctuation and the euro sign): about 25 KB each sent instead of 350. The bold one draws the
# labels, the regular one the greyboxes and the banner's stand-in; each keeps the path the engine
# opens.
find_program(PYFTSUBSET pyftsubset REQUIRED)
set(web_fonts)
set(web_font_preloads)
foreach(face DejaVuSans-Bold DejaVuSans)
  set(font "/usr/share/fonts/truetype/dejavu/${face}.ttf")
  set(cut "${CMAKE_BINARY_DIR}/fonts/${face}.ttf")
  add_custom_command(OUTPUT "${cut}"
                     COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/fonts"
                     COMMAND ${PYFTSUBSET} "${font}" --output-file=${cut}
                             "--unicodes=U+0020-007E,U+00A0-00FF,U+2010-2027,U+2030-203A,U+20AC"
                     DEPENDS "${font}" VERBATIM)
  list(APPEND web_fonts "${cut}")
  list(APPEND web_font_preloads "SHELL:--preload-file ${cut}@${font}")
endforeach()
add_custom_target(web_font DEPENDS ${web_fonts})

add_executable(atelier host/web.cpp host/game_window.cpp ${WEB_COMMON}
                       platform/web/WebPage.cpp platform/web/WebStore.cpp)
target_link_libraries(atelier PRIVATE game platform_desktop engine)
target_compile_definitions(atelier PRIVATE ATELIER_ASSETS="/assets")
# The page's files go into site/ as index.html, index.js, index.wasm and index.data, with its icon.
set_target_properties(atelier PROPERTIES OUTPUT_NAME index SUFFIX ".html"
                                         RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/site")
# Then every file gets its gzip twin, made again with each build so that a server never sends
# an old one.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(TARGET atelier POST_BUILD
                   COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_SOURCE_DIR}/host/web/icon.svg"
                           "${CMAKE_BINARY_DIR}/site/icon.svg"
                   COMMAND ${Python3_EXECUTABLE} "${CMAKE_SOURCE_DIR}/scripts/web-compress.py"
                           "${CMAKE_BINARY_DIR}/site")
target_link_options(atelier PRIVATE ${ATELIER_WEB_LINK}
    -lidbfs.js -sENVIRONMENT=web -sEXPORTED_RUNTIME_METHODS=['FS']
    "SHELL:--shell-file ${CMAKE_SOURCE_DIR}/host/web/shell.html"
    "SHELL:--preload-file ${ATELIER_ASSETS}@/assets"
    "SHELL:--exclude-file ${ATELIER_ASSETS}/sounds/src"
    "SHELL:--exclude-file *.md" "SHELL:--exclude-file *.tsv"
    ${web_font_preloads})
add_dependencies(atelier web_font)
set_property(TARGET atelier APPEND PROPERTY LINK_DEPENDS ${web_fonts})
set_property(TARGET atelier APPEND PROPERTY LINK_DEPENDS "${CMAKE_SOURCE_DIR}/host/web/shell.html")

set(NODE_SOURCES host/main.cpp host/content_check.cpp host/headless.cpp host/runner.cpp
                 host/checks.cpp host/soak_driver.cpp host/scenario.cpp host/verbs.cpp
                 host/monkey.cpp host/soak_report.cpp host/frame_clock.cpp ${WEB_COMMON})
add_executable(atelier_node ${NODE_SOURCES})
target_link_libraries(atelier_node PRIVATE game platform_desktop engine)
target_compile_definitions(atelier_node PRIVATE ATELIER_ASSETS="${ATELIER_ASSETS}"
                                                ATELIER_NO_WINDOW=1)
set_target_properties(atelier_node PROPERTIES OUTPUT_NAME "atelier-node" SUFFIX ".js")
target_link_options(atelier_node PRIVATE ${ATELIER_WEB_LINK} -sENVIRONMENT=node -sNODERAWFS=1
                                         -sEXIT_RUNTIME=1 -sWASM_ASYNC_COMPILATION=0
                                         # a frame waiting on the network yields to Node's
                                         # event loop (emscripten_sleep), where fetch runs
                                         -sASYNCIFY=1
                                         "SHELL:--js-library ${CMAKE_SOURCE_DIR}/cmake/node_fsync.js")
