// zelvik-cli: what needs no window (info, render, regs, convert).
#include <cstdio>

int main(int argc, char** argv)
{
    (void)argv;
    if (argc < 2) {
        std::fprintf(stderr, "usage: zelvik-cli COMMAND ...\n");
        return 2;
    }
    std::fprintf(stderr, "zelvik-cli: no commands yet\n");
    return 2;
}
