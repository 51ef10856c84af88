#pragma once
// Content types of served files: by the name's extension, failing that by the first bytes.

#include <string_view>

namespace lodrin::launcher {

// The type for a file called `name` holding `bytes`. Never empty.
std::string_view contentTypeFor(std::string_view name, std::string_view bytes);

// The type the first bytes suggest: known signatures, else plain text or octet stream.
std::string_view sniffContentType(std::string_view bytes);

}  // namespace lodrin::launcher
