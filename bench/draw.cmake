# benchmarks: draw
