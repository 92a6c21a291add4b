// SPDX-License-Identifier: GPL-3.0-or-later
// Registry roots on disk; see RegistryStore.h.
#include "RegistryStore.h"

#include "platform/AtomicFile.h"
#include "platform/FileLock.h"
#include "platform/PosixFile.h"

namespace ostrel::core {
namespace {

// Maps each root to its file and moves whole trees between disk and memory. A load reads without
// taking the lock. An update takes the lock before it reads, lets the callback change a local
// tree, and writes that tree back only if it differs.
const char* fileName(RegistryStore::Root root)
{
    switch (root) {
    case RegistryStore::Root::Machine:
        return "machine.reg";
    case RegistryStore::Root::User:
        return "user.reg";
    case RegistryStore::Root::Classes:
        return "classes.reg";
    }
    return "machine.reg";
}

const char* heading(RegistryStore::Root root)
{
    switch (root) {
    case RegistryStore::Root::Machine:
        return "Ostrel registry store: machine values. Names are matched without regard to case.";
    case RegistryStore::Root::User:
        return "Ostrel registry store: values of this user. Names are matched without regard to case.";
    case RegistryStore::Root::Classes:
        return "Ostrel registry store: file types. Names are matched without regard to case.";
    }
    return "";
}

}  // namespace

RegistryStore::RegistryStore(std::filesystem::path machineStore, std::filesystem::path userStore)
    : m_machineStore(std::move(machineStore)), m_userStore(std::move(userStore))
{}

std::filesystem::path RegistryStore::fileOf(Root root) const
{
    return (root == Root::User ? m_userStore : m_machineStore) / fileName(root);
}

values::Result<RegistryTree> RegistryStore::load(Root root) const
{
    auto bytes = platform::readWholeFile(fileOf(root));
    if (!bytes)
        return bytes.error();
    // The result has two levels: an error means the read failed, an empty optional means there is
    // no file yet.
    if (!bytes.value())
        return RegistryTree();
    return RegistryTree::parse(**bytes);
}

values::Result<void> RegistryStore::update(Root root, const std::function<values::Result<void>(RegistryTree&)>& change)
{
    const std::filesystem::path file = fileOf(root);
    // The folder must exist before the lock file can be created in it.
    if (auto made = platform::makeFolder(file.parent_path(), 0755); !made)
        return made;

    auto lock = platform::FileLock::acquire(file.string() + ".lock");
    if (!lock)
        return lock.error();
    auto bytes = platform::readWholeFile(file);
    if (!bytes)
        return bytes.error();  // never overwrite what could not be read
    int badLines = 0;
    RegistryTree tree = bytes.value() ? RegistryTree::parse(**bytes, &badLines) : RegistryTree();
    // This copy shows whether the callback changed anything. If not, the file is left alone, even
    // when it holds bad lines.
    const RegistryTree before = tree;
    // A failing callback may leave the tree half changed; that tree is local and is dropped.
    if (auto changed = change(tree); !changed)
        return changed;
    if (tree == before)
        return {};
    // A count above zero implies the file existed, so its bytes are there to copy. The copy comes
    // before the rewrite, and if it fails the store keeps its old contents.
    if (badLines > 0) {
        // Keep what could not be read, so a damaged store can still be repaired by hand.
        if (auto kept = platform::writeFileAtomically(file.string() + ".corrupt", **bytes, 0600u); !kept)
            return kept;
    }
    return platform::writeFileAtomically(file, tree.serialize(heading(root)), 0644u);
}

}  // namespace ostrel::core
