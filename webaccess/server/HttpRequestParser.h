// SPDX-License-Identifier: GPL-3.0-or-later
// HttpRequestParser: turns the bytes of one connection into one HTTP request, or into the "@"
// controller lines of a controller connection. Plain C++, no I/O: the web server feeds it what
// arrives and acts on each event. It never holds more than one line or one body: a line longer
// than the limit, a head with too many lines or bytes, and a body over the limit or without a
// length are refused with the status to answer as soon as they show.
//
// States (the first line decides the kind of connection):
//   Start       -> a line beginning with "@": Controller; any other line: as RequestLine
//   RequestLine -> a line with a blank: Headers (a line without one is ignored, as before)
//   Headers     -> an empty line: Done (GET, or a body of 0 bytes) or Body; else stays
//   Body        -> Content-Length bytes: Done
//   Controller  -> each line beginning with "@" is a ControllerLine event; others are ignored
//   Done        -> everything further is ignored (one request per connection)
//   Refused     -> everything further is ignored; the server answers the status and closes
#pragma once

#include "webaccess/server/HttpRequest.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace ostrel::webaccess {

class HttpRequestParser {
public:
    // RFC 9112 suggests at least 8000 octets for a request line; our pages' links are far shorter.
    static constexpr size_t MAX_LINE = 8 * 1024;
    static constexpr int MAX_HEAD_LINES = 100;
    static constexpr size_t MAX_HEAD_BYTES = 32 * 1024;
    // The only form posted is the login (two short fields).
    static constexpr size_t MAX_BODY = 4 * 1024;

    enum class Event {
        NeedMore,        ///< nothing complete yet
        Request,         ///< request() is complete; the parser is Done
        ControllerLine,  ///< controllerLine() holds one "@" line without its line end
        Refused,         ///< refusedStatus() is the status to answer; the parser ignores the rest
    };

    /// Appends received bytes. Bytes after a complete request or a refusal are dropped.
    void feed(std::string_view bytes);
    /// The next event from what has been fed; call until NeedMore.
    Event next();

    const HttpRequest& request() const { return m_request; }
    const std::string& controllerLine() const { return m_controllerLine; }
    int refusedStatus() const { return m_refusedStatus; }
    bool isController() const { return m_state == State::Controller; }
    /// A request or controller line has begun but is not complete (the time limits run).
    bool partial() const;
    bool finished() const { return m_state == State::Done || m_state == State::Refused; }
    bool headComplete() const { return m_state == State::Body || m_state == State::Done; }

private:
    enum class State { Start, RequestLine, Headers, Body, Controller, Done, Refused };

    Event refuse(int status);
    /// The next whole line (LF-ended, a CR before it dropped), or false when none is complete.
    bool takeLine(std::string_view& line);
    Event onRequestLine(std::string_view line);
    Event onHeaderLine(std::string_view line);
    Event endOfHead();

    State m_state = State::Start;
    std::string m_buffer;
    size_t m_read = 0;  // bytes of m_buffer already taken
    int m_headLines = 0;
    size_t m_headBytes = 0;
    bool m_hasLength = false;
    size_t m_length = 0;
    HttpRequest m_request;
    std::string m_controllerLine;
    int m_refusedStatus = 0;
};

}  // namespace ostrel::webaccess
