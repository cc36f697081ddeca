#pragma once

// Programs timed as whole processes, the way a file manager or a shell starts them: each run is spawned,
// its output thrown away, and reaped; its wall time is measured around it and its CPU time (user and
// system, every thread) is the kernel's own account of the finished child. Ours and a peer run in turn,
// pair by pair, so a drift of the machine's speed reaches both.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace wholeprocess {

struct Run {
    bool ok = false; // started, and ended with status 0
    double wallSeconds = 0;
    double cpuSeconds = 0;
};

inline Run run(const QStringList &command)
{
    Run result;
    if (command.isEmpty())
        return result;
    std::vector<QByteArray> words;
    for (const QString &word : command)
        words.push_back(word.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return result;
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child)
        return result;
    result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    result.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Ours and the peer in turn, once each per iteration after one warm-up run of each; the iteration's time
// is ours (the benchmark is to use manual time). Counters: the medians of both (wall and CPU seconds) and
// the median of the pair-by-pair wall ratios. A peer that is not installed leaves its counters out.
inline void againstPeer(benchmark::State &state, const QStringList &ours, const QString &peerName,
                        const QStringList &peer)
{
    const bool withPeer = !peer.isEmpty() && run(peer).ok;
    if (!run(ours).ok) {
        state.SkipWithError("our program failed");
        return;
    }
    std::vector<double> ourWall, ourCpu, peerWall, peerCpu, ratios;
    for (auto _ : state) {
        const Run mine = run(ours);
        if (!mine.ok) {
            state.SkipWithError("our program failed");
            return;
        }
        state.SetIterationTime(mine.wallSeconds);
        ourWall.push_back(mine.wallSeconds);
        ourCpu.push_back(mine.cpuSeconds);
        if (withPeer) {
            const Run theirs = run(peer);
            if (theirs.ok && theirs.wallSeconds > 0) {
                peerWall.push_back(theirs.wallSeconds);
                peerCpu.push_back(theirs.cpuSeconds);
                ratios.push_back(mine.wallSeconds / theirs.wallSeconds);
            }
        }
    }
    state.counters["ours_s"] = median(ourWall);
    state.counters["ours_cpu_s"] = median(ourCpu);
    if (!ratios.empty()) {
        state.counters[peerName.toStdString() + "_s"] = median(peerWall);
        state.counters[peerName.toStdString() + "_cpu_s"] = median(peerCpu);
        state.counters["ratio"] = median(ratios);
    }
}

} // namespace wholeprocess
