# Turns the committed 4-hour dataset (CSV "t,o,h,l,c,v,f") into a C++ source with one row per bar,
# so the library carries the series without reading files at run time (natively and in WebAssembly).
# The intraday files' last open times (ENDS, datasets/series-ends.json from the dataset build) go
# along, so the live update knows where each file ends before it is loaded.
# Usage: cmake -DINPUT=datasets/btcusdt-4h.csv -DENDS=datasets/series-ends.json
#              -DOUTPUT=build/generated/builtin_4h_rows.cpp -P embed_dataset.cmake
cmake_minimum_required(VERSION 3.20)

file(READ "${INPUT}" content)
string(REPLACE "\r" "" content "${content}")
string(FIND "${content}" "\n" header_end)
if(header_end EQUAL -1)
  message(FATAL_ERROR "${INPUT}: Kopfzeile fehlt")
endif()
string(SUBSTRING "${content}" 0 ${header_end} header)
if(NOT header STREQUAL "t,o,h,l,c,v,f")
  message(FATAL_ERROR "${INPUT}: Kopfzeile muss \"t,o,h,l,c,v,f\" lauten, gefunden: \"${header}\"")
endif()
math(EXPR body_start "${header_end} + 1")
string(SUBSTRING "${content}" ${body_start} -1 body)
string(STRIP "${body}" body)

# Only numbers may reach the generated source.
if(NOT body MATCHES "^[-+0-9.eE,\n]*$")
  message(FATAL_ERROR "${INPUT}: enthält Zeichen, die keine Zahlen sind")
endif()

if(body STREQUAL "")
  set(rows "{0, 0, 0, 0, 0, 0, 0}")
  set(count 0)
else()
  string(REGEX REPLACE "([^\n]+)" "{\\1}," rows "${body}")
  string(REGEX MATCHALL "\n" newlines "${body}")
  list(LENGTH newlines count)
  math(EXPR count "${count} + 1")
  # Every row must have exactly seven fields.
  string(REGEX MATCHALL "{[^,}]*,[^,}]*,[^,}]*,[^,}]*,[^,}]*,[^,}]*,[^,}]*}" well_formed "${rows}")
  list(LENGTH well_formed good)
  if(NOT good EQUAL count)
    message(FATAL_ERROR "${INPUT}: ${count} Zeilen, aber nur ${good} mit genau sieben Werten")
  endif()
endif()

set(end_5m 0)
set(end_1m 0)
if(DEFINED ENDS)
  file(READ "${ENDS}" ends_json)
  string(JSON end_5m ERROR_VARIABLE ends_error GET "${ends_json}" "5m")
  string(JSON end_1m ERROR_VARIABLE ends_error GET "${ends_json}" "1m")
  if(NOT end_5m MATCHES "^[0-9]+$" OR NOT end_1m MATCHES "^[0-9]+$")
    message(FATAL_ERROR "${ENDS}: \"5m\" und \"1m\" müssen ganze Unix-Sekunden sein")
  endif()
endif()

file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT} at build time. Do not edit.
#include \"core/data/builtin_dataset.h\"

namespace lodrin::detail {

const BuiltinRow kBuiltin4hRows[] = {
${rows}
};
const std::size_t kBuiltin4hRowCount = ${count};
const std::int64_t kIntraday5mFileEnd = ${end_5m};
const std::int64_t kIntraday1mFileEnd = ${end_1m};

}  // namespace lodrin::detail
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
