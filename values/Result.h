// SPDX-License-Identifier: GPL-3.0-or-later
// Result<T>: a value or an Error{code, message}, the way plain C++ code of the system returns
// failures. Codes are the system's own numbers (the runtime's error numbers such as 6 "Overflow"
// and 13 "Type mismatch", or a table engine's status); messages are what the error reporter logs.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace ostrel::values {

struct Error {
    int code = 0;
    std::string message;
};

/// Runtime error numbers the conversions raise, with the descriptions the error log shows.
inline constexpr int ERR_OVERFLOW = 6;
inline constexpr int ERR_SUBSCRIPT = 9;
inline constexpr int ERR_TYPE_MISMATCH = 13;
inline Error overflowError() { return {ERR_OVERFLOW, "Overflow"}; }
inline Error subscriptError() { return {ERR_SUBSCRIPT, "Subscript out of range"}; }
inline Error typeMismatchError() { return {ERR_TYPE_MISMATCH, "Type mismatch"}; }

/// Runtime error numbers of file and program operations (the message carries the reason).
inline constexpr int ERR_BAD_CALL = 5;         // "Invalid procedure call or argument"
inline constexpr int ERR_INTERNAL = 51;        // "Internal error": an unexpected failure inside a step
inline constexpr int ERR_FILE_NOT_FOUND = 53;  // "File not found"
inline constexpr int ERR_DEVICE_IO = 57;       // "Device I/O error"
inline constexpr int ERR_PATH_ACCESS = 75;     // "Path/File access error"
inline constexpr int ERR_PATH_NOT_FOUND = 76;  // "Path not found"

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_data(std::move(value)) {}
    Result(Error error) : m_data(std::move(error)) {}

    bool ok() const { return m_data.index() == 0; }
    explicit operator bool() const { return ok(); }

    // clang-format off
    const T& value() const& { assert(ok()); return std::get<0>(m_data); }
    T& value() & { assert(ok()); return std::get<0>(m_data); }
    T&& value() && { assert(ok()); return std::get<0>(std::move(m_data)); }
    const T& operator*() const& { return value(); }
    const T* operator->() const { return &value(); }

    const Error& error() const { assert(!ok()); return std::get<1>(m_data); }
    // clang-format on

    T valueOr(T fallback) const { return ok() ? std::get<0>(m_data) : std::move(fallback); }

private:
    std::variant<T, Error> m_data;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_error(std::move(error)), m_failed(true) {}

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    // clang-format off
    const Error& error() const { assert(m_failed); return m_error; }
    // clang-format on

private:
    Error m_error;
    bool m_failed = false;
};

}  // namespace ostrel::values
