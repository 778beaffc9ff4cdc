#pragma once
// Starting a program of the build from a benchmark, as a user or a script would: its standard output to
// /dev/null or to a pipe the benchmark reads, and its standard error to /dev/null when asked.
#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace bench_support {

// The started process, or 0 when it could not start. `outFd` < 0: standard output to /dev/null.
inline pid_t spawnWithOutput(const std::vector<std::string>& args, bool quietErrors, int outFd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
  else posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (quietErrors) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : 0;
}

inline pid_t spawnQuiet(const std::vector<std::string>& args, bool quietErrors) {
  return spawnWithOutput(args, quietErrors, -1);
}

// Whether `status` (from waitpid) is an exit with status 0.
inline bool exitedWell(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// Waits for `pid`; whether it exited with status 0.
inline bool finishedWell(pid_t pid) {
  int status = 0;
  return pid != 0 && waitpid(pid, &status, 0) == pid && exitedWell(status);
}

}  // namespace bench_support
