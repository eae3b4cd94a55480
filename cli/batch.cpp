#include "cli/batch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <sched.h>
#include <set>
#include <thread>
#include <unistd.h>

#include "cli/loading.h"
#include "formats/file_io.h"

namespace zk::cli {

namespace fs = std::filesystem;

bool BatchOptions::take(const std::string& option, Args& args)
{
    if (option == "--out-dir")
        outDir = args.next(option);
    else if (option == "--jobs")
        jobs = static_cast<int>(args.number(option, 1, 1024));
    else if (option == "--fail-fast")
        failFast = true;
    else
        return false;
    return true;
}

const char* BatchOptions::help()
{
    return "  --out-dir DIR         do every FILE, writing into DIR under the FILE's name with\n"
           "                        the output's extension; FILEs whose outputs would be one file,\n"
           "                        or an output that is an input, stop the batch before anything\n"
           "                        is written; a FILE that fails is reported and the others go on\n"
           "  --jobs N              FILEs done at once, 1..1024 (default: one per core)\n"
           "  --fail-fast           start no FILE after the first failure\n"
           "exit status: 0 every FILE done, 1 some failed, 2 a usage error\n";
}

namespace {

using Clock = std::chrono::steady_clock;

// The cores this process may run on (a container or taskset may allow
// fewer than the machine has).
size_t coresAvailable()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<size_t>(CPU_COUNT(&set));
    return std::max<size_t>(1, std::thread::hardware_concurrency());
}

std::string minutes(double seconds)
{
    const long s = static_cast<long>(seconds + 0.5);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

struct FileSlot {
    OutputRecord record;
    bool started = false;
    bool finished = false;
    bool failed = false;
};

class Batch {
public:
    Batch(const BatchOptions& options, const std::vector<std::string>& inputs, const BatchCommand& command)
        : options_(options)
        , inputs_(inputs)
        , command_(command)
        , slots_(inputs.size())
        , showProgress_(isatty(fileno(stderr)) == 1)
    {
    }

    int run();

private:
    // Whether every output may be written; else each problem is reported.
    bool plan();
    void work();
    void runOne(size_t i);
    // Under m_: prints the finished files that are next in order.
    void printReady();
    void drawProgress();
    void clearProgress();

    const BatchOptions& options_;
    const std::vector<std::string>& inputs_;
    const BatchCommand& command_;
    std::vector<FileSlot> slots_;
    std::atomic<size_t> next_ { 0 }; // the file to start next
    std::atomic<bool> stop_ { false };

    std::mutex m_; // everything below, and the output
    std::condition_variable changed_;
    size_t nextToPrint_ = 0;
    size_t finished_ = 0, failed_ = 0;
    size_t workersLeft_ = 0;
    bool showProgress_;
    bool progressShown_ = false;
    Clock::time_point start_ = Clock::now();
};

bool Batch::plan()
{
    // Every output is planned before anything is written: two inputs that
    // would give the same file, an output that is one of the inputs, or one
    // the save path would refuse (a folder, a pipe, a file or folder that
    // may not be written) stop the whole batch, so that no file of it
    // replaces another and a mistaken out-dir costs nothing.
    std::map<std::string, size_t> writtenBy; // output -> input
    std::set<std::pair<size_t, size_t>> clashing; // told once per two inputs, not per stem
    std::error_code ec;
    const bool folderExists = fs::exists(options_.outDir, ec);
    bool ok = true;
    auto refuse = [&](const std::string& file, const std::string& why) {
        printMessage(file, why);
        ok = false;
    };
    std::vector<std::string> every;
    for (size_t i = 0; i < inputs_.size(); ++i) {
        for (const std::string& out : command_.outputs(inputs_[i])) {
            auto [at, fresh] = writtenBy.emplace(fs::path(out).lexically_normal().string(), i);
            if (!fresh) {
                if (clashing.emplace(at->second, i).second)
                    refuse("",
                        inputs_[at->second] + " and " + inputs_[i] + " would both be written to " + out
                            + "; nothing was " + command_.verb + " (give them different folders)");
                continue;
            }
            every.push_back(out);
        }
    }
    // An output that is an input, or two names that are one file once
    // links are followed.
    try {
        refuseOutputsOverInputs(every, inputs_);
    } catch (const FileError& e) {
        refuse(e.file, e.what());
    }
    if (ok && folderExists)
        for (const std::string& out : every)
            if (const Status s = CheckOutputFile(out); !s.ok())
                refuse(out, s.message());
    return ok;
}

void Batch::runOne(size_t i)
{
    FileSlot& slot = slots_[i];
    bool failed = true;
    {
        RecordOutput into(slot.record);
        try {
            failed = command_.run(inputs_[i]) != 0;
        } catch (const std::bad_alloc&) {
            printMessage(inputs_[i], "out of memory (a file being written is left unchanged)");
        } catch (const FileError& e) {
            printMessage(e.file, e.what());
        } catch (const std::exception& e) {
            printMessage(inputs_[i], e.what());
        }
    }
    std::lock_guard lock(m_);
    slot.finished = true;
    slot.failed = failed;
    ++finished_;
    if (failed) {
        ++failed_;
        if (options_.failFast)
            stop_ = true;
    }
    printReady();
}

void Batch::work()
{
    while (!stop_) {
        const size_t k = next_.fetch_add(1);
        if (k >= slots_.size())
            break;
        {
            // Under the lock that a failure sets stop_ under: a file is
            // either started or, once stopped, never.
            std::lock_guard lock(m_);
            if (stop_)
                break;
            slots_[k].started = true;
        }
        runOne(k);
    }
    std::lock_guard lock(m_);
    --workersLeft_;
    changed_.notify_all();
}

void Batch::printReady()
{
    bool cleared = false;
    while (nextToPrint_ < slots_.size()) {
        FileSlot& s = slots_[nextToPrint_];
        const bool over = s.finished || (stop_ && !s.started);
        if (!over)
            break;
        if (!cleared) {
            clearProgress();
            cleared = true;
        }
        s.record.replay();
        ++nextToPrint_;
    }
    std::fflush(stdout);
    drawProgress();
}

void Batch::drawProgress()
{
    if (!showProgress_)
        return;
    const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
    const size_t total = slots_.size();
    std::string line = std::to_string(finished_) + " of " + std::to_string(total) + " done, "
        + std::to_string(failed_) + " failed, " + minutes(elapsed) + " elapsed";
    if (finished_ > 0 && finished_ < total)
        line += ", about "
            + minutes(elapsed / static_cast<double>(finished_) * static_cast<double>(total - finished_))
            + " left";
    std::fprintf(stderr, "\r\033[K%s", line.c_str());
    std::fflush(stderr);
    progressShown_ = true;
}

void Batch::clearProgress()
{
    if (!progressShown_)
        return;
    std::fputs("\r\033[K", stderr);
    progressShown_ = false;
}

int Batch::run()
{
    if (!plan())
        return kBatchSomeFailed;
    {
        std::error_code ec;
        fs::create_directories(options_.outDir, ec);
        if (!ec && !fs::is_directory(options_.outDir, ec))
            ec = std::make_error_code(std::errc::not_a_directory);
        if (ec)
            throw FileError(
                options_.outDir, "Cannot create folder \"" + options_.outDir + "\": " + ec.message());
    }
    size_t jobs = options_.jobs > 0 ? static_cast<size_t>(options_.jobs) : coresAvailable();
    jobs = std::min(jobs, slots_.size());
    std::vector<std::thread> pool;
    workersLeft_ = jobs; // before the first starts, which may end at once
    for (size_t j = 0; j < jobs; ++j)
        pool.emplace_back([this] { work(); });
    {
        // The progress line's clock moves while long files run.
        std::unique_lock lock(m_);
        while (workersLeft_ > 0)
            if (!changed_.wait_for(lock, std::chrono::seconds(1), [this] { return workersLeft_ == 0; }))
                drawProgress();
    }
    for (std::thread& t : pool)
        t.join();

    std::lock_guard lock(m_);
    stop_ = true; // what never started is over too
    printReady();
    clearProgress();
    size_t done = 0, notTried = 0;
    std::vector<std::string> failures;
    for (size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].failed)
            failures.push_back(inputs_[i]);
        else if (slots_[i].finished)
            ++done;
        else
            ++notTried;
    }
    printOut("%zu of %zu %s", done, inputs_.size(), command_.verb);
    if (!failures.empty())
        printOut("; %zu failed:", failures.size());
    printOut("\n");
    for (const std::string& f : failures)
        printOut("  %s\n", f.c_str());
    if (notTried > 0)
        printOut("stopped at the first failure (--fail-fast): %zu not tried\n", notTried);
    std::fflush(stdout);
    return failures.empty() && notTried == 0 ? kBatchAllDone : kBatchSomeFailed;
}

} // namespace

int runBatch(const BatchOptions& options, const std::vector<std::string>& inputs, const BatchCommand& command)
{
    if (inputs.empty())
        throw UsageError("no files given (see --help)");
    Batch batch(options, inputs, command);
    return batch.run();
}

} // namespace zk::cli
