// The window's benchmark (bench/window.sh runs it under Xvfb). The program's
// windows are made and plugged together as the program does; a click
// on Start divides a file, and the time from the click to the viewer's first
// paint is taken, in turn with segmora-split dividing the same file into a
// folder of its own. During each window run a 10 ms timer notes how late it
// fires: the longest wait is the longest the window went without answering.
//
//   window_bench divide INPUT WORK_FOLDER SEGMORA_SPLIT RUNS
//       prints per run "window MS cli MS stall MS", the window's time in its
//       parts and "reports MS" (segmora-split with --calls --changes, the
//       reports the window makes), then "rss KB" (the peak resident memory
//       of this process)
//   window_bench view INPUT WORK_FOLDER
//       loads INPUT into the window's input view as a run does, paints it,
//       then goes to its end (Ctrl+End) and paints that; prints "open MS",
//       "end MS", the lines and the last line drawn, and "rss KB"
//   window_bench viewer PROGRAMS WORK_FOLDER
//       hands the log of a run of PROGRAMS programs (made up here, as the
//       run would log them) to the result viewer as the program does, then
//       clicks its order buttons (ascending, descending, standard) and waits
//       for each order to show; prints "handoff MS stall MS" (to the viewer's
//       first paint), one "click BUTTON MS stall MS" per button (to the
//       order shown), "stall MS" (the longest wait of the event loop through
//       all of it) and "rss KB" (the peak resident memory)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include "app/ProgramWindows.h"
#include "engine/Texts.h"
#include "mainwindow/InputTextView.h"
#include "mainwindow/LogView.h"
#include "settings/Settings.h"
#include "ui/DisplayText.h"
#include "ui/LinesView.h"
#include "ui/MemoryUse.h"
#include "ui/Prompt.h"
#include "viewer/ViewerTexts.h"

using namespace segmora;
using Clock = std::chrono::steady_clock;

namespace {

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The first line the viewer's first page shows now: in its editor, or in
// its view of a large text.
QString FirstPageTop(const QWidget &viewer) {
    const auto *lines = viewer.findChild<const LinesView *>(QStringLiteral("dividedDataLines"));
    if (lines && !lines->isHidden()) {
        const QStringList shown = lines->visibleLines();
        return shown.isEmpty() ? QString() : shown.front();
    }
    const auto *edit = viewer.findChild<const QPlainTextEdit *>(QStringLiteral("dividedDataView"));
    return edit ? edit->document()->firstBlock().text() : QString();
}

// Before each run: removes both programs' output folders, so that every run
// finds the file system as the others do, makes the one for this run,
// flushes earlier writes to the disk and lets the system settle, all
// outside any timing.
void FreshFolder(const QString &work, const QString &path) {
    for (const char *name : {"out-window", "out-cli"})
        QDir(work + QLatin1Char('/') + QLatin1String(name)).removeRecursively();
    QDir().mkpath(path);
    sync();
    QTest::qWait(100);
}

// The wall time of segmora-split dividing input into folder, in ms; -1 when
// it failed. withReports: it also makes the calls and changes reports, as the
// window does (printed to /dev/null).
double RunSplit(const char *split, const QString &input, const QString &work,
                bool withReports = false) {
    const QString folder = work + QStringLiteral("/out-cli");
    FreshFolder(work, folder);
    const std::string in = toNative(input), out = toNative(folder);
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (withReports) {
            const int null = open("/dev/null", O_WRONLY);
            if (null < 0 || dup2(null, STDOUT_FILENO) < 0)
                _exit(127);
            execl(split, split, "--quiet", "--calls", "--changes", in.c_str(), out.c_str(),
                  static_cast<char *>(nullptr));
        } else {
            execl(split, split, "--quiet", in.c_str(), out.c_str(), static_cast<char *>(nullptr));
        }
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    const double ms = MillisecondsSince(start);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

// Notes when a widget is shown and when it is first painted.
class FirstPaint : public QObject {
public:
    bool Seen = false;
    Clock::time_point ShownAt, At;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show)
            ShownAt = Clock::now();
        if (event->type() == QEvent::Paint && !Seen) {
            Seen = true;
            At = Clock::now();
        }
        return QObject::eventFilter(watched, event);
    }
};

// A timer that fires every 10 ms and keeps the longest gap between two of
// its firings while it runs.
class Lateness : public QObject {
public:
    Lateness() {
        Timer.setTimerType(Qt::PreciseTimer);
        Timer.setInterval(10);
        QObject::connect(&Timer, &QTimer::timeout, this, [this] {
            const auto now = Clock::now();
            Longest =
                std::max(Longest, std::chrono::duration<double, std::milli>(now - Last).count());
            Last = now;
        });
    }
    void Start() {
        Longest = 0;
        Last = Clock::now();
        Timer.start();
    }
    // The longest gap, the one since the last firing included.
    double Stop() {
        Timer.stop();
        return std::max(Longest,
                        std::chrono::duration<double, std::milli>(Clock::now() - Last).count());
    }

private:
    QTimer Timer;
    Clock::time_point Last;
    double Longest = 0;
};

int Divide(const QString &input, const QString &work, const char *split, int runs) {
    const QString ini = work + QStringLiteral("/segmora.INI");
    ProgramWindows windows(toNative(ini), {QStringLiteral("segmora")}, "segmora");
    MainWindow &window = windows.mainWindow();
    ResultViewer &viewer = windows.resultViewer();
    FirstPaint shown;
    viewer.installEventFilter(&shown);
    // The program's hand-off, shown as the program shows it; the viewer is
    // closed again once it has painted.
    Clock::time_point runEnded;
    const auto programHandOff = window.plugins.resultViewer;
    window.plugins.resultViewer = [&](const std::vector<std::string> &log, const LineList &lines,
                                      segmora::TextEncoding encoding) {
        runEnded = Clock::now();
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, &viewer, [&] {
            if (shown.Seen)
                viewer.reject();
        });
        closer.start(1);
        programHandOff(log, lines, encoding);
    };
    // A box would wait for an answer: answered at once, and the run counts
    // as failed.
    bool boxShown = false;
    Prompt::setHandler([&](const PromptRequest &request) {
        boxShown = true;
        std::fprintf(stderr, "window_bench: a box: %s\n", request.text.toUtf8().constData());
        return QMessageBox::Ok;
    });
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    const QString folder = work + QStringLiteral("/out-window");
    window.findChild<QLineEdit *>(QStringLiteral("inputPathEdit"))->setText(input);
    window.findChild<QLineEdit *>(QStringLiteral("outputFolderEdit"))
        ->setText(folder + QLatin1Char('/'));
    auto *startButton = window.findChild<QPushButton *>(QStringLiteral("startButton"));
    Lateness lateness;
    for (int run = 1; run <= runs; ++run) {
        FreshFolder(work, folder);
        shown.Seen = false;
        boxShown = false;
        const auto start = Clock::now();
        lateness.Start();
        QTest::mouseClick(startButton, Qt::LeftButton);
        const double stall = lateness.Stop();
        const double windowMs =
            shown.Seen && !boxShown
                ? std::chrono::duration<double, std::milli>(shown.At - start).count()
                : -1;
        const double cliMs = RunSplit(split, input, work);
        const double reportsMs = RunSplit(split, input, work, true);
        const auto ms = [](Clock::time_point from, Clock::time_point to) {
            return std::chrono::duration<double, std::milli>(to - from).count();
        };
        // The window's time in its parts: the run, the hand-off to the
        // viewer up to its showing, the viewer's showing up to its first
        // paint.
        std::printf("window %.1f cli %.1f stall %.1f run %.1f lists %.1f shown %.1f reports %.1f\n",
                    windowMs, cliMs, stall, ms(start, runEnded), ms(runEnded, shown.ShownAt),
                    ms(shown.ShownAt, shown.At), reportsMs);
        std::fflush(stdout);
    }
    QDir(folder).removeRecursively();
    QDir(work + QStringLiteral("/out-cli")).removeRecursively();
    std::printf("rss %ld\n", PeakRssKb());
    window.close();
    return 0;
}

// The log of a run of the given number of programs, as the engine logs it
// (CP932 bytes): the header, one program-number line each, a few with
// comments and half-width katakana, in the order of a file joined from
// several jobs, and the closing line.
std::vector<std::string> MadeUpLog(int programs) {
    std::vector<std::string> log{toInputBytes(uiText(texts::LogHeader), TextEncoding::Cp932)};
    log.reserve(static_cast<size_t>(programs) + 2);
    uint32_t state = 12345;
    for (int i = 0; i < programs; ++i) {
        state = state * 1103515245u + 12345u;
        char line[64];
        const unsigned number = (state >> 8) % 100000000u;
        switch (i % 4) {
        case 0:
            std::snprintf(line, sizeof line, "O%u(T%02u)", number, (state >> 4) % 24 + 1);
            break;
        case 1:
            std::snprintf(line, sizeof line, "o%u", number);
            break;
        case 2:
            std::snprintf(line, sizeof line, "O%u (\xCC\xD7\xDD\xBC\xDE %u)", number, state % 97);
            break;
        default:
            std::snprintf(line, sizeof line, "O%u(SHAFT)", number);
            break;
        }
        log.emplace_back(line);
    }
    log.push_back(toInputBytes(uiText(texts::LogCompleted), TextEncoding::Cp932));
    return log;
}

int Viewer(int programs, const QString &work) {
    ProgramWindows windows(toNative(work + QStringLiteral("/segmora.INI")),
                           {QStringLiteral("segmora")}, "segmora");
    MainWindow &window = windows.mainWindow();
    ResultViewer &viewer = windows.resultViewer();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    // The run's log, in the division and, as the run adds it, in the main
    // window's log view.
    window.division().Log = MadeUpLog(programs);
    const std::vector<std::string> &log = window.division().Log;
    auto *logView = window.findChild<LogView *>(QStringLiteral("logView"));
    logView->clear();
    QStringList pending;
    for (const std::string &line : log) {
        pending.append(fromInputBytes(line, TextEncoding::Cp932));
        if (pending.size() == 4096) {
            logView->appendLines(pending);
            pending.clear();
        }
    }
    logView->appendLines(pending);
    pending.clear();
    QCoreApplication::processEvents();

    FirstPaint shown;
    viewer.installEventFilter(&shown);
    Lateness whole, step;
    struct Click {
        const char *button;
        QString header;
        double ms = -1, stall = 0;
    };
    std::vector<Click> clicks{{"sortAscendingButton", uiText(viewertexts::HeaderAscending)},
                              {"sortDescendingButton", uiText(viewertexts::HeaderDescending)},
                              {"divisionOrderButton", uiText(texts::LogHeader)}};
    double handOffMs = -1, handOffStall = 0;
    Clock::time_point start;
    // Drives the viewer while it is shown: once painted, each button in
    // turn, waiting for its order to show, then closes it.
    size_t next = 0;
    bool clicked = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, &viewer, [&] {
        if (!shown.Seen)
            return;
        if (handOffMs < 0) {
            handOffMs = MillisecondsSince(start);
            handOffStall = step.Stop();
        }
        if (clicked) {
            if (FirstPageTop(viewer) != clicks[next].header)
                return;
            viewer.repaint();
            clicks[next].ms = MillisecondsSince(start);
            clicks[next].stall = step.Stop();
            clicked = false;
            ++next;
        }
        if (next == clicks.size()) {
            driver.stop();
            viewer.reject();
            return;
        }
        auto *button =
            viewer.findChild<QAbstractButton *>(QString::fromLatin1(clicks[next].button));
        step.Start();
        start = Clock::now();
        QTest::mouseClick(button, Qt::LeftButton);
        clicked = true;
    });
    driver.start(5);
    whole.Start();
    step.Start();
    start = Clock::now();
    // As the window's run host hands the log over: the division's log, with
    // the log view's lines.
    window.plugins.resultViewer(log, logView->lines(), TextEncoding::Cp932);
    const double stall = whole.Stop();
    std::printf("handoff %.1f stall %.1f\n", handOffMs, handOffStall);
    for (const Click &click : clicks)
        std::printf("click %s %.1f stall %.1f\n", click.button, click.ms, click.stall);
    std::printf("stall %.1f\nrss %ld\n", stall, PeakRssKb());
    window.close();
    return next == clicks.size() ? 0 : 1;
}

int View(const QString &input, const QString &work) {
    ProgramWindows windows(toNative(work + QStringLiteral("/segmora.INI")),
                           {QStringLiteral("segmora")}, "segmora");
    MainWindow &window = windows.mainWindow();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    InputTextView &view = *window.findChild<InputTextView *>(QStringLiteral("inputView"));
    // Loaded as a run loads it, then drawn.
    auto start = Clock::now();
    window.division().LoadInputFile(toNative(input));
    view.viewport()->repaint();
    const double openMs = MillisecondsSince(start);
    // To the end at once, and drawn there.
    start = Clock::now();
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    view.viewport()->repaint();
    const double endMs = MillisecondsSince(start);
    const QStringList lines = view.visibleLines();
    std::printf("open %.1f\nend %.1f\nlines %lld\nlast %s\nrss %ld\n", openMs, endMs,
                static_cast<long long>(view.lineCount()),
                lines.isEmpty() ? "" : lines.last().toUtf8().constData(), PeakRssKb());
    window.division().Input.Clear();
    window.close();
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    // As the program does.
    segmora::GiveLargeBlocksBack();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 6 && args[1] == QStringLiteral("divide"))
        return Divide(args[2], args[3], argv[4], args[5].toInt());
    if (args.size() == 4 && args[1] == QStringLiteral("view"))
        return View(args[2], args[3]);
    if (args.size() == 4 && args[1] == QStringLiteral("viewer"))
        return Viewer(args[2].toInt(), args[3]);
    std::fprintf(stderr, "usage: window_bench divide INPUT WORK_FOLDER SEGMORA_SPLIT RUNS\n"
                         "       window_bench view INPUT WORK_FOLDER\n"
                         "       window_bench viewer PROGRAMS WORK_FOLDER\n");
    return 2;
}
