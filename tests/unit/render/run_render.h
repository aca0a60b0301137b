// Runs programs as a user does, marulex-render among them: the one this build made
// (MARULEX_RENDER_PROGRAM).
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace marulex {

// The exit status of `program` run with `arguments`, or -1 if it did not exit normally.
inline int RunProgram(std::string program, const std::vector<std::string>& arguments) {
  std::vector<std::string> copies = arguments;
  std::vector<char*> argv = {program.data()};
  for (std::string& argument : copies)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline int RunRender(const std::vector<std::string>& arguments) {
  return RunProgram(MARULEX_RENDER_PROGRAM, arguments);
}

}  // namespace marulex
