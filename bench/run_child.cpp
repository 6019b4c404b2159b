// Runs one program several times and prints, per run, its wall time in seconds and its
// peak resident memory in KiB. The runner is this small process rather than Python
// because a child's peak memory counts the memory of the process it was spawned from.
// Usage: kova_bench_run RUNS DIRECTORY STDIN-FILE STDOUT-FILE [--fresh FILE[,FILE...]] PROGRAM [ARGUMENTS...]
// --fresh removes the files and writes back dirty pages before each run, outside the timed
// part, so that a run which writes a large file pays neither for deleting the last one nor
// for the writeback the last one started.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

extern char** environ;

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s RUNS DIRECTORY STDIN-FILE STDOUT-FILE PROGRAM [ARGUMENTS...]\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    // No C++ library here: a child's peak memory starts from this process's.
    constexpr int maxFresh = 16;
    const char* fresh[maxFresh];
    int freshCount = 0;
    int program = 5;
    if (std::strcmp(argv[5], "--fresh") == 0 && argc >= 8) {
        for (char* name = std::strtok(argv[6], ","); name != nullptr && freshCount < maxFresh;
             name = std::strtok(nullptr, ",")) {
            fresh[freshCount++] = name;
        }
        program = 7;
    }
    if (chdir(argv[2]) != 0) {
        std::perror(argv[2]);
        return 2;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, argv[3], O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, argv[4], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    for (int i = 0; i < runs; ++i) {
        if (freshCount > 0) {
            for (int k = 0; k < freshCount; ++k) {
                unlink(fresh[k]);
            }
            sync();
        }
        timespec start{};
        timespec end{};
        clock_gettime(CLOCK_MONOTONIC, &start);
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[program], &actions, nullptr, argv + program, environ) != 0) {
            std::perror(argv[program]);
            return 2;
        }
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) != pid) {
            std::perror("wait4");
            return 2;
        }
        clock_gettime(CLOCK_MONOTONIC, &end);
        const double seconds =
            static_cast<double>(end.tv_sec - start.tv_sec) + static_cast<double>(end.tv_nsec - start.tv_nsec) * 1e-9;
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::printf("%.9f %ld %d\n", seconds, usage.ru_maxrss, code);
    }
    posix_spawn_file_actions_destroy(&actions);
    return 0;
}
