#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/bar.h"

namespace lodrin {

// A numeric CSV whose first column is a time in whole seconds: the header names and the columns.
struct TimedColumns {
  std::vector<std::string> header;
  std::vector<std::int64_t> t;
  std::vector<std::size_t> lines;  // the line number of each row, for messages
  std::vector<std::vector<double>> values;  // one vector per column after the time
};

// Parses a CSV with a header line and rows of numbers; times must ascend strictly. Blank lines and
// a UTF-8 byte-order mark are skipped, CR LF line ends accepted. Throws std::runtime_error with a
// German message that names the line for a wrong field count, a field that is not a finite number,
// a time that is not a whole number or does not ascend.
TimedColumns parseTimedCsv(std::string_view text);

// Bars from a CSV with the header "t,o,h,l,c,v" or "t,o,h,l,c,v,f" (funding 0 without `f`). Every
// row must meet the bar contract (bar_check.h); a fault is reported with its line.
Series parseBarsCsv(std::string_view text);

}  // namespace lodrin
