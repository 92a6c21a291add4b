// SPDX-License-Identifier: GPL-3.0-or-later
// The loopback SMTP peer; see SmtpPeer.h.
#include "SmtpPeer.h"

#include <QJsonDocument>
#include <QProcess>

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace ostrel::test {

// Runs a Python SMTP server as a child process and reads back the mail it stores, so that tests
// can compare what was sent with what arrived. Mail passes through a directory: the constructor
// gives the script the path of m_dir, received() rebuilds its list from the files there, and
// waitFor() polls received(). m_dir is declared before m_process, so it exists when the command
// line is built and outlives the process. The two free functions run the openssl program to make
// certificates for TLS tests.
SmtpPeer::SmtpPeer(const QStringList& extra)
    : m_process(std::make_unique<PeerProcess>(
          "smtp_server.py", QStringList{"--dir", QString::fromStdString(m_dir.path())} + extra))
{}

std::vector<ReceivedMail> SmtpPeer::received() const
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
        if (entry.path().extension() == ".eml")
            files.push_back(entry.path());
    // directory_iterator promises no order, so only this sort makes an index into the result mean
    // the same message on each call.
    std::sort(files.begin(), files.end());
    std::vector<ReceivedMail> out;
    for (const auto& eml : files) {
        ReceivedMail mail;
        mail.raw = TempDir::read(eml);
        auto base = eml;
        // replace_extension changes base itself: it becomes the .env path here and the .json path
        // below, while eml keeps its name.
        std::istringstream envelope(TempDir::read(base.replace_extension(".env")));
        for (std::string line; std::getline(envelope, line);)
            mail.envelope.push_back(line);
        const std::string json = TempDir::read(base.replace_extension(".json"));
        mail.parsed = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
        out.push_back(std::move(mail));
    }
    return out;
}

bool SmtpPeer::waitFor(size_t count) const
{
    return waitUntil([&] { return received().size() >= count; });
}

bool makeLoopbackCertificate(const TempDir& dir)
{
    QProcess openssl;
    openssl.start("openssl",
        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
            "subjectAltName=IP:127.0.0.1", "-keyout", QString::fromStdString((dir / "key.pem").string()), "-out",
            QString::fromStdString((dir / "cert.pem").string())});
    // A missing openssl program gives false too, since waitForFinished fails for a process that
    // never started.
    return openssl.waitForFinished(30000) && openssl.exitCode() == 0;
}

bool makeCaSignedCertificate(
    const TempDir& dir, const std::string& name, const std::string& altName, const std::string& signer)
{
    const auto file = [&](const std::string& stem, const char* suffix) {
        return QString::fromStdString((dir / (stem + suffix)).string());
    };
    // With signer empty, name "a" yields a-ca.pem beside a-cert.pem; a later call with signer "a"
    // reuses that authority and its key.
    const std::string ca = signer.empty() ? name : signer;
    dir.write(name + ".ext", "basicConstraints=CA:FALSE\nsubjectAltName=" + altName + "\n");
    const QStringList key{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    QList<QStringList> steps;
    if (signer.empty())
        steps.push_back(
            QStringList{"req", "-x509", "-days", "1", "-subj", "/CN=Ostrel test CA " + QString::fromStdString(name),
                "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign", "-keyout",
                file(ca, "-ca-key.pem"), "-out", file(ca, "-ca.pem")} +
            key);
    steps.push_back(
        QStringList{"req", "-subj", "/CN=test server", "-keyout", file(name, "-key.pem"), "-out", file(name, ".csr")} +
        key);
    steps.push_back(
        {"x509", "-req", "-days", "1", "-set_serial", "2", "-in", file(name, ".csr"), "-CA", file(ca, "-ca.pem"),
            "-CAkey", file(ca, "-ca-key.pem"), "-extfile", file(name, ".ext"), "-out", file(name, "-cert.pem")});
    // The order matters: signing reads the request and the authority's files, which the earlier
    // steps write.
    for (const QStringList& step : steps) {
        QProcess openssl;
        openssl.start("openssl", step);
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
            return false;
    }
    return true;
}

}  // namespace ostrel::test
