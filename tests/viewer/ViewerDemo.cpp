/*
 * Builds a result viewer filled with a sample CP932 log and a call listing, then shows it, prints
 * it to a PDF file, or saves a picture of it, depending on the arguments. With no arguments the
 * window simply runs. With "--pdf" and a file name, the print hook is replaced so that the print
 * button writes that file, and the program ends without showing anything. With a file name alone,
 * a timer grabs the window after 1500 ms and closes it. A page or button named after the file is
 * chosen 500 ms in, so the picture shows that page or the dialog the button opened.
 */
#include <string>
#include <vector>

#include <QApplication>
#include <QPixmap>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "engine/Cp932.h"
#include "engine/Texts.h"
#include "viewer/LogPrinter.h"
#include "viewer/ResultViewer.h"

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    segmora::SettingsFields fields = segmora::DefaultSettings();
    fields.ViewerLeft = 20;
    fields.ViewerTop = 20;
    segmora::ResultViewer viewer(fields, {});
    segmora::LogPrinter logPrinter;
    viewer.setLogPrinter(logPrinter);
    // The log holds the bytes the engine writes, in CP932: a header line first and a completion
    // line last, with the entries between them, 102 lines in all.
    std::vector<std::string> log{segmora::ToCp932(segmora::texts::LogHeader)};
    for (const char *entry : {"O1234(FLANGE)", "O20", "O100(ﾌﾗﾝｼﾞ 加工)", "O3", "O0001(穴あけ)"})
        log.push_back(segmora::ToCp932(entry));
    for (int i = 0; i < 95; ++i)
        log.push_back("O" + std::to_string(2000 + i) + "(PART " + std::to_string(i) + ")");
    log.push_back(segmora::ToCp932(segmora::texts::LogCompleted));
    viewer.handOff(log);
    segmora::TextLines calls;
    for (const char *line : {"----- 呼出し -----", "O1000 → O2000 O3000(なし)", "O2000",
                             "----- 呼ばれないプログラム -----", "O1000"})
        calls.push_back(segmora::ToCp932(line));
    viewer.showCalls(calls, segmora::TextEncoding::Cp932);
    // A page's name after the file puts that page on top instead.
    auto *pages = viewer.findChild<QTabWidget *>(QStringLiteral("pages"));
    // An empty name gives nullptr without a search, so a missing argument picks no page; a name
    // that matches no child gives nullptr as well.
    const auto pageNamed = [pages](const QString &name) {
        return name.isEmpty() ? nullptr : pages->findChild<QWidget *>(name);
    };
    const QString option = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (option == QStringLiteral("--pdf") && argc > 2) {
        // Prints the first page (or the page named) to a PDF file instead of
        // showing the window.
        const QString file = QString::fromLocal8Bit(argv[2]);
        if (QWidget *page = pageNamed(argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString()))
            pages->setCurrentWidget(page);
        // The hook stands in for the print dialog: it points the printer at the PDF file and
        // returns true, so the print goes ahead without asking; the int argument is not used.
        viewer.printDialog = [file](QPrinter &printer, int) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(file);
            return true;
        };
        // Clicking the button runs the whole print path; returning here skips exec, so the window
        // is never shown.
        viewer.findChild<QPushButton *>(QStringLiteral("printButton"))->click();
        return 0;
    }
    if (argc > 1) {
        // With a button's name after the file: that button is clicked, and the
        // window it opens is grabbed instead.
        const QString file = option;
        const QString button = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
        // A page name wins over a button name; the 500 ms timers fire once the viewer's event loop
        // is running.
        if (QWidget *page = pageNamed(button))
            QTimer::singleShot(500, &viewer, [pages, page] { pages->setCurrentWidget(page); });
        else if (!button.isEmpty())
            QTimer::singleShot(500, &viewer, [&viewer, button] {
                if (auto *clicked = viewer.findChild<QPushButton *>(button))
                    clicked->click();
            });
        QTimer::singleShot(1500, &viewer, [&viewer, file] {
            // When a button opened a modal dialog, that dialog is the active modal widget and is
            // the one grabbed; otherwise the viewer is grabbed.
            QWidget *top = QApplication::activeModalWidget();
            (top ? top : &viewer)->grab().save(file);
            // The viewer itself may be the active modal widget while it runs under exec; in that
            // case it is closed only once, by the next line.
            if (top != &viewer && top)
                top->close();
            viewer.close();
        });
    }
    // Every timer fires inside this modal loop, and closing the viewer ends it.
    viewer.exec();
    return 0;
}
