# benchmarks: real
add_executable(RealParseBench RealParseBench.cpp)
target_link_libraries(RealParseBench PRIVATE real benchmark::benchmark)
