#include "data/WorldBounds.hpp"

namespace data {

void ResetWorldBounds(WorldBounds& bounds) { bounds = WorldBounds {}; }

}  // namespace data
