// Loaded into the program ahead of its libraries by tools/first_frame.cpp: at the program's
// first buffer swap it writes the clock's reading (CLOCK_MONOTONIC, in nanoseconds) to the file
// named by VELLUMARK_FIRST_SWAP_FILE and ends the process, so that nothing after the first
// frame (the saving at exit included) is waited for or written.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

extern "C" void SDL_GL_SwapWindow(void* window) {
    using Swap = void (*)(void*);
    static const auto next = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    if (next != nullptr) next(window);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (const char* file = std::getenv("VELLUMARK_FIRST_SWAP_FILE")) {
        if (std::FILE* out = std::fopen(file, "w")) {
            std::fprintf(out, "%lld\n",
                         static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec);
            std::fclose(out);
        }
    }
    _exit(0);
}
