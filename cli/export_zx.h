// The ZX Spectrum formats of `zelvik-cli export`: the module (or Turbo Sound
// pair) compiled and joined with the Z80 player in a Hobeta, .AY, SCL or TAP
// file, or alone in a Hobeta file.
#pragma once

#include <string>

namespace zk::cli {

int runExportHobeta(const std::string& in, const std::string& out, int argc, char** argv);
int runExportHobetaModule(const std::string& in, const std::string& out, int argc, char** argv);
int runExportAy(const std::string& in, const std::string& out, int argc, char** argv);
int runExportScl(const std::string& in, const std::string& out, int argc, char** argv);
int runExportTap(const std::string& in, const std::string& out, int argc, char** argv);

void checkZxOptions(int argc, char** argv);

// --help text of the ZX formats' options.
extern const char* const ZxExportOptionsHelp;

} // namespace zk::cli
