#pragma once
// The engine's log: levels and one sink.
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class LogLevel { Debug, Info, Warning, Error };

class Log {
 public:
  virtual ~Log() = default;
  virtual void write(LogLevel level, std::string_view message) = 0;
};

// Writes to standard error.
class StderrLog : public Log {
 public:
  void write(LogLevel level, std::string_view message) override;
};

// Keeps the lines written since the last take (the runner and tests read them back). A take hands the
// lines over and forgets them, so a log that is taken from regularly (the runner, a fuzzer) stays small
// however long it runs.
class RecordingLog : public Log {
 public:
  void write(LogLevel level, std::string_view message) override;
  std::vector<std::string> take();  // lines since the last take
  const std::vector<std::string>& lines() const { return lines_; }  // not yet taken

 private:
  std::vector<std::string> lines_;
};

// printf-style message to the installed log.
void logf(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace eng
