// DXT decompression speed: the path taken for drivers without S3TC, where
// every compressed texture of a world is expanded to A8R8G8B8 at load.
#include "platform/image/Image.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

// A full-chain picture of the given format with pseudo-random blocks, so both
// DXT1 colour modes and every alpha mode occur.
plat::Image RandomDxt(plat::ImageFormat format, uint32_t side) {
    plat::Image img;
    img.Allocate(format, side, side, plat::FullChainLevels(side, side), 1);
    uint32_t seed = 12345;
    for (uint8_t& b : img.pixels) {
        seed = seed * 214013 + 2531011;
        b = uint8_t(seed >> 16);
    }
    return img;
}

void BM_Decompress(benchmark::State& state, plat::ImageFormat format) {
    const uint32_t side = uint32_t(state.range(0));
    plat::Image src = RandomDxt(format, side), out;
    for (auto _ : state) {
        plat::DecompressImage(src, out);
        benchmark::DoNotOptimize(out.pixels.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.pixels.size()));
}

BENCHMARK_CAPTURE(BM_Decompress, DXT1, plat::ImageFormat::DXT1)->Arg(256)->Arg(1024);
BENCHMARK_CAPTURE(BM_Decompress, DXT5, plat::ImageFormat::DXT5)->Arg(256)->Arg(1024);

} // namespace

BENCHMARK_MAIN();
