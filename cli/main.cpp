// The zelvik-cli program; its commands are in the zk_cli library.
#include "cli/commands.h"

int main(int argc, char** argv)
{
    return zk::cli::RunCommandLine(argc, argv);
}
