// Runs a fuzz target's entry over files, in an ordinary optimised build: what a reproducer
// costs a user's client, without the sanitizers' cost. One program holds every target's
// entry; it is called as replay_<name> (a link to it) or as `fuzz_replay <name>`. A folder
// stands for its files, in name order. One line per file: bytes, milliseconds, and the
// process's peak memory so far (run one file per process for a file's own peak).
// --max-mb N ends with exit code 3 when the peak passes N MB (the seed replays' limit).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <vector>

#define QEL_REPLAY_TARGET(name)                                                                    \
    extern "C" int qelReplayOne_##name(const uint8_t *data, size_t size);                          \
    extern "C" __attribute__((weak)) int qelReplayInit_##name(int *argc, char ***argv);
#include "replay_targets.inc"
#undef QEL_REPLAY_TARGET

namespace
{

struct Target {
    const char *name;
    int (*one)(const uint8_t *, size_t);
    int (*init)(int *, char ***); // null: the target needs none
};

const Target kTargets[] = {
#define QEL_REPLAY_TARGET(name) {#name, qelReplayOne_##name, qelReplayInit_##name},
#include "replay_targets.inc"
#undef QEL_REPLAY_TARGET
};

const Target *find(const std::string &name)
{
    for (const Target &t : kTargets)
        if (name == t.name)
            return &t;
    return nullptr;
}

int usage(const char *self)
{
    std::fprintf(stderr,
                 "usage: replay_<target> [--max-mb N] <file or folder>...\n"
                 "       %s <target> [--max-mb N] <file or folder>...\ntargets:",
                 self);
    for (const Target &t : kTargets)
        std::fprintf(stderr, " %s", t.name);
    std::fprintf(stderr, "\n");
    return 2;
}

long peakMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string self = std::filesystem::path(argv[0]).filename().string();
    int next = 1;
    const Target *target = nullptr;
    if (self.rfind("replay_", 0) == 0) {
        target = find(self.substr(7));
    } else if (argc > 1) {
        target = find(argv[1]);
        next = 2;
    }
    if (!target)
        return usage(argv[0]);
    long maxMb = 0;
    std::vector<std::filesystem::path> files;
    for (int i = next; i < argc; ++i) {
        if (std::strcmp(argv[i], "--max-mb") == 0 && i + 1 < argc) {
            maxMb = std::atol(argv[++i]);
            continue;
        }
        const std::filesystem::path p(argv[i]);
        std::error_code ec;
        if (std::filesystem::is_directory(p, ec)) {
            std::vector<std::filesystem::path> inside;
            for (const auto &e : std::filesystem::directory_iterator(p, ec))
                if (e.is_regular_file())
                    inside.push_back(e.path());
            std::sort(inside.begin(), inside.end());
            files.insert(files.end(), inside.begin(), inside.end());
        } else {
            files.push_back(p);
        }
    }
    if (files.empty())
        return usage(argv[0]);
    if (target->init)
        target->init(&argc, &argv);
    for (const auto &file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "%s: cannot be read\n", file.c_str());
            return 1;
        }
        const std::vector<uint8_t> data{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
        const auto start = std::chrono::steady_clock::now();
        target->one(data.data(), data.size());
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        const long peak = peakMb();
        std::printf("%s: %zu bytes, %.0f ms, peak %ld MB\n", file.c_str(), data.size(),
                    took.count(), peak);
        std::fflush(stdout);
        if (maxMb > 0 && peak > maxMb) {
            std::fprintf(stderr, "%s: peak memory %ld MB passes the limit of %ld MB\n",
                         file.c_str(), peak, maxMb);
            return 3;
        }
    }
    return 0;
}
