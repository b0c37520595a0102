// A Google Benchmark main that also keeps, for each benchmark instance, the
// real time of every repetition, so that a benchmark can report the median of
// several runs as a figure with its goal (bench_figures.h). The console output
// is the library's own, unchanged.
//
//   int main(int argc, char** argv) {
//     auto runs = skyloft::bench::RunBenchmarks(argc, argv);
//     if (!runs) return 1;
//     if (auto t = runs->Find("RenderFrame/1280/720")) ... t->MedianMs() ...
//   }
//
// An instance is named by its function and arguments ("RenderFrame/1280/720",
// "BM_Load"), without the repetition or timing suffixes.
#pragma once

#include <benchmark/benchmark.h>

#include "startup/memory_policy.h"

#include "bench_figures.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace skyloft::bench {

// The repetitions of one benchmark instance.
struct MeasuredRuns {
  std::vector<double> realMs;  // real time per iteration of each repetition, in milliseconds
  std::string error;           // why the benchmark stopped, when it did

  bool Measured() const { return error.empty() && !realMs.empty(); }
  double MedianMs() const {
    std::vector<double> v = realMs;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    if (n == 0) return 0;
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }
  double MinMs() const { return realMs.empty() ? 0 : *std::min_element(realMs.begin(), realMs.end()); }
  double MaxMs() const { return realMs.empty() ? 0 : *std::max_element(realMs.begin(), realMs.end()); }

  // "0.21 ms (median of 5, 0.20-0.23)", with the precision given.
  std::string Describe(int decimals = 2) const {
    char buf[128];
    if (realMs.size() == 1) {
      std::snprintf(buf, sizeof buf, "%.*f ms (1 run)", decimals, realMs[0]);
    } else {
      std::snprintf(buf, sizeof buf, "%.*f ms (median of %zu, %.*f-%.*f)", decimals, MedianMs(), realMs.size(),
                    decimals, MinMs(), decimals, MaxMs());
    }
    return buf;
  }
};

// Collects the runs and passes every report on to the reporter the command line
// asks for (--benchmark_format: console, json or csv).
class MedianReporter : public benchmark::BenchmarkReporter {
 public:
  explicit MedianReporter(const std::string& format = "console") : machineReadable_(format != "console") {
    if (format == "json") {
      out_ = std::make_unique<benchmark::JSONReporter>();
    } else if (format == "csv") {
      // Deprecated by the library, but still one of its formats.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
      out_ = std::make_unique<benchmark::CSVReporter>();
#pragma GCC diagnostic pop
    }
  }

  bool ReportContext(const Context& context) override { return Out().ReportContext(context); }
  void Finalize() override { Out().Finalize(); }
  void ReportRuns(const std::vector<Run>& reports) override {
    for (const Run& run : reports) {
      MeasuredRuns& m = runs_[Key(run)];
      if (run.error_occurred) {
        m.error = run.error_message.empty() ? "the benchmark stopped" : run.error_message;
      } else if (run.run_type == Run::RT_Iteration) {
        m.realMs.push_back(run.GetAdjustedRealTime() * MsPer(run.time_unit));
      }
    }
    Out().ReportRuns(reports);
  }

  // Whether the output is JSON or CSV (figures then go to stderr, to keep it whole).
  bool MachineReadable() const { return machineReadable_; }

  // The runs of the instance, or null when it did not run (filtered out).
  const MeasuredRuns* Find(const std::string& name) const {
    auto it = runs_.find(name);
    return it == runs_.end() ? nullptr : &it->second;
  }

 private:
  benchmark::BenchmarkReporter& Out() {
    if (!out_) {
      // Colours only on a terminal, as the library's own main does.
      auto options = ::isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                             : benchmark::ConsoleReporter::OO_Tabular;
      out_ = std::make_unique<benchmark::ConsoleReporter>(options);
    }
    return *out_;
  }
  static std::string Key(const Run& run) {
    return run.run_name.args.empty() ? run.run_name.function_name
                                     : run.run_name.function_name + "/" + run.run_name.args;
  }
  static double MsPer(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond: return 1e-6;
      case benchmark::kMicrosecond: return 1e-3;
      case benchmark::kMillisecond: return 1;
      case benchmark::kSecond: return 1e3;
    }
    return 1;
  }
  bool machineReadable_;
  std::unique_ptr<benchmark::BenchmarkReporter> out_;
  std::map<std::string, MeasuredRuns> runs_;
};

// Parses the library's flags and runs the selected benchmarks, printing them in
// the format asked for; returns their runs, or null when the command line has an
// argument the library does not know.
inline std::unique_ptr<MedianReporter> RunBenchmarks(int argc, char** argv) {
  // Set up as the app's own process is.
  skyloft::startup::UseMemoryPolicy();
  std::string format = "console";
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--benchmark_format=", 0) == 0) format = arg.substr(std::string("--benchmark_format=").size());
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return nullptr;
  auto runs = std::make_unique<MedianReporter>(format);
  benchmark::RunSpecifiedBenchmarks(runs.get());
  benchmark::Shutdown();
  return runs;
}

// Reports the median time of a benchmark instance as a figure whose goal is an
// upper bound: met when the median is at most `goalMs` (below it, when
// `strictly`). Nothing is reported for an instance that did not run (left out by
// --benchmark_filter); one that stopped with an error is reported not measured.
inline void ReportMedianTime(const MedianReporter& runs, const std::string& name, const std::string& what,
                             double goalMs, const std::string& goal, int decimals = 2, bool strictly = false) {
  const MeasuredRuns* m = runs.Find(name);
  if (!m) return;
  FILE* out = runs.MachineReadable() ? stderr : stdout;
  if (!m->Measured()) {
    ReportFigure(what, "not measured (" + (m->error.empty() ? std::string("no runs") : m->error) + ")", goal, false,
                 out);
    return;
  }
  double median = m->MedianMs();
  ReportFigure(what, m->Describe(decimals), goal, strictly ? median < goalMs : median <= goalMs, out);
}

}  // namespace skyloft::bench
