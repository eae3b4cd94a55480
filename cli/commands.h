// The commands of zelvik-cli. Each takes the arguments after its name and
// returns the exit status; a UsageError or a load failure becomes a message.
#pragma once

namespace zk::cli {

struct Command {
    const char* name;
    const char* summary;
    int (*run)(int argc, char** argv); // argv[0] is the command name
};

int runInfo(int argc, char** argv);
int runRender(int argc, char** argv);
int runRegs(int argc, char** argv);
int runConvert(int argc, char** argv);
int runPlay(int argc, char** argv);
int runExport(int argc, char** argv);

// The whole program: picks the command named by argv[1], runs it and turns
// its failure into one message; returns the exit status.
int RunCommandLine(int argc, char** argv);

} // namespace zk::cli
