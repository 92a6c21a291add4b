// SPDX-License-Identifier: GPL-3.0-or-later
// BandControl: the menus, toolbars, docked panes, status band and pop-up menus of a main window,
// built from a design of named tools and named bands. A tool is one QAction, whichever bands it
// stands in, so its caption, enabled state, check mark and visibility show the same everywhere.
// What the tools do is the window's: the control only reports clicks by name.
#pragma once

#include "values/Result.h"

#include <QObject>
#include <QPoint>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QDockWidget;
class QMainWindow;
class QTreeWidget;
class QMenu;
class QStatusBar;
class QToolBar;
class QWidget;

namespace ostrel::uikit {

enum class ToolKind {
    Command,  ///< runs a command; usable only once the window has given it one
    Check,    ///< a command with a check mark
    Submenu,  ///< opens another band as its sub-menu
    Host,     ///< holds one of the window's own controls
    Status,   ///< a text of the status band
};

struct ToolSpec {
    std::string name;
    std::string caption;  ///< one "&" marks the accelerator
    std::string tip;
    std::string description;  ///< the longer help text, shown in the status line on hover
    ToolKind kind = ToolKind::Command;
    std::string opens;  ///< Submenu: the band it opens
    std::string icon;   ///< a Qt resource path; empty for none
};

enum class BandKind {
    MenuBar,  ///< the window's menu bar
    Menu,     ///< a drop-down or pop-up menu
    ToolBar,  ///< a toolbar; a Host tool puts its control into the bar
    Dock,     ///< a docked pane holding the control of its one Host tool
    Status,   ///< the window's status bar
};

enum class BandPlace { Top, Bottom, Left, Right };

/// A tool as it stands in one band: its name (empty for a separator) and the caption it shows
/// there, when the band shows it differently from the tool's own caption.
struct BandTool {
    std::string name;
    std::string caption;
};

struct BandSpec {
    std::string name;
    std::string caption;
    BandKind kind = BandKind::Menu;
    BandPlace place = BandPlace::Top;
    std::vector<BandTool> tools;
    /// A toolbar on a row of its own, after every other bar of its side.
    bool newRow = false;
};

/**
 * The band control of one main window. Built on the GUI thread once the window exists; tools
 * first (addTools), the window's controls next (setHostedControl), then the bands (addBands).
 * Calls naming a tool or band that does not exist do nothing, as a customised layout may lack
 * one.
 *
 * A command tool shows enabled only while its enabled state is set AND the window gave it a
 * command (setCommand), so tools whose work is not built yet stand disabled while the rules
 * still set and read their state.
 *
 * Signals: toolClicked(name) for any tool the user triggers; bandClosed(name) when the user
 * closes a band; layoutChanged() when the user moves, docks, floats or resizes a band.
 */
class BandControl final : public QObject {
    Q_OBJECT
public:
    /// Asked before a band opens as a menu; answering true cancels the opening (pop-ups only).
    using OpeningHandler = std::function<bool(const std::string& band)>;
    /// First word of the layout file, and the version of its layout.
    static constexpr quint32 LAYOUT_MAGIC = 0x4F544232;  // "OTB2"
    static constexpr int LAYOUT_VERSION = 1;

    explicit BandControl(QMainWindow& window);
    ~BandControl() override;

    void addTools(const std::vector<ToolSpec>& tools);
    /// The control a Host tool holds; given before the band that holds the tool is built.
    void setHostedControl(const std::string& tool, QWidget* control);
    void addBands(const std::vector<BandSpec>& bands);

    /// Gives the tool its command: clicks still arrive as toolClicked, and the tool can now be
    /// enabled.
    void setCommand(const std::string& tool);
    void setOpeningHandler(OpeningHandler handler) { m_opening = std::move(handler); }

    // --- tools ---
    /// The tool's action in one band; nullptr when the band does not hold the tool.
    QAction* action(const std::string& tool, const std::string& band) const;
    bool hasTool(const std::string& tool) const { return m_tools.count(tool) != 0; }
    /// The tool's own caption, or its caption in one band.
    std::string caption(const std::string& tool, const std::string& band = {}) const;
    /// Sets the caption wherever the tool stands, or in one band only.
    void setCaption(const std::string& tool, std::string_view caption, const std::string& band = {});
    /// The state the rules set, whether or not the tool has a command yet.
    bool enabled(const std::string& tool) const;
    void setEnabled(const std::string& tool, bool on);
    bool checked(const std::string& tool) const;
    void setChecked(const std::string& tool, bool on);
    bool visible(const std::string& tool) const;
    void setVisible(const std::string& tool, bool on);

    // --- bands ---
    QWidget* band(const std::string& name) const;
    QMenu* menu(const std::string& name) const;
    bool bandVisible(const std::string& name) const;
    void setBandVisible(const std::string& name, bool on);
    /// Widens the dock band to show every caption of its tree whole (at least `least` pixels);
    /// returns the width given.
    int fitDockToTree(const std::string& name, const QTreeWidget& tree, int least);
    /// Opens the menu band at the global position, unless the opening handler cancels it.
    /// True when it opened.
    bool popup(const std::string& name, QPoint globalPos);
    std::vector<std::string> toolNames() const;

    // --- layout ---
    /// Writes where the bars and panes stand and whether they are shown, replacing the file whole.
    values::Result<void> saveLayout(const std::filesystem::path& file) const;
    /// Puts the bars and panes where the file says. A missing, foreign, corrupt or older file is an
    /// error and changes nothing.
    values::Result<void> loadLayout(const std::filesystem::path& file);

signals:
    void toolClicked(const QString& name);
    void bandClosed(const QString& name);
    void layoutChanged();

private:
    struct Tool {
        ToolSpec spec;
        std::map<std::string, QAction*> placed;  ///< by band: the tool's action in that band
        QWidget* hosted = nullptr;
        bool enabled = true;
        bool checked = false;
        bool visible = true;
        bool hasCommand = false;
    };
    struct Band {
        BandSpec spec;
        QWidget* widget = nullptr;  ///< QMenu, QMenuBar, QToolBar, QDockWidget or QStatusBar
    };

    bool eventFilter(QObject* watched, QEvent* event) override;
    /// The tool's action for a band, made on first use and kept in step with the tool.
    QAction* place(Tool& tool, const BandTool& placed, const std::string& band);
    void applyState(const Tool& tool, QAction& action) const;
    void buildMenu(Band& band);
    void buildToolBar(Band& band);
    void buildDock(Band& band);
    void buildStatus(Band& band);
    void watchUserChanges(Band& band);
    const Band* findBand(const std::string& name) const;
    Tool* findTool(const std::string& name);
    const Tool* findTool(const std::string& name) const;

    QMainWindow& m_window;
    std::map<std::string, Tool> m_tools;
    std::vector<std::string> m_toolOrder;
    std::deque<Band> m_bands;  ///< a deque, so a band stays put while later ones are added
    std::map<std::string, QMenu*> m_menus;
    bool m_inPopup = false;  ///< popup() has asked the opening handler already
    OpeningHandler m_opening;
};

}  // namespace ostrel::uikit
