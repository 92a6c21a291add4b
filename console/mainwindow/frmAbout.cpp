// SPDX-License-Identifier: GPL-3.0-or-later
// See frmAbout.h.
#include "frmAbout.h"

#include "values/FixedText.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>
#include <unistd.h>

namespace ostrel::console {
namespace {

struct SystemInfoProgram {
    const char* program;
    const char* argument;  ///< nullptr for none
};

// The desktops' own system-information programs, the most specific first.
constexpr SystemInfoProgram SYSTEM_INFO_PROGRAMS[] = {
    {"kinfocenter", nullptr},
    {"hardinfo2", nullptr},
    {"hardinfo", nullptr},
    {"gnome-control-center", "info-overview"},
};

constexpr const char* COPYRIGHT = "Copyright \u00a9 Quorvane and the Ostrel developers.";
constexpr const char* DISCLAIMER =
    "Warning: this program is protected by copyright law. It may be copied, changed and distributed "
    "only under the terms of the GNU General Public License, version 3 or later; any other "
    "reproduction or distribution of it, or of any part of it, is not permitted. It comes with "
    "ABSOLUTELY NO WARRANTY.";

constexpr int PICTURE_SIZE = 48;

QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

AboutTexts aboutTexts(std::string_view appTitle, int major, int minor, int revision, int32_t systemTimeDifference)
{
    AboutTexts texts;
    texts.caption = "About " + std::string(appTitle);
    texts.title = std::string(appTitle);
    texts.version = "Version " + std::to_string(major) + "." + std::to_string(minor);
    // The minor number appears here again, followed by the revision padded to three digits: minor
    // 2 and revision 7 give "2.007".
    texts.buildNo = std::to_string(minor) + "." + values::zeroPadded(revision, 3);
    texts.gmtBias = std::to_string(systemTimeDifference);
    return texts;
}

std::optional<platform::LaunchRequest> findSystemInfoProgram(std::string_view searchPath)
{
    // Programs form the outer loop and folders the inner one, so the order of the table outranks
    // the order of the path: hardinfo2 in the last folder is chosen before hardinfo in the first.
    for (const SystemInfoProgram& candidate : SYSTEM_INFO_PROGRAMS) {
        std::string_view rest = searchPath;
        while (!rest.empty()) {
            const size_t end = rest.find(':');
            const std::string folder(rest.substr(0, end));
            // The rest moves on before the empty-folder test below; otherwise its continue would
            // meet the same entry for ever. The last entry has no ":" behind it and leaves an
            // empty rest, which ends the loop.
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            // An empty entry, as in "/usr/bin::/bin", traditionally means the current folder; it
            // is skipped, so no program is picked up from there.
            if (folder.empty())
                continue;
            const std::filesystem::path file = std::filesystem::path(folder) / candidate.program;
            std::error_code error;
            // With the error code passed in, a folder that is missing or cannot be read counts as
            // "not here" instead of throwing. The file test is needed beside access, because X_OK
            // also succeeds on a folder that may be entered.
            if (std::filesystem::is_regular_file(file, error) && ::access(file.c_str(), X_OK) == 0) {
                platform::LaunchRequest request{file.string(), {}, {}, {}};
                // Only a table entry with an argument adds one; for the others the argument list
                // stays empty.
                if (candidate.argument)
                    request.arguments.emplace_back(candidate.argument);
                return request;
            }
        }
    }
    return std::nullopt;
}

// The parts are moved into the member first, so the body must read m_parts; the parameter no
// longer holds its values.
frmAbout::frmAbout(AboutParts parts, QWidget* parent) : QDialog(parent), m_parts(std::move(parts))
{
    setObjectName(QStringLiteral("frmAbout"));
    // Closing deletes the dialog and its child widgets, so it must be created with new, and a
    // pointer kept to it is not valid after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    const AboutTexts texts =
        aboutTexts(m_parts.appTitle, m_parts.major, m_parts.minor, m_parts.revision, m_parts.systemTimeDifference);
    setWindowTitle(qs(texts.caption));

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Picture1"));
    picture->setPixmap(QIcon(QStringLiteral(":/icons/about.png")).pixmap(PICTURE_SIZE, PICTURE_SIZE));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    QLabel* title = addLabel("lblTitle", texts.title);
    QFont big = title->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
    title->setFont(big);
    QLabel* version = addLabel("lblVersion", texts.version);

    auto* facts = new QFormLayout;
    // The heading labels share the name "lbl", since nothing needs to tell them apart; each value
    // label has its own name, by which labelText finds it.
    facts->addRow(addLabel("lbl", "Service Pack:"), addLabel("lblBuildNo", texts.buildNo));
    facts->addRow(addLabel("lbl", "GMT Bias:"), addLabel("lblGMT", texts.gmtBias));
    // Taken once while the dialog is built: it shows how the system's locale writes a date and
    // time, and does not advance while the dialog is open.
    const QString now = QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    facts->addRow(addLabel("lbl", "Local Date Style:"), addLabel("lblDate", now.toStdString()));

    QLabel* copyright = addLabel("lblCopyright", COPYRIGHT);
    QLabel* disclaimer = addLabel("lblDisclaimer", DISCLAIMER);
    // Without wrapping, the long disclaimer would stay on one line and stretch the dialog to its
    // width.
    disclaimer->setWordWrap(true);
    QFont small = disclaimer->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    disclaimer->setFont(small);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::close);
    m_sysInfo = new QPushButton(QStringLiteral("&System Info..."), this);
    m_sysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    // The search result is fixed when the dialog is built: a program installed while it is open
    // does not enable the button.
    m_sysInfo->setEnabled(m_parts.systemInfo.has_value());
    if (!m_parts.systemInfo)
        m_sysInfo->setToolTip(QStringLiteral("No system information program is installed"));
    connect(m_sysInfo, &QPushButton::clicked, this, &frmAbout::StartSysInfo);

    auto* text = new QVBoxLayout;
    text->addWidget(title);
    text->addWidget(version);
    text->addSpacing(8);
    text->addLayout(facts);
    text->addSpacing(8);
    text->addWidget(copyright);
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    // The text column takes all the extra width when the dialog grows; the picture has no stretch
    // of its own.
    top->addLayout(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(m_sysInfo);
    // Constructed on the dialog, this becomes its top-level layout; the layouts added to it pass
    // into its ownership.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(disclaimer);
    layout->addLayout(buttons);
    setMinimumWidth(440);
}

// The dialog is the label's parent, so it owns the label and labelText can find it by its object
// name.
QLabel* frmAbout::addLabel(const char* name, const std::string& text)
{
    auto* label = new QLabel(qs(text), this);
    label->setObjectName(QString::fromLatin1(name));
    // By default a label guesses whether its text is rich text; plain text makes a title
    // containing "<" or "&lt;" appear exactly as given.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QString frmAbout::labelText(const char* name) const
{
    const auto* label = findChild<QLabel*>(QString::fromLatin1(name));
    // An unknown name gives an empty string, the same answer as a label without text.
    return label ? label->text() : QString();
}

void frmAbout::StartSysInfo()
{
    // The disabled button sends no clicks without a program, but a direct call can still arrive
    // here, and reading an empty optional would be undefined.
    if (m_parts.systemInfo)
        (void)m_parts.launcher.start(*m_parts.systemInfo);
}

}  // namespace ostrel::console
