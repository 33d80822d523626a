// Times every frame a program shows through SDL2, for benchmarks that time a
// build they do not link (the game as it was, next to the game as it is):
//   LD_PRELOAD=swap_clock.so TS_SWAP_LOG=FILE tightspot ...
// At exit FILE gets one line per shown frame: the steady clock in
// nanoseconds just after the swap returned, and the CPU time the process
// (every thread of it) had used by then; then "peak_kb N", the process's
// peak resident memory. CPU time tells builds apart on a busy machine,
// where the clock also counts waiting for cores.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

// Pages are touched only as frames come, so an unused tail costs no memory.
#define MAX_SWAPS (1 << 18)
static long long swaps[MAX_SWAPS], cpu[MAX_SWAPS];
static int count;

typedef void (*SwapFn)(void*);

void SDL_GL_SwapWindow(void* window) {
    static SwapFn real;
    if (!real) real = (SwapFn)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    real(window);
    struct timespec t, c;
    clock_gettime(CLOCK_MONOTONIC, &t);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c);
    if (count < MAX_SWAPS) {
        swaps[count] = (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
        cpu[count++] = (long long)c.tv_sec * 1000000000LL + c.tv_nsec;
    }
}

static long peak_kb(void) {
    FILE* f = fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (fgets(line, sizeof line, f))
        if (strncmp(line, "VmHWM:", 6) == 0) kb = atol(line + 6);
    fclose(f);
    return kb;
}

__attribute__((destructor)) static void write_log(void) {
    const char* file = getenv("TS_SWAP_LOG");
    if (!file || !*file) return;
    FILE* f = fopen(file, "w");
    if (!f) return;
    for (int i = 0; i < count; ++i) fprintf(f, "%lld %lld\n", swaps[i], cpu[i]);
    fprintf(f, "peak_kb %ld\n", peak_kb());
    fclose(f);
}
