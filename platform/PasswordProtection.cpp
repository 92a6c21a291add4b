// SPDX-License-Identifier: GPL-3.0-or-later
// Password sealing with the machine key; see PasswordProtection.h.
#include "PasswordProtection.h"

#include "PosixFile.h"

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ostrel::platform {
namespace {

using values::ERR_PATH_ACCESS;
constexpr size_t KEY_BYTES = crypto_secretbox_KEYBYTES;
static_assert(KEY_BYTES == 32);

values::Error keyError(const std::filesystem::path& file, std::string_view what, int err)
{
    return fileError(ERR_PATH_ACCESS, file, what, err);
}

}  // namespace

PasswordProtection::PasswordProtection(std::filesystem::path machineStore)
    : m_keyFile(std::move(machineStore) / KEY_FILE_NAME)
{
    // Safe to call from every instance; the first call sets the library up.
    [[maybe_unused]] const int ready = sodium_init();
}

values::Result<std::string> PasswordProtection::loadKey() const
{
    // O_NOFOLLOW: a link planted at the key's name is refused like any other foreign file.
    FileDescriptor fd(::open(m_keyFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0)
        return keyError(m_keyFile, "Cannot read the machine key", errno);
    // A key another user could have written or can read would expose every stored password.
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return keyError(m_keyFile, "Cannot read the machine key", errno);
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        return values::Error{ERR_PATH_ACCESS,
            "The machine key " + m_keyFile.string() +
                " is refused: it must be a regular file of this user with no group "
                "or other permissions"};
    std::string key(KEY_BYTES + 1, '\0');
    ssize_t n;
    do
        n = ::read(fd.get(), key.data(), key.size());
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return keyError(m_keyFile, "Cannot read the machine key", errno);
    if (n != ssize_t(KEY_BYTES))
        return values::Error{ERR_PATH_ACCESS, "The machine key " + m_keyFile.string() + " is damaged (wrong size)"};
    key.resize(KEY_BYTES);
    return key;
}

values::Result<std::string> PasswordProtection::loadOrCreateKey() const
{
    if (::access(m_keyFile.c_str(), F_OK) == 0 || errno != ENOENT)
        return loadKey();  // there (or not knowable): never replaced by a new key
    if (auto made = makeFolder(m_keyFile.parent_path(), 0700); !made)
        return made.error();
    // Write the new key to a private temporary file and link it into place: link() fails when
    // another program made the key first, and then that key is the one to use.
    std::string temp = m_keyFile.string() + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());  // mode 0600 whatever the umask
    if (fd < 0)
        return keyError(m_keyFile, "Cannot create the machine key", errno);
    unsigned char key[KEY_BYTES];
    crypto_secretbox_keygen(key);
    const bool written =
        writeAll(fd, std::string_view(reinterpret_cast<const char*>(key), KEY_BYTES)) && ::fsync(fd) == 0;
    const int writeErr = errno;
    sodium_memzero(key, sizeof key);
    ::close(fd);
    if (!written) {
        ::unlink(temp.c_str());
        return keyError(m_keyFile, "Cannot write the machine key", writeErr);
    }
    const int linked = ::link(temp.c_str(), m_keyFile.c_str());
    const int linkErr = errno;
    ::unlink(temp.c_str());
    if (linked != 0 && linkErr != EEXIST)
        return keyError(m_keyFile, "Cannot create the machine key", linkErr);
    return loadKey();
}

values::Result<std::string> PasswordProtection::protect(std::string_view clear) const
{
    if (clear.empty())
        return std::string();
    auto key = loadOrCreateKey();
    if (!key)
        return key.error();

    std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + clear.size());
    unsigned char* nonce = sealed.data();
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(clear.data()),
        clear.size(), nonce, reinterpret_cast<const unsigned char*>(key->data()));
    sodium_memzero(key.value().data(), key->size());

    std::string text(sodium_base64_encoded_len(sealed.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), sealed.data(), sealed.size(), sodium_base64_VARIANT_ORIGINAL);
    text.resize(std::strlen(text.c_str()));
    return text;
}

namespace {

// The box of a stored value, or nullopt when the text is not of the sealed form.
std::optional<std::vector<unsigned char>> sealedBytes(std::string_view stored)
{
    std::vector<unsigned char> sealed(stored.size());
    size_t size = 0;
    if (stored.empty() ||
        sodium_base642bin(sealed.data(), sealed.size(), stored.data(), stored.size(), nullptr, &size, nullptr,
            sodium_base64_VARIANT_ORIGINAL) != 0 ||
        size < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return std::nullopt;
    sealed.resize(size);
    return sealed;
}

}  // namespace

bool PasswordProtection::isSealedForm(std::string_view stored) { return sealedBytes(stored).has_value(); }

values::Result<std::string> PasswordProtection::unprotect(std::string_view stored) const
{
    auto box = sealedBytes(stored);
    if (!box)
        return values::Error{values::ERR_BAD_CALL, "The stored value is not a sealed password"};
    const std::vector<unsigned char>& sealed = *box;
    const size_t size = sealed.size();
    auto key = loadKey();
    if (!key)
        return key.error();

    const unsigned char* nonce = sealed.data();
    const size_t boxSize = size - crypto_secretbox_NONCEBYTES;
    std::string clear(boxSize - crypto_secretbox_MACBYTES, '\0');
    const int opened = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(clear.data()),
        nonce + crypto_secretbox_NONCEBYTES, boxSize, nonce, reinterpret_cast<const unsigned char*>(key->data()));
    sodium_memzero(key.value().data(), key->size());
    if (opened != 0)
        return values::Error{ERR_PATH_ACCESS, "The stored password was sealed with another machine key"};
    return clear;
}

}  // namespace ostrel::platform
