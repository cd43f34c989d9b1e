#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "engine/TextEncoding.h"
#include "settings/OpenFilter.h"
#include "ui/LineList.h"

class QWidget;

namespace segmora {

// What the open dialog is given and what it gives back.
struct OpenFileRequest {
    QString title;
    QString initialFolder;
    QString defaultExtension;
    std::vector<FilterEntry> filter; // the file types offered
    int filterIndex = 1;             // 1-based entry shown first
};
struct OpenFileResult {
    QString path;
    int filterIndex = 1; // the entry in force when the file was confirmed
};

// The points where other windows plug into the main window. An empty member
// keeps the main window's own stand-in (noted at each member).
struct MainWindowPlugins {
    // The open dialog; nullopt on cancel. Stand-in: a plain QFileDialog.
    std::function<std::optional<OpenFileResult>(QWidget *parent, const OpenFileRequest &)>
        openDialog;
    // The folder browser: the chosen folder, nullopt on cancel. Stand-in:
    // QFileDialog::getExistingDirectory.
    std::function<std::optional<QString>(QWidget *parent, const QString &caption,
                                         const QString &folder)>
        folderDialog;
    // The hand-off of a completed run: fill the viewer with the log (lines
    // in encoding, the input's; the reports are division().CallLines and
    // ChangeLines, which the hand-off may move away) and show it modally.
    // lines are the log's lines as text, the list the window's log view
    // holds (shared, not copied: a run of a million programs hands them
    // over at no cost). Empty: no viewer is shown.
    std::function<void(const std::vector<std::string> &log, const LineList &lines,
                       TextEncoding encoding)>
        resultViewer;
    // Menu items of the settings and help menus. Empty: the item does nothing.
    std::function<void()> fileTypesDialog, desktopShortcut, homePage, mail, versionBox;
};

} // namespace segmora
