// The progress line of long loads and exports, written into memory instead of a terminal.

#include "app/TerminalProgress.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using app::TerminalProgress;

// What a TerminalProgress with `delay` wrote while `steps` ran, its end included.
template <typename Steps>
std::string Written(TerminalProgress::Clock::duration delay, Steps steps)
{
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = ::open_memstream(&buffer, &size);
    {
        TerminalProgress progress(out, delay);
        steps(progress);
    }
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

TEST(TerminalProgress, WorkWithinTheDelayWritesNothing)
{
    EXPECT_EQ(Written(std::chrono::hours(1), [](TerminalProgress& p) {
        p.StartExport();
        p.Opened("/data/big.txt");
        p.Read(1 << 20, 8 << 20);
        p.Closed();
        p.Drawing();
        p.EndExport();
    }), "");
}

TEST(TerminalProgress, LongExportShowsBytesThenDrawingOnOneLineAndClearsIt)
{
    const std::string text = Written(std::chrono::seconds(0), [](TerminalProgress& p) {
        p.StartExport();
        p.Opened("/data/big.txt");
        p.Read(3 << 20, 8 << 20);
        p.Closed();
        p.Drawing();
        p.EndExport();
    });
    EXPECT_EQ(text, "\rplotrax: reading big.txt: 3 MiB of 8 MiB (37 %)\033[K\r\033[K\rplotrax: drawing\033[K\r\033[K");
    EXPECT_EQ(text.find('\n'), std::string::npos);
}

TEST(TerminalProgress, LoadInTheWindowEndsWithItsFile)
{
    const std::string text = Written(std::chrono::seconds(0), [](TerminalProgress& p) {
        p.Opened("plain.txt");
        p.Read(1 << 20, 0);  // a size of 0: one of the kernel's files, or standard input
        p.Closed();
        p.Read(2 << 20, 0);  // a file read with no name
        p.Closed();
    });
    EXPECT_EQ(text, "\rplotrax: reading plain.txt: 1 MiB\033[K\r\033[K\rplotrax: reading 2 MiB\033[K\r\033[K");
}

TEST(TerminalProgress, AFileNameCannotSteerTheTerminal)
{
    const std::string text = Written(std::chrono::seconds(0), [](TerminalProgress& p) {
        p.Opened("/data/esc\033[2J\\xFF\n.txt");
        p.Read(1 << 20, 0);
        p.Closed();
    });
    EXPECT_EQ(text, "\rplotrax: reading esc\\x1B[2J\\xFF\\x0A.txt: 1 MiB\033[K\r\033[K");
}

}  // namespace
