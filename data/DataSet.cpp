/*
 * Builds a data set and the extents of its points, by block and as a whole.
 */
#include "data/DataSet.hpp"

#include "data/WorldBounds.hpp"

#include <utility>

namespace data {

// The extents are taken from the member Points, as the parameter has been moved from by then.
DataSet::DataSet(data::Points points, std::string colorName, std::string styleName, std::string filePath)
    : Points(std::move(points))
    , Attributes { std::move(filePath), std::move(styleName), std::move(colorName) }
    , PointsExtent(Extent {})
    , BlockExtents(ExtentsOfBlocks(Points, ExtentBlockPoints))
{
    for (const Extent& block : BlockExtents)
        WidenExtent(*PointsExtent, block);
}

}  // namespace data
