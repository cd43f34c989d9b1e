#include "mainwindow/MainWindow.h"

#include <algorithm>
#include <cstdio>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>

#include "engine/FolderPath.h"
#include "engine/Text.h"
#include "engine/Texts.h"
#include "engine/Version.h"
#include "mainwindow/InputTextView.h"
#include "mainwindow/LogView.h"
#include "mainwindow/MainWindowTexts.h"
#include "settings/OpenFilter.h"
#include "ui/DisplayText.h"
#include "ui/FileListProxy.h"
#include "ui/Prompt.h"
#include "ui/RefusedCharacters.h"
#include "ui/UiTexts.h"

namespace segmora {
namespace {

constexpr int ClientWidth = 493;
constexpr int ClientHeight = 424; // below the menu bar, status bar included
constexpr int StatusBarHeight = 21;
constexpr int WindowFontPixels = 12;

// A labelled edit: the label stands above the edit with a 3-pixel gap.
QLineEdit *labeledEdit(QWidget *parent, const char *editName, const char *labelName,
                       const char *label, QRect place, QLabel *&labelWidget) {
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(editName));
    edit->setGeometry(place);
    labelWidget = new QLabel(uiText(label), parent);
    labelWidget->setObjectName(QString::fromLatin1(labelName));
    const int labelHeight = labelWidget->sizeHint().height();
    labelWidget->setGeometry(place.left(), place.top() - 3 - labelHeight,
                             std::max(place.width(), labelWidget->sizeHint().width()), labelHeight);
    return edit;
}

QPushButton *pushButton(QWidget *parent, const char *name, const char *caption, QRect place) {
    auto *button = new QPushButton(uiText(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(place);
    return button;
}

QAction *menuItem(QMenu *menu, const char *name, const char *caption) {
    QAction *action = menu->addAction(uiText(caption));
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

QAction *separator(QMenu *menu, const char *name) {
    QAction *action = menu->addSeparator();
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

} // namespace

MainWindow::MainWindow(std::string settingsPath, const QStringList &arguments,
                       const MainWindowPlugins &plugins, QWidget *parent)
    : QMainWindow(parent), runHost(*this, settings, this->plugins), plugins(plugins),
      settingsFile(std::move(settingsPath)) {
    setObjectName(QStringLiteral("mainWindow"));
    // A single fixed border with the minimise box and no maximise box.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFont(gothicProportionalFont(WindowFontPixels));
    buildMenu();
    buildControls();
    setFixedSize(ClientWidth, menuBar()->sizeHint().height() + ClientHeight);
    consoleReport = [](const QString &text) {
        std::fprintf(stderr, "segmora: %s\n", text.toLocal8Bit().constData());
    };
    // At the session's end the desktop asks the windows to close.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { systemClose = true; });
    loadSettingsAndArguments(arguments);
}

void MainWindow::buildMenu() {
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("mainMenu"));
    optionsMenu = bar->addMenu(uiText(TextId::OptionsMenu));
    optionsMenu->setObjectName(QStringLiteral("optionsMenu"));
    percentAtHeadAction = menuItem(optionsMenu, "percentAtHeadAction", Text(TextId::PercentAtHead));
    percentAtEndAction = menuItem(optionsMenu, "percentAtEndAction", Text(TextId::PercentAtEnd));
    numberNamesAction = menuItem(optionsMenu, "numberNamesAction", Text(TextId::NumberNames));
    optionsSeparator = separator(optionsMenu, "optionsSeparator");
    dropEmptyLinesAction =
        menuItem(optionsMenu, "dropEmptyLinesAction", Text(TextId::DropEmptyLines));
    splitGluedAction = menuItem(optionsMenu, "splitGluedAction", Text(TextId::SplitGlued));
    // The item shows its text as it stands: its "&" is no mnemonic.
    foldersAction = menuItem(optionsMenu, "foldersAction", Text(TextId::Folders));
    foldersAction->setText(uiText(TextId::Folders).replace(QLatin1Char('&'), QStringLiteral("&&")));
    for (QAction *item : {percentAtHeadAction, percentAtEndAction, dropEmptyLinesAction,
                          numberNamesAction, splitGluedAction, foldersAction})
        item->setCheckable(true);
    // A checkable item has flipped its own check mark when it triggers; the
    // option takes its new value from it.
    for (const auto &[item, option] :
         {std::pair{percentAtHeadAction, &DivisionOptions::PercentAtHead},
          std::pair{percentAtEndAction, &DivisionOptions::PercentAtEnd},
          std::pair{dropEmptyLinesAction, &DivisionOptions::DropEmptyLines},
          std::pair{numberNamesAction, &DivisionOptions::NumberNames},
          std::pair{splitGluedAction, &DivisionOptions::SplitGlued},
          std::pair{foldersAction, &DivisionOptions::Folders}})
        connect(item, &QAction::triggered, this, [this, item, option] { setOption(option, item); });

    settingsMenu = bar->addMenu(uiText(TextId::SettingsMenu));
    settingsMenu->setObjectName(QStringLiteral("settingsMenu"));
    fileTypesAction = menuItem(settingsMenu, "fileTypesAction", Text(TextId::FileTypesItem));
    desktopShortcutAction =
        menuItem(settingsMenu, "desktopShortcutAction", Text(TextId::DesktopShortcutItem));
    connect(fileTypesAction, &QAction::triggered, this, [this] { editFileTypes(); });
    connect(desktopShortcutAction, &QAction::triggered, this, [this] { makeDesktopShortcut(); });

    helpMenu = bar->addMenu(uiText(TextId::HelpMenu));
    helpMenu->setObjectName(QStringLiteral("helpMenu"));
    homePageAction = menuItem(helpMenu, "homePageAction", Text(TextId::HomePageItem));
    mailAction = menuItem(helpMenu, "mailAction", Text(TextId::MailItem));
    helpSeparator = separator(helpMenu, "helpSeparator");
    versionAction = menuItem(helpMenu, "versionAction", Text(TextId::VersionItem));
    connect(homePageAction, &QAction::triggered, this, [this] { showHomePage(); });
    connect(mailAction, &QAction::triggered, this, [this] { writeMail(); });
    connect(versionAction, &QAction::triggered, this, [this] { showVersion(); });
}

void MainWindow::buildControls() {
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    controlPanel = new QFrame(client);
    controlPanel->setObjectName(QStringLiteral("controlPanel"));
    controlPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    controlPanel->setGeometry(0, 0, ClientWidth, 185);

    inputPathEdit = labeledEdit(controlPanel, "inputPathEdit", "inputPathLabel",
                                Text(TextId::LabelFileName), QRect(5, 20, 380, 20), inputPathLabel);
    browseInputButton = pushButton(controlPanel, "browseInputButton", mainwindowtexts::BrowseButton,
                                   QRect(400, 20, 20, 20));
    outputFolderEdit =
        labeledEdit(controlPanel, "outputFolderEdit", "outputFolderLabel",
                    Text(TextId::LabelOutputFolder), QRect(5, 80, 380, 20), outputFolderLabel);
    browseFolderButton = pushButton(controlPanel, "browseFolderButton",
                                    mainwindowtexts::BrowseButton, QRect(400, 80, 20, 20));
    leadLetterEdit =
        labeledEdit(controlPanel, "leadLetterEdit", "leadLetterLabel",
                    Text(TextId::LabelLeadLetter), QRect(5, 120, 30, 20), leadLetterLabel);
    // Typing stops at one character, but a longer lead letter from the
    // settings file is shown whole (it then matches no line), so the limit is
    // a validator of typed text, not a maximum length that would cut it.
    leadLetterEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral(".?")), leadLetterEdit));
    // The lead letter is shown, and given to the run, in upper case.
    connect(leadLetterEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        const QString upper = text.toUpper();
        if (upper != text)
            leadLetterEdit->setText(upper);
        else
            runOptions.LeadLetter = toNative(text);
    });
    // Characters the folder field does not take are refused as they are
    // typed, with a message saying which.
    new RefusedCharacters(outputFolderEdit,
                          RefusedCharacters::anyOf(uiText(mainwindowtexts::RefusedInFolder)),
                          [this] { confirm(uiText(TextId::RefusedCharMessage)); });

    startButton =
        pushButton(controlPanel, "startButton", Text(TextId::StartButton), QRect(8, 152, 80, 25));
    abortButton =
        pushButton(controlPanel, "abortButton", Text(TextId::AbortButton), QRect(96, 152, 80, 25));
    exitButton =
        pushButton(controlPanel, "exitButton", Text(TextId::ExitButton), QRect(185, 152, 80, 25));
    abortButton->setEnabled(false);
    for (QPushButton *button :
         {browseInputButton, browseFolderButton, startButton, abortButton, exitButton})
        button->setAutoDefault(false);
    connect(browseInputButton, &QPushButton::clicked, this, &MainWindow::chooseInputFile);
    connect(browseFolderButton, &QPushButton::clicked, this, &MainWindow::chooseOutputFolder);
    connect(startButton, &QPushButton::clicked, this, &MainWindow::startDivision);
    connect(abortButton, &QPushButton::clicked, this, &MainWindow::abortDivision);
    connect(exitButton, &QPushButton::clicked, this, &MainWindow::exitProgram);

    nameLabel = new QLabel(uiText(TextId::NameLabel), client);
    nameLabel->setObjectName(QStringLiteral("nameLabel"));
    nameLabel->move(0, 192);
    nameLabel->adjustSize();

    // The whole input as the run loaded it (Division::Input), drawn a screen
    // at a time.
    inputView = new InputTextView(client);
    inputView->setObjectName(QStringLiteral("inputView"));
    inputView->setGeometry(0, 208, 273, 194);
    inputView->setFont(gothicFixedFont(WindowFontPixels));
    inputView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    inputView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    inputView->setInput(&divisionRun.Input);
    // The viewer shows every run's sub-program calls on a page of its own.
    divisionRun.CollectCalls = true;
    // ... and how the files it wrote compare with those before it.
    divisionRun.CollectChanges = true;

    // The log: a line view, so that a run of many programs adds its lines
    // at no cost; Tab moves on to the next control.
    logView = new LogView(client);
    logView->setObjectName(QStringLiteral("logView"));
    logView->setGeometry(280, 208, 211, 194);
    logView->setFont(gothicFixedFont(WindowFontPixels));
    logView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    logView->setPlainText(uiText(TextId::LogViewFirstLine));

    // Drops go to the window, not as text into a field.
    for (QWidget *child :
         {static_cast<QWidget *>(inputPathEdit), static_cast<QWidget *>(outputFolderEdit),
          static_cast<QWidget *>(leadLetterEdit), static_cast<QWidget *>(inputView),
          static_cast<QWidget *>(logView)})
        child->setAcceptDrops(false);

    runStatusBar = new QStatusBar(this);
    runStatusBar->setObjectName(QStringLiteral("runStatusBar"));
    runStatusBar->setSizeGripEnabled(false);
    runStatusBar->setFixedHeight(StatusBarHeight);
    // The panels are placed by hand: the progress bar (made when the window
    // is first shown) covers the first panel, 100 wide; the status text takes
    // the rest of the bar, as the last panel of a status bar does, so its
    // line text is never cut.
    statusLabel = new QLabel(runStatusBar);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    statusLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    statusLabel->setGeometry(100, 2, ClientWidth - 100, StatusBarHeight - 2);
    setStatusBar(runStatusBar);

    RunControls controls;
    controls.inputPathEdit = inputPathEdit;
    controls.outputFolderEdit = outputFolderEdit;
    controls.leadLetterEdit = leadLetterEdit;
    controls.startButton = startButton;
    controls.abortButton = abortButton;
    controls.exitButton = exitButton;
    controls.nameLabel = nameLabel;
    controls.statusLabel = statusLabel;
    controls.inputView = inputView;
    controls.logView = logView;
    runHost.attach(controls);
}

// --- Start-up, show, close -------------------------------------------------

void MainWindow::loadSettingsAndArguments(const QStringList &arguments) {
    WindowPosition position;
    LoadSettings(settingsFile, settings, position);
    move(position.Left, position.Top);

    percentAtHeadAction->setChecked(settings.Division.PercentAtHead);
    percentAtEndAction->setChecked(settings.Division.PercentAtEnd);
    dropEmptyLinesAction->setChecked(settings.Division.DropEmptyLines);
    numberNamesAction->setChecked(settings.Division.NumberNames);
    splitGluedAction->setChecked(settings.Division.SplitGlued);
    foldersAction->setChecked(settings.Division.Folders);
    runOptions = settings.Division;
    runOptions.LeadLetter = toNative(leadLetterEdit->text());

    openFilter = OpenFilterEntries(settings.UserType1Name, settings.UserType1Mask,
                                   settings.UserType2Name, settings.UserType2Mask);

    // The first argument that holds a "/" names the input file.
    for (qsizetype k = 1; k < arguments.size(); ++k) {
        if (arguments[k].contains(QLatin1Char('/'))) {
            takeInFile(arguments[k]);
            commandLineTaken = true;
            break;
        }
    }
}

void MainWindow::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    if (!shown) {
        shown = true;
        finishFirstShow();
    }
}

void MainWindow::finishFirstShow() {
    progressBar = new QProgressBar(runStatusBar);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setTextVisible(false);
    progressBar->setGeometry(0, 2, 100, StatusBarHeight - 2);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->show();
    runHost.attachProgressBar(progressBar);

    setAcceptDrops(true);
    if (!commandLineTaken)
        outputFolderEdit->setText(fromNative(settings.ChosenOutputFolder));
    leadLetterEdit->setText(uiText(settings.Division.LeadLetter));
    version = ProgramVersion;
    setWindowTitle(uiText(TextId::CaptionPrefix) + uiText(version));
}

void MainWindow::closeEvent(QCloseEvent *event) {
    // While a box or dialog is open the window takes no clicks, so a close
    // request comes from a signal (log-off, shutdown): every box and dialog
    // open over the window is closed unanswered, the innermost first (the
    // viewer may show a box of its own), so that the program can end.
    QList<QDialog *> closed;
    while (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
        if (closed.contains(modal))
            break;
        closed.append(modal);
        modal->reject();
    }
    if (divisionRun.Running()) {
        // The run stops at its next abort check (after the file in hand is
        // written whole) or at its end; startDivision then closes the window.
        divisionRun.RequestStop();
        runHost.closeRequested();
        event->ignore();
        return;
    }
    saveBeforeClose();
    event->accept();
}

void MainWindow::saveBeforeClose() {
    try {
        SaveSettings(settingsFile, settings, WindowPosition{x(), y()});
    } catch (const std::exception &error) {
        // Said once; the settings are lost, but the program still ends.
        const QString message = Prompt::errorMessage(error);
        if (systemClose)
            consoleReport(Prompt::standardErrorText(message));
        else
            Prompt::standardError(this, message);
    }
    runHost.setScreenSaver(true);
}

void MainWindow::closeForSystem() {
    systemClose = true;
    close();
}

// --- Files and folders reaching the window --------------------------------

void MainWindow::takeInFile(const QString &path) {
    inputPathEdit->setText(path);
    const std::string native = toNative(path);
    // The output folder follows the input file's folder while the two
    // folders last used were the same.
    if (settings.LastInputFolder == settings.ChosenOutputFolder)
        outputFolderEdit->setText(fromNative(FolderPartWithSeparator(native)));
    else
        outputFolderEdit->setText(fromNative(settings.ChosenOutputFolder));
    settings.LastInputFolder = FolderPart(native);
}

void MainWindow::confirm(const QString &text) {
    Prompt::ok(this, text, uiText(TextId::ConfirmCaption), QMessageBox::Critical);
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event) {
    if (!event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    takeDroppedFiles(event->mimeData()->urls());
}

void MainWindow::takeDroppedFiles(const QList<QUrl> &items) {
    if (items.size() != 1) {
        confirm(uiText(TextId::MultipleDropped));
        return;
    }
    // The whole path is taken, however long.
    if (items.front().isLocalFile())
        takeInFile(items.front().toLocalFile());
}

void MainWindow::takeHandedFile(const QString &path) {
    if (!path.isEmpty())
        takeDroppedFiles({QUrl::fromLocalFile(path)});
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    // A dialog open over the window stays in front of it.
    if (QWidget *modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

void MainWindow::chooseInputFile() {
    OpenFileRequest request;
    request.title = uiText(TextId::OpenDialogTitle);
    request.initialFolder = fromNative(settings.LastInputFolder);
    request.defaultExtension = uiText(mainwindowtexts::DefaultExtension);
    request.filter = openFilter;
    request.filterIndex = settings.FilterIndex;

    std::optional<OpenFileResult> chosen;
    if (plugins.openDialog) {
        chosen = plugins.openDialog(this, request);
    } else {
        QFileDialog dialog(this, request.title, request.initialFolder);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(request.defaultExtension);
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        QStringList filters;
        for (const std::string &filter : ToNameFilters(openFilter))
            filters << uiText(filter);
        if (!filters.isEmpty()) {
            dialog.setNameFilters(filters);
            if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
                dialog.selectNameFilter(filters[request.filterIndex - 1]);
        }
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            const qsizetype index = filters.indexOf(dialog.selectedNameFilter());
            chosen =
                OpenFileResult{dialog.selectedFiles().front(),
                               index >= 0 ? static_cast<int>(index) + 1 : settings.FilterIndex};
        }
    }
    if (!chosen)
        return;
    // A file chosen here leaves the output folder alone.
    inputPathEdit->setText(chosen->path);
    settings.LastInputFolder = FolderPart(toNative(chosen->path));
    settings.FilterIndex = chosen->filterIndex;
}

void MainWindow::chooseOutputFolder() {
    const QString folder = fromNative(settings.ChosenOutputFolder);
    const QString caption = uiText(TextId::BrowseFolderCaption) + folder;
    std::optional<QString> chosen;
    if (plugins.folderDialog) {
        chosen = plugins.folderDialog(this, caption, folder);
    } else {
        // Qt's own dialog, so that it speaks the program's language.
        QFileDialog dialog(this, caption, folder);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
        dialog.setProxyModel(new FileListProxy(&dialog));
        widenFileListColumnsWhenShown(dialog);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().front();
    }
    // Confirmed: the chosen folder without a trailing "/" (the root stays
    // "/"). Cancelled: the folder as passed in when it exists, else empty.
    std::string result;
    if (chosen) {
        result = toNative(*chosen);
        if (result != "/")
            result = WithoutTrailingSeparator(result);
    } else if (FolderExists(settings.ChosenOutputFolder))
        result = settings.ChosenOutputFolder;
    settings.ChosenOutputFolder = result;
    outputFolderEdit->setText(fromNative(result));
}

// --- Run control ----------------------------------------------------------

void MainWindow::startDivision() {
    if (divisionRun.Running())
        return;
    runHost.beginRun();
    try {
        // The fields as they stand; the options stay live, so that a menu
        // item toggled during the run applies from then on.
        divisionRun.Run(RunRequest{toNative(inputPathEdit->text()),
                                   toNative(outputFolderEdit->text()), &runOptions});
        runHost.flushDisplay();
    } catch (const std::exception &error) {
        // A failed file operation (or memory running out) ended the run: the
        // controls come back as after any end of a run, the log stays as it
        // was, and the error is shown.
        runHost.flushDisplay();
        runHost.restoreAfterFailure();
        // Said also when a close request is waiting: a program that could
        // not be written is never passed over in silence. The system's close
        // (a signal, the session's end) may have nobody to answer a box, and
        // a box would hold the program open: standard error then, as for a
        // failed save at such a close. A close request that comes while the
        // box is shown closes it (closeEvent).
        const QString message = Prompt::errorMessage(error);
        if (runHost.closeRequestWaiting() && systemClose)
            consoleReport(Prompt::standardErrorText(message));
        else
            Prompt::standardError(this, message);
    }
    if (runHost.closeRequestWaiting()) {
        runHost.closeHandled();
        close();
    }
}

void MainWindow::abortDivision() {
    divisionRun.RequestAbort();
    abortButton->setEnabled(false);
    runHost.setScreenSaver(true);
    runHost.abortClicked();
}

void MainWindow::exitProgram() {
    close();
}

void MainWindow::setOption(bool DivisionOptions::*option, QAction *item) {
    settings.Division.*option = item->isChecked();
    runOptions.*option = item->isChecked();
}

void MainWindow::editFileTypes() {
    if (plugins.fileTypesDialog)
        plugins.fileTypesDialog();
    // Whichever button closed the dialog.
    openFilter = OpenFilterEntries(settings.UserType1Name, settings.UserType1Mask,
                                   settings.UserType2Name, settings.UserType2Mask);
}
void MainWindow::makeDesktopShortcut() {
    if (plugins.desktopShortcut)
        plugins.desktopShortcut();
}
void MainWindow::showHomePage() {
    if (plugins.homePage)
        plugins.homePage();
}
void MainWindow::writeMail() {
    if (plugins.mail)
        plugins.mail();
}
void MainWindow::showVersion() {
    if (plugins.versionBox)
        plugins.versionBox();
}

} // namespace segmora
