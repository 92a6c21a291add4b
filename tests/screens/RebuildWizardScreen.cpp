// SPDX-License-Identifier: GPL-3.0-or-later
// otDBCreate's wizard over a made-up site with three days of logs: the welcome page, the progress
// page mid-run, the statistics box and the page at the end. Writes rebuild-1.png,
// rebuild-progress.png, rebuild-statistics.png and rebuild-2.png into the folder given.
#include "ScreenSupport.h"

#include "rebuild/RebuildWizard.h"
#include "rebuild/frmLog.h"

#include "platform/Clock.h"
#include "tests/rebuild/RebuildInputs.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

using namespace ostrel;

namespace {

/// Answers the question with Yes and shows the statistics box long enough for its picture.
class ShotPrompter final : public platform::Prompter {
public:
    explicit ShotPrompter(std::filesystem::path file) : m_file(std::move(file)) {}
    platform::PromptAnswer show(const platform::Prompt& prompt) override
    {
        if (prompt.icon == platform::PromptIcon::Information) {
            QMessageBox box(QMessageBox::Information, QString::fromStdString(prompt.title),
                QString::fromStdString(prompt.text), QMessageBox::Ok);
            box.show();
            test::saveScreen(box, m_file);
        }
        return prompt.buttons == platform::PromptButtons::YesNoCancel ? platform::PromptAnswer::Yes
                                                                      : platform::PromptAnswer::Ok;
    }
    void beep() override {}

private:
    std::filesystem::path m_file;
};

/// A day of NCSA lines: visitors coming and going every few seconds.
void writeDay(const std::filesystem::path& file, int day, int lines)
{
    std::ofstream out(file);
    const char* pages[] = {"/", "/products.htm", "/about.htm", "/shop/cart.asp", "/download/tool.zip", "/contact.htm"};
    for (int i = 0; i < lines; ++i) {
        const int second = int(int64_t(i) * 86000 / lines);
        char line[256];
        std::snprintf(line, sizeof line,
            "10.%d.%d.%d - - [%02d/Mar/2024:%02d:%02d:%02d +0000] \"GET %s HTTP/1.1\" 200 512 \"-\" \"Mozilla/5.0\"\n",
            day, (i / 7) % 250, (i / 7) % 200 + 1, day, second / 3600, second / 60 % 60, second % 60, pages[i % 6]);
        out << line;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const std::filesystem::path out = std::filesystem::absolute(argc > 1 ? argv[1] : "build/rebuild-screens");
    std::filesystem::create_directories(out);
    const std::filesystem::path home = out / "home";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home / "logs");
    for (int day = 7; day <= 9; ++day)
        writeDay(home / "logs" / ("access-0" + std::to_string(day) + ".log"), day, 60000);

    platform::SystemClock clock;
    ShotPrompter prompter(out / "rebuild-statistics.png");
    test::RebuildInputs inputs(home, clock, prompter);
    inputs.addSite(2, (home / "logs").string() + "/", "www.shop.example");

    rebuild::frmLog* window = nullptr;
    bool progressShot = false;
    rebuild::RebuildWizard wizard(inputs.parts(), [&] {
        if (!window)
            return;
        window->refresh();
        const auto& state = wizard.state();
        if (progressShot || state.selectedFile != 1)
            return;
        if (state.progressValue * 3 > state.progressMaximum) {
            progressShot = true;
            window->showState();
            test::saveScreen(*window, out / "rebuild-progress.png");
            return;
        }
        // The bar moves once a second, and a file is read in less: the second one is read
        // slowly until its bar has moved.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    rebuild::frmLog view(wizard);
    window = &view;
    view.show();
    test::saveScreen(view, out / "rebuild-1.png");
    for (QPushButton* button : view.findChildren<QPushButton*>())
        if (button->text() == "Start >")
            button->click();
    view.showState();
    view.show();
    test::saveScreen(view, out / "rebuild-2.png");
    std::filesystem::remove_all(home);
    if (!progressShot)
        std::fprintf(stderr, "the progress page was not caught mid-run: no rebuild-progress.png\n");
    return wizard.outcome() == rebuild::RebuildRun::Outcome::Finished && progressShot ? 0 : 1;
}
