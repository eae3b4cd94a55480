// The formats of `zelvik-cli export`: one line each in the table of
// cli/cmd_export.cpp. A format's handler parses its own options.
#pragma once

#include <string>

namespace zk::cli {

struct ExportFormat {
    const char* name; // the --format value
    const char* extensions; // output extensions that select it, lower case, space separated
    const char* summary; // one line for --help
    // Writes `out` from `in`; `argc`/`argv` are the command's arguments
    // (argv[0] is "export") so the handler can read its own options.
    int (*run)(const std::string& in, const std::string& out, int argc, char** argv);
    // Its options that take a value, space separated (e.g. "--address --year"),
    // so the command never takes a value for a file name.
    const char* valueOptions;
    // Its options for --help, or "".
    const char* optionsHelp;
    // Parses its options alone (as `run` does, no files among them) and
    // throws a UsageError for a wrong one: a batch checks them once, before
    // its first file.
    void (*checkOptions)(int argc, char** argv);
    // Whether a Turbo Sound pair goes to two files, OUT and OUT-2.
    bool pairInTwoFiles;
};

} // namespace zk::cli
