# The browser build (emscripten): the libraries come from scripts/web-deps.sh, built from
# Debian's source packages into ATELIER_WEB_DEPS. Each is linked by its full path: a bare
# -lSDL2 would make emcc switch on its own SDL port, which downloads and fails here.
set(ATELIER_WEB_DEPS "${CMAKE_BINARY_DIR}/deps/prefix" CACHE PATH "the web libraries' prefix")
list(APPEND CMAKE_FIND_ROOT_PATH "${ATELIER_WEB_DEPS}")

function(web_library target header_dir)
  set(paths)
  foreach(name IN LISTS ARGN)
    find_library(lib_${name} NAMES ${name} PATHS "${ATELIER_WEB_DEPS}/lib" NO_DEFAULT_PATH
                 REQUIRED)
    list(APPEND paths "${lib_${name}}")
  endforeach()
  add_library(${target} INTERFACE)
  target_link_libraries(${target} INTERFACE ${paths})
  target_include_directories(${target} SYSTEM INTERFACE "${ATELIER_WEB_DEPS}/include"
                                                        "${ATELIER_WEB_DEPS}/include/${header_dir}")
endfunction()

# Order matters for static libraries: users before what they use.
web_library(web_sdl2 SDL2 SDL2_ttf SDL2_mixer SDL2_image SDL2 freetype png16 z)
web_library(web_jansson "" jansson)
web_library(web_sqlite "" sqlite3)
web_library(web_pugixml "" pugixml)
set(ATELIER_ENGINE_PUBLIC web_sdl2 web_jansson)
set(ATELIER_ENGINE_PRIVATE web_sqlite web_pugixml)

# No threads, exceptions only where the standard library throws, and a memory that grows.
set(ATELIER_WEB_LINK
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sFORCE_FILESYSTEM=1
    # SDL's audio calls these from JavaScript; the list is in a file because "$" does not survive
    # the way from here to the linker's command line.
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/cmake/web_library_funcs.json"
    -sMINIFY_HTML=0)
