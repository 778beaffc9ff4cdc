/*
 * Formats printf-style messages in logf and passes the finished text to whichever sink log()
 * returns, which prints it to standard error or keeps it in memory until taken.
 */
#include "engine/platform/log.h"

#include <cstdarg>
#include <cstdio>

#include "engine/platform/services.h"

namespace eng {

namespace {
const char* levelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}
}  // namespace

void StderrLog::write(LogLevel level, std::string_view message) {
  // One fprintf per line so that lines from different threads do not interleave mid-line.
  std::fprintf(stderr, "[%s] %.*s\n", levelName(level), static_cast<int>(message.size()), message.data());
}

void RecordingLog::write(LogLevel, std::string_view message) { lines_.emplace_back(message); }

std::vector<std::string> RecordingLog::take() {
  std::vector<std::string> out;
  out.swap(lines_);
  return out;
}

void logf(LogLevel level, const char* format, ...) {
  char small[512];
  va_list args;
  va_start(args, format);
  va_list copy;
  // The first vsnprintf uses up args, so a second formatting pass needs its own copy, which each
  // way out must end with va_end.
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) {
    va_end(copy);
    return;
  }
  // n does not count the terminating null: 511 characters still fit in small, while 512 go on to
  // the second pass with a 513-byte buffer.
  if (static_cast<std::size_t>(n) < sizeof small) {
    va_end(copy);
    log().write(level, std::string_view(small, static_cast<std::size_t>(n)));
    return;
  }
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(big.data(), big.size(), format, copy);
  va_end(copy);
  big.resize(static_cast<std::size_t>(n));
  log().write(level, big);
}

}  // namespace eng
