/*
 * Keeps the owning list of data sets within its limit, destroying what it removes.
 */
#include "data/DataSets.hpp"

#include <cassert>

namespace data {

DataSets::DataSets() { Entries.reserve(4); }

bool DataSets::Append(std::unique_ptr<DataSet> set)
{
    // A refused set is destroyed with the parameter that owns it.
    if (Entries.size() >= MaxEntries)
        return false;
    Entries.push_back(std::move(set));
    return true;
}

void DataSets::RemoveAt(std::size_t position)
{
    assert(position < Entries.size());
    Entries.erase(Entries.begin() + std::ptrdiff_t(position));
}

void DataSets::ReleaseAll()
{
    // Reset one by one, because clear() promises no order of destruction.
    for (auto& entry : Entries)
        entry.reset();
    Entries.clear();
}

}  // namespace data
