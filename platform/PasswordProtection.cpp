// SPDX-License-Identifier: GPL-3.0-or-later
// Password sealing with the machine key; see PasswordProtection.h.
#include "PasswordProtection.h"

#include "PosixFile.h"

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

std::optional<std::string> PasswordProtection::loadKey() const
{
    const int fd = ::open(m_keyFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string key(KEY_BYTES + 1, '\0');
    ssize_t n;
    do
        n = ::read(fd, key.data(), key.size());
    while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n != ssize_t(KEY_BYTES))
        return std::nullopt;  // a short or long file is not a key
    key.resize(KEY_BYTES);
    return key;
}

values::Result<std::string> PasswordProtection::loadOrCreateKey() const
{
    if (auto key = loadKey())
        return std::move(*key);

    // Write the new key to a private temporary file and link it into place: link() fails when
    // another program made the key first, and then that key is the one to use.
    std::filesystem::create_directories(m_keyFile.parent_path());
    std::string temp = m_keyFile.string() + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());  // mode 0600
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
    if (auto made = loadKey())
        return std::move(*made);
    return keyError(m_keyFile, "Cannot read the machine key", EIO);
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

std::optional<std::string> PasswordProtection::unprotect(std::string_view stored) const
{
    std::vector<unsigned char> sealed(stored.size());
    size_t size = 0;
    if (stored.empty() ||
        sodium_base642bin(sealed.data(), sealed.size(), stored.data(), stored.size(), nullptr, &size, nullptr,
            sodium_base64_VARIANT_ORIGINAL) != 0 ||
        size < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return std::nullopt;
    auto key = loadKey();
    if (!key)
        return std::nullopt;

    const unsigned char* nonce = sealed.data();
    const size_t boxSize = size - crypto_secretbox_NONCEBYTES;
    std::string clear(boxSize - crypto_secretbox_MACBYTES, '\0');
    const int opened = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(clear.data()),
        nonce + crypto_secretbox_NONCEBYTES, boxSize, nonce, reinterpret_cast<const unsigned char*>(key->data()));
    sodium_memzero(key->data(), key->size());
    if (opened != 0)
        return std::nullopt;
    return clear;
}

std::string PasswordProtection::openOrKeep(std::string_view stored) const
{
    if (auto clear = unprotect(stored))
        return std::move(*clear);
    return std::string(stored);
}

}  // namespace ostrel::platform
