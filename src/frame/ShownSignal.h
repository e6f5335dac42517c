#pragma once

namespace frame {

// For the start-up benchmark: when ORVANE_EXIT_WHEN_SHOWN names a file, the moment the window is
// shown (microseconds of the system clock) is appended to it and the program ends.
void ReportShownForBenchmark();

} // namespace frame
