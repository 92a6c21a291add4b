// SPDX-License-Identifier: GPL-3.0-or-later
// RegistryStore: where the registry roots live on disk. One text file per root (RegistryTree.h
// gives the form): the machine and classes roots in the machine store folder, the user root in
// the user store folder. Every change re-reads the file under an exclusive lock and rewrites it
// atomically, so programs that write different values at the same time all keep their values.
#pragma once

#include "RegistryTree.h"

#include "platform/Paths.h"
#include "values/Result.h"

#include <filesystem>
#include <functional>

namespace ostrel::core {

/**
 * The registry roots of one machine and user. Holds nothing in memory: every load reads the file
 * and every update locks, reads, changes and rewrites it. Owned by the wiring class and shared by
 * its cRegistry instances; any thread.
 */
class RegistryStore {
public:
    enum class Root { Machine, User, Classes };

    RegistryStore(std::filesystem::path machineStore, std::filesystem::path userStore);
    explicit RegistryStore(const platform::Paths& paths) : RegistryStore(paths.machineStore, paths.userStore) {}

    std::filesystem::path fileOf(Root root) const;

    /// The root as stored now: a missing file is an empty root and lines that do not parse are
    /// left out. An error only when the file is there but cannot be read.
    values::Result<RegistryTree> load(Root root) const;

    /// Runs `change` on the current contents under the root's lock and rewrites the file when the
    /// contents changed. When `change` fails nothing is written and its error is returned. A file
    /// with lines that do not parse is kept beside the new one as "<file>.corrupt" first.
    values::Result<void> update(Root root, const std::function<values::Result<void>(RegistryTree&)>& change);

private:
    std::filesystem::path m_machineStore;
    std::filesystem::path m_userStore;
};

}  // namespace ostrel::core
