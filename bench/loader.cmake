# benchmarks: loader
add_executable(LoadBench LoadBench.cpp)
target_link_libraries(LoadBench PRIVATE data benchmark::benchmark)
