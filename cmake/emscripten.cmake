# The page's build: Debian's Emscripten (package emscripten). Its JavaScript optimiser needs
# Debian's acorn (node-acorn), which a Node.js on PATH other than Debian's may not look for, so
# every compile and link is told where Debian keeps its Node.js modules.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
set(CMAKE_CXX_COMPILER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
