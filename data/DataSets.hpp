#pragma once

#include "data/DataSet.hpp"

#include <cstddef>
#include <memory>
#include <vector>

namespace data {

// The owning, ordered list of every data set, in the order of loading; positions count
// from 0. It holds at most MaxEntries; Append on a full list changes nothing.
class DataSets {
public:
    static constexpr std::size_t MaxEntries = 16380;

    DataSets();  // empty, room for 4
    DataSets(const DataSets&) = delete;
    DataSets& operator=(const DataSets&) = delete;

    // Appends at the end; false (and nothing changes) when the list is full.
    [[nodiscard]] bool Append(std::unique_ptr<DataSet> set);
    std::size_t Count() const { return Entries.size(); }
    DataSet& At(std::size_t position) { return *Entries[position]; }
    const DataSet& At(std::size_t position) const { return *Entries[position]; }
    // Removes the entry at `position` and destroys it.
    void RemoveAt(std::size_t position);
    // Destroys every data set, first to last, and leaves the list empty.
    void ReleaseAll();

    auto begin() const { return Entries.begin(); }
    auto end() const { return Entries.end(); }

private:
    std::vector<std::unique_ptr<DataSet>> Entries;
};

}  // namespace data
