// SPDX-License-Identifier: GPL-3.0-or-later
// KnownVisitor: the known-visitor dialog's form: a friendly name for a visitor's address, stored
// in the Visitor record of that address on every site and shown at once in the row of the first
// open visit of the address. Plain C++; the window frmKnownVisitor is a thin view over it.
#pragma once

#include "core/visits/CurrentVisitors.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace ostrel::dialogs {

/// What the dialog reads and calls, handed over by the program's wiring class.
struct KnownVisitorParts {
    /// LookupDNS(address, 0): the stored host name, "" when none.
    std::function<std::string(std::string_view address)> lookupDNS;
    /// GetFriendlyName(address): the name of the address's first Visitor record, "" when none.
    std::function<std::string(std::string_view address)> getFriendlyName;
    /// ChangeFriendlyName(address, name): every Visitor record of the address.
    std::function<void(std::string_view address, std::string_view name)> changeFriendlyName;
    core::CurrentVisitors& visitors;
    /// UpdateGrid(visitor): redraws the visitor's row in the main window.
    std::function<void(int32_t visitor)> updateGrid;
};

class KnownVisitor {
public:
    /// The width of the Visitor table's Name field, in bytes.
    static constexpr size_t NAME_WIDTH = 25;

    explicit KnownVisitor(KnownVisitorParts parts) : m_parts(std::move(parts)) {}

    /// Fills the form for a visitor key (site number, ":", address); a key without ":" fills
    /// nothing.
    void load(std::string_view visitorKey);
    /// Stores the name (cut to NAME_WIDTH bytes on a character boundary) and refreshes the row of
    /// the first open visit of the address; nothing when the form was not filled.
    void btnOK();

    bool filled() const { return m_filled; }
    const std::string& lblIP() const { return m_address; }
    const std::string& lblDNS() const { return m_hostName; }
    std::string txtName;

private:
    KnownVisitorParts m_parts;
    bool m_filled = false;
    std::string m_address;
    std::string m_hostName;
};

}  // namespace ostrel::dialogs
