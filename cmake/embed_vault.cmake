# Turns the committed strategy vault (datasets/vault.json) into a C++ source holding its text, so the
# library carries the table natively and in WebAssembly without reading files at run time. The table
# itself is checked by `lodrin-cli dataset build` before it is committed.
# Usage: cmake -DINPUT=datasets/vault.json -DOUTPUT=build/generated/vault_json.cpp -P embed_vault.cmake
cmake_minimum_required(VERSION 3.20)

file(READ "${INPUT}" content)
set(delimiter "lodrin_vault")
string(FIND "${content}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT}: enthält die Endmarke )${delimiter}\" und kann nicht eingebettet werden")
endif()

file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT} at build time. Do not edit.
#include \"core/catalog/vault.h\"

namespace lodrin {

std::string_view embeddedVaultJson() {
  static constexpr char kText[] = R\"${delimiter}(${content})${delimiter}\";
  return {kText, sizeof kText - 1};
}

}  // namespace lodrin
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
