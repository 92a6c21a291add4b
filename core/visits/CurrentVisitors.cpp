// SPDX-License-Identifier: GPL-3.0-or-later
// The table of open visits; see CurrentVisitors.h.
#include "CurrentVisitors.h"

#include <cassert>
#include <unordered_set>

namespace ostrel::core {

std::string visitorKey(int32_t siteNumber, std::string_view ipAddress)
{
    std::string key = std::to_string(siteNumber);
    key += ':';
    key += ipAddress;
    return key;
}

CurrentVisitor& CurrentVisitors::operator[](int32_t index)
{
    assert(valid(index));
    return m_visitors[size_t(index - 1)];
}

const CurrentVisitor& CurrentVisitors::operator[](int32_t index) const
{
    assert(valid(index));
    return m_visitors[size_t(index - 1)];
}

int32_t CurrentVisitors::find(int32_t siteNumber, std::string_view ipAddress) const
{
    // The key is unique per (site, address): the site number ends at the first ":".
    return findKey(visitorKey(siteNumber, ipAddress));
}

int32_t CurrentVisitors::findKey(std::string_view key) const
{
    auto it = m_index.find(key);
    return it == m_index.end() ? 0 : it->second;
}

int32_t CurrentVisitors::add(CurrentVisitor visitor)
{
    visitor.Key = visitorKey(visitor.SiteNumber, visitor.IPAddress);
    if (m_index.contains(visitor.Key))
        return 0;
    m_visitors.push_back(std::move(visitor));
    int32_t index = CurrentVisitorCount();
    m_index.emplace(m_visitors.back().Key, index);
    return index;
}

int32_t CurrentVisitors::remove(std::span<const std::string> keys)
{
    std::unordered_set<std::string_view> gone;
    for (const std::string& key : keys)
        if (m_index.contains(key))
            gone.insert(key);
    if (gone.empty())
        return 0;
    // Visitors after a removed one move up in their order, as the compaction of the sweep does.
    auto removed = int32_t(std::erase_if(m_visitors, [&](const CurrentVisitor& v) { return gone.contains(v.Key); }));
    rebuildIndex();
    return removed;
}

void CurrentVisitors::clear()
{
    m_visitors.clear();
    m_index.clear();
}

void CurrentVisitors::rebuildIndex()
{
    m_index.clear();
    m_index.reserve(m_visitors.size());
    for (size_t i = 0; i < m_visitors.size(); ++i)
        m_index.emplace(m_visitors[i].Key, int32_t(i + 1));
}

}  // namespace ostrel::core
