// uda_generator: writes an example user-defined waveform file (.uda) for
// benchmarking a module: 9216 samples of 12-bit DAC codes with a marker
// column, made of sine, ramp, square and triangle periods of 64 samples.
//
// Stand-alone: it links nothing of the library. With one argument it writes
// to that path instead of the default.
#include <cmath>
#include <cstdio>

namespace {

#ifdef _WIN32
const char* const kDefaultPath = "c:\\Program Files\\Zevra\\AWG\\user_define_forKE.uda";
#else
// The Windows program folder cannot exist here: write to the working directory.
const char* const kDefaultPath = "user_define_forKE.uda";
#endif

constexpr double kPi = 3.141592653589793;

int sine(int b) {
    return static_cast<int>((std::sin(b * 0.015625 * 2 * kPi) + 1) * 4095 * 0.5);
}

int triangle(int b) {
    if (b < 16) return static_cast<int>((b * 0.0625 + 1) * 4095 * 0.5);
    if (b < 48) return static_cast<int>((2 - (b - 16) * 0.0625) * 4095 * 0.5);
    return static_cast<int>(((b - 48) * 0.0625) * 4095 * 0.5);
}

int head_marker(int i) {
    switch (i) {
        case 16:
        case 48:
        case 64:
        case 96:
        case 112:
        case 128:
        case 144:
            return 1;
        default:
            return 0;
    }
}

int body_value(int i, int b) {
    switch ((i >> 6) & 3) {
        case 0:
            return sine(b);
        case 1:
            return b * 64;
        case 2:
            return b < 32 ? 0 : 4095;
        default:
            return triangle(b);
    }
}

int tail_marker(int i) {
    int r = 9216 - i;
    if (r == 16 || r == 48) return 3;
    if (r == 64 || r == 96 || r == 112 || r == 128 || r == 144) return 1;
    if (r < 64) return 2;
    return 0;
}

void sample(FILE* f, int value, int marker, int i) {
    std::fprintf(f, "%03X %01X\t; [%6d]\n", value, marker, i);
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : kDefaultPath;
    FILE* f = std::fopen(path, "w+");
    std::printf("User-Defined for Bench Marking ...\n");
    if (!f) {
        std::printf("Error in Opening File\n");
        return 0;
    }
    std::fprintf(f, ";---- User-Defined for BenchMarking for 16 banks\n");
    std::fprintf(f, "#type=5\n");
    std::fprintf(f, "#hex=1\n");
    std::fprintf(f, ";---- User Defined File Generator Example\n");
    std::fprintf(f, ";---- Head\n");
    for (int i = 0; i < 512; ++i) sample(f, sine(i & 63), head_marker(i), i);
    std::fprintf(f, ";---- Body\n");
    for (int i = 512; i < 8960; ++i) sample(f, body_value(i, i & 63), 0, i);
    std::fprintf(f, ";---- Tail\n");
    for (int i = 8960; i < 9216; ++i) sample(f, triangle(i & 63), tail_marker(i), i);
    std::fclose(f);
    std::printf(
        "The .uda file has been generated in your program folder. \nPlease use the GUI to "
        "download that file to your module.\n");
    return 0;
}
