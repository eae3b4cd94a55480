// Runs zelvik-cli (or another command) as a user would and collects what it prints.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zk::test {

struct CliRun {
    int status = -1;
    std::string out; // stdout and stderr together
};

// Runs a shell command line; the status is its exit code, -1 when a signal
// ended it.
inline CliRun runCommand(const std::string& cmd)
{
    CliRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        r.out.append(buf.data(), n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// `env` is prefixed to the command line (e.g. "SDL_AUDIODRIVER=dummy").
inline CliRun runCli(const std::string& args, const std::string& env = "")
{
    return runCommand(env + " " + std::string(ZK_BINARY_DIR) + "/zelvik-cli " + args + " 2>&1");
}

// An empty folder of the running test's own, under the system's temporary
// folder: PREFIX_PID_TEST, emptied if a run before left it behind.
inline std::filesystem::path freshFolder(const std::string& prefix)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path()
        / (prefix + "_" + std::to_string(::getpid()) + "_"
            + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// A file's bytes ("" when it cannot be read), and writing bytes to a file.
inline std::string slurp(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void spit(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream f(p, std::ios::binary);
    f << bytes;
}

// Every file below the folder with a digest of its contents (links as
// "-> target", anything else but files as "(other)").
inline std::map<std::string, std::string> snapshot(const std::filesystem::path& dir)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(e.path(), dir).string();
        if (e.is_symlink())
            files[name] = "-> " + fs::read_symlink(e.path()).string();
        else if (e.is_regular_file()) {
            const std::string bytes = slurp(e.path());
            files[name] = std::to_string(bytes.size()) + " bytes, hash "
                + std::to_string(std::hash<std::string> {}(bytes));
        } else
            files[name] = "(other)";
    }
    return files;
}

// Peak resident memory of one successful run of the tool, in KiB; -1 when
// it failed.
inline long peakKiB(const std::vector<std::string>& args)
{
    std::vector<std::string> items { std::string(ZK_BINARY_DIR) + "/zelvik-cli" };
    items.insert(items.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : items)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    struct rusage usage { };
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

} // namespace zk::test
