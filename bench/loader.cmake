# benchmarks: loader
