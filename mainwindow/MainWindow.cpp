#include "mainwindow/MainWindow.h"

#include <algorithm>
#include <cstdio>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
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
#include <QTimer>

#include "engine/FolderPath.h"
#include "engine/Texts.h"
#include "engine/Version.h"
#include "mainwindow/InputTextView.h"
#include "mainwindow/LogView.h"
#include "mainwindow/MainWindowTexts.h"
#include "settings/OpenFilter.h"
#include "ui/DisplayText.h"
#include "ui/FileListProxy.h"
#include "ui/Prompt.h"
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
    : QMainWindow(parent), plugins(plugins), settingsFile(std::move(settingsPath)) {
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
    optionsMenu = bar->addMenu(uiText(mainwindowtexts::OptionsMenu));
    optionsMenu->setObjectName(QStringLiteral("optionsMenu"));
    percentAtHeadAction =
        menuItem(optionsMenu, "percentAtHeadAction", mainwindowtexts::PercentAtHead);
    percentAtEndAction = menuItem(optionsMenu, "percentAtEndAction", mainwindowtexts::PercentAtEnd);
    numberNamesAction = menuItem(optionsMenu, "numberNamesAction", mainwindowtexts::NumberNames);
    optionsSeparator = separator(optionsMenu, "optionsSeparator");
    dropEmptyLinesAction =
        menuItem(optionsMenu, "dropEmptyLinesAction", mainwindowtexts::DropEmptyLines);
    splitGluedAction = menuItem(optionsMenu, "splitGluedAction", mainwindowtexts::SplitGlued);
    for (QAction *item : {percentAtHeadAction, percentAtEndAction, dropEmptyLinesAction,
                          numberNamesAction, splitGluedAction})
        item->setCheckable(true);
    // A checkable item has flipped its own check mark when it triggers; the
    // option takes its new value from it.
    connect(percentAtHeadAction, &QAction::triggered, this, &MainWindow::togglePercentAtHead);
    connect(percentAtEndAction, &QAction::triggered, this, &MainWindow::togglePercentAtEnd);
    connect(dropEmptyLinesAction, &QAction::triggered, this, &MainWindow::toggleDropEmptyLines);
    connect(numberNamesAction, &QAction::triggered, this, &MainWindow::toggleNumberNames);
    connect(splitGluedAction, &QAction::triggered, this, &MainWindow::toggleSplitGlued);

    settingsMenu = bar->addMenu(uiText(mainwindowtexts::SettingsMenu));
    settingsMenu->setObjectName(QStringLiteral("settingsMenu"));
    fileTypesAction = menuItem(settingsMenu, "fileTypesAction", mainwindowtexts::FileTypesItem);
    desktopShortcutAction =
        menuItem(settingsMenu, "desktopShortcutAction", mainwindowtexts::DesktopShortcutItem);
    connect(fileTypesAction, &QAction::triggered, this, [this] { editFileTypes(); });
    connect(desktopShortcutAction, &QAction::triggered, this, [this] { makeDesktopShortcut(); });

    helpMenu = bar->addMenu(uiText(mainwindowtexts::HelpMenu));
    helpMenu->setObjectName(QStringLiteral("helpMenu"));
    homePageAction = menuItem(helpMenu, "homePageAction", mainwindowtexts::HomePageItem);
    mailAction = menuItem(helpMenu, "mailAction", mainwindowtexts::MailItem);
    helpSeparator = separator(helpMenu, "helpSeparator");
    versionAction = menuItem(helpMenu, "versionAction", mainwindowtexts::VersionItem);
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

    inputPathEdit =
        labeledEdit(controlPanel, "inputPathEdit", "inputPathLabel", mainwindowtexts::LabelFileName,
                    QRect(5, 20, 380, 20), inputPathLabel);
    browseInputButton = pushButton(controlPanel, "browseInputButton", mainwindowtexts::BrowseButton,
                                   QRect(400, 20, 20, 20));
    outputFolderEdit =
        labeledEdit(controlPanel, "outputFolderEdit", "outputFolderLabel",
                    mainwindowtexts::LabelOutputFolder, QRect(5, 80, 380, 20), outputFolderLabel);
    browseFolderButton = pushButton(controlPanel, "browseFolderButton",
                                    mainwindowtexts::BrowseButton, QRect(400, 80, 20, 20));
    leadLetterEdit =
        labeledEdit(controlPanel, "leadLetterEdit", "leadLetterLabel",
                    mainwindowtexts::LabelLeadLetter, QRect(5, 120, 30, 20), leadLetterLabel);
    // Typing stops at one character, but a longer lead letter from the
    // settings file is shown whole (it then matches no line), so the limit is
    // a validator of typed text, not a maximum length that would cut it.
    leadLetterEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral(".?")), leadLetterEdit));
    // The lead letter is shown, and read by the run, in upper case.
    connect(leadLetterEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        const QString upper = text.toUpper();
        if (upper != text)
            leadLetterEdit->setText(upper);
    });
    outputFolderEdit->installEventFilter(this);

    startButton = pushButton(controlPanel, "startButton", mainwindowtexts::StartButton,
                             QRect(8, 152, 80, 25));
    abortButton = pushButton(controlPanel, "abortButton", mainwindowtexts::AbortButton,
                             QRect(96, 152, 80, 25));
    exitButton = pushButton(controlPanel, "exitButton", mainwindowtexts::ExitButton,
                            QRect(185, 152, 80, 25));
    abortButton->setEnabled(false);
    for (QPushButton *button :
         {browseInputButton, browseFolderButton, startButton, abortButton, exitButton})
        button->setAutoDefault(false);
    connect(browseInputButton, &QPushButton::clicked, this, &MainWindow::chooseInputFile);
    connect(browseFolderButton, &QPushButton::clicked, this, &MainWindow::chooseOutputFolder);
    connect(startButton, &QPushButton::clicked, this, &MainWindow::startDivision);
    connect(abortButton, &QPushButton::clicked, this, &MainWindow::abortDivision);
    connect(exitButton, &QPushButton::clicked, this, &MainWindow::exitProgram);

    nameLabel = new QLabel(uiText(texts::NameLabel), client);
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

    // The log: a line view, so that a run of many programs adds its lines
    // at no cost; Tab moves on to the next control.
    logView = new LogView(client);
    logView->setObjectName(QStringLiteral("logView"));
    logView->setGeometry(280, 208, 211, 194);
    logView->setFont(gothicFixedFont(WindowFontPixels));
    logView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    logView->setPlainText(uiText(mainwindowtexts::LogViewFirstLine));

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
}

// --- Start-up, show, close -------------------------------------------------

void MainWindow::loadSettingsAndArguments(const QStringList &arguments) {
    WindowPosition position;
    LoadSettings(settingsFile, settings, position);
    move(position.Left, position.Top);

    percentAtHeadAction->setChecked(settings.PercentAtHead);
    percentAtEndAction->setChecked(settings.PercentAtEnd);
    dropEmptyLinesAction->setChecked(settings.DropEmptyLines);
    numberNamesAction->setChecked(settings.NumberNames);
    splitGluedAction->setChecked(settings.SplitGlued);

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

    setAcceptDrops(true);
    if (!commandLineTaken)
        outputFolderEdit->setText(fromNative(settings.ChosenOutputFolder));
    leadLetterEdit->setText(uiText(settings.LeadLetter));
    version = ProgramVersion;
    setWindowTitle(uiText(mainwindowtexts::CaptionPrefix) + uiText(version));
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
        closeAfterRun = true;
        if (pauseLoop)
            pauseLoop->quit();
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
        const QString message = QString::fromUtf8(error.what());
        if (systemClose)
            consoleReport(Prompt::standardErrorText(message));
        else
            Prompt::standardError(this, message);
    }
    SetScreenSaver(true);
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
        outputFolderEdit->setText(fromNative(ExtractFilePath(native)));
    else
        outputFolderEdit->setText(fromNative(settings.ChosenOutputFolder));
    settings.LastInputFolder = ExtractFileDir(native);
}

QMessageBox::StandardButton MainWindow::confirm(const QString &text) {
    lastAnswer =
        Prompt::ok(this, text, uiText(mainwindowtexts::ConfirmCaption), QMessageBox::Critical);
    return lastAnswer;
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
        confirm(uiText(mainwindowtexts::MultipleDropped));
        return;
    }
    // The whole path is taken, however long.
    if (items.front().isLocalFile())
        takeInFile(items.front().toLocalFile());
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event) {
    if (watched == outputFolderEdit && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        if (text.size() == 1) {
            QChar key = text.front();
            filterOutputFolderKey(key);
            if (key.isNull())
                return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::filterOutputFolderKey(QChar &key) {
    if (!key.isNull() && uiText(mainwindowtexts::RefusedInFolder).contains(key)) {
        key = QChar();
        confirm(uiText(mainwindowtexts::RefusedCharMessage));
    }
}

void MainWindow::chooseInputFile() {
    OpenFileRequest request;
    request.title = uiText(mainwindowtexts::OpenDialogTitle);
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
    settings.LastInputFolder = ExtractFileDir(toNative(chosen->path));
    settings.FilterIndex = chosen->filterIndex;
}

void MainWindow::chooseOutputFolder() {
    const QString folder = fromNative(settings.ChosenOutputFolder);
    const QString caption = uiText(mainwindowtexts::BrowseFolderCaption) + folder;
    std::optional<QString> chosen;
    if (plugins.folderDialog) {
        chosen = plugins.folderDialog(this, caption, folder);
    } else {
        // Qt's own dialog, so that it speaks the program's language.
        QFileDialog dialog(this, caption, folder);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
        dialog.setProxyModel(new FileListProxy(&dialog));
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
    pumpTimer.start();
    pendingLine = 0;
    try {
        const RunEnd end = divisionRun.Run();
        flushDisplay();
        if (end == RunEnd::Stopped)
            restoreAfterFailure();
    } catch (const std::exception &error) {
        // A failed file operation (or memory running out) ended the run: the
        // controls come back as after any end of a run, the log stays as it
        // was, and the error is shown.
        flushDisplay();
        restoreAfterFailure();
        // Shown also when a close request is waiting: a program that could
        // not be written is never passed over in silence.
        Prompt::standardError(this, QString::fromUtf8(error.what()));
    }
    if (closeAfterRun) {
        closeAfterRun = false;
        close();
    }
}

void MainWindow::restoreAfterFailure() {
    SetScreenSaver(true);
    startButton->setEnabled(true);
    abortButton->setEnabled(false);
    exitButton->setEnabled(true);
    SetStatusText({});
    SetProgressPosition(0);
}

void MainWindow::abortDivision() {
    divisionRun.RequestAbort();
    abortButton->setEnabled(false);
    SetScreenSaver(true);
    if (pauseLoop)
        pauseLoop->quit();
}

void MainWindow::exitProgram() {
    close();
}

void MainWindow::togglePercentAtHead() {
    settings.PercentAtHead = percentAtHeadAction->isChecked();
}
void MainWindow::togglePercentAtEnd() {
    settings.PercentAtEnd = percentAtEndAction->isChecked();
}
void MainWindow::toggleDropEmptyLines() {
    settings.DropEmptyLines = dropEmptyLinesAction->isChecked();
}
void MainWindow::toggleNumberNames() {
    settings.NumberNames = numberNamesAction->isChecked();
}
void MainWindow::toggleSplitGlued() {
    settings.SplitGlued = splitGluedAction->isChecked();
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

// --- The run's host -------------------------------------------------------

std::string MainWindow::InputPath() {
    return toNative(inputPathEdit->text());
}

std::string MainWindow::OutputFolder() {
    return toNative(outputFolderEdit->text());
}

std::string MainWindow::LeadLetter() {
    return toCp932Bytes(leadLetterEdit->text());
}

void MainWindow::FieldMissing(RunField field) {
    // Called for every empty field in turn: the focus ends on the last one.
    switch (field) {
    case RunField::InputPath:
        inputPathEdit->setFocus();
        break;
    case RunField::OutputFolder:
        outputFolderEdit->setFocus();
        break;
    case RunField::LeadLetter:
        leadLetterEdit->setFocus();
        break;
    }
}

void MainWindow::FolderDeclined() {
    outputFolderEdit->setText(fromNative(settings.ChosenOutputFolder));
}

void MainWindow::SetCommandEnabled(RunCommand command, bool enabled) {
    switch (command) {
    case RunCommand::Start:
        startButton->setEnabled(enabled);
        break;
    case RunCommand::Abort:
        abortButton->setEnabled(enabled);
        break;
    case RunCommand::Exit:
        exitButton->setEnabled(enabled);
        break;
    }
}

bool MainWindow::OptionOn(Option option) {
    switch (option) {
    case Option::PercentAtHead:
        return settings.PercentAtHead;
    case Option::PercentAtEnd:
        return settings.PercentAtEnd;
    case Option::DropEmptyLines:
        return settings.DropEmptyLines;
    case Option::NumberNames:
        return settings.NumberNames;
    case Option::SplitGlued:
        return settings.SplitGlued;
    }
    return false;
}

Answer MainWindow::Ask(Question, const std::string &text) {
    // A close request is waiting for the run to stop: no further question.
    if (closeAfterRun)
        return Answer::No;
    flushDisplay();
    PromptRequest request;
    request.parent = this;
    request.text = uiText(text);
    request.caption = uiText(texts::WarningCaption);
    request.icon = QMessageBox::Warning;
    request.yesNo = true;
    request.position = frameGeometry().topLeft() + QPoint(50, 50);
    lastAnswer = Prompt::show(request);
    if (lastAnswer == QMessageBox::Yes)
        return Answer::Yes;
    if (lastAnswer == QMessageBox::No)
        return Answer::No;
    return Answer::Other;
}

void MainWindow::Tell(const std::string &text, const std::string &caption) {
    flushDisplay();
    lastAnswer = Prompt::ok(this, uiText(text), uiText(caption), QMessageBox::Critical);
}

// The run offers a pump after every input line and after every file. Serving
// each would cost more than the division itself on a large input, so pending
// input and repaints are served at most every pumpIntervalMs; the display
// state in between (log lines, the line done) is kept and shown, in the
// order the run produced it, at the next pump served.
void MainWindow::Pump() {
    if (!pumpTimer.isValid() || pumpTimer.elapsed() >= pumpIntervalMs)
        servePump();
}

void MainWindow::LineDone(int line) {
    pendingLine = line;
    // The clock is looked at every so many lines: a look per line would
    // cost more than the line (the run also pumps at every piece it reads).
    if (pumpIntervalMs == 0 || (line & 1023) == 0)
        Pump();
    if (onLine)
        onLine();
}

void MainWindow::servePump() {
    flushDisplay();
    QCoreApplication::processEvents();
    pumpTimer.start();
}

void MainWindow::flushDisplay() {
    if (!pendingLog.isEmpty()) {
        logView->appendLines(pendingLog);
        pendingLog.clear();
    }
    if (pendingLine > 0) {
        if (progressBar)
            progressBar->setValue(pendingLine);
        statusLabel->setText(uiText(StatusLineText(pendingLine)));
        pendingLine = 0;
    }
}

void MainWindow::Pause(int milliseconds) {
    flushDisplay();
    // The window keeps answering during the pause, so that Abort or a close
    // request cuts it short.
    if (divisionRun.AbortRequested || closeAfterRun)
        return;
    QEventLoop loop;
    pauseLoop = &loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    pauseLoop = nullptr;
}

void MainWindow::SetScreenSaver(bool active) {
    screenSaverOn = active;
    screenSaver.setActive(active);
}

void MainWindow::SetProgressMaximum(int maximum) {
    // A maximum not known yet (0: a large input is still being counted, or
    // an empty one) shows an empty bar; Qt would animate a range of 0 to 0
    // as a busy bar.
    if (progressBar)
        progressBar->setRange(0, std::max(maximum, 1));
}

void MainWindow::SetProgressPosition(int position) {
    pendingLine = 0; // a later setting than any line still to be shown
    if (progressBar)
        progressBar->setValue(position);
}

void MainWindow::SetStatusText(const std::string &text) {
    pendingLine = 0;
    statusLabel->setText(uiText(text));
}

void MainWindow::SetNameText(const std::string &text) {
    nameLabel->setText(uiText(text));
    nameLabel->adjustSize();
}

void MainWindow::LogCleared() {
    pendingLog.clear();
    logView->clear();
}

void MainWindow::LogAppended(const std::string &line, TextEncoding encoding) {
    pendingLog.append(fromInputBytes(line, encoding));
}

void MainWindow::InputChanged() {
    inputView->refresh();
}

void MainWindow::FilesCreatedAgain(const std::vector<std::string> &paths) {
    if (closeAfterRun)
        return;
    flushDisplay();
    constexpr size_t Listed = 20;
    QStringList names;
    // The names only: every file is in the output folder, and a box with
    // whole paths in it grows wider than the window.
    for (size_t k = 0; k < paths.size() && k < Listed; ++k)
        names << fromNative(ExtractFileName(paths[k]));
    if (paths.size() > Listed)
        names << uiText(mainwindowtexts::RecreatedFilesMore)
                     .arg(static_cast<qulonglong>(paths.size() - Listed));
    lastAnswer =
        Prompt::ok(this,
                   uiText(mainwindowtexts::RecreatedFilesMessage)
                       .arg(names.join(QLatin1Char('\n')), uiText(mainwindowtexts::NumberNames)),
                   uiText(texts::WarningCaption), QMessageBox::Warning);
}

void MainWindow::InputEndedAtNul(std::uint64_t, std::uint64_t, const std::string &text) {
    if (closeAfterRun)
        return;
    flushDisplay();
    lastAnswer =
        Prompt::ok(this, uiText(text), uiText(texts::WarningCaption), QMessageBox::Warning);
}

void MainWindow::ShowResult(const std::vector<std::string> &log, TextEncoding encoding) {
    // The window answers once more before the viewer's lists are made.
    servePump();
    if (!closeAfterRun && plugins.resultViewer)
        plugins.resultViewer(log, encoding);
}

} // namespace segmora
