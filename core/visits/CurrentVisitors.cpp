// SPDX-License-Identifier: GPL-3.0-or-later
// The table of open visits; see CurrentVisitors.h.
#include "CurrentVisitors.h"

#include <algorithm>
#include <cassert>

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
    size_t first = m_visitors.size();
    for (const std::string& key : keys) {
        if (auto it = m_index.find(key); it != m_index.end()) {
            first = std::min(first, size_t(it->second - 1));
            m_index.erase(it);
        }
    }
    if (first == m_visitors.size())
        return 0;
    // Visitors after a removed one move up in their order, as the compaction of the sweep does;
    // only their places in the index change.
    const auto tail = m_visitors.begin() + std::ptrdiff_t(first);
    const auto kept =
        std::remove_if(tail, m_visitors.end(), [&](const CurrentVisitor& v) { return !m_index.contains(v.Key); });
    const auto removed = int32_t(m_visitors.end() - kept);
    m_visitors.erase(kept, m_visitors.end());
    for (size_t i = first; i < m_visitors.size(); ++i)
        m_index.find(m_visitors[i].Key)->second = int32_t(i + 1);
    return removed;
}

void CurrentVisitors::clear()
{
    m_visitors.clear();
    m_index.clear();
}

}  // namespace ostrel::core
