# Compilação cruzada para Windows de 64 bits com o MinGW-w64 do Debian
# (pacote g++-mingw-w64-x86-64-posix).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(prefixo_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${prefixo_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${prefixo_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${prefixo_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${prefixo_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Um .exe que roda sozinho: libstdc++, libgcc e winpthreads vão dentro dele,
# nenhuma DLL do compilador precisa acompanhá-lo.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
