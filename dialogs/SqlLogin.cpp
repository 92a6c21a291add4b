// SPDX-License-Identifier: GPL-3.0-or-later
// The log-in over FreeTDS db-lib; see SqlLogin.h.
#include "SqlLogin.h"

#include "values/FixedText.h"

// db-lib wants its front header first.
#include <sybfront.h>

#include <sybdb.h>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <mutex>

namespace ostrel::dialogs {
namespace {

// db-lib's handlers and its login time-out are process-wide, so log-ins take turns and the
// handlers write into the one running log-in's notes.
std::mutex loginTurn;

struct Notes {
    std::string serverMessage;  // the server's own refusal, the best reason there is
    std::string libraryError;   // db-lib's reason when the server said nothing
};
Notes* currentNotes = nullptr;

int onError(DBPROCESS*, int, int dberr, int oserr, char* dberrstr, char* oserrstr)
{
    if (currentNotes && currentNotes->libraryError.empty()) {
        std::string text = dberrstr ? dberrstr : "SQL Server error " + std::to_string(dberr);
        if (oserr != DBNOERR && oserr != 0 && oserrstr && *oserrstr)
            text += std::string(" (") + oserrstr + ")";
        currentNotes->libraryError = text;
    }
    // A time-out ends the log-in rather than waiting another round.
    return INT_CANCEL;
}

int onMessage(DBPROCESS*, DBINT, int, int severity, char* text, char*, char*, int)
{
    // Severity 10 and below are notes (database changed, language set), not refusals.
    if (currentNotes && severity > 10 && currentNotes->serverMessage.empty() && text)
        currentNotes->serverMessage = text;
    return 0;
}

bool startLibrary()
{
    static const bool started = [] {
        if (dbinit() == FAIL)
            return false;
        dberrhandle(onError);
        dbmsghandle(onMessage);
        return true;
    }();
    return started;
}

std::string systemUserName()
{
    if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name)
        return entry->pw_name;
    return std::to_string(geteuid());
}

std::string clean(std::string text)
{
    text = values::replaceControlChars(text);
    return std::string(values::trim(text));
}

}  // namespace

std::string tdsServerName(std::string_view serverName)
{
    std::string name(values::trim(serverName));
    if (name.empty() || name == "." || values::equalsNoCase(name, "(local)"))
        return "localhost";
    // SQL Server's own clients write the port after a comma; db-lib expects a colon.
    if (const size_t comma = name.rfind(','); comma != std::string::npos)
        name[comma] = ':';
    if (name.rfind(".\\", 0) == 0 || values::startsWithNoCase(name, "(local)\\"))
        name = "localhost" + name.substr(name.find('\\'));
    return name;
}

SqlLoginOutcome loginAndOut(const SqlLoginTarget& target)
{
    std::lock_guard turn(loginTurn);
    if (!startLibrary())
        return {false, "The SQL Server client library could not be started"};
    Notes notes;
    currentNotes = &notes;
    const int seconds = int(std::clamp<long long>(target.timeout.count(), 1, INT_MAX));
    dbsetlogintime(seconds);
    // The same bound for the replies after the log-in; the check must never hang on a server.
    dbsettime(seconds);

    SqlLoginOutcome outcome;
    LOGINREC* login = dblogin();
    if (!login) {
        currentNotes = nullptr;
        return {false, "Out of memory"};
    }
    DBSETLAPP(login, "Ostrel SQL Server check");
    // The server answers a TDS 7.4 log-in with its own version. db-lib's "auto" would retry a
    // silent server with a Sybase log-in and hang in that retry's clean-up.
    DBSETLVERSION(login, DBVERSION_74);
    std::string loginName;
    if (target.windowsAuthentication) {
        loginName = systemUserName();
    } else {
        loginName = target.userName;
        DBSETLUSER(login, target.userName.c_str());
        DBSETLPWD(login, target.password.c_str());
    }
    const std::string server = tdsServerName(target.serverName);
    if (DBPROCESS* connection = dbopen(login, server.c_str())) {
        dbclose(connection);
        outcome = {true, loginName};
    } else {
        std::string reason = !notes.serverMessage.empty() ? notes.serverMessage : notes.libraryError;
        outcome = {false, reason.empty() ? "Could not log in to " + server : clean(reason)};
    }
    dbloginfree(login);
    currentNotes = nullptr;
    return outcome;
}

}  // namespace ostrel::dialogs
