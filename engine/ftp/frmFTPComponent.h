// SPDX-License-Identifier: GPL-3.0-or-later
// frmFTP::Component: one site's FTP connection and the operation it runs; shared by the two
// source files of frmFTP and by nothing else.
#pragma once

#include "FtpLineCutter.h"
#include "frmFTP.h"

#include <QEventLoop>

#include <deque>
#include <memory>
#include <string>

namespace ostrel::engine {

struct frmFTP::Component {
    /// A listing longer than this is not a log folder a monitor should walk (200,000 files).
    static constexpr size_t LISTING_LIMIT = 16u << 20;
    /// Downloaded bytes waiting to be cut into lines; past this libcurl is paused, so a fast
    /// server never fills memory while the decoder works through a large first scan.
    static constexpr size_t QUEUE_LIMIT = 1u << 20;

    frmFTP* owner = nullptr;
    int32_t site = 0;
    CURL* easy = nullptr;
    /// Its connection cache holds the site's logged-on connection.
    std::unique_ptr<CurlMulti> multi;
    bool connected = false;
    bool tls = false;  ///< the server accepted AUTH: commands and data go inside TLS

    enum class Kind { None, Logon, Size, Listing, Download } kind = Kind::None;
    bool finished = false;  ///< libcurl is done with the operation
    CURLcode result = CURLE_OK;
    QEventLoop* loop = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};
    std::string failure;  ///< our own reason, when the operation never started
    std::string listing;
    bool sizeAsked = false;
    std::string sizeReply;

    // The download.
    int timeoutSeconds = 0;   ///< for the whole transfer; 0: none
    uint64_t downloads = 0;   ///< downloads begun, so a time limit knows its own
    int64_t startOffset = 0;  ///< offset of the saved position: where lines are cut from
    int64_t restOffset = 0;   ///< where the server was asked to start (REST)
    int64_t received = 0;     ///< bytes handed over since restOffset
    /// The bytes the download must begin with: those in front of the saved position, read by
    /// the last download. Other bytes there: the file was replaced.
    std::string expected;
    size_t matched = 0;
    bool replaced = false;
    /// The last bytes before the chunk being cut (up to the fingerprint's length).
    std::string recent;
    std::deque<std::string> chunks;
    size_t queued = 0;
    bool paused = false;
    bool pumpScheduled = false;
    bool ended = true;
    bool firstLine = false;
    /// A line of a day not yet begun came: the download ends in front of it.
    bool held = false;
    /// A transfer was cut off by the server and logged; the next whole one is logged too.
    bool dropLogged = false;
    FtpLineCutter cutter;

    ~Component()
    {
        multi.reset();
        if (easy)
            curl_easy_cleanup(easy);
    }
    void wake()
    {
        if (loop)
            loop->quit();
    }
};

}  // namespace ostrel::engine
