// Report one figure with its goal for the table that bench/run-all prints at
// the end: printed (to stdout, or the stream given), and appended to the file
// named by $BENCH_FIGURES when set.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace skyloft::bench {

inline void ReportFigure(const std::string& what, const std::string& measured, const std::string& goal,
                         bool met, FILE* out = stdout) {
  std::fprintf(out, "%s: %s (goal %s, %s)\n", what.c_str(), measured.c_str(), goal.c_str(), met ? "met" : "missed");
  if (const char* path = std::getenv("BENCH_FIGURES"); path && *path) {
    if (FILE* f = std::fopen(path, "a")) {
      std::fprintf(f, "%s\t%s\t%s\t%s\n", what.c_str(), measured.c_str(), goal.c_str(), met ? "met" : "missed");
      std::fclose(f);
    }
  }
}

}  // namespace skyloft::bench
