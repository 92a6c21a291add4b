// SPDX-License-Identifier: GPL-3.0-or-later
// SMTP through libcurl's multi interface; see SmtpSender.h.
#include "SmtpSender.h"

#include "MailMessage.h"
#include "SmtpTraceMask.h"
#include "engine/EngineLog.h"
#include "values/FixedText.h"

#include <QTimer>

#include <cctype>
#include <cstring>
#include <unistd.h>

namespace ostrel::engine {

using values::Error;
using values::Result;

// State of one message from send to its callback. libcurl holds raw pointers into it (errorText,
// the recipient list, `&t` for the read and debug callbacks), so its address must not change:
// moving it from m_queue to m_active moves the unique_ptr, not the object.
struct SmtpSender::Transfer {
    SmtpServer server;
    SmtpEnvelope envelope;
    std::string message;
    size_t position = 0;
    Done done;
    CURL* easy = nullptr;
    curl_slist* recipients = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};
    SmtpTraceMask mask;
    SmtpSender* owner = nullptr;
    SmtpOutcome outcome;
    std::string rcptAddress;   // the recipient of the RCPT command waiting for its reply
    bool rcptPending = false;  // the last command sent was RCPT
    bool quitting = false;     // QUIT sent: its reply says nothing about the message

    ~Transfer()
    {
        // The easy handle goes first, because it still refers to errorText and to the recipient
        // list, which libcurl does not copy. Freeing a null list is allowed, so a transfer that
        // never got past begin's checks ends here too.
        if (easy)
            curl_easy_cleanup(easy);
        curl_slist_free_all(recipients);
    }
};

namespace {

std::string localHostName()
{
    // Zero-filled and filled up to one byte less than its size, so a host name that was cut short
    // is still terminated.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0 || !host[0])
        return "localhost";
    std::string name = host;
    // The name becomes part of a URL in begin, so only letters, digits, '-' and '.' stay:
    // "mail_box.lan" turns into "mailbox.lan".
    std::erase_if(name, [](char c) { return !(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.'); });
    return name.empty() ? "localhost" : name;
}

/// The host of an smtp:// or smtps:// URL, for messages.
std::string hostOf(std::string_view url)
{
    const size_t scheme = url.find("://");
    std::string_view rest = scheme == std::string_view::npos ? url : url.substr(scheme + 3);
    if (const size_t at = rest.rfind('@', rest.find('/')); at != std::string_view::npos)
        rest.remove_prefix(at + 1);
    // An IPv6 address has colons of its own, so it is cut at the bracket and not at the port:
    // "[::1]:465" gives "::1".
    if (rest.starts_with('['))
        return std::string(rest.substr(1, rest.find(']') - 1));
    return std::string(rest.substr(0, rest.find_first_of(":/")));
}

Error curlError(CURLcode code, const char* detail, std::string_view url)
{
    // A time-out for which libcurl left no description gets its own wording; otherwise the text in
    // the error buffer is preferred to the general one for the code.
    if (code == CURLE_OPERATION_TIMEDOUT && !(detail && *detail))
        return {int(code), "Timed out waiting for the mail server"};
    std::string text = detail && *detail ? detail : curl_easy_strerror(code);
    // Said plainly, so an admin of an internal relay knows the fix is the trust store.
    if (code == CURLE_PEER_FAILED_VERIFICATION)
        text = "certificate of " + hostOf(url) + " not trusted: " + text;
    return {int(code), text};
}

/// RFC 5321 4.2: a reply line is three digits, then "-" (more lines follow) or a space.
bool parseReplyLine(std::string_view line, int& code, bool& last)
{
    // The casts matter: isdigit is undefined for a negative char, and a server may send bytes
    // above 127.
    if (line.size() < 3 || !std::isdigit(uint8_t(line[0])) || !std::isdigit(uint8_t(line[1])) ||
        !std::isdigit(uint8_t(line[2])))
        return false;
    code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    // "250-SIZE" gives 250 with more to follow; "250 OK" and a bare "250" are both the last line
    // of a reply.
    last = line.size() == 3 || line[3] != '-';
    return true;
}

}  // namespace

bool SmtpOutcome::permanent() const
{
    // Checked first because error() has a meaning only when the send failed.
    if (sent)
        return false;
    // libcurl ends with these codes when the server refused MAIL, RCPT, DATA or the message.
    const int code = sent.error().code;
    const bool refusal = code == int(CURLE_SEND_ERROR) || code == int(CURLE_WEIRD_SERVER_REPLY);
    // RFC 4954 6: 530, 534, 535 and 538 are about the login.
    return refusal && replyCode >= 500 && replyCode / 10 != 53;
}

bool SmtpOutcome::deferred() const
{
    if (sent)
        return false;
    // The same two codes as in permanent, with the other reply range: 450 is deferred, 550 is
    // permanent, and 421, 535 or a replyCode of 0 is neither. frmEmail holds back its whole outbox
    // in the "neither" case.
    const int code = sent.error().code;
    const bool refusal = code == int(CURLE_SEND_ERROR) || code == int(CURLE_WEIRD_SERVER_REPLY);
    // RFC 5321 4.2.3: 421 closes the whole connection, every message alike.
    return refusal && replyCode >= 400 && replyCode < 500 && replyCode != 421;
}

Result<std::string> smtpUrl(std::string_view server)
{
    const std::string text = values::replaceControlChars(values::trim(server));
    if (text.empty())
        return Error{int(CURLE_URL_MALFORMAT), "No mail server is set"};
    const size_t scheme = text.find("://");
    if (scheme == std::string::npos)
        return "smtp://" + text;
    const std::string name = values::toLower(text.substr(0, scheme));
    if (name != "smtp" && name != "smtps")
        return Error{int(CURLE_UNSUPPORTED_PROTOCOL), "Unsupported mail server address: " + text};
    return name + text.substr(scheme);
}

SmtpSender::SmtpSender(QObject* parent) : QObject(parent) {}

SmtpSender::~SmtpSender()
{
    // The handle must leave the multi handle before Transfer's destructor cleans it up. Callbacks
    // of unfinished sends are not run here; an owner that needs them calls abortAll first.
    if (m_active && m_active->easy)
        m_multi.remove(m_active->easy);
}

void SmtpSender::send(const SmtpServer& server, SmtpEnvelope envelope, std::string message, Done done)
{
    auto transfer = std::make_unique<Transfer>();
    transfer->server = server;
    transfer->envelope = std::move(envelope);
    transfer->message = std::move(message);
    transfer->done = std::move(done);
    // The debug callback is static and gets just the Transfer, so this is its way back to
    // traceLine.
    transfer->owner = this;
    m_queue.push_back(std::move(transfer));
    // Start from the loop, so a caller never sees its callback before send returns.
    QTimer::singleShot(0, this, [this] { startNext(false); });
}

void SmtpSender::abortAll(const Error& reason)
{
    // Everything is moved out before the first callback runs, so a callback that calls send adds
    // to an empty m_queue and its new message is not ended by this loop.
    std::deque<std::unique_ptr<Transfer>> ended;
    if (m_active) {
        m_multi.remove(m_active->easy);
        ended.push_back(std::move(m_active));
    }
    while (!m_queue.empty()) {
        ended.push_back(std::move(m_queue.front()));
        m_queue.pop_front();
    }
    for (auto& transfer : ended)
        transfer->done(SmtpOutcome{reason, {}, 0});
    if (!ended.empty())
        emit idle();
}

void SmtpSender::startNext(bool finishedOne)
{
    // Becomes true when any message has ended, here or in finish. The calls scheduled by send pass
    // false, so one that finds the queue already empty emits no idle.
    bool ended = finishedOne;
    while (!m_active && !m_queue.empty()) {
        std::unique_ptr<Transfer> next = std::move(m_queue.front());
        m_queue.pop_front();
        const Result<void> started = begin(*next);
        if (started) {
            // finish takes the transfer out of m_active, so this must be set before a completion
            // can arrive.
            m_active = std::move(next);
            return;
        }
        // A message that begin rejects ends here and the loop goes on, so one bad server text does
        // not block those behind it.
        next->done(SmtpOutcome{started, {}, 0});
        ended = true;
    }
    if (ended && !m_active && m_queue.empty())
        emit idle();
}

Result<void> SmtpSender::begin(Transfer& t)
{
    const Result<std::string> url = smtpUrl(t.server.server);
    if (!url)
        return url.error();
    if (!m_multi.valid())
        return Error{int(CURLE_FAILED_INIT), "libcurl could not be started"};
    if (t.envelope.recipients.empty())
        return Error{int(CURLE_SEND_ERROR), "No recipient"};

    // Stored in the Transfer at once, so each error return below leaves the cleanup to its
    // destructor.
    t.easy = curl_easy_init();
    if (!t.easy)
        return Error{int(CURLE_FAILED_INIT), "libcurl could not be started"};
    // curl_slist_append copies the text, so the temporary may go. Control characters are replaced
    // because a line break in an address would end the RCPT command early.
    for (const auto& r : t.envelope.recipients)
        t.recipients = curl_slist_append(t.recipients, values::replaceControlChars(r).c_str());
    CURL* e = t.easy;
    curl_easy_setopt(e, CURLOPT_URL, (*url + "/" + localHostName()).c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Keeps libcurl from using signals for its time-outs, which would act on the whole process.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
    // STARTTLS whenever the server offers it (RFC 3207), with the certificate checked.
    curl_easy_setopt(e, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    if (!t.server.caFile.empty())
        curl_easy_setopt(e, CURLOPT_CAINFO, t.server.caFile.c_str());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(t.server.connectTimeout.count()));
    curl_easy_setopt(e, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(t.server.replyTimeout.count()));
    // Together with the next option: less than one byte per second for replyTimeout seconds ends
    // the transfer, which catches an upload that stalls.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, long(t.server.replyTimeout.count()));
    if (!t.server.userName.empty()) {
        curl_easy_setopt(e, CURLOPT_USERNAME, t.server.userName.c_str());
        if (!t.server.password.empty())
            curl_easy_setopt(e, CURLOPT_PASSWORD, t.server.password.c_str());
    }
    curl_easy_setopt(e, CURLOPT_MAIL_FROM, values::replaceControlChars(t.envelope.from).c_str());
    curl_easy_setopt(e, CURLOPT_MAIL_RCPT, t.recipients);
    // One refused mailbox must not cost every other recipient the message.
#if LIBCURL_VERSION_NUM >= 0x080200
    curl_easy_setopt(e, CURLOPT_MAIL_RCPT_ALLOWFAILS, 1L);
#else
    // Older libcurl spells the option with three Ls; the meaning is the same.
    curl_easy_setopt(e, CURLOPT_MAIL_RCPT_ALLLOWFAILS, 1L);
#endif
    // Makes libcurl send a message with DATA, fetched through onRead. The size set next lets it
    // announce the length to servers that offer SIZE.
    curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, curl_off_t(t.message.size()));
    curl_easy_setopt(e, CURLOPT_READFUNCTION, &SmtpSender::onRead);
    curl_easy_setopt(e, CURLOPT_READDATA, &t);
    // The dialogue is always read: it is the only place libcurl shows which recipient it skipped.
    curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, &SmtpSender::onDebug);
    curl_easy_setopt(e, CURLOPT_DEBUGDATA, &t);
    const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(t.server.replyTimeout);
    // Capturing `this` is enough, since with one transfer at a time a completion belongs to
    // m_active.
    const auto done = [this](CURLcode code) { finish(code); };
    if (!m_multi.add(e, done, idle))
        return Error{int(CURLE_FAILED_INIT), "libcurl refused the transfer"};
    return {};
}

void SmtpSender::finish(CURLcode code)
{
    // m_active is emptied before the callback, so pending() no longer counts this message. A send
    // made inside the callback is queued and can be started by startNext below, in which case idle
    // is not emitted yet.
    auto finished = std::move(m_active);
    SmtpOutcome& outcome = finished->outcome;
    if (code != CURLE_OK)
        outcome.sent = curlError(code, finished->errorText, smtpUrl(finished->server.server).valueOr({}));
    finished->done(outcome);
    // Frees the handle and the message before the next transfer is set up.
    finished.reset();
    startNext(true);
}

size_t SmtpSender::onRead(char* buffer, size_t size, size_t count, void* userp)
{
    auto* t = static_cast<Transfer*>(userp);
    // With a 16384-byte buffer a message of 20000 bytes goes out as 16384 and then 3616; after
    // that n is 0, which tells libcurl that the upload is complete.
    const size_t n = std::min(size * count, t->message.size() - t->position);
    std::memcpy(buffer, t->message.data() + t->position, n);
    t->position += n;
    return n;
}

int SmtpSender::onDebug(CURL*, curl_infotype type, char* data, size_t size, void* userp)
{
    auto* t = static_cast<Transfer*>(userp);
    const bool client = type == CURLINFO_HEADER_OUT;
    if (type != CURLINFO_HEADER_OUT && type != CURLINFO_HEADER_IN && type != CURLINFO_TEXT)
        return 0;  // the message itself and TLS records are not traced
    // libcurl's data is not zero-terminated and may hold several lines: "250-mx\r\n250 OK\r\n" is
    // handled as "250-mx" and "250 OK".
    std::string_view text(data, size);
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (type != CURLINFO_TEXT)
            noteDialogue(*t, line, client);
        t->owner->traceLine(*t, line,
            type == CURLINFO_TEXT ? TraceKind::Info
                : client          ? TraceKind::Client
                                  : TraceKind::Server);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return 0;
}

void SmtpSender::noteDialogue(Transfer& t, std::string_view line, bool client)
{
    if (client) {
        // Stays set once QUIT was seen, so the 221 that answers it cannot replace the reply code
        // permanent() and deferred() judge by.
        t.quitting = t.quitting || values::equalsNoCase(line, "QUIT");
        t.rcptPending = values::startsWithNoCase(line, "RCPT TO:");
        if (t.rcptPending)
            t.rcptAddress = envelopeAddress(line.substr(8));
        return;
    }
    int code = 0;
    bool last = false;
    // Of a reply with several lines just the last one counts, so one refusal adds one entry.
    if (t.quitting || !parseReplyLine(line, code, last) || !last)
        return;
    t.outcome.replyCode = code;
    if (t.rcptPending && code >= 400)
        t.outcome.refused.push_back({t.rcptAddress, code, values::replaceControlChars(line)});
    // The reply has been matched to its command; a later 4xx or 5xx, such as one to DATA, must not
    // be put down to this recipient.
    t.rcptPending = false;
}

// Server lines go through the mask as well as client lines, since it is a server reply that tells
// the mask the login is over. Lines must therefore come in the order they were on the wire.
void SmtpSender::traceLine(Transfer& transfer, std::string_view text, TraceKind kind)
{
    if (values::trim(text).empty())
        return;
    // libcurl's own notes are not part of the dialogue and must not end the masked login.
    const std::string line = kind == TraceKind::Info ? "* " + values::replaceControlChars(text)
        : kind == TraceKind::Client                  ? "> " + transfer.mask.line(text, true)
                                                     : "< " + transfer.mask.line(text, false);
    if (m_trace)
        m_trace(line);
    else
        qCDebug(lcEngine).noquote() << "SMTP" << QString::fromStdString(line);
}

}  // namespace ostrel::engine
