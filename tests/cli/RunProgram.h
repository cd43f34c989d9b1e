// Runs a command-line program of the project as a user would, in a child
// process, and gives its exit status and what it printed.
#pragma once

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "FakeHost.h"

namespace segmora::test {

struct Result {
    int Status = -1; // the exit status, or 128 + the signal that ended it
    std::string Out, Err;
};

// Starts program with the arguments, its standard output and error into the
// files "stdout" and "stderr" of folder; setUp, when given, runs in the
// child just before the program (to point a descriptor elsewhere, or to set
// limits).
inline pid_t StartProgram(const char *program, const std::vector<std::string> &args,
                          const std::filesystem::path &folder,
                          const std::function<void()> &setUp = {}) {
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(open((folder / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        dup2(open((folder / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        if (setUp)
            setUp();
        std::vector<char *> argv{const_cast<char *>(program)};
        for (const std::string &arg : args)
            argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program, argv.data());
        _exit(127);
    }
    return pid;
}

// Waits for a program StartProgram started with the same folder.
inline Result WaitForProgram(pid_t pid, const std::filesystem::path &folder) {
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
            ReadBytes(folder / "stdout"), ReadBytes(folder / "stderr")};
}

} // namespace segmora::test
