// zelmar: the reference host (the command line arrives with the editor).
#include <windows.h>

#include <cstdio>

int wmain(int, wchar_t**) {
    std::fprintf(stderr, "zelmar: not built yet\n");
    return 1;
}
