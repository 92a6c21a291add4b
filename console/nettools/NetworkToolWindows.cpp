// SPDX-License-Identifier: GPL-3.0-or-later
// The network tool windows: widgets laid out as the designed forms, wired to their models.
#include "NetworkToolWindows.h"

#include "platform/Prompter.h"
#include "uikit/GridView.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ostrel::console {
namespace {

// Builds the whois, trace and ping windows and moves data between their widgets, models and
// network runs. A lookup or run starts in WhoIsLookup(), onGo() or onStart(); its answers come
// back through the callbacks wired in the constructors, which update the report, the model or the
// widgets. Some callbacks use widgets created later in the constructor body, which works because
// nothing runs before the first start. Closing a window stops its work but keeps the object, so it
// can be loaded and shown again.
QString qs(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Hosts the fields show before a visitor was chosen.
constexpr const char* DEFAULT_HOST = "localhost";

}  // namespace

// --- frmWhoIs ---

frmWhoIs::frmWhoIs(WhoisServers servers, QWidget* parent)
    : QWidget(parent, Qt::Window), m_servers(std::move(servers)), m_client(this)
{
    setObjectName("frmWhoIs");
    setWindowTitle("Who Is:");
    m_txtWhois = new QPlainTextEdit(this);
    m_txtWhois->setObjectName("txtWhois");
    m_txtWhois->setReadOnly(true);
    m_txtWhois->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_txtWhois->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_lblStat = new QLabel("Status:", this);
    m_lblStat->setObjectName("lblStat");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_txtWhois, 1);
    layout->addWidget(m_lblStat);
    resize(620, 460);

    connect(&m_client, &WhoisClient::finished, this, [this](const QByteArray& reply) {
        // Shown with the line ends the text box wants; the reply's CR LF is what the window holds.
        std::string text = WhoisReplyText(reply.toStdString());
        m_txtWhois->setPlainText(qs(text).replace("\r\n", "\n"));
    });
    // The client's own error text is dropped; the window shows the same fixed message for each
    // failure.
    connect(&m_client, &WhoisClient::failed, this, [this](const QString&) { m_txtWhois->setPlainText(WHOIS_FAILED); });
}

void frmWhoIs::WhoIsLookup()
{
    // Cuts the name at the first '?' for this title only: "example.org?" gives "example.org".
    // Without a '?', find() returns npos and substr() keeps the whole text. prepare() below still
    // gets the uncut WhoisHost.
    std::string host = WhoisHost.substr(0, WhoisHost.find('?'));
    setWindowTitle(qs("Who Is: " + host));
    // Clears the last reply so that it does not stand under the new host while the query runs.
    m_txtWhois->clear();
    WhoisQuery query = WhoisQuery::prepare(WhoisHost, m_servers);
    setWindowTitle(qs(query.caption()));
    m_lblStat->setText(qs(query.status()));
    m_client.query(query.server, query.port, query.host);
}

QString frmWhoIs::replyText() const { return m_txtWhois->toPlainText(); }
QString frmWhoIs::statusText() const { return m_lblStat->text(); }

void frmWhoIs::closeEvent(QCloseEvent* event)
{
    // The window object outlives its closing, so no destructor would end a lookup still under way.
    m_client.abort();
    event->accept();
}

// --- frmTracert ---

frmTracert::frmTracert(
    TraceHops::LookupDNS lookup, std::function<bool()> reverseDNS, const uikit::ImageList& images, QWidget* parent)
    : QWidget(parent, Qt::Window), m_model(std::move(lookup)), m_reverseDNS(std::move(reverseDNS)),
      m_run(ProbeEvents{
          {},
          [this](int hop, const std::string& address, int ms) {
              // ms is -1 when the hop timed out.
              m_model.hop(hop, address, ms);
              refresh();
          },
          [this](int hop, const std::string& name) { m_model.hopResolved(hop, name); },
          [this](int, const std::string& description) {
              m_model.error(description);
              refresh();
          },
          [] {},
      })
{
    setObjectName("frmTracert");
    setWindowTitle("Trace Route");
    m_txtIP = new QLineEdit(DEFAULT_HOST, this);
    m_txtIP->setObjectName("txtIP");
    m_btnGO = new QPushButton("Go", this);
    m_btnGO->setObjectName("btnGO");
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("Command1");
    m_lblDNS = new QLabel(this);
    m_lblDNS->setObjectName("lblDNS");
    m_lblStat = new QLabel(this);
    m_lblStat->setObjectName("lblStat");
    // The view is given the model's own grid, which is why refresh() sets only the button and the
    // labels.
    m_grid = new uikit::GridView(m_model.grid(), images, this);
    m_grid->setObjectName("Grid");
    m_grid->horizontalHeader()->setStretchLastSection(true);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Host:", this));
    top->addWidget(m_txtIP, 1);
    top->addWidget(m_btnGO);
    top->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_lblDNS);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_lblStat);
    resize(640, 420);

    connect(m_btnGO, &QPushButton::clicked, this, &frmTracert::onGo);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    // textEdited fires for typing only, not for setText(), so load() can fill the field without
    // coming back here.
    connect(m_txtIP, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_model.setHost(text.toStdString());
        refresh();
    });
    refresh();
}

void frmTracert::load()
{
    // The field's text goes into the model first, so it remains the host if the model's load()
    // sets none; the model's host is then written back to the field.
    m_model.setHost(m_txtIP->text().toStdString());
    m_model.load(VisitorKey);
    m_txtIP->setText(qs(m_model.host()));
    refresh();
}

void frmTracert::onGo()
{
    // Taken again from the field, since text put there by setText() does not pass the textEdited
    // handler.
    m_model.setHost(m_txtIP->text().toStdString());
    if (!m_model.go())
        return;
    ProbePlan plan;
    plan.mode = ProbePlan::Mode::Trace;
    plan.host = m_model.host();
    // Asked at each Go, so a changed setting counts from the next trace. An empty function would
    // throw when called, hence the test; it means no names.
    plan.resolveNames = m_reverseDNS && m_reverseDNS();
    plan.timeout = m_hopTimeout;
    m_run.start(plan);
    refresh();
}

QString frmTracert::statusText() const { return m_lblStat->text(); }

void frmTracert::refresh()
{
    m_btnGO->setEnabled(m_model.goEnabled());
    m_lblDNS->setText(qs(m_model.dnsName()));
    m_lblStat->setText(qs(m_model.status()));
}

void frmTracert::closeEvent(QCloseEvent* event)
{
    // Cancel unloads the window: a trace still running stops with it.
    m_run.cancel();
    event->accept();
}

// --- frmPing ---

frmPing::frmPing(TraceHops::LookupDNS lookup, platform::Prompter& prompter, QWidget* parent)
    : QWidget(parent, Qt::Window), m_lookup(std::move(lookup)), m_prompter(prompter),
      m_run(ProbeEvents{
          [this](int number, const ProbeResult& result) {
              m_report.add(number, result);
              showLines();
          },
          {},
          {},
          [this](int error, const std::string& description) {
              // Enabled before the box is shown: the finished handler below reads an enabled
              // button as a run that failed, and must find it so even if it is called while the
              // box is open.
              m_cmdStart->setEnabled(true);
              platform::Prompt prompt;
              prompt.text = std::to_string(error) + " " + description;
              m_prompter.show(prompt);
          },
          [this] {
              // A run that ended on an error shows no statistics: the box said why.
              if (m_cmdStart->isEnabled())
                  return;
              m_report.finish();
              showLines();
              m_cmdStart->setEnabled(true);
          },
      })
{
    setObjectName("frmPing");
    setWindowTitle("Ping");
    m_txtHost = new QLineEdit(DEFAULT_HOST, this);
    m_txtHost->setObjectName("txtHost");
    m_cmdStart = new QPushButton("St&art", this);
    m_cmdStart->setObjectName("cmdStart");
    m_lstTrack = new QListWidget(this);
    m_lstTrack->setObjectName("lstTrack");
    m_lblDNS = new QLabel(this);
    m_lblDNS->setObjectName("lblDNS");
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Host:", this));
    top->addWidget(m_txtHost, 1);
    top->addWidget(m_cmdStart);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_lblDNS);
    layout->addWidget(m_lstTrack, 1);
    resize(560, 360);
    connect(m_cmdStart, &QPushButton::clicked, this, &frmPing::onStart);
}

void frmPing::load()
{
    // A key without ':' leaves the host field and the name label as they were.
    if (VisitorKey.find(':') == std::string::npos)
        return;
    m_txtHost->setText(qs(visitorAddress(VisitorKey)));
    m_lblDNS->setText(qs(m_lookup ? m_lookup(m_txtHost->text().toStdString()) : std::string()));
}

void frmPing::onStart()
{
    m_report.begin(m_txtHost->text().toStdString());
    showLines();
    // The disabled button blocks a second start and also tells the finished handler that the run
    // has not failed.
    m_cmdStart->setEnabled(false);
    ProbePlan plan;
    plan.mode = ProbePlan::Mode::Ping;
    plan.host = m_txtHost->text().toStdString();
    // The report's own constants, because its statistics count losses against PROBES and its lines
    // print PACKET_SIZE whatever was sent.
    plan.probes = PingReport::PROBES;
    plan.payloadBytes = PingReport::PACKET_SIZE;
    plan.timeout = m_timeout;
    m_run.start(plan);
}

QStringList frmPing::lines() const
{
    QStringList out;
    for (int i = 0; i < m_lstTrack->count(); ++i)
        out << m_lstTrack->item(i)->text();
    return out;
}

void frmPing::showLines()
{
    m_lstTrack->clear();
    // A list box draws a TAB as a wide gap: the indent is shown as blanks.
    for (const std::string& line : m_report.lines())
        m_lstTrack->addItem(qs(line).replace('\t', QStringLiteral("    ")));
    m_lstTrack->scrollToBottom();
}

void frmPing::closeEvent(QCloseEvent* event)
{
    m_run.cancel();
    // cancel() drops the run's later finished report, which would have enabled the button; without
    // this line Start would stay disabled when the window is shown again.
    m_cmdStart->setEnabled(true);
    event->accept();
}

}  // namespace ostrel::console
