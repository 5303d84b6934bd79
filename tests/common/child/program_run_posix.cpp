/*
 * Runs a program by fork and exec with a private environment and redirected output, then turns its
 * wait status into one number. All strings are prepared before the fork, so the child only
 * redirects and executes.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "program_run.h"

namespace zol::test {

int RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               const std::filesystem::path& out, const std::filesystem::path& err) {
  std::vector<std::string> arguments = argv;
  // The child's environment is built here and handed to exec: this process's stays as it is.
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) variables.emplace_back(*entry);
  for (const std::string& setting : environment) {
    const std::size_t equals = setting.find('=');
    // The name keeps its '=', so "PATH=" does not match "PATHEXT=x". For "PATH=", 4 + 1 equals the
    // size 5, and the variable is only removed.
    const std::string name = setting.substr(0, equals + 1);
    std::erase_if(variables,
                  [&](const std::string& variable) { return variable.starts_with(name); });
    if (equals + 1 < setting.size()) variables.push_back(setting);
  }
  // These point into the strings above, which must not change from here on.
  std::vector<char*> pointers, variablePointers;
  for (std::string& arg : arguments) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  for (std::string& variable : variables) variablePointers.push_back(variable.data());
  variablePointers.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(127);
    execvpe(pointers[0], pointers.data(), variablePointers.data());
    // Reached only when exec failed; _exit skips the parent's copied exit handlers.
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace zol::test
