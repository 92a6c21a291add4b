// SPDX-License-Identifier: GPL-3.0-or-later
// The web server's request parser on any bytes, fed whole and in pieces: both feedings give the
// same events, a refusal comes with one of the statuses it may answer, and what a request yields
// (the command word and value, the form fields, the self-link path) keeps its promises.
#include "webaccess/server/HttpRequestParser.h"
#include "webaccess/server/RequestCommand.h"
#include "webaccess/server/RequestHandler.h"
#include "webaccess/server/UrlDecode.h"

#include <cstdlib>
#include <string>
#include <string_view>

using namespace ostrel::webaccess;

namespace {

/// The events of one connection as text, feeding `piece` bytes at a time.
std::string events(std::string_view input, size_t piece)
{
    HttpRequestParser parser;
    std::string seen;
    for (size_t at = 0; at <= input.size(); at += piece) {
        parser.feed(input.substr(at, piece));
        for (auto event = parser.next(); event != HttpRequestParser::Event::NeedMore; event = parser.next()) {
            switch (event) {
            case HttpRequestParser::Event::Request: {
                const HttpRequest& request = parser.request();
                seen += "R:" + request.Method + " " + request.Path + "?" + request.Query + "|" + request.Body + ";";
                const RequestCommand command = ParseRequestCommand(request.Query);
                if (command.Word.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos)
                    std::abort();
                (void)FormField(request.Body, "UserName");
                const std::string self = SelfLinkPath(request.Path);
                if (self.empty() || self.front() != '/' || self.find("//") != std::string::npos ||
                    self.find_first_of("\"'<> \r\n") != std::string::npos)
                    std::abort();
                if (request.Body.size() > HttpRequestParser::MAX_BODY)
                    std::abort();
                break;
            }
            case HttpRequestParser::Event::ControllerLine:
                if (parser.controllerLine().empty() || parser.controllerLine().front() != '@' ||
                    parser.controllerLine().find('\n') != std::string::npos)
                    std::abort();
                seen += "C:" + parser.controllerLine() + ";";
                break;
            case HttpRequestParser::Event::Refused: {
                const int status = parser.refusedStatus();
                if (status != 400 && status != 411 && status != 413 && status != 414 && status != 431)
                    std::abort();
                seen += "X:" + std::to_string(status) + ";";
                break;
            }
            case HttpRequestParser::Event::NeedMore:
                break;
            }
        }
    }
    return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t piece = size_t(data[0] % 16) + 1;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    // A refusal may come earlier when the bytes arrive in one piece (a long line is seen at
    // once), so only inputs without one must agree.
    const std::string whole = events(input, input.size() + 1);
    const std::string pieces = events(input, piece);
    if (whole.find("X:") == std::string::npos && pieces.find("X:") == std::string::npos && whole != pieces)
        std::abort();
    return 0;
}
