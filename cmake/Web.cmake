# The browser build: the game compiled with emscripten against the libraries
# that scripts/web/deps.sh builds into TS_WEB_PREFIX. scripts/web.sh runs it.

set(TS_WEB_PREFIX "" CACHE PATH "The libraries built by scripts/web/deps.sh")
if(NOT TS_WEB_PREFIX OR NOT EXISTS "${TS_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "TS_WEB_PREFIX must name the folder scripts/web/deps.sh printed")
endif()
foreach(opt TS_BUILD_TESTS TS_BUILD_BENCH TS_SANITIZE)
  if(${opt})
    message(FATAL_ERROR "${opt} is for the desktop build")
  endif()
endforeach()

# The packed content sits at the root of the browser's file system.
set(TS_CONTENT_DIR "/content")

# The game catches exceptions; emscripten drops them unless both ends ask.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# Header-only, from the host's Debian packages, seen through a folder of
# their own so the host's other headers stay out of the compile.
set(_host "${CMAKE_BINARY_DIR}/host-include")
file(MAKE_DIRECTORY "${_host}")
foreach(dir nlohmann glm)
  if(NOT EXISTS "/usr/include/${dir}")
    message(FATAL_ERROR "/usr/include/${dir} is missing: scripts/setup.sh installs it")
  endif()
  file(CREATE_LINK "/usr/include/${dir}" "${_host}/${dir}" SYMBOLIC)
endforeach()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE "${_host}")
add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm INTERFACE "${_host}")

# The page: index.html, tightspot.js and tightspot.wasm; the content comes
# separately (scripts/web.sh packs it into tightspot.data).
function(ts_web_executable)
  file(GLOB _srcs CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/app/web/*.cpp")
  add_executable(tightspot ${_srcs})
  set_target_properties(tightspot PROPERTIES OUTPUT_NAME tightspot SUFFIX ".js")
  target_compile_options(tightspot PRIVATE ${TS_WARNINGS})
  target_link_libraries(tightspot PRIVATE ts_desktop)
  set(_web "${CMAKE_SOURCE_DIR}/app/web")
  target_link_options(tightspot PRIVATE
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728
    -sFORCE_FILESYSTEM=1 -lidbfs.js
    -sENVIRONMENT=web
    # SDL's audio resumes the browser's sound at the first touch or key
    # (in a file: make would eat the dollar signs).
    "@${_web}/link.rsp"
    "-sEXPORTED_RUNTIME_METHODS=FS,IDBFS,ccall"
    --pre-js "${_web}/pre.js")
  set_property(TARGET tightspot APPEND PROPERTY LINK_DEPENDS "${_web}/pre.js" "${_web}/link.rsp")
endfunction()
