# benchmarks: real
