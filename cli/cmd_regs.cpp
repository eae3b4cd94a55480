// zelvik-cli regs: the register frames of every tick, for tools and tests.
#include <cstdio>

#include "cli/commands.h"
#include "cli/loading.h"
#include "sound/tick_driver.h"

namespace zk::cli {

// Runs a module through the player without sound and prints the registers of each chip for every
// tick. The options are read first, then the module is loaded and an OfflineSong is set up over it
// with the number of passes. Its driver is moved on by NextTick, and only then are the frames of
// that tick read. The loaded module must outlive the song, which works on it.
int runRegs(int argc, char** argv)
{
    Args args(argc, argv, 1);
    FlagAnswers answers;
    std::string file;
    int loops = 1;
    long long maxTicks = -1;
    std::string a;
    while (args.nextOption(a, file)) {
        if (Args::asksHelp(a)) {
            std::printf("usage: zelvik-cli regs [OPTIONS] FILE\n"
                        "Prints one line per tick per chip: the tick, the chip (1 or 2) and R0..R13 as\n"
                        "14 hexadecimal values; R13 is FF in a tick that wrote no envelope shape.\n"
                        "The song plays once through (both chips for a Turbo Sound pair).\n\n"
                        "  --loops N             passes through the song (default 1)\n"
                        "  --ticks N             stop after N ticks\n%s",
                FlagAnswers::help());
            return 0;
        }
        if (a == "--loops")
            loops = static_cast<int>(args.number(a, 1, 1000));
        else if (a == "--ticks")
            maxTicks = args.number(a, 0, 100000000);
        else if (!answers.take(a, args))
            args.file(a, file);
    }
    if (file.empty())
        throw UsageError("no file given (see --help)");
    LoadedModule r = loadOrThrow(file, answers);
    OfflineSong song(*r.module, r.second.get(), loops);
    TickDriver& driver = song.Driver();
    // A negative limit means none, and the song's end stops the loop. "--ticks 3" prints ticks 0,
    // 1 and 2.
    for (long long tick = 0; maxTicks < 0 || tick < maxTicks; ++tick) {
        if (!driver.NextTick())
            break;
        for (int chip = 1; chip <= driver.Chips(); ++chip) {
            const RegisterFrame& f = driver.Frame(chip);
            auto regs = f.registers();
            // On the chip, writing R13 restarts the envelope even with an unchanged value, so a
            // tick without a write must look different from one that repeats the shape.
            if (!f.EnvelopeShapeWritten)
                regs[13] = 0xFF;
            std::printf("%lld %d", tick, chip);
            for (uint8_t v : regs)
                std::printf(" %02X", v);
            std::printf("\n");
        }
    }
    return 0;
}

} // namespace zk::cli
