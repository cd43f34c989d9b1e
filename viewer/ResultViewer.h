#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QDialog>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include "engine/TextEncoding.h"
#include "engine/TextLines.h"
#include "settings/Settings.h"
#include "viewer/PageView.h"

class QAbstractButton;
class QAction;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace segmora {

class EntrySorter;
class LogPrinter;

// What the viewer reaches of the main window besides its settings.
struct ResultViewerLinks {
    // Writes the bytes as List.log into the last run's output folder and
    // gives the file's path (native bytes); throws (a FileError with the
    // message to show) when that cannot be done.
    std::function<std::string(std::string_view bytes)> saveListLog;
    // Empties the main window's log.
    std::function<void()> clearMainLog;
};

// The orders the first page shows the log in.
enum class LogOrder {
    Ascending,     // the entries sorted, header "----- ﾛｸﾞ 昇順-----"
    DivisionOrder, // the entries as the run found them, the run's own header
    Descending,    // the entries sorted from last to first, header "----- ﾛｸﾞ 降順-----"
};

// The result viewer: the log of a completed run on two pages, reordered,
// saved as List.log and printed, and the run's sub-program calls on a third.
// Made once and shown modally (exec) after each hand-off. Its geometry and
// text size are the viewer settings.
//
// Each page is an editor (QPlainTextEdit) for a small text and a PageView
// for a large one (more lines or characters than an editor lays out at
// once, or a line longer than PageView draws whole). A large page holds its
// lines once, shared with the log handed over, and draws only what is
// visible; when the user starts to edit one of the two log pages, it turns
// into the editor, holding the page's exact text: the wait for the editor to
// lay out a large text comes then, when the user asked for it, rather than
// with every run. The entries are sorted on a thread of their own as soon as
// a large log is handed over; an order asked for before the sort is done is
// shown when it is.
class ResultViewer : public QDialog {
    Q_OBJECT
public:
    ResultViewer(SettingsFields &settings, ResultViewerLinks links, QWidget *parent = nullptr);
    // The printer Print fills and Printer set-up sets up (the program's one
    // printer); it must outlive the viewer.
    void setLogPrinter(LogPrinter &printer) { logPrinter = &printer; }

    // A completed run's log (lines in encoding, the input's; header and
    // closing line included) onto the first two pages and, without its first
    // and last line, as the entries the order buttons show; Save enabled;
    // the name label shows nameText, which the run never fills. Saved, the page is written in the
    // same encoding. The calls page is emptied.
    void handOff(const std::vector<std::string> &log, TextEncoding encoding = TextEncoding::Cp932,
                 const QString &nameText = QString());
    // The same with the log's lines already as text (lines[i] is log[i]
    // decoded), shared rather than copied: the main window's log view
    // holds them. The log is taken as it is given: moved in, a log of a
    // million lines costs the hand-off nothing.
    void handOff(std::vector<std::string> log, const LineList &lines, TextEncoding encoding,
                 const QString &nameText = QString());

    // The run's report of sub-program calls (lines in encoding, the input's)
    // onto the third page; no lines is no report (the run did not end
    // normally), and the page shows nothing. Called after handOff, which
    // empties the page.
    void showCalls(TextLines lines, TextEncoding encoding);
    // Lets go of everything the viewer holds of the last hand-off (on a
    // pooled thread): done when it is closed.
    void letGoOfRun();
    // The run's changes report (lines in encoding) onto the fourth page, as
    // showCalls does for the calls.
    void showChanges(TextLines lines, TextEncoding encoding);

    // The lines of a page's text; a final line break ends the last line.
    static QStringList pageLines(const QString &text);

    // The most lines and characters a page's editor is given at once: a
    // larger page, or one with a line longer than PageView::ShownLength,
    // shows a PageView until the user edits it.
    static constexpr qsizetype EditorLines = 5000;
    static constexpr qsizetype EditorCharacters = 256 * 1024;
    static bool fitsEditor(const PageLines &lines);

    // The font of the pages: the fixed-pitch Gothic face at ViewerFontSize
    // points, bounded to 1..1000 (Qt has no font of 0 points or fewer).
    static QFont pageFont(int points);

    // Dialog seams; tests replace them. printDialog shows the print dialog
    // with page bounds 1..pages (whole document only) and returns true to
    // print; printerSetupDialog shows the printer set-up dialog.
    std::function<bool(QPrinter &printer, int pages)> printDialog;
    std::function<void(QPrinter &printer)> printerSetupDialog;

    // The stored View width and height count the window's frame: this much
    // more than the client area (a stored 500 x 500 is a client area of
    // 492 x 473). Window managers draw frames of their own sizes; the client
    // area is what the viewer sizes, and a size is written back as it was
    // read.
    static constexpr QSize FrameAllowance{8, 27};
    // The smallest client area, the one that shows every control whole.
    static constexpr QSize SmallestClient{492, 473};

    // Where the viewer is shown and how large its client area is, from the
    // stored View values and the screens' available areas: as stored when
    // the whole window fits on the screen that holds its stored corner (the
    // primary one when none does); moved onto that screen otherwise; at
    // least SmallestClient, at most the screen.
    struct Placement {
        QPoint position;
        QSize client;
    };
    static Placement placement(int left, int top, int width, int height,
                               const QList<QRect> &screens, QRect primary);

    void setVisible(bool visible) override;
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // What the viewer does when shown and closed, and on its buttons.
    void applyStoredGeometry();
    void storeGeometry();
    void showOrder(LogOrder order);
    void saveLog();
    // Prints the calls or changes page when it is on top, the first page
    // otherwise.
    void printLog();
    void setUpPrinter();
    void goBack();
    void fitLongerCaptions();
    void copySelection();
    // Shows lines on a page: in its editor when they fit it (deferred: when
    // the page is not on top, filled when it is first shown), else in its
    // page view.
    void showPage(QPlainTextEdit *edit, PageView *view, const PageLines &lines, bool deferred);
    // The user began to edit a large page: its editor takes the page's
    // text, selection and position, and then the event.
    void startEditing(QPlainTextEdit *edit, PageView *view, QEvent *event);
    // The whole text a page holds now, exactly.
    static QString heldText(const QPlainTextEdit *edit, const PageView *view);
    // The first page was rebuilt or edited: the name label shows the
    // hand-off's name again.
    void firstPageChanged();
    void sortFinished();

    // Controls, found by these object names.
    QLabel *nameLabel = nullptr;
    QTabWidget *pages = nullptr;
    QWidget *dividedDataPage = nullptr;
    QWidget *logDataPage = nullptr;
    QWidget *callsPage = nullptr;
    QWidget *changesPage = nullptr;
    QPlainTextEdit *dividedDataView = nullptr;
    QPlainTextEdit *logDataView = nullptr;
    QPlainTextEdit *callsView = nullptr;
    QPlainTextEdit *changesView = nullptr;
    PageView *dividedDataLines = nullptr;
    PageView *logDataLines = nullptr;
    PageView *callsLines = nullptr;
    PageView *changesLines = nullptr;
    QGroupBox *orderGroup = nullptr;
    QToolButton *sortAscendingButton = nullptr;
    QToolButton *divisionOrderButton = nullptr;
    QToolButton *sortDescendingButton = nullptr;
    QButtonGroup *orderButtons = nullptr;
    QPushButton *saveButton = nullptr;
    QPushButton *printButton = nullptr;
    QPushButton *printerSetupButton = nullptr;
    QPushButton *backButton = nullptr;
    QMenu *contextMenu = nullptr;
    QAction *copyAction = nullptr;

    // The entries of the log handed over are handedLines without the first
    // and the last line. Their ascending order: for a small log made when
    // first asked for, for a large one by the sorter, started at the
    // hand-off (null until it is done).
    qsizetype entryCount = 0;
    bool sortInBackground = false;
    EntrySorter *sorter = nullptr;
    std::shared_ptr<const std::vector<qsizetype>> ascending();
    std::shared_ptr<const std::vector<qsizetype>> sortedOrder;
    // An order clicked before the sort was done, shown when it is.
    std::optional<LogOrder> waitingOrder;

    void buildControls();
    // The page Print prints: the calls or changes page when it is on top,
    // the first page otherwise.
    QPlainTextEdit *printedView() const;
    PageView *viewOf(const QPlainTextEdit *edit) const;
    std::string pageBytes(const QStringList &lines, int *unmapped, int *firstUnmappedLine);
    // The bytes of a large first page that the user has not edited: each
    // entry as the run logged it, the head and foot lines encoded.
    std::string pageBytes(const PageLines &lines, int *unmapped, int *firstUnmappedLine) const;

    SettingsFields &settings;
    ResultViewerLinks links;
    LogPrinter *logPrinter = nullptr;
    // The log handed over, as its bytes (in handedEncoding) and as text.
    std::vector<std::string> handedLog;
    TextEncoding handedEncoding = TextEncoding::Cp932;
    LineList handedLines;
    // The bytes each handed-over line came as, by its text, so that a line
    // left as it was is saved exactly as the run logged it. A text that two
    // different byte strings decode to is left out (ambiguous). Made from
    // the log when a page is first saved.
    const QHash<QString, std::string> &handedBytes();
    QHash<QString, std::string> bytesByText;
    bool bytesByTextMade = false;
    // Shows text on a page: now when the page is on top, else when it is
    // first shown (fillShownPage), so that the viewer comes up without
    // building a document for every page; a long log and its call report
    // cost more to lay out than the rest of the hand-off.
    void setPageText(QPlainTextEdit *view, const QString &text);
    void fillShownPage();
    QHash<QPlainTextEdit *, QString> waitingText;
    // A report for a page not on top: its lines as the run gave them,
    // decoded only when the page is first shown, so that a run of many
    // programs hands over its reports at no cost to the viewer's showing.
    struct WaitingReport {
        TextLines lines;
        TextEncoding encoding;
    };
    void showReport(QPlainTextEdit *view, TextLines lines, TextEncoding encoding);
    QHash<QPlainTextEdit *, WaitingReport> waitingReports;
    // What applyStoredGeometry last applied, and the stored values it came
    // from, so that what the user did not change is written back as read.
    Placement applied;
    // The name text of the last hand-off, which the name label shows again
    // once the page no longer holds what was saved.
    QString handedName;
    bool showingSavedPath = false;
    int storedLeft = 0, storedTop = 0, storedWidth = 0, storedHeight = 0;
};

} // namespace segmora
