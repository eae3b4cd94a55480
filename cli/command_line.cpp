// zelvik-cli: everything that needs no window — information about a module,
// rendering to audio files, register dumps and conversion between formats.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "cli/args.h"
#include "cli/commands.h"

namespace zk::cli {

static const Command kCommands[] = {
    { "info", "show title, author, positions, speed and length of a module", runInfo },
    { "render", "render a module to an audio file", runRender },
    { "regs", "print the chip registers of every tick", runRegs },
    { "convert", "convert modules to .zk2 or .pt3", runConvert },
    { "play", "play a module through the sound card", runPlay },
    { "export", "write a module for other players", runExport },
};

static void usage(FILE* to)
{
    std::fprintf(to, "usage: zelvik-cli COMMAND [OPTIONS] FILE...\n\ncommands:\n");
    for (const auto& c : kCommands)
        std::fprintf(to, "  %-8s %s\n", c.name, c.summary);
    std::fprintf(to, "\n'zelvik-cli COMMAND --help' describes a command.\n");
}

int RunCommandLine(int argc, char** argv)
{
    // A file size limit then fails the write with its reason instead of
    // ending the program with a temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc < 2) {
        usage(stderr);
        return 2;
    }
    if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
        usage(stdout);
        return 0;
    }
    for (const auto& c : kCommands) {
        if (std::strcmp(argv[1], c.name) != 0)
            continue;
        try {
            return c.run(argc - 1, argv + 1);
        } catch (const std::bad_alloc&) {
            // A file being written is replaced only at the end, so one the
            // command would have replaced is still as it was.
            printMessage(
                "", std::string(c.name) + ": out of memory (a file being written is left unchanged)");
            return 1;
        } catch (const UsageError& e) {
            printMessage("", e.what());
            return 2;
        } catch (const FileError& e) {
            printMessage(e.file, e.what());
            return 1;
        } catch (const std::exception& e) {
            printMessage("", e.what());
            return 1;
        }
    }
    printMessage("", "unknown command \"" + std::string(argv[1]) + "\"");
    usage(stderr);
    return 2;
}

} // namespace zk::cli
