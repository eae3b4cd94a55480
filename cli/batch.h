// One command over many files (render, export and convert with --out-dir).
// Every output is planned before the first is written; the files run on a
// bounded pool of threads, each one's lines printed together and in the
// order of the files (so any number of jobs prints the same); a failed file
// is reported and the others go on; the summary names every failure.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/args.h"

namespace zk::cli {

struct BatchOptions {
    std::string outDir; // empty: one file, not a batch
    int jobs = 0; // files at once; 0: one per core
    bool failFast = false; // start no file after the first failure

    // Takes --out-dir, --jobs or --fail-fast at the cursor.
    bool take(const std::string& option, Args& args);
    static const char* help();
};

struct BatchCommand {
    const char* verb; // for the summary: "rendered", "exported", "converted"
    // Every file the command may write for `input`, all in the out-dir
    // (with --split or --stems more than one, and how many only the load
    // can tell).
    std::function<std::vector<std::string>(const std::string& input)> outputs;
    // Does one file on a thread of the pool: 0 when done, else it failed
    // and said why. A thrown exception is its failure, with the message.
    std::function<int(const std::string& input)> run;
};

// Exit status of a batch: every file done, or some failed. (A usage
// error, 2, is thrown before a batch starts.)
constexpr int kBatchAllDone = 0;
constexpr int kBatchSomeFailed = 1;

// Runs `command` over `inputs`. Outputs of two files that would be one
// file, an output that is one of the inputs, or one the save path would
// refuse stop the batch before anything is written (each reported); the
// out-dir is made when missing.
// On a terminal, stderr shows one line of progress (files done, failed,
// elapsed, an estimate of what is left).
int runBatch(
    const BatchOptions& options, const std::vector<std::string>& inputs, const BatchCommand& command);

} // namespace zk::cli
