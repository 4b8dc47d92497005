# Writes OUT, a C++ source defining NAME_TEXT (the bytes of IN as one string)
# and NAME_NAME (the file name of IN): cmake -DIN=... -DOUT=... -DNAME=... -P embed_text.cmake
file(READ "${IN}" content HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" content "${content}")
get_filename_component(file_name "${IN}" NAME)
file(WRITE "${OUT}.tmp"
  "// Generated from ${file_name} by embed_text.cmake: do not edit.\n"
  "namespace MOL {\n"
  "extern const char* const ${NAME}_NAME;\n"
  "extern const char* const ${NAME}_TEXT;\n"
  "const char* const ${NAME}_NAME = \"${file_name}\";\n"
  "const char* const ${NAME}_TEXT =\n    \"${content}\";\n"
  "}  // namespace MOL\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
