#include "viewer/ResultViewer.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

#include "engine/Cp932.h"
#include "engine/SafeFile.h"
#include "engine/Texts.h"
#include "tests/viewer/PdfText.h"
#include "ui/Prompt.h"
#include "viewer/LogPrinter.h"
#include "viewer/PageView.h"
#include "viewer/ViewerTexts.h"

using namespace segmora;

namespace {

// Turns a UTF-8 literal, such as a texts:: or viewertexts:: constant, into a QString so it can be
// compared with what the pages show.
QString U(const char *utf8) {
    return QString::fromUtf8(utf8);
}

// A completed run's log: header, the entries (UTF-8, stored as CP932),
// closing line.
std::vector<std::string> RunLog(const QStringList &entries) {
    // The header and closing line are UTF-8 constants converted to CP932; each entry is first
    // turned into UTF-8 by toStdString, the form ToCp932 takes. For example, {"O1"} gives three
    // byte lines.
    std::vector<std::string> log{ToCp932(texts::LogHeader)};
    for (const QString &entry : entries)
        log.push_back(ToCp932(entry.toStdString()));
    log.push_back(ToCp932(texts::LogCompleted));
    return log;
}

// Every line, the last included, ends in CRLF, so the result matches a saved List.log byte for
// byte. An empty vector gives an empty string.
std::string Crlf(const std::vector<std::string> &lines) {
    std::string bytes;
    for (const std::string &line : lines)
        bytes += line + "\r\n";
    return bytes;
}

// A file that cannot be opened reads as "<missing>", not as empty, so it never equals an expected
// empty content by accident.
QByteArray ReadAll(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

// The explicit size keeps every byte of the string, NUL bytes included, instead of stopping at the
// first NUL.
QByteArray Bytes(const std::string &bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The viewer with its surroundings: the main window's fields, its log, the
// output folder, and the boxes shown through the prompt seam.
struct Fixture {
    // The tests change f.settings after construction and read it back after the viewer closes, so
    // they rely on the viewer keeping the settings object it was given, not a copy made at
    // construction.
    Fixture() {
        settings = DefaultSettings();
        ResultViewerLinks links;
        // As the main window saves: through the engine's writer.
        links.saveListLog = [this](std::string_view bytes) {
            // Returns the path written so the viewer can show where List.log went. Tests that save
            // set OutputFolder before clicking Save.
            WriteFileAtomically(OutputFolder + "/List.log", bytes);
            return OutputFolder + "/List.log";
        };
        // MainLog starts with one line, so the close test can tell whether the Back button asked
        // for it to be emptied.
        links.clearMainLog = [this] { MainLog.clear(); };
        View = std::make_unique<ResultViewer>(settings, links);
        // The viewer prints through the fixture's LogPrinter, so tests can inspect its document,
        // its line count and its QPrinter after a print.
        View->setLogPrinter(logPrinter);
        // Each prompt is recorded and answered with Answer, which a test can set beforehand to
        // take the Yes or No branch of a question.
        Prompt::setHandler([this](const PromptRequest &request) {
            Boxes.push_back(request);
            return Answer;
        });
    }
    // The handler is cleared first; then the members are destroyed in reverse order, so View goes
    // before logPrinter and settings, which it was given.
    ~Fixture() { Prompt::setHandler({}); }

    // Only meaningful while the first page is held in its editor; for a large page use PageHeld.
    QStringList FirstPage() const {
        return ResultViewer::pageLines(Child<QPlainTextEdit>("dividedDataView")->toPlainText());
    }
    // The lines a page holds, in its editor or, for a large text, in its
    // view: "dividedData", "logData".
    QStringList PageHeld(const char *page) const {
        // The control names are built from the page's name, e.g. "dividedData" gives
        // "dividedDataLines" for the view and "dividedDataView" for the editor. A hidden view
        // means the editor holds the page.
        const PageView *view = Child<PageView>((std::string(page) + "Lines").c_str());
        if (view->isHidden())
            return ResultViewer::pageLines(
                Child<QPlainTextEdit>((std::string(page) + "View").c_str())->toPlainText());
        QStringList lines;
        for (qsizetype row = 0; row < view->lines().size(); ++row)
            lines.append(view->lines().at(row));
        return lines;
    }

    // A control of the viewer, found by its name as a user's click finds it.
    template <typename Control> Control *Child(const char *name) const {
        // Stops the whole run on a missing name, so a renamed control reports its name instead of
        // crashing on a null pointer.
        Control *control = View->findChild<Control *>(QString::fromLatin1(name));
        if (!control)
            qFatal("the viewer has no control named %s", name);
        return control;
    }

    SettingsFields settings;
    LogPrinter logPrinter;
    std::unique_ptr<ResultViewer> View;
    std::string OutputFolder;
    std::vector<std::string> MainLog{"main log"};
    std::vector<PromptRequest> Boxes;
    QMessageBox::StandardButton Answer = QMessageBox::Ok;
};

// The page as the viewer is expected to lay it out: the header, the entries in the given order,
// then the closing line.
QStringList Lines(const char *header, const QStringList &entries, const char *footer) {
    return QStringList{U(header)} + entries + QStringList{U(footer)};
}

// Entries that put a sort to the test: case, duplicates, spaces, comments,
// half-width katakana, full-width text, in no order.
QStringList TrickyEntries(int count) {
    // There are 15 stems and 7 is coprime to 15, so stems[(i*7)%15] visits every stem once in each
    // 15 entries. The number (i*7919)%97 repeats every 97, so entries recur every 1455 and a run
    // of 3000 holds duplicates. For example, i=1 gives "o3(ﾌﾗﾝｼﾞ)62" (7919 % 97 = 62) and i=2
    // gives "OA27" (15838 % 97 = 27).
    const QStringList stems{U("O1"),  U("o1"),   U("O1 (A)"),    U("O1(A)"),      U("O1(B)"),
                            U("O20"), U("O100"), U("o3(ﾌﾗﾝｼﾞ)"), U("O3(ﾌﾞﾗｹｯﾄ)"), U("O3(部品)"),
                            U("O0"),  U("O5"),   U("O5"),        U("Oa"),         U("OA")};
    QStringList entries;
    for (int i = 0; i < count; ++i)
        entries.append(stems[(i * 7) % stems.size()] + QString::number((i * 7919) % 97));
    return entries;
}

// A report of sub-program calls as the engine gives it: its lines as bytes
// in the input's encoding.
TextLines CallLines(const QStringList &lines, TextEncoding encoding) {
    // UTF-8 lines are passed through as they are; any other encoding is converted to CP932, as the
    // engine would read it from a CP932 input.
    TextLines bytes;
    for (const QString &line : lines)
        bytes.push_back(encoding == TextEncoding::Utf8 ? line.toStdString()
                                                       : ToCp932(line.toStdString()));
    return bytes;
}

// A mix of full-width text, half-width katakana and an arrow. Its fourth line appears only in this
// report, which lets printPageOnTop tell a printout of the calls from one of the log.
const QStringList SampleCalls{U("----- 呼出し -----"), U("O1000 → O2000 O3000(なし)"),
                              U("O2000(ﾌﾗﾝｼﾞ)"), U("----- 呼ばれないプログラム -----"), U("O1000")};

using segmora::test::PdfText;

// The pages of a PDF file as pdftotext reads them: each page's non-blank
// lines, trimmed.
QStringList PdfPages(const QString &pdf) {
    // pdftotext ends each page with a form feed, so the text after the last one is blank and is
    // dropped. For example, "a\fb\f" gives the pages "a" and "b".
    QStringList pages = PdfText(pdf).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
        pages.removeLast();
    for (QString &page : pages) {
        QStringList lines;
        for (const QString &line : page.split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                lines << line.trimmed();
        // Each page is joined back with '\n', so the pages joined together can be compared with
        // FirstPage joined the same way.
        page = lines.join(QLatin1Char('\n'));
    }
    return pages;
}

} // namespace

// Qt Test runs these slots in declaration order, and each slot ending in _data supplies the rows
// for the slot of the same name without the suffix.
class ResultViewerTest : public QObject {
    Q_OBJECT
private slots:
    void handOff_data();
    void handOff();
    void secondRunReplacesEntries();
    void orders_data();
    void orders();
    void standardChangesFooterOnly();
    void editsDiscardedOnFirstPageKeptOnSecond();
    void showAppliesFieldsWithoutRebuilding();
    void close_data();
    void close();
    void placement_data();
    void placement();
    void unusableGeometryShownAndKept();
    void tabMovesOn_data();
    void tabMovesOn();
    void sizeWrittenBackAsRead_data();
    void sizeWrittenBackAsRead();
    void saveWritesFirstPage_data();
    void saveWritesFirstPage();
    void saveKeepsHandedBytes();
    void saveShowsWhereTheLogWent();
    void saveFailure_data();
    void saveFailure();
    void saveUnmapped_data();
    void saveUnmapped();
    void pageBounds_data();
    void pageBounds();
    void printDialogBounds_data();
    void printDialogBounds();
    void printPageRangeAndOrder();
    void printToPdf();
    void printFailureShown();
    void realPrintDialogCancelPrintsNothing();
    void realPrintDialogPrintsChosenRange();
    void printerSetupUsesTheOnePrinter();
    void copyMenu();
    void callsPage_data();
    void callsPage();
    void changesPage();
    void handOffLetsGoOfTheRunBefore();
    void closingLetsGoOfTheRun();
    void handOffEmptiesCallsPage();
    void printPageOnTop_data();
    void printPageOnTop();
    void largeLogShownInPageViews();
    void largeLogOrdersAsSmallLog();
    void handOffDuringSortShowsNewOrder();
    void editingLargePage_data();
    void editingLargePage();
    void longLineDrawnCutSavedWhole();
};

// Rows cover a normal run, a run with no program (the log is only its header and closing line) and
// a run with repeated entries.
void ResultViewerTest::handOff_data() {
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("three programs") << QStringList{U("O20"), U("O100"), U("O3(ﾌﾗﾝｼﾞ)")};
    QTest::newRow("no program") << QStringList{};
    QTest::newRow("duplicates") << QStringList{U("O5"), U("O1"), U("O5")};
}

void ResultViewerTest::handOff() {
    QFETCH(QStringList, entries);
    Fixture f;
    // Disabled beforehand, so the check further down proves that the hand-off itself enables Save
    // again.
    f.Child<QPushButton>("saveButton")->setEnabled(false);
    f.View->handOff(RunLog(entries));

    const QStringList log = Lines(texts::LogHeader, entries, texts::LogCompleted);
    // The editor holds each line followed by a line break, the last one included, so the expected
    // text is the joined lines plus a final '\n'.
    QCOMPARE(f.Child<QPlainTextEdit>("dividedDataView")->toPlainText(),
             log.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    // The second page, once shown, holds the same text.
    f.Child<QTabWidget>("pages")->setCurrentWidget(f.Child<QWidget>("logDataPage"));
    // The log page is compared only after being brought on top, as the pages take their text when
    // shown.
    QCOMPARE(f.Child<QPlainTextEdit>("logDataView")->toPlainText(),
             f.Child<QPlainTextEdit>("dividedDataView")->toPlainText());
    QVERIFY(f.Child<QPushButton>("saveButton")->isEnabled());
    QCOMPARE(f.Child<QLabel>("nameLabel")->text(), QString());
    // The entries are the log without its first and last line, in the
    // order of the run, and all of them are sorted.
    f.View->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.View.get()));
    // Log order again, but the closing line becomes viewertexts::Footer while the run's header
    // stays.
    QTest::mouseClick(f.Child<QToolButton>("divisionOrderButton"), Qt::LeftButton);
    QCOMPARE(f.FirstPage(), Lines(texts::LogHeader, entries, viewertexts::Footer));
    QTest::mouseClick(f.Child<QToolButton>("sortAscendingButton"), Qt::LeftButton);
    // Ascending is checked only by count here: every entry, duplicates included, comes back once,
    // plus the two framing lines.
    QCOMPARE(f.FirstPage().size(), entries.size() + 2);
}

// The second hand-off must replace the first run's entries, not add to them; the standard order
// then shows only O2 and O1.
void ResultViewerTest::secondRunReplacesEntries() {
    Fixture f;
    f.View->handOff(RunLog({U("O9"), U("O8")}));
    f.View->handOff(RunLog({U("O2"), U("O1")}));
    f.View->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.View.get()));
    QTest::mouseClick(f.Child<QToolButton>("divisionOrderButton"), Qt::LeftButton);
    QCOMPARE(f.FirstPage(), Lines(texts::LogHeader, {U("O2"), U("O1")}, viewertexts::Footer));
}

void ResultViewerTest::orders_data() {
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("page");
    const QStringList mixed{U("O20"), U("O100"), U("O3")};
    // Text comparison: "O100" < "O20" < "O3" because the second characters '1', '2' and '3' decide
    // it.
    QTest::newRow("ascending compares text, not numbers")
        << mixed << "sortAscendingButton"
        << Lines(viewertexts::HeaderAscending, {U("O100"), U("O20"), U("O3")}, viewertexts::Footer);
    QTest::newRow("standard keeps log order")
        << mixed << "divisionOrderButton" << Lines(texts::LogHeader, mixed, viewertexts::Footer);
    // Descending is the exact reverse of the ascending row above.
    QTest::newRow("descending reverses ascending")
        << mixed << "sortDescendingButton"
        << Lines(viewertexts::HeaderDescending, {U("O3"), U("O20"), U("O100")},
                 viewertexts::Footer);
    QTest::newRow("duplicates side by side")
        << QStringList{U("O5"), U("O1"), U("O5"), U("O2")} << "sortAscendingButton"
        << Lines(viewertexts::HeaderAscending, {U("O1"), U("O2"), U("O5"), U("O5")},
                 viewertexts::Footer);
    // Case is ignored, so "o2" falls between "O1" and "O3".
    QTest::newRow("case ignored") << QStringList{U("o2"), U("O3"), U("O1")} << "sortAscendingButton"
                                  << Lines(viewertexts::HeaderAscending,
                                           {U("O1"), U("o2"), U("O3")}, viewertexts::Footer);
    // "O1" and "o1" are equal once case is ignored, so they keep their order in the log; "O0"
    // still sorts first.
    QTest::newRow("same but for case: order of the log")
        << QStringList{U("O1"), U("o1"), U("O0")} << "sortAscendingButton"
        << Lines(viewertexts::HeaderAscending, {U("O0"), U("O1"), U("o1")}, viewertexts::Footer);
    // The whole line is compared, comment included: a space (0x20) sorts before '(' (0x28), so
    // descending gives "O1(B)", "O1(A)", then "O1 (A)".
    QTest::newRow("whole line with comment")
        << QStringList{U("O1(B)"), U("O1 (A)"), U("O1(A)")} << "sortDescendingButton"
        << Lines(viewertexts::HeaderDescending, {U("O1(B)"), U("O1(A)"), U("O1 (A)")},
                 viewertexts::Footer);
    // An empty run still gets the order's header and the footer.
    QTest::newRow("empty run, ascending")
        << QStringList{} << "sortAscendingButton"
        << Lines(viewertexts::HeaderAscending, {}, viewertexts::Footer);
    QTest::newRow("empty run, descending")
        << QStringList{} << "sortDescendingButton"
        << Lines(viewertexts::HeaderDescending, {}, viewertexts::Footer);
}

void ResultViewerTest::orders() {
    QFETCH(QStringList, entries);
    QFETCH(QString, button);
    QFETCH(QStringList, page);
    Fixture f;
    f.View->handOff(RunLog(entries));
    f.View->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.View.get()));
    // Looked up by the row's name; the QVERIFY turns a misspelled row into a failure rather than a
    // null click.
    auto *clicked = f.View->findChild<QToolButton *>(button);
    QVERIFY(clicked);
    QTest::mouseClick(clicked, Qt::LeftButton);
    QCOMPARE(f.FirstPage(), page);
    QVERIFY(clicked->isChecked());
    // The button already down stays down and rebuilds again.
    f.Child<QPlainTextEdit>("dividedDataView")->setPlainText(QStringLiteral("typed"));
    QTest::mouseClick(clicked, Qt::LeftButton);
    QVERIFY(clicked->isChecked());
    QCOMPARE(f.FirstPage(), page);
    // The three order buttons act as one group: exactly one is down after any click.
    const int down = (f.Child<QToolButton>("sortAscendingButton")->isChecked() ? 1 : 0) +
                     (f.Child<QToolButton>("divisionOrderButton")->isChecked() ? 1 : 0) +
                     (f.Child<QToolButton>("sortDescendingButton")->isChecked() ? 1 : 0);
    QCOMPARE(down, 1);
}

void ResultViewerTest::standardChangesFooterOnly() {
    Fixture f;
    const QStringList entries{U("O1234(FLANGE)"), U("O20")};
    f.View->handOff(RunLog(entries));
    f.View->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.View.get()));
    // Right after the hand-off the first page ends with the log's own closing line; the standard
    // order changes only that last line, to the footer.
    const QStringList before = f.FirstPage();
    QTest::mouseClick(f.Child<QToolButton>("divisionOrderButton"), Qt::LeftButton);
    const QStringList after = f.FirstPage();
    QCOMPARE(after.size(), before.size());
    QCOMPARE(after.mid(0, after.size() - 1), before.mid(0, before.size() - 1));
    QCOMPARE(before.back(), U(texts::LogCompleted));
    QCOMPARE(after.back(), U(viewertexts::Footer));
}

void ResultViewerTest::editsDiscardedOnFirstPageKeptOnSecond() {
    Fixture f;
    f.View->handOff(RunLog({U("O2"), U("O1")}));
    f.View->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.View.get()));
    // Read from the first page before any typing; both pages hold the same text after the
    // hand-off.
    const QString secondBefore =
        f.Child<QPlainTextEdit>("dividedDataView")->toPlainText(); // both pages alike
    f.Child<QPlainTextEdit>("dividedDataView")->moveCursor(QTextCursor::End);
    QTest::keyClicks(f.Child<QPlainTextEdit>("dividedDataView"), QStringLiteral("first edit"));
    f.Child<QTabWidget>("pages")->setCurrentWidget(f.Child<QWidget>("logDataPage"));
    f.Child<QPlainTextEdit>("logDataView")->moveCursor(QTextCursor::End);
    QTest::keyClicks(f.Child<QPlainTextEdit>("logDataView"), QStringLiteral("second edit"));
    // The sort rebuilds the first page and drops "first edit", while the log page keeps "second
    // edit".
    QTest::mouseClick(f.Child<QToolButton>("sortAscendingButton"), Qt::LeftButton);
    QCOMPARE(f.FirstPage(),
             Lines(viewertexts::HeaderAscending, {U("O1"), U("O2")}, viewertexts::Footer));
    // The text was typed at the end, so the log page is its earlier text with "second edit"
    // appended.
    QCOMPARE(f.Child<QPlainTextEdit>("logDataView")->toPlainText(),
             secondBefore + QStringLiteral("second edit"));
}

void ResultViewerTest::showAppliesFieldsWithoutRebuilding() {
    Fixture f;
    // The settings are changed after the viewer is built and after the hand-off, so the checks
    // below show that show() reads them each time.
    f.settings.ViewerLeft = 30; // on the screen and large enough: as stored
    f.settings.ViewerTop = 40;
    f.settings.ViewerWidth = 520;
    f.settings.ViewerHeight = 510;
    f.settings.ViewerFontSize = 14;
    f.View->handOff(RunLog({U("O1")}));
    // Left as a previous showing left it.
    f.Child<QToolButton>("sortDescendingButton")->setChecked(true);
    f.Child<QTabWidget>("pages")->setCurrentWidget(f.Child<QWidget>("logDataPage"));
    f.Child<QPlainTextEdit>("dividedDataView")->setPlainText(QStringLiteral("kept"));

    f.View->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.View.get()));
    QCOMPARE(f.View->pos(), QPoint(30, 40));
    // The stored width and height include the frame, so the client area is 520 by 510 less
    // ResultViewer::FrameAllowance.
    QCOMPARE(f.View->size(), QSize(520, 510) - ResultViewer::FrameAllowance);
    QCOMPARE(f.View->minimumSize(), f.View->maximumSize()); // not resizable
    QCOMPARE(f.Child<QPlainTextEdit>("dividedDataView")->font().pointSize(), 14);
    QCOMPARE(f.Child<QPlainTextEdit>("logDataView")->font().pointSize(), 14);
    QCOMPARE(f.Child<PageView>("dividedDataLines")->font().pointSize(), 14);
    // The font size reaches every editor and every page view, the calls page included.
    QCOMPARE(f.Child<PageView>("callsLines")->font().pointSize(), 14);
    QCOMPARE(f.Child<QPlainTextEdit>("callsView")->font(),
             f.Child<QPlainTextEdit>("dividedDataView")->font());
    QVERIFY(f.Child<QToolButton>("divisionOrderButton")->isChecked());
    QVERIFY(!f.Child<QToolButton>("sortDescendingButton")->isChecked());
    QCOMPARE(f.Child<QPlainTextEdit>("dividedDataView")->toPlainText(), QStringLiteral("kept"));
    QCOMPARE(f.Child<QTabWidget>("pages")->currentWidget(), f.Child<QWidget>("dividedDataPage"));
}

// The two ways of closing differ only in whether the main log is emptied.
void ResultViewerTest::close_data() {
    QTest::addColumn<bool>("back");
    QTest::newRow("back button empties the main log") << true;
    QTest::newRow("title-bar close keeps it") << false;
}

void ResultViewerTest::close() {
    QFETCH(bool, back);
    Fixture f;
    f.View->handOff(RunLog({U("O1")}));
    f.View->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.View.get()));
    // A move made while the viewer is shown is written back to ViewerLeft and ViewerTop on either
    // way of closing.
    f.View->move(123, 77); // the user moved it
    if (back)
        QTest::mouseClick(f.Child<QPushButton>("backButton"), Qt::LeftButton);
    else
        f.View->close();
    // QTRY allows the close to finish through the event loop.
    QTRY_VERIFY(!f.View->isVisible());
    // Only the Back button calls the clearMainLog link.
    QCOMPARE(f.MainLog.empty(), back);
    QCOMPARE(f.settings.ViewerLeft, 123);
    QCOMPARE(f.settings.ViewerTop, 77);
    // The size was not changed, so 500 by 500 assumes DefaultSettings stores that size, which the
    // viewer writes back as read.
    QCOMPARE(f.settings.ViewerWidth, 500);
    QCOMPARE(f.settings.ViewerHeight, 500);
}

void ResultViewerTest::placement_data() {
    // The stored Left, Top, Width and Height: any 32-bit values.
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QSize>("outer"); // client + frame
    // The outer size the viewer falls back to: the smallest client area plus its frame.
    const QSize smallest(500, 500);   // the smallest client area and its frame
    const int most = std::numeric_limits<int>::max(), least = std::numeric_limits<int>::min();
    QTest::newRow("on the screen: as stored")
        << 100 << 50 << 600 << 520 << QPoint(100, 50) << QSize(600, 520);
    // At x = -50 the viewer would start left of every screen, so it moves to x 0; y 10 is kept. A
    // width and height of 0 give the smallest size.
    QTest::newRow("left of every screen, no width")
        << -50 << 10 << 0 << 0 << QPoint(0, 10) << smallest;
    // INT_MAX for both coordinates: the viewer is placed on the primary screen as far right and
    // down as it fits, at (1024 - 500, 768 - 500) = (524, 268).
    QTest::newRow("far right, as far as it goes")
        << most << most << 500 << 500 << QPoint(1024 - 500, 768 - 500) << smallest;
    QTest::newRow("far left and up") << least << least << 500 << 500 << QPoint(0, 0) << smallest;
    // A size larger than the screen is cut to the primary screen, 1024 by 768, placed at (0, 0).
    QTest::newRow("larger than the screen")
        << 10 << 10 << most << most << QPoint(0, 0) << QSize(1024, 768);
    // INT_MIN for the size gives the smallest size; the position (10, 10) is kept.
    QTest::newRow("smallest size") << 10 << 10 << least << least << QPoint(10, 10) << smallest;
    // 900 + 500 passes 1024, the first screen's right edge, so x is pulled back to 1024 - 500 =
    // 524 rather than spreading over both screens.
    QTest::newRow("hanging over the right edge: pulled in")
        << 900 << 100 << 500 << 500 << QPoint(524, 100) << smallest;
    // 1100..1600 by 40..540 lies inside the second screen (1024..1824 by 0..600), so it is kept as
    // stored.
    QTest::newRow("on the second screen")
        << 1100 << 40 << 500 << 500 << QPoint(1100, 40) << smallest;
}

void ResultViewerTest::placement() {
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QPoint, position);
    QFETCH(QSize, outer);
    // Two screens side by side; the first is the primary one.
    const QList<QRect> screens{QRect(0, 0, 1024, 768), QRect(1024, 0, 800, 600)};
    const ResultViewer::Placement placed =
        ResultViewer::placement(left, top, width, height, screens, screens[0]);
    QCOMPARE(placed.position, position);
    QCOMPARE(placed.client + ResultViewer::FrameAllowance, outer);
}

// A stored geometry that would hide the viewer shows it on the screen, with
// every control, and is written back as read when the user did not move it.
void ResultViewerTest::unusableGeometryShownAndKept() {
    // Each stored value is unusable: x left of the screen, y at INT_MAX, a zero width and a
    // negative height.
    Fixture f;
    f.settings.ViewerLeft = -50;
    f.settings.ViewerTop = 2147483647;
    f.settings.ViewerWidth = 0;
    f.settings.ViewerHeight = -20;
    f.View->handOff(RunLog({U("O1")}));
    f.View->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.View.get()));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Checked against the real primary screen: the viewer lies wholly inside its available area,
    // at its smallest size.
    QVERIFY(screen.contains(QRect(f.View->pos(), f.View->size())));
    QCOMPARE(f.View->size(), ResultViewer::SmallestClient);
    QVERIFY(f.Child<QPushButton>("backButton")->isVisible());
    f.View->close();
    // The user did not move or resize it, so the odd values are written back unchanged, not
    // replaced by where it was shown.
    QCOMPARE(f.settings.ViewerLeft, -50);
    QCOMPARE(f.settings.ViewerTop, 2147483647);
    QCOMPARE(f.settings.ViewerWidth, 0);
    QCOMPARE(f.settings.ViewerHeight, -20);
}

void ResultViewerTest::tabMovesOn_data() {
    QTest::addColumn<QString>("view");
    QTest::newRow("first page") << "dividedDataView";
    QTest::newRow("calls page") << "callsView";
}

// Tab moves between the controls; the pages take no tab characters.
void ResultViewerTest::tabMovesOn() {
    QFETCH(QString, view);
    Fixture f;
    f.View->handOff(RunLog({U("O1")}));
    f.View->showCalls(CallLines(SampleCalls, TextEncoding::Cp932), TextEncoding::Cp932);
    f.View->show();
    // Keyboard focus needs an active window, so this waits for activation rather than just
    // exposure.
    QVERIFY(QTest::qWaitForWindowActive(f.View.get()));
    auto *edit = f.View->findChild<QPlainTextEdit *>(view);
    QVERIFY(edit);
    // The editor's parent is its page widget, so this brings that page on top.
    f.Child<QTabWidget>("pages")->setCurrentWidget(edit->parentWidget());
    edit->setFocus();
    QVERIFY(edit->hasFocus());
    const QString page = edit->toPlainText();
    // The Tab key leaves the text as it was and moves the focus off the editor.
    QTest::keyClick(edit, Qt::Key_Tab);
    QCOMPARE(edit->toPlainText(), page);
    QVERIFY(!edit->hasFocus());
}

void ResultViewerTest::sizeWrittenBackAsRead_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("larger") << 900 << 700;
    // 200 by 150 is below the controls' needs and 3 by -20 is below the frame; both are shown
    // larger, yet stored as read.
    QTest::newRow("smaller than the controls") << 200 << 150;
    QTest::newRow("smaller than the frame") << 3 << -20;
}

void ResultViewerTest::sizeWrittenBackAsRead() {
    QFETCH(int, width);
    QFETCH(int, height);
    Fixture f;
    f.settings.ViewerWidth = width;
    f.settings.ViewerHeight = height;
    // An empty run is enough; only the geometry matters here.
    f.View->handOff(RunLog({}));
    f.View->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.View.get()));
    f.View->close();
    QCOMPARE(f.settings.ViewerWidth, width);
    QCOMPARE(f.settings.ViewerHeight, height);
}

void ResultViewerTest::saveWritesFirstPage_data() {
    QTest::addColumn<QString>("button"); // empty: saved right after the run
    QTest::addColumn<QString>("typed");  // appended to the first page
    QTest::addColumn<QStringList>("file");
    const QStringList entries{U("O20"), U("O100(ﾌﾗﾝｼﾞ)"), U("O3")};
    // An empty button name means no order is clicked, so the file holds the log as the run gave
    // it.
    QTest::newRow("after the run")
        << QString() << QString() << Lines(texts::LogHeader, entries, texts::LogCompleted);
    QTest::newRow("after descending")
        << "sortDescendingButton" << QString()
        << Lines(viewertexts::HeaderDescending, {U("O3"), U("O20"), U("O100(ﾌﾗﾝｼﾞ)")},
                 viewertexts::Footer);
    // The editor's text ends with a line break, so text typed at the end becomes a line of its own
    // without a break; the file still ends it with CRLF.
    QTest::newRow("user edit, no final line break")
        << QString() << U("メモ")
        << Lines(texts::LogHeader, entries, texts::LogCompleted) + QStringList{U("メモ")};
}

void ResultViewerTest::saveWritesFirstPage() {
    QFETCH(QString, button);
    QFETCH(QString, typed);
    QFETCH(QStringList, file);
    QTemporaryDir dir;
    Fixture f;
    f.OutputFolder = dir.path().toStdString();
    // An older and longer List.log is put in place first, so a save that left part of the old file
    // behind would fail the byte comparison.
    QFile::remove(dir.filePath(QStringLiteral("List.log")));
    {
        QFile old(dir.filePath(QStringLiteral("List.log")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older and much longer List.log from an earlier run\r\n");
    }
    f.View->handOff(RunLog({U("O20"), U("O100(ﾌﾗﾝｼﾞ)"), U("O3")}));
    f.View->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.View.get()));
    if (!button.isEmpty())
        QTest::mouseClick(f.View->findChild<QToolButton *>(button), Qt::LeftButton);
    if (!typed.isEmpty()) {
        f.Child<QPlainTextEdit>("dividedDataView")->moveCursor(QTextCursor::End);
        f.Child<QPlainTextEdit>("dividedDataView")->insertPlainText(typed);
    }
    // The log page is put on top before Save to show that Save takes the first page whatever page
    // is shown.
    f.Child<QTabWidget>("pages")->setCurrentWidget(
        f.Child<QWidget>("logDataPage")); // Save takes the first page
    QTest::mouseClick(f.Child<QPushButton>("saveButton"), Qt::LeftButton);

    std::vector<std::string> expected;
    for (const QString &line : file)
        expected.push_back(ToCp932(line.toStdString()));
    QCOMPARE(ReadAll(dir.filePath(QStringLiteral("List.log"))), Bytes(Crlf(expected)));
    // After a successful save the button is disabled, no prompt was shown, the viewer stays open,
    // and the folder holds only List.log.
    QVERIFY(!f.Child<QPushButton>("saveButton")->isEnabled());
    QVERIFY(f.Boxes.empty());
    QVERIFY(f.View->isVisible());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("List.log")});
}

void ResultViewerTest::saveKeepsHandedBytes() {
    // Lines whose bytes do not come back unchanged through text: NEC row 13
    // and NEC-selected IBM characters (CP932 has each twice), and a byte that
    // is no CP932 at all. Unedited, they are saved as the run logged them.
    QTemporaryDir dir;
    Fixture f;
    f.OutputFolder = dir.path().toStdString();
    // Handed straight to the viewer as bytes, not built with RunLog, so these exact bytes are what
    // the save must reproduce.
    const std::vector<std::string> log{ToCp932(texts::LogHeader), "O1(\x87\x90)", "O2(\xED\x40)",
                                       "O3(\xFF)", ToCp932(texts::LogCompleted)};
    f.View->handOff(log);
    // Saved without showing the viewer or touching the page.
    QTest::mouseClick(f.Child<QPushButton>("saveButton"), Qt::LeftButton);
    QCOMPARE(ReadAll(dir.filePath(QStringLiteral("List.log"))), Bytes(Crlf(log)));
    QVERIFY(f.Boxes.empty());
}

// After a save the name label says where List.log went, until the page
// changes.
void ResultViewerTest::saveShowsWhereTheLogWent() {
    QTemporaryDir dir;
    Fixture f;
    f.OutputFolder = dir.path().toStdString();
    f.View->handOff(RunLog({U("O1")}));
    f.View->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.View.get()));
    QCOMPARE(f.Child<QLabel>("nameLabel")->text(), QString());
    QTest::mouseClick(f.Child<QPushButton>("saveButton"), Qt::LeftButton);
    const QString path = dir.filePath(QStringLiteral("List.log"));
    // The full path goes to the tooltip; the label text may be shorter but ends with the file
    // name.
    QCOMPARE(f.Child<QLabel>("nameLabel")->toolTip(), U("保存しました: ") + path);
    QVERIFY(f.Child<QLabel>("nameLabel")->text().endsWith(QStringLiteral("List.log")));
    f.Child<QPlainTextEdit>("dividedDataView")->moveCursor(QTextCursor::End);
    // Typing one character counts as a change of the page, which clears both the label and its
    // tooltip.
    QTest::keyClicks(f.Child<QPlainTextEdit>("dividedDataView"), QStringLiteral("x"));
    QCOMPARE(f.Child<QLabel>("nameLabel")->text(), QString());
    QCOMPARE(f.Child<QLabel>("nameLabel")->toolTip(), QString());
}

void ResultViewerTest::saveFailure_data() {
    QTest::addColumn<QString>("folder"); // under the temporary folder
    QTest::addColumn<bool>("logIsFolder");
    QTest::addColumn<QString>("why");    // the line that says why, if any
    QTest::addColumn<QString>("reason"); // the system's reason, as the command line gives it
    // A missing folder two levels deep gives the system's "no such file" text, as strerror(ENOENT)
    // words it in the local encoding, and no extra line.
    QTest::newRow("folder does not exist")
        << "missing/deeper" << false << QString() << QString::fromLocal8Bit(std::strerror(ENOENT));
    // A folder named List.log gives an extra line and a reason of the program's own rather than
    // the system's.
    QTest::newRow("List.log is a folder") << "" << true << U("\n(通常のファイルではありません。)")
                                          << U("通常のファイルではありません");
}

void ResultViewerTest::saveFailure() {
    QFETCH(QString, folder);
    QFETCH(bool, logIsFolder);
    QFETCH(QString, why);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    // An empty folder name means the temporary folder itself is the output folder.
    const QString outputFolder = folder.isEmpty() ? dir.path() : dir.filePath(folder);
    const QString path = outputFolder + QStringLiteral("/List.log");
    if (logIsFolder)
        QVERIFY(QDir().mkpath(path));
    Fixture f;
    f.OutputFolder = outputFolder.toStdString();
    f.View->handOff(RunLog({U("O1")}));
    f.View->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.View.get()));
    QTest::mouseClick(f.Child<QPushButton>("saveButton"), Qt::LeftButton);

    QCOMPARE(f.Boxes.size(), size_t(1));
    // The message names the path, then the extra line if there is one, then the reason in
    // parentheses, all wrapped by Prompt::standardErrorText.
    QCOMPARE(f.Boxes[0].text,
             Prompt::standardErrorText(U("ファイル ") + path + U(" を作成できません") + why +
                                       QStringLiteral(" (") + reason + QLatin1Char(')')));
    QCOMPARE(f.Boxes[0].caption, QStringLiteral("Segmora"));
    QCOMPARE(f.Boxes[0].icon, QMessageBox::Critical);
    // After a failure Save stays enabled so the user can try again, and no file of any kind is
    // left in the folder.
    QVERIFY(f.Child<QPushButton>("saveButton")->isEnabled());
    QVERIFY(f.View->isVisible());
    QCOMPARE(QFileInfo(path).isDir(), logIsFolder);
    QCOMPARE(QDir(outputFolder).entryList(QDir::Files), QStringList{});

    // Mended, the same save goes through.
    if (logIsFolder)
        QVERIFY(QDir(path).removeRecursively());
    else
        QVERIFY(QDir().mkpath(outputFolder));
    // Once the cause is removed (the folder named List.log deleted, or the output folder created),
    // the same click writes the log.
    QTest::mouseClick(f.Child<QPushButton>("saveButton"), Qt::LeftButton);
    QCOMPARE(ReadAll(path), Bytes(Crlf(RunLog({U("O1")}))));
    QVERIFY(!f.Child<QPushButton>("saveButton")->isEnabled());
}

void ResultViewerTest::saveUnmapped_data() {
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    // The warning is a yes/no question, and the handler's answer decides whether anything is
    // written.
    QTest::newRow("no: nothing written") << QMessageBox::No;
    QTest::newRow("yes: written with ?") << QMessageBox::Yes;
}

void ResultViewerTest::saveUnmapped() {
    QFETCH(QMessageBox::StandardButton, answer);
    QTemporaryDir dir;
    Fixture f;
    f.Answer = answer;
    f.OutputFolder = dir.path().toStdString();
    f.View->handOff(RunLog({U("O1"), U("O2")}));
    QTextCursor cursor = f.Child<QPlainTextEdit>("dividedDataView")->textCursor();
    // Start, then two lines down, puts the cursor on the third line, "O2"; the text goes at its
    // end.
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::Down);
    cursor.movePosition(QTextCursor::Down);
    cursor.movePosition(QTextCursor::EndOfLine);
    // Korean letters and an emoji have no CP932 form: three characters, the emoji counted once
    // though it is two UTF-16 units.
    cursor.insertText(U("(한글😀)"));
    QTest::mouseClick(f.Child<QPushButton>("saveButton"), Qt::LeftButton);

    QCOMPARE(f.Boxes.size(), size_t(1));
    QCOMPARE(f.Boxes[0].caption, U("警告"));
    QCOMPARE(f.Boxes[0].icon, QMessageBox::Warning);
    QVERIFY(f.Boxes[0].yesNo);
    // The warning carries both the count of characters that cannot be written (3) and the number
    // of the line they are on (3, counted from 1).
    QVERIFY2(f.Boxes[0].text.contains(QStringLiteral(" 3 ")) &&
                 f.Boxes[0].text.contains(QStringLiteral(" 3 行目")),
             qPrintable(f.Boxes[0].text));
    const QString path = dir.filePath(QStringLiteral("List.log"));
    if (answer == QMessageBox::No) {
        QVERIFY(!QFile::exists(path));
        QVERIFY(f.Child<QPushButton>("saveButton")->isEnabled());
    } else {
        // With Yes, each of the three characters becomes one '?'; the question marks are escaped
        // so they cannot form trigraphs.
        QCOMPARE(ReadAll(path), Bytes(Crlf({ToCp932(texts::LogHeader), "O1", "O2(\?\?\?)",
                                            ToCp932(texts::LogCompleted)})));
        QVERIFY(!f.Child<QPushButton>("saveButton")->isEnabled());
    }
}

void ResultViewerTest::pageBounds_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("perPage");
    QTest::addColumn<int>("pages");
    // The rows fit linesPerPage = 1027 / |height|, with the height bounded to 1..1027, and pages =
    // lines / linesPerPage + 1. For example, 1027 / 13 = 79 lines, and 100 / 79 + 1 = 2 pages.
    QTest::newRow("100 lines at 13 px") << 100 << 13 << 79 << 2;
    // 79 lines fill one page exactly, yet count as 2 pages, since 79 / 79 + 1 = 2.
    QTest::newRow("exactly one page full") << 79 << 13 << 79 << 2;
    QTest::newRow("no lines") << 0 << 13 << 79 << 1;
    QTest::newRow("negative height counts as magnitude") << 100 << -13 << 79 << 2;
    QTest::newRow("height 0 bounded to 1") << 2000 << 0 << 1027 << 2;
    // 1400 is bounded to 1027, giving 1 line per page, and 5 lines give 5 / 1 + 1 = 6 pages.
    QTest::newRow("height over 1027 bounded") << 5 << 1400 << 1 << 6;
}

void ResultViewerTest::pageBounds() {
    QFETCH(int, lines);
    QFETCH(int, height);
    QFETCH(int, perPage);
    QFETCH(int, pages);
    const PageBounds bounds = printPageBounds(lines, height);
    QCOMPARE(bounds.linesPerPage, perPage);
    QCOMPARE(bounds.pages, pages);
}

void ResultViewerTest::printDialogBounds_data() {
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("pages");
    // 98 entries + header + footer = 100 lines; at 96 dpi 10 points are 13 px.
    QTest::newRow("100 lines at 10 points") << 10 << 98 << 2;
    // A font size of 0 or below still gives a printable bound; 100 lines then fit on one page.
    QTest::newRow("font size 0") << 0 << 98 << 1;
    QTest::newRow("font size negative") << -7 << 98 << 1;
    // 5000 points is far over a page: 3 entries plus header and footer are 5 lines, which give 6
    // pages.
    QTest::newRow("font size too large for a page") << 5000 << 3 << 6;
}

void ResultViewerTest::printDialogBounds() {
    QFETCH(int, fontSize);
    QFETCH(int, entries);
    QFETCH(int, pages);
    Fixture f;
    // The expected counts are worked out for 96 dpi (10 points = 13 px), so other screens skip the
    // test.
    if (f.View->logicalDpiY() != 96)
        QSKIP("the expected bounds assume a 96 dpi screen");
    f.settings.ViewerFontSize = fontSize;
    QStringList list;
    for (int i = 0; i < entries; ++i)
        list.append(QStringLiteral("O%1").arg(i));
    f.View->handOff(RunLog(list));
    f.View->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.View.get()));
    int shownPages = -1;
    f.View->printDialog = [&](QPrinter &, int p) {
        shownPages = p;
        return false;
    };
    QTest::mouseClick(f.Child<QPushButton>("printButton"), Qt::LeftButton);
    QCOMPARE(shownPages, pages);
    QVERIFY(f.Boxes.empty());
}

// The print dialog's page range and order are honoured, and every line is
// printed once: none is drawn again at the foot of the page before it.
void ResultViewerTest::printPageRangeAndOrder() {
    QTemporaryDir dir;
    Fixture f;
    QStringList entries;
    // 302 lines, enough for at least four pages at the default font.
    for (int i = 0; i < 300; ++i)
        entries.append(QStringLiteral("O%1").arg(1000 + i));
    f.View->handOff(RunLog(entries));
    // Prints with the given range and order; gives the text of each page.
    const auto print = [&](int from, int to, QPrinter::PageOrder order) {
        // Each call writes its own PDF, named after the range and order, so no printout overwrites
        // another.
        const QString pdf =
            dir.filePath(QStringLiteral("%1-%2-%3.pdf").arg(from).arg(to).arg(order));
        f.View->printDialog = [&](QPrinter &printer, int) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            // A from of 0 stands for all pages; otherwise the range is set from from to to.
            printer.setPrintRange(from == 0 ? QPrinter::AllPages : QPrinter::PageRange);
            if (from != 0)
                printer.setFromTo(from, to);
            printer.setPageOrder(order);
            return true;
        };
        QTest::mouseClick(f.Child<QPushButton>("printButton"), Qt::LeftButton);
        return PdfPages(pdf);
    };

    const QStringList all = print(0, 0, QPrinter::FirstPageFirst);
    QVERIFY2(all.size() >= 4, qPrintable(QString::number(all.size())));
    // Every line once, in order.
    QCOMPARE(all.join(QLatin1Char('\n')), f.FirstPage().join(QLatin1Char('\n')));

    // Pages 2 to 3 are the second and third pages of the full printout; with last page first,
    // pages 1 to 2 come out as page 2 then page 1.
    QCOMPARE(print(2, 3, QPrinter::FirstPageFirst), all.mid(1, 2));
    QCOMPARE(print(1, 2, QPrinter::LastPageFirst), (QStringList{all[1], all[0]}));
}

void ResultViewerTest::printToPdf() {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("print.pdf"));
    Fixture f;
    f.settings.ViewerFontSize = 12;
    QStringList entries;
    for (int i = 0; i < 120; ++i)
        entries.append(QStringLiteral("O%1(ﾌﾗﾝｼﾞ 加工 %2)").arg(1000 + i).arg(i));
    // A line longer than the printable width wraps instead of being cut.
    entries.append(QStringLiteral("O9999(") + QString(60, QLatin1Char('X')) +
                   QStringLiteral("END)"));
    f.View->handOff(RunLog(entries));
    f.View->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.View.get()));
    // The printout follows the page as it stands: sorted, then edited on both pages.
    QTest::mouseClick(f.Child<QToolButton>("sortAscendingButton"), Qt::LeftButton);
    f.Child<QPlainTextEdit>("dividedDataView")->moveCursor(QTextCursor::End);
    QTest::keyClicks(f.Child<QPlainTextEdit>("dividedDataView"),
                     QStringLiteral("typed on the first page"));
    f.Child<QTabWidget>("pages")->setCurrentWidget(f.Child<QWidget>("logDataPage"));
    f.Child<QPlainTextEdit>("logDataView")->moveCursor(QTextCursor::End);
    QTest::keyClicks(f.Child<QPlainTextEdit>("logDataView"),
                     QStringLiteral("typed on the second page"));
    // The page shows red text; the printout is black all the same.
    QPalette palette = f.Child<QPlainTextEdit>("dividedDataView")->palette();
    palette.setColor(QPalette::Text, Qt::red);
    f.Child<QPlainTextEdit>("dividedDataView")->setPalette(palette);

    int dialogs = 0;
    f.View->printDialog = [&](QPrinter &printer, int) {
        ++dialogs;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    QTest::mouseClick(f.Child<QPushButton>("printButton"), Qt::LeftButton);
    QCOMPARE(dialogs, 1);
    QVERIFY(f.Boxes.empty());
    QVERIFY(QFile::exists(pdf));

    QProcess text;
    text.start(QStringLiteral(SEGMORA_PDFTOTEXT),
               {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    const QStringList expected = f.FirstPage();
    QCOMPARE(expected.back(), QStringLiteral("typed on the first page"));
    for (const QString &line : expected)
        QVERIFY2(printed.contains(line) || line.size() > 60, qPrintable(line));
    QVERIFY(printed.contains(QString(60, QLatin1Char('X')).left(30)));
    QVERIFY(printed.contains(QStringLiteral("END)")));
    // Text typed on the log page never reaches the printout, which takes the first page.
    QVERIFY(!printed.contains(QStringLiteral("second page")));
    QVERIFY2(printed.count(QLatin1Char('\f')) >= 2, "more than one sheet");

    // Page one, rendered: dark text, nothing red.
    QProcess render;
    // Renders only page one, at 50 dpi, to PNG files whose names start with "page" in the
    // temporary folder.
    render.start(QStringLiteral(SEGMORA_PDFTOPPM),
                 {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("50"),
                  QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                  QStringLiteral("1"), pdf, dir.filePath(QStringLiteral("page"))});
    QVERIFY(render.waitForFinished(30000));
    const QStringList images = QDir(dir.path()).entryList({QStringLiteral("page*.png")});
    QCOMPARE(images.size(), 1);
    const QImage image(dir.filePath(images[0]));
    QVERIFY(!image.isNull());
    int dark = 0, reddish = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A dark pixel has every channel under 100; a reddish one has red more than 60 above
            // green. Black text gives many of the first and none of the second.
            if (c.red() < 100 && c.green() < 100 && c.blue() < 100)
                ++dark;
            if (c.red() > c.green() + 60)
                ++reddish;
        }
    QVERIFY(dark > 100);
    QCOMPARE(reddish, 0);
}

void ResultViewerTest::printFailureShown() {
    QTemporaryDir dir;
    // The PDF goes into a folder that does not exist, so printing cannot create the file.
    const QString pdf = dir.filePath(QStringLiteral("missing/print.pdf"));
    Fixture f;
    f.View->handOff(RunLog({U("O1")}));
    f.View->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.View.get()));
    f.View->printDialog = [&](QPrinter &printer, int) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    QTest::mouseClick(f.Child<QPushButton>("printButton"), Qt::LeftButton);
    // The failure is reported in a single error prompt naming the file, and the viewer stays open.
    QCOMPARE(f.Boxes.size(), size_t(1));
    QCOMPARE(f.Boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(f.Boxes[0].caption, QStringLiteral("Segmora"));
    QVERIFY2(f.Boxes[0].text.contains(pdf), qPrintable(f.Boxes[0].text));
    QVERIFY(f.View->isVisible());
    QVERIFY(!QFile::exists(pdf));
}

void ResultViewerTest::realPrintDialogCancelPrintsNothing() {
    Fixture f;
    f.View->handOff(RunLog({U("O1")}));
    f.View->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.View.get()));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("never.pdf"));
    // Set on the fixture's printer, which Qt's real dialog is shown for; the dialog is cancelled,
    // so this file must not appear.
    f.logPrinter.printer.setOutputFileName(pdf);
    int minPage = -1, maxPage = -1;
    bool rangeOffered = true, selectionOffered = true;
    // The zero-delay timer fires inside the dialog's own event loop; if no print dialog is up, the
    // values keep their defaults and the checks fail.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        minPage = dialog->minPage();
        maxPage = dialog->maxPage();
        rangeOffered = dialog->testOption(QAbstractPrintDialog::PrintPageRange);
        selectionOffered = dialog->testOption(QAbstractPrintDialog::PrintSelection);
        dialog->reject();
    });
    QTest::mouseClick(f.Child<QPushButton>("printButton"), Qt::LeftButton);
    // A one-entry log fits on one page, so the dialog offers pages 1 to 1, with a page range but
    // no selection.
    QCOMPARE(minPage, 1);
    QCOMPARE(maxPage, 1);
    QVERIFY(rangeOffered);
    QVERIFY(!selectionOffered);
    QVERIFY(!QFile::exists(pdf));
    QVERIFY(f.Boxes.empty());
}

// Qt's own print dialog, driven through its page fields: the range typed
// there is what the PDF holds, in the order chosen, and the dialog offers it
// again at the next print.
void ResultViewerTest::realPrintDialogPrintsChosenRange() {
    QTemporaryDir dir;
    Fixture f;
    QStringList entries;
    for (int i = 0; i < 300; ++i)
        entries.append(QStringLiteral("O%1").arg(1000 + i));
    f.View->handOff(RunLog(entries));
    f.View->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.View.get()));
    f.logPrinter.printer.setOutputFormat(QPrinter::PdfFormat);

    struct Choice {
        int from = 0, to = 0; // 0: all pages
        bool reverse = false;
    };
    struct Offered {
        bool rangeChecked = false;
        int from = -1, to = -1, maxPage = -1;
    };
    // Prints through the dialog with the given choice; gives the pages printed
    // and what the dialog offered when it came up.
    const auto print = [&](const QString &name, Choice choice, Offered *offered) {
        const QString pdf = dir.filePath(name);
        f.logPrinter.printer.setOutputFileName(pdf);
        QString failure = QStringLiteral("no print dialog");
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Fields are found by their object names inside Qt's dialog; if any is absent, the
            // dialog is rejected and the reason is returned in place of pages.
            auto *range = dialog->findChild<QRadioButton *>(QStringLiteral("printRange"));
            auto *all = dialog->findChild<QRadioButton *>(QStringLiteral("printAll"));
            auto *from = dialog->findChild<QSpinBox *>(QStringLiteral("from"));
            auto *to = dialog->findChild<QSpinBox *>(QStringLiteral("to"));
            auto *reverse = dialog->findChild<QCheckBox *>(QStringLiteral("reverse"));
            auto *buttons = dialog->findChild<QDialogButtonBox *>();
            if (!range || !all || !from || !to || !reverse || !buttons) {
                failure = QStringLiteral("the print dialog's page fields are missing");
                dialog->reject();
                return;
            }
            if (offered)
                *offered = {range->isChecked(), from->value(), to->value(), from->maximum()};
            if (choice.from == 0) {
                QTest::mouseClick(all, Qt::LeftButton);
            } else {
                QTest::mouseClick(range, Qt::LeftButton);
                // To first: "from" is bounded by "to".
                to->setFocus();
                to->selectAll();
                QTest::keyClicks(to, QString::number(choice.to));
                from->setFocus();
                from->selectAll();
                QTest::keyClicks(from, QString::number(choice.from));
                // interpretText commits the typed numbers to the spin boxes before Ok is clicked.
                to->interpretText();
                from->interpretText();
            }
            if (reverse->isChecked() != choice.reverse)
                QTest::mouseClick(reverse, Qt::LeftButton);
            // Cleared just before Ok, so any earlier return leaves the failure text in place for
            // the comparison to show.
            failure.clear();
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        QTest::mouseClick(f.Child<QPushButton>("printButton"), Qt::LeftButton);
        if (!failure.isEmpty())
            return QStringList{failure};
        return PdfPages(pdf);
    };

    const QStringList all = print(QStringLiteral("all.pdf"), {}, nullptr);
    QVERIFY2(all.size() >= 4, qPrintable(all.join(QLatin1Char('|'))));
    QCOMPARE(all.join(QLatin1Char('\n')), f.FirstPage().join(QLatin1Char('\n')));

    Offered offered;
    // The first printout took all pages, so the dialog comes up without the range checked and
    // offers as many pages as were printed.
    QCOMPARE(print(QStringLiteral("2-3.pdf"), {2, 3, false}, &offered), all.mid(1, 2));
    QVERIFY(!offered.rangeChecked);
    QCOMPARE(offered.maxPage, static_cast<int>(all.size()));
    // The range chosen is offered again, and last page first is honoured.
    QCOMPARE(print(QStringLiteral("3-2.pdf"), {2, 3, true}, &offered),
             (QStringList{all[2], all[1]}));
    QVERIFY(offered.rangeChecked);
    QCOMPARE(offered.from, 2);
    QCOMPARE(offered.to, 3);
    QVERIFY(f.Boxes.empty());
}

void ResultViewerTest::printerSetupUsesTheOnePrinter() {
    Fixture f;
    f.View->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.View.get()));
    QPrinter *seen = nullptr;
    // The page setup dialog is read and rejected from inside its own event loop.
    QTimer::singleShot(0, this, [&] {
        if (auto *dialog = qobject_cast<QPageSetupDialog *>(QApplication::activeModalWidget())) {
            seen = dialog->printer();
            dialog->reject();
        }
    });
    QTest::mouseClick(f.Child<QPushButton>("printerSetupButton"), Qt::LeftButton);
    // Page setup works on the LogPrinter's own QPrinter, the same one Print uses.
    QCOMPARE(seen, &f.logPrinter.printer);
}

void ResultViewerTest::copyMenu() {
    Fixture f;
    f.View->handOff(RunLog({U("O1(ﾌﾗﾝｼﾞ)")}));
    f.View->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.View.get()));
    // The editor's context menu is the viewer's own, with a copyAction that the test triggers
    // directly.
    QCOMPARE(f.Child<QPlainTextEdit>("dividedDataView")->contextMenuPolicy(),
             Qt::CustomContextMenu);
    QCOMPARE(f.Child<QAction>("copyAction")->text(), U("コピー"));
    QTextCursor cursor = f.Child<QPlainTextEdit>("dividedDataView")->textCursor();
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::Down);
    // Selects the whole second line, the run's only entry.
    cursor.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
    f.Child<QPlainTextEdit>("dividedDataView")->setTextCursor(cursor);
    // The clipboard is set to something else first, so the check proves the action copied the
    // selection.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    f.Child<QAction>("copyAction")->trigger();
    QCOMPARE(QApplication::clipboard()->text(), U("O1(ﾌﾗﾝｼﾞ)"));
}

void ResultViewerTest::callsPage_data() {
    QTest::addColumn<QStringList>("report");
    // The same report is given once in each encoding; an empty report gives an empty page.
    QTest::addColumn<bool>("utf8"); // the input's encoding: UTF-8, else CP932
    QTest::newRow("CP932 report") << SampleCalls << false;
    QTest::newRow("UTF-8 report") << SampleCalls << true;
    QTest::newRow("no report") << QStringList{} << false;
}

void ResultViewerTest::callsPage() {
    QFETCH(QStringList, report);
    QFETCH(bool, utf8);
    const TextEncoding encoding = utf8 ? TextEncoding::Utf8 : TextEncoding::Cp932;
    Fixture f;
    // The run is handed off in the report's encoding, and the first page is kept to show that the
    // report leaves it alone.
    f.View->handOff(RunLog({U("O1000"), U("O2000")}), encoding);
    const QString log = f.Child<QPlainTextEdit>("dividedDataView")->toPlainText();
    f.View->showCalls(CallLines(report, encoding), encoding);
    // The page takes its text when it is brought on top.
    f.Child<QTabWidget>("pages")->setCurrentWidget(f.Child<QWidget>("callsPage"));

    // Four pages, with the calls page third, at index 2.
    QCOMPARE(f.Child<QTabWidget>("pages")->count(), 4);
    QCOMPARE(f.Child<QTabWidget>("pages")->widget(2), f.Child<QWidget>("callsPage"));
    QCOMPARE(f.Child<QTabWidget>("pages")->tabText(2), U("呼出し"));
    QCOMPARE(f.Child<QPlainTextEdit>("callsView")->parentWidget(), f.Child<QWidget>("callsPage"));
    QVERIFY(f.Child<QPlainTextEdit>("callsView")->isReadOnly());
    QCOMPARE(ResultViewer::pageLines(f.Child<QPlainTextEdit>("callsView")->toPlainText()), report);
    // The log pages are left as the hand-off filled them.
    QCOMPARE(f.Child<QPlainTextEdit>("dividedDataView")->toPlainText(), log);

    // Shown again, the viewer opens on the first page, the report kept.
    f.Child<QTabWidget>("pages")->setCurrentWidget(f.Child<QWidget>("callsPage"));
    f.View->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.View.get()));
    QCOMPARE(f.Child<QTabWidget>("pages")->currentWidget(), f.Child<QWidget>("dividedDataPage"));
    QCOMPARE(ResultViewer::pageLines(f.Child<QPlainTextEdit>("callsView")->toPlainText()), report);
}

// The changes report gets the fourth page, "変更", which takes its text when
// first shown, as the calls page does; a new hand-off empties it.
void ResultViewerTest::changesPage() {
    Fixture f;
    const QStringList report = {U("----- 変更 -----"), U("新規 JOB1/O4.NC"), U("同一 O1.NC"),
                                U("----- この分割にないファイル -----"), U("O3.NC")};
    f.View->handOff(RunLog({U("O1")}));
    f.View->showChanges(CallLines(report, TextEncoding::Cp932), TextEncoding::Cp932);
    auto *pages = f.Child<QTabWidget>("pages");
    QCOMPARE(pages->widget(3), f.Child<QWidget>("changesPage"));
    QCOMPARE(pages->tabText(3), U("変更"));
    auto *view = f.Child<QPlainTextEdit>("changesView");
    QVERIFY(view->isReadOnly());
    // The report was given while another page was on top, so the editor stays empty until the
    // changes page is brought on top.
    QVERIFY(view->toPlainText().isEmpty()); // not laid out until shown
    pages->setCurrentWidget(f.Child<QWidget>("changesPage"));
    QCOMPARE(ResultViewer::pageLines(view->toPlainText()), report);
    f.View->handOff(RunLog({U("O2")}));
    // A new hand-off drops the previous run's changes report.
    QVERIFY(view->toPlainText().isEmpty());

    // A report too long for an editor goes to the page's view of lines,
    // also only once the page is shown.
    QStringList longReport{U("----- 変更 -----")};
    // One heading plus EditorLines + 1 entries: more lines than an editor takes, so the page's
    // PageView holds them.
    for (qsizetype k = 0; k <= ResultViewer::EditorLines; ++k)
        longReport.append(U("新規 O") + QString::number(k) + U(".NC"));
    pages->setCurrentWidget(f.Child<QWidget>("dividedDataPage"));
    f.View->showChanges(CallLines(longReport, TextEncoding::Cp932), TextEncoding::Cp932);
    auto *lines = f.Child<PageView>("changesLines");
    // Still empty while the first page is on top; it is filled only when the changes page is
    // shown.
    QCOMPARE(lines->lineCount(), 0);
    pages->setCurrentWidget(f.Child<QWidget>("changesPage"));
    QCOMPARE(lines->lineCount(), longReport.size());
    QCOMPARE(lines->lines().at(1), longReport.at(1));
    QCOMPARE(lines->lines().at(longReport.size() - 1), longReport.last());
    QVERIFY(view->isHidden());
}

namespace {

// Hands over a run too large for the editors (shown in the views of lines)
// and a calls report; gives the lines handed over, shared with the viewer.
LineList HandOffLargeRun(Fixture &f) {
    // EditorLines + 1 entries, so with the header and closing line the log is too long for the
    // editors.
    QStringList entries;
    for (int k = 0; k <= ResultViewer::EditorLines; ++k)
        entries.append(U("O") + QString::number(k));
    const std::vector<std::string> log = RunLog(entries);
    LineList lines;
    // The same lines decoded from CP932, handed over alongside the bytes; the returned copy shares
    // them with the viewer.
    for (const std::string &line : log)
        lines.append(QString::fromStdString(FromCp932(line)));
    // This form of handOff takes the bytes, the decoded lines, the encoding and an empty string.
    f.View->handOff(log, lines, TextEncoding::Cp932, QString());
    f.View->showCalls(CallLines(SampleCalls, TextEncoding::Cp932), TextEncoding::Cp932);
    return lines;
}

} // namespace

// A new hand-off keeps nothing of the run before: its lines are let go (on
// a pooled thread, so that the new log is shown meanwhile).
void ResultViewerTest::handOffLetsGoOfTheRunBefore() {
    Fixture f;
    const LineList lines = HandOffLargeRun(f);
    // Not detached, since the viewer still holds a share of the same lines.
    QVERIFY(!lines.isDetached()); // the viewer holds them

    f.View->handOff(RunLog({U("O2")}));
    // The pooled thread frees what the viewer held; the cancelled sort of
    // the large log lets go of its share when its thread ends.
    QThreadPool::globalInstance()->waitForDone();
    QTRY_VERIFY(lines.isDetached());
    // The new log is small, so it is in the editor and the page view is empty.
    QCOMPARE(f.Child<PageView>("dividedDataLines")->lineCount(), 0); // the small log's editor
    QCOMPARE(ResultViewer::pageLines(f.Child<QPlainTextEdit>("dividedDataView")->toPlainText()),
             (QStringList{U(texts::LogHeader), U("O2"), U(texts::LogCompleted)}));
}

// Closed, the viewer holds nothing of the run while the next one goes: the
// log, its lines and the reports are let go.
void ResultViewerTest::closingLetsGoOfTheRun() {
    Fixture f;
    const LineList lines = HandOffLargeRun(f);
    f.View->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.View.get()));
    QVERIFY(!lines.isDetached());

    // Back hides the viewer and lets go of the run; Save stays disabled until the next hand-off
    // gives something to save.
    QTest::mouseClick(f.Child<QPushButton>("backButton"), Qt::LeftButton);
    QVERIFY(!f.View->isVisible());
    QThreadPool::globalInstance()->waitForDone();
    QTRY_VERIFY(lines.isDetached());
    QCOMPARE(f.Child<PageView>("dividedDataLines")->lineCount(), 0);
    QVERIFY(!f.Child<QPushButton>("saveButton")->isEnabled());

    // Shown again after the next hand-off, it shows that run whole.
    f.View->handOff(RunLog({U("O2")}));
    f.View->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.View.get()));
    QCOMPARE(ResultViewer::pageLines(f.Child<QPlainTextEdit>("dividedDataView")->toPlainText()),
             (QStringList{U(texts::LogHeader), U("O2"), U(texts::LogCompleted)}));
    QVERIFY(f.Child<QPushButton>("saveButton")->isEnabled());
}

void ResultViewerTest::handOffEmptiesCallsPage() {
    Fixture f;
    // The calls page is on top before the report arrives, so the report fills its editor at once.
    f.Child<QTabWidget>("pages")->setCurrentWidget(f.Child<QWidget>("callsPage"));
    f.View->handOff(RunLog({U("O1000")}));
    f.View->showCalls(CallLines(SampleCalls, TextEncoding::Cp932), TextEncoding::Cp932);
    QVERIFY(!f.Child<QPlainTextEdit>("callsView")->toPlainText().isEmpty());
    f.View->handOff(RunLog({U("O2")}));
    // A new hand-off empties the calls page even while it is on top, until the next report.
    QCOMPARE(f.Child<QPlainTextEdit>("callsView")->toPlainText(), QString());
    const QStringList next{U("O2")};
    f.View->showCalls(CallLines(next, TextEncoding::Cp932), TextEncoding::Cp932);
    QCOMPARE(ResultViewer::pageLines(f.Child<QPlainTextEdit>("callsView")->toPlainText()), next);
}

void ResultViewerTest::printPageOnTop_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("callsPrinted");
    QTest::newRow("calls page on top") << "callsPage" << true;
    QTest::newRow("first page on top") << "dividedDataPage" << false;
    QTest::newRow("second page on top") << "logDataPage" << false;
}

// Print prints the calls page when it is on top and the first page
// otherwise, in the page font, with the page bounds of the page printed.
void ResultViewerTest::printPageOnTop() {
    QFETCH(QString, page);
    QFETCH(bool, callsPrinted);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("print.pdf"));
    Fixture f;
    f.settings.ViewerFontSize = 11;
    QStringList entries;
    for (int i = 0; i < 150; ++i)
        entries.append(QStringLiteral("P%1").arg(5000 + i));
    // 150 entries plus header and closing line, in UTF-8, at 11 points.
    f.View->handOff(RunLog(entries), TextEncoding::Utf8);
    f.View->showCalls(CallLines(SampleCalls, TextEncoding::Utf8), TextEncoding::Utf8);
    f.View->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.View.get()));
    // The page named by the row is put on top; Print prints the calls page only when it is that
    // page.
    f.Child<QTabWidget>("pages")->setCurrentWidget(f.View->findChild<QWidget *>(page));
    int offeredPages = -1;
    f.View->printDialog = [&](QPrinter &printer, int pages) {
        offeredPages = pages;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    QTest::mouseClick(f.Child<QPushButton>("printButton"), Qt::LeftButton);
    QVERIFY(f.Boxes.empty());

    const QPlainTextEdit *shown = callsPrinted ? f.Child<QPlainTextEdit>("callsView")
                                               : f.Child<QPlainTextEdit>("dividedDataView");
    const QStringList expected = ResultViewer::pageLines(shown->toPlainText());
    const QFont printedFont = f.logPrinter.document().defaultFont();
    QCOMPARE(printedFont.family(), shown->font().family());
    QCOMPARE(printedFont.pointSize(), 11);
    QCOMPARE(f.logPrinter.lineCount(), expected.size());
    // The page height in pixels: 11 points at 96 dpi is 11 * 96 / 72 = 14.67, rounded to 15.
    const int fontHeight = qRound(shown->font().pointSizeF() * shown->logicalDpiY() / 72.0);
    // The page count offered to the dialog is worked out from the printed page's own line count
    // and font height.
    QCOMPARE(offeredPages, printPageBounds(static_cast<int>(expected.size()), fontHeight).pages);

    const QString printed = PdfText(pdf);
    for (const QString &line : expected)
        QVERIFY2(printed.contains(line), qPrintable(line));
    // P5149, the last entry, shows up only in a log printout; the heading found only in the calls
    // report shows up only in a calls printout.
    QCOMPARE(printed.contains(QStringLiteral("P5149")), !callsPrinted);
    QCOMPARE(printed.contains(U("呼ばれないプログラム")), callsPrinted);
}

// A run of 200,000 programs: both log pages show their lines in page views
// holding the handed list itself, the editors stay empty.
void ResultViewerTest::largeLogShownInPageViews() {
    Fixture f;
    QStringList entries;
    for (int i = 0; i < 200000; ++i)
        entries.append(QStringLiteral("O%1(T%2)").arg(i).arg(i % 24));
    QStringList log = Lines(texts::LogHeader, entries, texts::LogCompleted);
    std::vector<std::string> bytes;
    for (const QString &line : log)
        bytes.push_back(ToCp932(line.toStdString()));
    // A LineList made from the QStringList; the check below shows that the page views hold this
    // list, not a copy of it.
    const LineList handed = log;
    f.View->handOff(bytes, handed, TextEncoding::Cp932);
    f.View->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.View.get()));
    for (const char *page : {"dividedData", "logData"}) {
        f.Child<QTabWidget>("pages")->setCurrentWidget(
            f.Child<QWidget>((std::string(page) + "Page").c_str()));
        const auto *view = f.Child<PageView>((std::string(page) + "Lines").c_str());
        QVERIFY(view->isVisible());
        QVERIFY(!f.Child<QPlainTextEdit>((std::string(page) + "View").c_str())->isVisible());
        // An empty document still counts one character, its closing block separator, so 1 means
        // the editor holds no text.
        QCOMPARE(f.Child<QPlainTextEdit>((std::string(page) + "View").c_str())
                     ->document()
                     ->characterCount(),
                 1);
        QVERIFY(view->lines().source.sharesWith(handed)); // shared, not copied
        QCOMPARE(view->lineCount(), log.size());
        QCOMPARE(view->visibleLines().front(), U(texts::LogHeader));
    }
    QCOMPARE(f.PageHeld("dividedData"), log);
}

// The order buttons give a large log's entries in the order a small log
// gets: a small log's entries, then entries sorted after all of them.
void ResultViewerTest::largeLogOrdersAsSmallLog() {
    // 3000 entries stay in the editors (the page view is hidden) and give the reference order for
    // each sort.
    const QStringList small = TrickyEntries(3000);
    QHash<QString, QStringList> smallPages;
    {
        Fixture f;
        f.View->handOff(RunLog(small));
        f.View->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.View.get()));
        QVERIFY(f.Child<PageView>("dividedDataLines")->isHidden());
        for (const char *button : {"sortAscendingButton", "sortDescendingButton"}) {
            QTest::mouseClick(f.Child<QToolButton>(button), Qt::LeftButton);
            smallPages[QLatin1String(button)] = f.FirstPage();
        }
    }
    // Spread over more entries than are sorted in one run, so that the
    // runs' merge is put to the test too.
    QStringList filler;
    // Names from "ZZ000000" up sort after every entry starting with O or o, case ignored.
    for (int i = 0; i < 70000; ++i)
        filler.append(QStringLiteral("ZZ%1").arg(i, 6, 10, QLatin1Char('0')));
    QStringList large;
    for (qsizetype i = 0; i < small.size(); ++i) // interleaved, in the log
        large << small[i] << filler.mid(i * 23, 23);
    large << filler.mid(small.size() * 23);
    Fixture f;
    f.View->handOff(RunLog(large));
    f.View->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.View.get()));
    for (const char *button : {"sortAscendingButton", "sortDescendingButton"}) {
        QTest::mouseClick(f.Child<QToolButton>(button), Qt::LeftButton);
        const QString header =
            U(QByteArray(button) == "sortAscendingButton" ? viewertexts::HeaderAscending
                                                          : viewertexts::HeaderDescending);
        // A large log is sorted off the UI thread, so this waits until the page's header shows the
        // order clicked.
        QTRY_COMPARE(f.PageHeld("dividedData").front(), header);
        const QStringList page = f.PageHeld("dividedData");
        QVERIFY(!f.Child<PageView>("dividedDataLines")->isHidden());
        QCOMPARE(page.size(), large.size() + 2);
        const QStringList expected = smallPages[QLatin1String(button)];
        const QStringList entries = expected.mid(1, expected.size() - 2);
        if (header == U(viewertexts::HeaderAscending)) {
            // Ascending: the small log's sorted entries first, then every filler line in its own
            // order.
            QCOMPARE(page.mid(1, small.size()), entries);
            QCOMPARE(page.mid(1 + small.size(), filler.size()), filler);
        } else {
            QCOMPARE(page.mid(1 + filler.size(), small.size()), entries);
            // Descending: the filler comes first, in reverse, so the first entry is the last
            // filler line, "ZZ069999".
            QCOMPARE(page.at(1), filler.back());
        }
        QCOMPARE(page.back(), U(viewertexts::Footer));
    }
    // Standard: the log's order again.
    QTest::mouseClick(f.Child<QToolButton>("divisionOrderButton"), Qt::LeftButton);
    QCOMPARE(f.PageHeld("dividedData"), Lines(texts::LogHeader, large, viewertexts::Footer));
}

// A second hand-off while the first log is still being sorted: the order
// clicked shows the second log, sorted, and never the first.
void ResultViewerTest::handOffDuringSortShowsNewOrder() {
    Fixture f;
    QStringList first, second;
    for (int i = 0; i < 200000; ++i) {
        // The first log is in descending order, so sorting it ascending takes the longest.
        first.append(QStringLiteral("O%1").arg(199999 - i, 6, 10, QLatin1Char('0')));
        // i % 100000 repeats, so each number from P99999 down to P00000 appears twice.
        second.append(QStringLiteral("P%1").arg(99999 - i % 100000, 5, 10, QLatin1Char('0')));
    }
    f.View->handOff(RunLog(first));
    f.View->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.View.get()));
    // Starts a sort of the first log; the next hand-off comes before that sort can finish.
    QTest::mouseClick(f.Child<QToolButton>("sortAscendingButton"), Qt::LeftButton);
    f.View->handOff(RunLog(second));
    // Right after the hand-off the page shows the second log in the run's order with its closing
    // line, not the first log's sort.
    QCOMPARE(f.PageHeld("dividedData"), Lines(texts::LogHeader, second, texts::LogCompleted));
    QTest::mouseClick(f.Child<QToolButton>("sortDescendingButton"), Qt::LeftButton);
    QTRY_COMPARE(f.PageHeld("dividedData").front(), U(viewertexts::HeaderDescending));
    // Descending: each number twice, the later of the two in the log first.
    const QStringList page = f.PageHeld("dividedData");
    QCOMPARE(page.size(), second.size() + 2);
    // k / 2 maps two neighbouring rows to one number: k 0 and 1 give P99999, k 199998 and 199999
    // give P00000.
    for (int k : {0, 1, 2, 3, 99998, 199998, 199999})
        QCOMPARE(page[1 + k], QStringLiteral("P%1").arg(99999 - k / 2, 5, 10, QLatin1Char('0')));
    // The first log's sort, finished or not, never comes back.
    QCoreApplication::processEvents();
    QCOMPARE(f.PageHeld("dividedData"), page);
}

void ResultViewerTest::editingLargePage_data() {
    QTest::addColumn<QString>("page");    // "dividedData" or "logData"
    QTest::addColumn<int>("key");         // pressed on the third line, selected
    QTest::addColumn<QString>("replace"); // what the third line becomes
    // Ctrl is added only for V; X types a character, Ctrl+V pastes "貼付", and Delete clears the
    // selected line.
    QTest::newRow("typing on the first page") << "dividedData" << int(Qt::Key_X) << U("x");
    QTest::newRow("pasting on the first page") << "dividedData" << int(Qt::Key_V) << U("貼付");
    QTest::newRow("delete on the second page") << "logData" << int(Qt::Key_Delete) << QString();
}

// A large page the user starts to edit turns into its editor holding the
// page's exact text, the key takes effect there, and Save writes the edit.
void ResultViewerTest::editingLargePage() {
    QFETCH(QString, page);
    QFETCH(int, key);
    QFETCH(QString, replace);
    QTemporaryDir dir;
    Fixture f;
    f.OutputFolder = dir.path().toStdString();
    QStringList entries;
    // The test expects 6000 entries to be shown in the page views.
    for (int i = 0; i < 6000; ++i)
        entries.append(QStringLiteral("O%1(ﾌﾗﾝｼﾞ)").arg(i));
    f.View->handOff(RunLog(entries));
    f.View->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.View.get()));
    const QByteArray name = page.toLatin1();
    f.Child<QTabWidget>("pages")->setCurrentWidget(f.Child<QWidget>((name + "Page").constData()));
    auto *view = f.Child<PageView>((name + "Lines").constData());
    auto *edit = f.Child<QPlainTextEdit>((name + "View").constData());
    QVERIFY(view->isVisible());
    QStringList expected = Lines(texts::LogHeader, entries, texts::LogCompleted);
    // The third line selected with the mouse, then the key.
    const int row = view->fontMetrics().lineSpacing();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(5, 2 * row + row / 2));
    QApplication::clipboard()->setText(U("貼付"));
    QTest::keyClick(view, Qt::Key(key), key == Qt::Key_V ? Qt::ControlModifier : Qt::NoModifier);
    QVERIFY(edit->isVisible());
    QVERIFY(view->isHidden());
    // The editor that takes over has its cursor on the third line, block 2.
    QCOMPARE(edit->textCursor().blockNumber(), 2);
    expected[2] = replace;
    QCOMPARE(f.PageHeld(name.constData()), expected);

    // Save takes the first page, so an edit made on the log page is not in the file.
    QTest::mouseClick(f.Child<QPushButton>("saveButton"), Qt::LeftButton);
    QStringList saved = f.PageHeld("dividedData");
    std::vector<std::string> bytes;
    for (const QString &line : saved)
        bytes.push_back(ToCp932(line.toStdString()));
    QCOMPARE(ReadAll(dir.filePath(QStringLiteral("List.log"))), Bytes(Crlf(bytes)));
    QCOMPARE(saved, page == u"dividedData" ? expected
                                           : Lines(texts::LogHeader, entries, texts::LogCompleted));
    QCOMPARE(f.Child<QLabel>("nameLabel")->text().isEmpty(), false);
    // An order rebuilds the first page, the second keeps the edit.
    QTest::mouseClick(f.Child<QToolButton>("divisionOrderButton"), Qt::LeftButton);
    QCOMPARE(f.PageHeld("dividedData"), Lines(texts::LogHeader, entries, viewertexts::Footer));
    QCOMPARE(f.Child<QLabel>("nameLabel")->text(), QString()); // the page changed
    if (page == u"logData")
        QCOMPARE(f.PageHeld("logData"), expected);
}

// A line longer than a page view draws is drawn cut with its length, and
// copied and saved whole.
void ResultViewerTest::longLineDrawnCutSavedWhole() {
    QTemporaryDir dir;
    Fixture f;
    f.OutputFolder = dir.path().toStdString();
    // 3 + 5000 + 1 + 1 = 5005 characters, the length the view shows after the cut.
    const QString longLine = QStringLiteral("O1(") + QString(5000, QLatin1Char('A')) + u'ｱ' + u')';
    f.View->handOff(RunLog({U("O2"), longLine}));
    f.View->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.View.get()));
    auto *view = f.Child<PageView>("dividedDataLines");
    QVERIFY(view->isVisible());
    // The view draws the first ShownLength characters followed by "…" and the full length in
    // brackets.
    QCOMPARE(view->visibleLines().mid(0, 3),
             QStringList({U(texts::LogHeader), U("O2"),
                          longLine.left(PageView::ShownLength) + U("…[5005]")}));
    // Copied whole, from the keyboard and from the menu.
    const int row = view->fontMetrics().lineSpacing();
    // Clicking the third row selects the long line; both Ctrl+C and the menu copy all 5005
    // characters, not the cut form.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(5, 2 * row + row / 2));
    QApplication::clipboard()->clear();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), longLine);
    QApplication::clipboard()->clear();
    f.Child<QAction>("copyAction")->trigger();
    QCOMPARE(QApplication::clipboard()->text(), longLine);

    QTest::mouseClick(f.Child<QPushButton>("saveButton"), Qt::LeftButton);
    QCOMPARE(ReadAll(dir.filePath(QStringLiteral("List.log"))),
             Bytes(Crlf(RunLog({U("O2"), longLine}))));
    // Sorted, still whole.
    QTest::mouseClick(f.Child<QToolButton>("sortAscendingButton"), Qt::LeftButton);
    QTRY_COMPARE(f.PageHeld("dividedData"),
                 Lines(viewertexts::HeaderAscending, {longLine, U("O2")}, viewertexts::Footer));
}

QTEST_MAIN(ResultViewerTest)
#include "ResultViewerTest.moc"
