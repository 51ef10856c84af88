#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/data/bar.h"

namespace lodrin {

// The whole file as bytes. Throws std::runtime_error with a German message when it cannot be read.
std::vector<std::uint8_t> readFileBytes(const std::string& path);

// Bars from a file: a CSV with the header "t,o,h,l,c,v" (optionally ",f"), a V5M1 file, or either
// of them gzip-compressed. The content decides (gzip magic 31 139, then "V5M1"), not the file name.
// Throws std::runtime_error with a German message naming the file for anything malformed.
Series readBarsFile(const std::string& path);

// Bars from file content as readBarsFile would read it.
Series decodeBars(std::vector<std::uint8_t> bytes);

}  // namespace lodrin
