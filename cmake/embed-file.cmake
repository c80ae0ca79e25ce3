# Writes a C++ source that holds a file's bytes as an array, so that the
# native and the browser's builds carry it alike:
#   cmake -DIN=file -DOUT=source.cpp -DNAME=Symbol -P embed-file.cmake
file(READ "${IN}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Lines of 32 bytes keep the source readable by every tool.
string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUT}.tmp" "// Generated from ${IN}; do not edit.\n#include <cstddef>\n#include <cstdint>\n"
  "extern const uint8_t ${NAME}Data[] = {\n${bytes}};\n"
  "extern const size_t ${NAME}Size = sizeof(${NAME}Data);\n")
file(RENAME "${OUT}.tmp" "${OUT}")
