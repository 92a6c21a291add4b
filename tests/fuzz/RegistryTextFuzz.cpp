// SPDX-License-Identifier: GPL-3.0-or-later
// The registry store's text form on any bytes: whatever parses must write and parse back to the
// same tree, with no line refused.
#include "FuzzSupport.h"

#include "core/registry/RegistryTree.h"

using namespace ostrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const core::RegistryTree first = core::RegistryTree::parse(text);
    int bad = 0;
    const core::RegistryTree second = core::RegistryTree::parse(first.serialize("fuzz"), &bad);
    fuzz::require(bad == 0, "a written registry file has no bad line");
    fuzz::require(first == second, "a written registry file parses back to the same tree");
    return 0;
}
