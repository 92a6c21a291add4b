// SPDX-License-Identifier: GPL-3.0-or-later
// The three network tool windows: frmWhoIs, frmTracert and frmPing. Thin views: the texts come
// from WhoisQuery, TraceHops and PingReport, the network work from WhoisClient and ProbeRun. Each
// is modeless and kept after its first use; closing one stops what it still has running.
#pragma once

#include "PingReport.h"
#include "ProbeRun.h"
#include "TraceHops.h"
#include "WhoisClient.h"
#include "WhoisQuery.h"

#include <QWidget>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace ostrel::platform {
class Prompter;
}
namespace ostrel::uikit {
class GridView;
class ImageList;
}  // namespace ostrel::uikit

namespace ostrel::console {

/** The whois window. `WhoisHost` is set by the caller, then WhoIsLookup() runs the query. */
class frmWhoIs final : public QWidget {
    Q_OBJECT
public:
    explicit frmWhoIs(WhoisServers servers, QWidget* parent = nullptr);

    std::string WhoisHost;
    void WhoIsLookup();

    QString replyText() const;
    QString statusText() const;
    WhoisClient& client() { return m_client; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    WhoisServers m_servers;
    WhoisClient m_client;
    QPlainTextEdit* m_txtWhois;
    QLabel* m_lblStat;
};

/** The trace-route window. `VisitorKey` is set by the caller before load(). */
class frmTracert final : public QWidget {
    Q_OBJECT
public:
    frmTracert(TraceHops::LookupDNS lookup, std::function<bool()> reverseDNS, const uikit::ImageList& images,
        QWidget* parent = nullptr);

    std::string VisitorKey;
    /// Loading: the host field, the stored host name, the empty hop grid.
    void load();
    /// "Go".
    void onGo();

    TraceHops& model() { return m_model; }
    QLineEdit& hostField() { return *m_txtIP; }
    QPushButton& goButton() { return *m_btnGO; }
    QString statusText() const;
    ProbeRun& run() { return m_run; }
    /// The time each hop is waited for; tests shorten it.
    void setHopTimeout(std::chrono::milliseconds timeout) { m_hopTimeout = timeout; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void refresh();

    TraceHops m_model;
    std::function<bool()> m_reverseDNS;
    ProbeRun m_run;
    std::chrono::milliseconds m_hopTimeout{2000};
    QLineEdit* m_txtIP;
    QPushButton* m_btnGO;
    QLabel* m_lblDNS;
    QLabel* m_lblStat;
    uikit::GridView* m_grid;
};

/** The ping window. `VisitorKey` is set by the caller before load(). */
class frmPing final : public QWidget {
    Q_OBJECT
public:
    frmPing(TraceHops::LookupDNS lookup, platform::Prompter& prompter, QWidget* parent = nullptr);

    std::string VisitorKey;
    void load();
    /// "St&art": five probes of the host field; the list fills as they answer.
    void onStart();

    QLineEdit& hostField() { return *m_txtHost; }
    QStringList lines() const;
    ProbeRun& run() { return m_run; }
    void setProbeTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showLines();

    TraceHops::LookupDNS m_lookup;
    platform::Prompter& m_prompter;
    PingReport m_report;
    ProbeRun m_run;
    std::chrono::milliseconds m_timeout{2000};
    QLineEdit* m_txtHost;
    QPushButton* m_cmdStart;
    QListWidget* m_lstTrack;
    QLabel* m_lblDNS;
};

}  // namespace ostrel::console
