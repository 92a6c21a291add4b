// SPDX-License-Identifier: GPL-3.0-or-later
// The request parser's states and limits; see HttpRequestParser.h.
#include "HttpRequestParser.h"

#include "values/FixedText.h"

#include <cstdint>

namespace ostrel::webaccess {
namespace {

// Buffers the bytes of a connection and consumes them line by line, then as one block for the
// body. feed appends; next takes lines through takeLine, moves m_state on and hands head lines to
// onRequestLine or onHeaderLine, whose NeedMore means "carry on with the next line" and whose
// other results go straight to the caller. m_read marks how far m_buffer is used up, and the line
// views point into that buffer, so whatever is kept must be copied before the next feed or refuse.
constexpr int BAD_REQUEST = 400;
constexpr int LENGTH_REQUIRED = 411;
constexpr int PAYLOAD_TOO_LARGE = 413;
constexpr int URI_TOO_LONG = 414;
constexpr int HEADER_FIELDS_TOO_LARGE = 431;

/// The session token of a Cookie header ("a=b; OstrelSession=..."), or empty.
std::string_view sessionCookie(std::string_view value)
{
    // The first pair with the exact name wins. With "a=b; OstrelSession=xy" the first round
    // rejects "a" and the second returns "xy".
    while (!value.empty()) {
        const size_t semicolon = value.find(';');
        std::string_view pair = values::trim(value.substr(0, semicolon));
        value = semicolon == std::string_view::npos ? std::string_view{} : value.substr(semicolon + 1);
        const size_t eq = pair.find('=');
        if (eq != std::string_view::npos && pair.substr(0, eq) == SESSION_COOKIE)
            return values::trim(pair.substr(eq + 1));
    }
    return {};
}

/// RFC 9110 8.6: one or more digits; anything else is no length. A length too long to count is
/// taken as the largest, which the body limit refuses.
bool parseLength(std::string_view text, size_t& length)
{
    text = values::trim(text);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    length = 0;
    for (char c : text) {
        // Tested before multiplying: at SIZE_MAX / 20 or less, ten times the length plus 9 still
        // fits in size_t.
        if (length > SIZE_MAX / 20) {
            length = SIZE_MAX;
            return true;
        }
        length = length * 10 + size_t(c - '0');
    }
    return true;
}

}  // namespace

void HttpRequestParser::feed(std::string_view bytes)
{
    if (finished())
        return;
    // Used bytes are dropped once they make up half the buffer or more, so an erase moves no more
    // bytes than it removes.
    if (m_read > 0 && m_read * 2 >= m_buffer.size()) {
        m_buffer.erase(0, m_read);
        m_read = 0;
    }
    m_buffer.append(bytes);
}

bool HttpRequestParser::partial() const
{
    // Between two controller lines, and before the first byte, an empty rest means the peer is
    // idle. In the other open states a first line has been taken, so the request counts as begun
    // even with nothing buffered.
    if (m_state == State::Controller || m_state == State::Start)
        return m_buffer.size() > m_read;
    return !finished();
}

HttpRequestParser::Event HttpRequestParser::refuse(int status)
{
    m_state = State::Refused;
    m_refusedStatus = status;
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    m_read = 0;
    return Event::Refused;
}

bool HttpRequestParser::takeLine(std::string_view& line)
{
    const std::string_view rest = std::string_view(m_buffer).substr(m_read);
    const size_t lf = rest.find('\n');
    if (lf == std::string_view::npos)
        return false;
    line = rest.substr(0, lf);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    m_read += lf + 1;
    return true;
}

HttpRequestParser::Event HttpRequestParser::next()
{
    while (true) {
        if (m_state == State::Done || m_state == State::Refused)
            return Event::NeedMore;
        if (m_state == State::Body) {
            // A length of 0 passes at once, so a POST with an empty body completes in the same
            // call that read the blank line.
            if (m_buffer.size() - m_read < m_length)
                return Event::NeedMore;
            m_request.Body = m_buffer.substr(m_read, m_length);
            m_state = State::Done;
            return Event::Request;
        }
        std::string_view line;
        if (!takeLine(line)) {
            // A line still without its LF is refused as soon as it outgrows the limit, instead of
            // waiting for its end.
            if (m_buffer.size() - m_read > MAX_LINE)
                return refuse(m_state == State::Headers ? HEADER_FIELDS_TOO_LARGE : URI_TOO_LONG);
            return Event::NeedMore;
        }
        if (line.size() > MAX_LINE)
            return refuse(m_state == State::Headers ? HEADER_FIELDS_TOO_LARGE : URI_TOO_LONG);
        if (m_state == State::Start)
            m_state = !line.empty() && line.front() == '@' ? State::Controller : State::RequestLine;
        if (m_state == State::Controller) {
            if (line.empty() || line.front() != '@')
                continue;
            m_controllerLine.assign(line);
            return Event::ControllerLine;
        }
        // The 2 stands for the line end. Lines skipped while waiting for a request line count too,
        // so a long stream of them ends in a refusal.
        m_headBytes += line.size() + 2;
        if (++m_headLines > MAX_HEAD_LINES || m_headBytes > MAX_HEAD_BYTES)
            return refuse(HEADER_FIELDS_TOO_LARGE);
        const Event event = m_state == State::RequestLine ? onRequestLine(line) : onHeaderLine(line);
        if (event != Event::NeedMore)
            return event;
    }
}

HttpRequestParser::Event HttpRequestParser::onRequestLine(std::string_view line)
{
    // A line without a blank is no request line; the connection waits for one.
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos)
        return Event::NeedMore;
    m_request.Method = values::toUpper(line.substr(0, blank));
    std::string_view rest = line.substr(blank + 1);
    // "GET /a?b=1 HTTP/1.0" gives Path "/a", Query "b=1" and Protocol "HTTP/1.0". Without a second
    // blank the whole rest goes to Protocol and Path stays empty.
    if (const size_t second = rest.find(' '); second != std::string_view::npos) {
        std::string_view target = rest.substr(0, second);
        rest = rest.substr(second + 1);
        const size_t question = target.find('?');
        m_request.Path.assign(target.substr(0, question));
        if (question != std::string_view::npos)
            m_request.Query.assign(target.substr(question + 1));
    }
    m_request.Protocol.assign(rest);
    m_state = State::Headers;
    return Event::NeedMore;
}

HttpRequestParser::Event HttpRequestParser::onHeaderLine(std::string_view line)
{
    if (line.empty())
        return endOfHead();
    const size_t colon = line.find(':');
    const std::string name = colon == std::string_view::npos ? std::string() : values::toUpper(line.substr(0, colon));
    const std::string_view value = colon == std::string_view::npos ? std::string_view{} : line.substr(colon + 1);
    if ((name == "HTTP_ACCEPT" || name == "ACCEPT") && line.find("wap.wml") != std::string_view::npos)
        m_request.IsWAP = true;
    else if (name == "COOKIE" && m_request.SessionToken.empty())
        m_request.SessionToken.assign(sessionCookie(value));
    else if (name == "CONTENT-LENGTH") {
        size_t length = 0;
        // A repeated length is accepted when it names the same number; 5 followed by 6 is refused,
        // as the end of the body would be ambiguous.
        if (!parseLength(value, length) || (m_hasLength && length != m_length))
            return refuse(BAD_REQUEST);
        m_hasLength = true;
        m_length = length;
    } else if (name == "TRANSFER-ENCODING") {
        // Chunked bodies are not taken: a length must be given (RFC 9112 6.3).
        return refuse(LENGTH_REQUIRED);
    }
    return Event::NeedMore;
}

HttpRequestParser::Event HttpRequestParser::endOfHead()
{
    if (m_request.Method == "GET") {
        m_state = State::Done;
        return Event::Request;
    }
    if (!m_hasLength)
        return refuse(LENGTH_REQUIRED);
    // Checked before any wait for the body; a length capped at SIZE_MAX by parseLength is refused
    // here too.
    if (m_length > MAX_BODY)
        return refuse(PAYLOAD_TOO_LARGE);
    m_state = State::Body;
    return Event::NeedMore;
}

}  // namespace ostrel::webaccess
