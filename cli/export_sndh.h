// The sndh format of `zelvik-cli export`.
#pragma once

#include <string>

namespace zk::cli {

// Writes `out` as an SNDH file: options --year TEXT, --clock HZ (the clock
// the module was written for; default its ChipFreq, else 1750000) and
// --int-freq MHZ (the player's call rate, default 48828).
int runExportSndh(const std::string& in, const std::string& out, int argc, char** argv);
void checkSndhOptions(int argc, char** argv);

} // namespace zk::cli
