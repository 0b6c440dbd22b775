#include "platform/FileDC.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace platform {
namespace {

// The ending decides alone, in any case; a name no longer than an ending, or one that
// only holds an ending's letters elsewhere, asks for nothing.
TEST(PictureFormat, IsChosenByTheNamesEndingInAnyCase)
{
    const struct {
        std::string_view Name;
        PictureFormat Format;
    } cases[] = {
        { "graph.png", PictureFormat::Png },
        { "/tmp/a b/Graph.PNG", PictureFormat::Png },
        { "graph.Svg", PictureFormat::Svg },
        { "graph.pDf", PictureFormat::Pdf },
        { ".pdf", PictureFormat::Pdf },
        { "pdf", PictureFormat::None },
        { "", PictureFormat::None },
        { "graph.png.txt", PictureFormat::None },
        { "graph_png", PictureFormat::None },
        { "graph.bmp", PictureFormat::None },
        { "graph.png ", PictureFormat::None },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PictureFormatOf(c.Name), c.Format) << '"' << c.Name << '"';
}

}  // namespace
}  // namespace platform
