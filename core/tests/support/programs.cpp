/*
 * Starts a program without a shell and gathers its output and exit status. run() builds the
 * child's environment and argument arrays, ties two pipes to its output streams, drains both until
 * they close, and only then waits for the child to end. runProgram() reduces that result to
 * standard output on success.
 */
#include "support/programs.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>

extern char** environ;

namespace lumograph::testing {

RunResult run(const std::vector<std::string>& arguments) {
    RunResult result;
    std::vector<std::string> environment;
    // Inherited values of the three variables set below are dropped, so the child sees a single
    // value of each. Other LC_ variables can stay, because LC_ALL outranks them.
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        if (entry.starts_with("LC_ALL=") || entry.starts_with("LANG=") || entry.starts_with("PYTHONIOENCODING=")) continue;
        environment.emplace_back(entry);
    }
    environment.insert(environment.end(), {"LC_ALL=C.UTF-8", "LANG=C.UTF-8", "PYTHONIOENCODING=utf-8"});
    // Both pointer arrays borrow the strings' own buffers, so neither `arguments` nor
    // `environment` may change between here and the spawn.
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    int outPipe[2];
    int errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (spawned == 0) {
        // Both pipes are polled together: reading one to its end first could hang, with the child
        // blocked on writing to the other, full one.
        std::array<pollfd, 2> fds{{{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}}};
        std::array<std::string*, 2> sinks{&result.out, &result.err};
        int open = 2;
        while (open > 0) {
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR) continue;
                break;
            }
            for (std::size_t i = 0; i < fds.size(); ++i) {
                if (fds[i].fd < 0 || fds[i].revents == 0) continue;
                char buffer[65536];
                const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
                if (got > 0) {
                    sinks[i]->append(buffer, static_cast<std::size_t>(got));
                } else if (got == 0 || errno != EINTR) {
                    // poll() skips negative descriptors, so a finished pipe keeps its slot and the
                    // indexes of `fds` and `sinks` still match.
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A program killed by signal 9 gives 128 + 9 = 137. After a failed spawn this is not
        // reached and exitCode stays -1.
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    return result;
}

std::optional<std::string> runProgram(const std::vector<std::string>& arguments) {
    RunResult result = run(arguments);
    if (result.exitCode != 0) return std::nullopt;
    return std::move(result.out);
}

}  // namespace lumograph::testing
