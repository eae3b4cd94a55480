// The register dump formats of `zelvik-cli export`: psg, ym and vgm.
#pragma once

#include <string>

namespace zk::cli {

int exportPsg(const std::string& in, const std::string& out, int argc, char** argv);
int exportYm(const std::string& in, const std::string& out, int argc, char** argv);
int exportVgm(const std::string& in, const std::string& out, int argc, char** argv);

void checkDumpOptions(int argc, char** argv);

// Their options: those that take a value, and the help lines.
extern const char* const kDumpValueOptions;
extern const char* const kDumpOptionsHelp;

} // namespace zk::cli
