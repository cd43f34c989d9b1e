/*
 * Tests the preview open dialog, a file dialog with a preview strip below it: isTextFile's byte
 * check, the enlarged and centred layout, how file heads are decoded and shown, refusals raised as
 * prompt boxes, the filter entries and the files each one lists, how typed names resolve, and the
 * Japanese texts and column widths of the file list. initTestCase writes one shared folder of
 * sample files; tests that add files remove them again. Previews are driven by emitting
 * currentChanged directly, and the prompt handler records each box with the preview text shown at
 * that moment.
 */
#include "dialogs/PreviewOpenDialog.h"

#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <QAbstractProxyModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "dialogs/DialogTexts.h"
#include "engine/Text.h"
#include "settings/OpenFilter.h"
#include "settings/Settings.h"
#include "ui/DisplayText.h"
#include "ui/Prompt.h"

using namespace segmora;

namespace {

QString U(const char *utf8) {
    return QString::fromUtf8(utf8);
}

// The six entries built from the default user types, as the program would build them.
std::vector<FilterEntry> DefaultFilter() {
    const SettingsFields fields = DefaultSettings();
    return OpenFilterEntries(fields.UserType1Name, fields.UserType1Mask, fields.UserType2Name,
                             fields.UserType2Mask);
}

// True only when the file opened and every byte was written. Opening write-only truncates an
// existing file.
bool WriteFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class PreviewOpenDialogTest : public QObject {
    Q_OBJECT

    QTemporaryDir Folder;
    std::vector<PromptRequest> Boxes;
    QString PreviewAtBox; // the preview's text while a box was up

    // filterIndex is the 1-based entry shown at the start; values outside 1..6 fall back to 1.
    // There is no parent, so the dialog centres on the screen.
    std::unique_ptr<PreviewOpenDialog>
    MakeDialog(int filterIndex = 1, const std::vector<FilterEntry> &filter = DefaultFilter()) {
        return std::make_unique<PreviewOpenDialog>(nullptr, filter, Folder.path(), filterIndex,
                                                   U(Text(TextId::OpenTitle)));
    }

    QString Path(const char *name) const { return Folder.filePath(QString::fromUtf8(name)); }

    // The names the file list shows, once the folder has been read.
    static QStringList Listed(PreviewOpenDialog &dialog) {
        auto *view = dialog.findChild<QListView *>(QStringLiteral("listView"));
        QStringList names;
        if (!view)
            return names;
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row)
            names << view->model()->index(row, 0, root).data().toString();
        names.sort();
        return names;
    }

private slots:
    // big gets numbered lines until it reaches at least 5000 bytes and is then cut to exactly
    // 5000, longer than the 1023-byte head that the preview reads. zeroAt99 and zeroAt100 put a
    // NUL just inside and just outside the first 100 bytes that isTextFile inspects.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true); // the file dialog's own settings
        QVERIFY(Folder.isValid());
        QByteArray big;
        for (int i = 0; big.size() < 5000; ++i)
            big += QByteArray("N") + QByteArray::number(i) + " G01 X10.0\r\n";
        big.truncate(5000);
        QByteArray zeroAt99(200, 'A'), zeroAt100(200, 'A');
        zeroAt99[99] = '\0';
        zeroAt100[100] = '\0';
        QVERIFY(WriteFile(Path("lf.nc"), "O1\nG00\n"));
        QVERIFY(WriteFile(Path("cr.nc"), "O1\rG00\r"));
        QVERIFY(WriteFile(Path("crlf.nc"), "O1\r\nG00\r\n"));
        QVERIFY(WriteFile(Path("big.nc"), big));
        QVERIFY(WriteFile(Path("empty.nc"), ""));
        QVERIFY(WriteFile(Path("zero99.nc"), zeroAt99));
        QVERIFY(WriteFile(Path("zero100.nc"), zeroAt100));
        // An explicit length of 8, since the bytes hold NULs: "O1\r\n" as UTF-16LE.
        QVERIFY(WriteFile(Path("utf16.txt"), QByteArray("O\0001\0\r\0\n\0", 8)));
        // "O1 (加工)" in CP932
        QVERIFY(WriteFile(Path("sjis.nc"), QByteArray("O1 (\x89\xc1\x8d\x48)\r\n")));
        // Blocks punched with LF CR CR, the tape's "%" first.
        QVERIFY(WriteFile(Path("fanuc.nc"), "%\n\r\rO1\n\r\rG00\n\r\r"));
        QVERIFY(WriteFile(Path("utf8.nc"), U("O1 (加工)\r\n").toUtf8()));
        QVERIFY(WriteFile(Path("utf8bom.nc"), "\xEF\xBB\xBF" + U("O試作1\r\n").toUtf8()));
        // UTF-8 whose head ends inside "あ".
        QVERIFY(WriteFile(Path("utf8cut.nc"), QByteArray(1021, 'A') + U("あい").toUtf8()));
        // The upper-case extension checks case-insensitive matching. NOEXT serves the no-extension
        // entry.
        QVERIFY(WriteFile(Path("B.NC1"), "O2\r\n"));
        QVERIFY(WriteFile(Path("c.txt"), "text\r\n"));
        QVERIFY(WriteFile(Path("d.abc"), "O3\r\n"));
        QVERIFY(WriteFile(Path("NOEXT"), "O4\r\n"));
        QVERIFY(QDir(Folder.path()).mkdir(QStringLiteral("sub")));
        // A FIFO, which cannot be opened for preview and is not listed.
        QCOMPARE(::mkfifo(Path("fifo").toUtf8().constData(), 0600), 0);
    }

    void init() {
        Boxes.clear();
        PreviewAtBox.clear();
        // The preview's text is recorded while the box is up, so a test can tell whether the box
        // came before or after the preview changed.
        Prompt::setHandler([this](const PromptRequest &request) {
            Boxes.push_back(request);
            if (auto *dialog = qobject_cast<PreviewOpenDialog *>(request.parent))
                PreviewAtBox = dialog->previewView->toPlainText();
            return QMessageBox::Ok;
        });
    }

    void cleanup() { Prompt::setHandler({}); }

    // Traced rules: a length of 0 or below counts as text; a NUL at index 0..99 marks binary, and
    // one at 100 or later does not; bytes beyond length are ignored; high bytes and other control
    // bytes are allowed. UTF-16 ASCII has its NUL at index 1.
    void isTextFile_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("text");
        QByteArray zeroAt99(300, 'x'), zeroAt100(300, 'x');
        zeroAt99[99] = '\0';
        zeroAt100[100] = '\0';
        QTest::newRow("empty") << QByteArray() << 0 << true;
        QTest::newRow("negative length") << QByteArray("\0", 1) << -1 << true;
        QTest::newRow("zero first") << QByteArray("\0abc", 4) << 4 << false;
        QTest::newRow("zero at 99") << zeroAt99 << 300 << false;
        QTest::newRow("zero at 100") << zeroAt100 << 300 << true;
        QTest::newRow("zero beyond length") << QByteArray("ab\0", 3) << 2 << true;
        QTest::newRow("utf-16 ascii") << QByteArray("O\0001\0", 4) << 4 << false;
        QTest::newRow("high bytes and controls") << QByteArray("\x82\xa0\x01\x1a\xff") << 5 << true;
    }

    void isTextFile() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, length);
        QFETCH(bool, text);
        QCOMPARE(PreviewOpenDialog::isTextFile(bytes.constData(), length), text);
    }

    // A plain QFileDialog with the same options gives the standard size. The preview dialog is 145
    // px taller: a 25 px check box, a 100 px view and 20 px below it, with 6 px side margins. The
    // strip widgets exist only while the dialog is shown, and it is centred on the primary screen
    // by its frame size.
    void enlargedAndCentred() {
        // The same dialog without the strip, for its standard size.
        QFileDialog plain(nullptr, U(Text(TextId::OpenTitle)), Folder.path());
        plain.setOption(QFileDialog::DontUseNativeDialog);
        plain.setOption(QFileDialog::HideNameFilterDetails);
        QStringList filters;
        for (const std::string &name : ToNameFilters(DefaultFilter()))
            filters << QString::fromStdString(name);
        plain.setNameFilters(filters);
        plain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain));
        const QSize standard = plain.size();
        plain.hide();

        auto dialog = MakeDialog();
        QVERIFY(!dialog->previewView && !dialog->previewCheck);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QCOMPARE(dialog->size(), standard + QSize(0, 145));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(dialog->pos(), QPoint((screen.width() - dialog->frameGeometry().width()) / 2,
                                       (screen.height() - dialog->frameGeometry().height()) / 2));
        QVERIFY(dialog->previewCheck->isChecked());
        QCOMPARE(dialog->previewCheck->text(), U("内容をﾌﾟﾚﾋﾞｭｰする。"));
        QCOMPARE(dialog->previewCheck->geometry(), QRect(6, standard.height(), 200, 25));
        QCOMPARE(dialog->previewView->geometry(),
                 QRect(6, standard.height() + 25, standard.width() - 12, 100));
        QVERIFY(!dialog->previewView->isReadOnly());
        QCOMPARE(dialog->previewView->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        // The standard contents stay above the strip.
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        QVERIFY(buttons->geometry().bottom() < standard.height());

        // Made larger by the user, the strip keeps to the bottom edge.
        dialog->resize(dialog->width() + 100, dialog->height() + 50);
        // After a resize the strip keeps its 145 px from the bottom edge, so the extra height goes
        // to the standard part.
        QCOMPARE(dialog->previewCheck->geometry().top(), dialog->height() - 145);
        QCOMPARE(dialog->previewView->width(), dialog->width() - 12);

        dialog->reject();
        QVERIFY(!dialog->previewView && !dialog->previewCheck);
    }

    // LF, CR, CRLF and LF CR CR all end a line as a single "\n". CP932 and UTF-8, with or without
    // the mark, are decoded, and the mark is not shown. A NUL at 100 cuts the text to the 100
    // bytes before it. A large file shows its first 1023 bytes.
    void preview_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("shown");
        QTest::newRow("lf only") << "lf.nc"
                                 << "O1\nG00\n";
        QTest::newRow("cr only") << "cr.nc"
                                 << "O1\nG00\n";
        QTest::newRow("cr lf") << "crlf.nc"
                               << "O1\nG00\n";
        QTest::newRow("cp932") << "sjis.nc" << U("O1 (加工)\n");
        QTest::newRow("lf cr cr ends a line") << "fanuc.nc"
                                              << "%\nO1\nG00\n";
        QTest::newRow("utf-8") << "utf8.nc" << U("O1 (加工)\n");
        QTest::newRow("utf-8 with its mark") << "utf8bom.nc" << U("O試作1\n");
        QTest::newRow("utf-8 cut at the head's end")
            << "utf8cut.nc" << QString(1021, QLatin1Char('A'));
        QTest::newRow("empty file") << "empty.nc"
                                    << "";
        QTest::newRow("zero at 100: the bytes before it")
            << "zero100.nc" << QString(100, QLatin1Char('A'));
        // The expected head comes from the file itself; Latin-1 is exact here because big.nc holds
        // only ASCII.
        QFile big(Path("big.nc"));
        QVERIFY(big.open(QIODevice::ReadOnly));
        QString head = QString::fromLatin1(big.read(1023));
        head.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QTest::newRow("5000 bytes: the first 1023") << "big.nc" << head;
    }

    void preview() {
        QFETCH(QString, file);
        QFETCH(QString, shown);
        auto dialog = MakeDialog();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        // A placeholder text shows that the preview is really replaced, even for the empty file.
        dialog->previewView->setPlainText(QStringLiteral("before"));
        // Emitting the file dialog's signal stands in for the user moving the selection.
        emit dialog->currentChanged(Folder.filePath(file));
        QCOMPARE(dialog->previewView->toPlainText(), shown);
        QVERIFY(Boxes.empty());
    }

    void notTextRefused_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("zero at 99") << "zero99.nc";
        QTest::newRow("utf-16") << "utf16.txt";
    }

    // The preview first shows lf.nc. A non-text file then raises one Warning box while the old
    // text is still shown, and only after that is the preview replaced by the refusal text.
    void notTextRefused() {
        QFETCH(QString, file);
        auto dialog = MakeDialog();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        emit dialog->currentChanged(Path("lf.nc"));
        emit dialog->currentChanged(Folder.filePath(file));
        QCOMPARE(Boxes.size(), size_t(1));
        QCOMPARE(Boxes[0].text,
                 U("ファイルのプレビューが出来ません。\n(ファイルタイプが違います。)"));
        QCOMPARE(Boxes[0].caption, U("警告"));
        QCOMPARE(Boxes[0].icon, QMessageBox::Warning);
        QVERIFY(!Boxes[0].yesNo);
        QCOMPARE(PreviewAtBox, U("O1\nG00\n")); // the box comes first
        QCOMPARE(dialog->previewView->toPlainText(), U("ﾌﾟﾚﾋﾞｭｰ不可"));
        // Each refused file gets its own box.
        emit dialog->currentChanged(Path("zero99.nc"));
        QCOMPARE(Boxes.size(), size_t(2));
    }

    void notAFileEmptiesSilently_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("folder") << Path("sub");
        QTest::newRow("missing") << Path("missing.nc");
        QTest::newRow("nothing selected") << QString();
    }

    // A folder, a missing path and an empty selection clear the preview without any box.
    void notAFileEmptiesSilently() {
        QFETCH(QString, path);
        auto dialog = MakeDialog();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        emit dialog->currentChanged(Path("lf.nc"));
        QVERIFY(!dialog->previewView->toPlainText().isEmpty());
        emit dialog->currentChanged(path);
        QCOMPARE(dialog->previewView->toPlainText(), QString());
        QVERIFY(Boxes.empty());
    }

    void cannotOpen_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("fifo") << Path("fifo");
        QTest::newRow("device") << QStringLiteral("/dev/zero");
        QTest::newRow("no permission") << Path("locked.nc");
    }

    // A FIFO, a device and an unreadable file each raise one plain box naming the path; the
    // previous preview stays and the dialog stays open. Root ignores permission bits, so that row
    // is skipped for root.
    void cannotOpen() {
        QFETCH(QString, path);
        if (QTest::currentDataTag() == QByteArray("no permission")) {
            if (::geteuid() == 0)
                QSKIP("root reads any file");
            QVERIFY(WriteFile(path, "O1\r\n"));
            // Empty permission flags remove read access for everyone.
            QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        }
        auto dialog = MakeDialog();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        emit dialog->currentChanged(Path("crlf.nc"));
        emit dialog->currentChanged(path);
        QCOMPARE(Boxes.size(), size_t(1));
        QCOMPARE(Boxes[0].text, U("ファイル ") + path + U(" は開けません"));
        QCOMPARE(Boxes[0].caption, U("Segmora"));
        QCOMPARE(Boxes[0].icon, QMessageBox::NoIcon);
        QCOMPARE(dialog->previewView->toPlainText(), U("O1\nG00\n")); // kept
        QVERIFY(dialog->isVisible());
    }

    // Toggling the check box changes nothing on screen until the next currentChanged. While it is
    // unchecked, even a non-text file only clears the preview, and no box is raised.
    void checkBoxSwitchesAtNextChange() {
        auto dialog = MakeDialog();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        emit dialog->currentChanged(Path("lf.nc"));
        QTest::mouseClick(dialog->previewCheck, Qt::LeftButton);
        QVERIFY(!dialog->previewCheck->isChecked());
        QCOMPARE(dialog->previewView->toPlainText(), U("O1\nG00\n")); // until the next change
        emit dialog->currentChanged(Path("zero99.nc"));
        QCOMPARE(dialog->previewView->toPlainText(), QString());
        QVERIFY(Boxes.empty()); // no preview, so no refusal either
        QTest::mouseClick(dialog->previewCheck, Qt::LeftButton);
        QCOMPARE(dialog->previewView->toPlainText(), QString());
        emit dialog->currentChanged(Path("cr.nc"));
        QCOMPARE(dialog->previewView->toPlainText(), U("O1\nG00\n"));
    }

    // Entries 1..6 are kept; anything outside that range starts on entry 1.
    void filterEntries_data() {
        QTest::addColumn<int>("maskNo");
        QTest::addColumn<int>("shownEntry");
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("3") << 3 << 3;
        QTest::newRow("6") << 6 << 6;
        QTest::newRow("0 falls back") << 0 << 1;
        QTest::newRow("7 falls back") << 7 << 1;
        QTest::newRow("negative falls back") << -2 << 1;
    }

    // The two user entries read the same, yet the index keeps them apart. The combo's 0-based
    // index is the entry minus 1. Down does not wrap: from 3 it gives 4, but from 6 the formula
    // gives 1, and the combo stays on 6.
    void filterEntries() {
        QFETCH(int, maskNo);
        QFETCH(int, shownEntry);
        // Both user types read the same: the index still tells them apart.
        const std::vector<FilterEntry> filter = OpenFilterEntries("ABC", "*.abc", "ABC", "*.abc");
        auto dialog = MakeDialog(maskNo, filter);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        QVERIFY(types);
        // The combo texts as shown, including the trailing blanks of the last entry.
        const QStringList expected = {U("ＮＣ文章(*.nc;*.nc1;*.nc0)"),
                                      U("テキスト(*.txt)"),
                                      U("ABC(*.abc)"),
                                      U("ABC(*.abc)"),
                                      U("すべて表示(*.*)"),
                                      U("拡張子無し    ")};
        QStringList shown;
        for (int i = 0; i < types->count(); ++i)
            shown << types->itemText(i);
        QCOMPARE(shown, expected);
        QCOMPARE(types->currentIndex() + 1, shownEntry);
        QCOMPARE(dialog->selectedFilterIndex(), shownEntry);

        // The user picks another type: that index is what the caller stores.
        types->setFocus();
        QTest::keyClick(types, Qt::Key_Down);
        const int next = shownEntry % 6 + 1;
        QCOMPARE(dialog->selectedFilterIndex(), next == 1 ? 6 : next);
    }

    // Folders are listed under every entry. Entry 1 matches its three extensions in any letter
    // case (B.NC1). A user mask "*.*" lists the same as all files, files without an extension
    // included. Entry 6 lists only names without an extension.
    void listedFiles_data() {
        QTest::addColumn<int>("maskNo");
        QTest::addColumn<QStringList>("names");
        const QStringList nc = {U("B.NC1"),    U("big.nc"),     U("cr.nc"),      U("crlf.nc"),
                                U("empty.nc"), U("fanuc.nc"),   U("lf.nc"),      U("sjis.nc"),
                                U("utf8.nc"),  U("utf8bom.nc"), U("utf8cut.nc"), U("zero100.nc"),
                                U("zero99.nc")};
        QTest::newRow("nc, any letter case") << 1 << (QStringList(nc) << U("sub"));
        QTest::newRow("text") << 2 << QStringList{U("c.txt"), U("sub"), U("utf16.txt")};
        QTest::newRow("user type") << 3 << QStringList{U("d.abc"), U("sub")};
        // "*.*" lists every file, also those without an extension.
        const QStringList all = QStringList(nc) << U("NOEXT") << U("c.txt") << U("d.abc")
                                                << U("sub") << U("utf16.txt");
        QTest::newRow("user type *.*") << 4 << all;
        QTest::newRow("all files") << 5 << all;
        // (The dialog lists no FIFOs or devices at all.)
        QTest::newRow("no extension") << 6 << QStringList{U("NOEXT"), U("sub")};
    }

    void listedFiles() {
        QFETCH(int, maskNo);
        QFETCH(QStringList, names);
        names.sort();
        // User type 2 has the mask "*.*", so entry 4 is compared with entry 5.
        const std::vector<FilterEntry> filter = OpenFilterEntries("ABC", "*.abc", "U2", "*.*");
        auto dialog = MakeDialog(maskNo, filter);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        // The folder is read asynchronously, so the test waits for the listing.
        QTRY_COMPARE(Listed(*dialog), names);
    }

    // A full-width mask lists its matching file both at the start and when the entry is chosen
    // again. The blanks around " *.abc " are ignored. Up from entry 3 goes to 2, then Down back to
    // 3, then Down to 4.
    void userTypeMaskOutsideAscii() {
        // A mask typed in the user-types dialog may hold any letters; the
        // entry lists what it matches, at the start and when chosen.
        QVERIFY(WriteFile(Path("e.ＮＣ"), "O5\r\n"));
        const std::vector<FilterEntry> filter =
            OpenFilterEntries("ＮＣ", "*.ＮＣ", "ABC", " *.abc ");
        auto dialog = MakeDialog(3, filter);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QTRY_COMPARE(Listed(*dialog), (QStringList{U("e.ＮＣ"), U("sub")}));
        auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        QVERIFY(types);
        types->setFocus();
        QTest::keyClick(types, Qt::Key_Up);
        QTRY_COMPARE(Listed(*dialog), (QStringList{U("c.txt"), U("sub"), U("utf16.txt")}));
        QTest::keyClick(types, Qt::Key_Down);
        QTRY_COMPARE(Listed(*dialog), (QStringList{U("e.ＮＣ"), U("sub")}));
        // A blank that ends a mask ("nc2 " completes to "*.nc2 ") is no part
        // of the names it lists.
        QTest::keyClick(types, Qt::Key_Down);
        QTRY_COMPARE(Listed(*dialog), (QStringList{U("d.abc"), U("sub")}));
        // Removed, so the listings of later tests are unchanged.
        QVERIFY(QFile::remove(Path("e.ＮＣ")));
    }

    // A typed name is taken as typed when it is there, else with the default
    // extension in any letter case; a name that is not there either way is
    // reported as typed. The name is never a pattern. The Open button does
    // what Enter does.
    void typedNames_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen"); // empty: not found
        QTest::addColumn<bool>("clickOpen"); // the Open button, else Enter
        for (const bool click : {false, true}) {
            const char *how = click ? "open button" : "enter";
            QTest::addRow("%s: with the extension in another case", how) << "JOB"
                                                                         << "JOB.NC" << click;
            QTest::addRow("%s: there as typed, without an extension", how) << "NOEXT"
                                                                           << "NOEXT" << click;
            QTest::addRow("%s: there as typed, with one", how) << "c.txt"
                                                               << "c.txt" << click;
            QTest::addRow("%s: not there at all", how) << "missing" << QString() << click;
            QTest::addRow("%s: star is no pattern", how) << "*" << QString() << click;
            QTest::addRow("%s: question mark is no pattern", how) << "O12?4" << QString() << click;
            QTest::addRow("%s: brackets are part of the name", how) << "O[1]"
                                                                    << "O[1].nc" << click;
        }
    }

    // JOB.NC, O1234.nc and O[1].nc exist only during each row. With all files shown, "*" and
    // "O12?4" would match O1234.nc if taken as patterns, and "O[1]" would match no file as a
    // bracket class. Either way the typed text must be taken as a name.
    void typedNames() {
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        QFETCH(bool, clickOpen);
        QVERIFY(WriteFile(Path("JOB.NC"), "O6\r\n"));
        QVERIFY(WriteFile(Path("O1234.nc"), "O1234\r\n"));
        QVERIFY(WriteFile(Path("O[1].nc"), "O1\r\n"));
        auto dialog = MakeDialog(5);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QVERIFY(buttons);
        QPushButton *open = buttons->button(QDialogButtonBox::Open);
        QVERIFY(open);
        name->setFocus();
        QTest::keyClicks(name, typed);
        // The Open button is enabled only after the typed text reaches the dialog.
        QTRY_VERIFY(open->isEnabled());
        // Boxes raised while typing are dropped; only those from confirming are counted.
        Boxes.clear();
        if (clickOpen)
            QTest::mouseClick(open, Qt::LeftButton);
        else
            QTest::keyClick(name, Qt::Key_Return);
        if (chosen.isEmpty()) {
            // Qt's own words, naming the file as typed.
            QVERIFY(dialog->isVisible());
            QCOMPARE(Boxes.size(), size_t(1));
            const QString refusal = Boxes[0].text;
            // Compared with QFileDialog's own translated string, so it holds for whatever
            // translation is loaded.
            QVERIFY2(refusal.startsWith(typed + QLatin1Char('\n')) &&
                         refusal == QFileDialog::tr("%1\nFile not found.\nPlease verify the "
                                                    "correct file name was given.")
                                        .arg(typed),
                     qPrintable(refusal));
            QCOMPARE(Boxes[0].icon, QMessageBox::Warning);
        } else {
            QVERIFY(!dialog->isVisible());
            QVERIFY(Boxes.empty());
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
            // The accepted path is the folder path plus the name that was actually found.
            QCOMPARE(dialog->selectedPath(), Path(chosen.toUtf8().constData()));
        }
        for (const char *file : {"JOB.NC", "O1234.nc", "O[1].nc"})
            QVERIFY(QFile::remove(Path(file)));
    }

    // Sizes, dates and folders in the program's language, whatever the
    // session's.
    void fileListSpeaksJapanese() {
        auto dialog = MakeDialog(5);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QTRY_VERIFY(Listed(*dialog).contains(U("lf.nc")));
        // Read through the dialog's proxy, so the texts are the formatted ones that the view
        // shows.
        QAbstractProxyModel *model = dialog->proxyModel();
        auto *view = dialog->findChild<QListView *>(QStringLiteral("listView"));
        const QModelIndex root = view->rootIndex();
        bool sawFile = false, sawFolder = false;
        for (int row = 0; row < model->rowCount(root); ++row) {
            const QString name = model->index(row, 0, root).data().toString();
            const QString size = model->index(row, 1, root).data().toString();
            const QString type = model->index(row, 2, root).data().toString();
            const QString date = model->index(row, 3, root).data().toString();
            QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{1,2}:\\d{2}$"))
                         .match(date)
                         .hasMatch(),
                     qPrintable(name + QStringLiteral(": ") + date));
            if (name == U("lf.nc")) {
                QCOMPARE(size, U("7 バイト"));
                sawFile = true;
            } else if (name == U("sub")) {
                QCOMPARE(type, U("フォルダー"));
                QCOMPARE(size, QString());
                sawFolder = true;
            }
        }
        QVERIFY(sawFile && sawFolder);
    }

    // The detail view's size, type and date columns hold their Japanese
    // texts whole: the listed ones, a long usual size and date, and the
    // folders' type. Qt sizes the columns for Latin texts in the dialog's
    // font: a large font makes the sizes and dates wider than that on any
    // platform, a fixed-pitch Gothic face the folders' type.
    void detailColumnsFitJapaneseTexts_data() {
        QTest::addColumn<bool>("gothic");
        QTest::newRow("large dialog font") << false;
        QTest::newRow("fixed-pitch Gothic") << true;
    }

    void detailColumnsFitJapaneseTexts() {
        QFETCH(bool, gothic);
        // Qt's dialog keeps its column widths among its own settings: none
        // from an earlier showing.
        QSettings(QSettings::UserScope, QStringLiteral("QtProject"))
            .remove(QStringLiteral("FileDialog"));
        auto dialog = MakeDialog(5);
        QFont large = dialog->font();
        large.setPixelSize(24);
        dialog->setFont(gothic ? gothicFixedFont(24) : large);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QTRY_VERIFY(Listed(*dialog).contains(U("big.nc")));
        auto *details = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(details);
        const QLocale japanese(QLocale::Japanese, QLocale::Japan);
        // 1023 bytes is the largest count that the 1024-based formatting still shows in bytes. A
        // date with two-digit month, day and hour is about the widest short date.
        QStringList sizes = {japanese.formattedDataSize(1023)};
        QStringList dates = {
            japanese.toString(QDateTime(QDate(2026, 12, 31), QTime(23, 59)), QLocale::ShortFormat)};
        const QStringList types = {U(Text(TextId::FolderType))};
        QAbstractProxyModel *model = dialog->proxyModel();
        const QModelIndex root = details->rootIndex();
        for (int row = 0; row < model->rowCount(root); ++row) {
            sizes << model->index(row, PreviewOpenDialog::SizeColumn, root).data().toString();
            dates << model->index(row, PreviewOpenDialog::DateColumn, root).data().toString();
        }
        const QFontMetrics metrics(details->font());
        // A cell's text keeps a margin on both sides, or it is elided.
        const int margins = 2 * (details->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
        const QHeaderView *header = details->header();
        for (const auto &[column, texts] : {std::pair{PreviewOpenDialog::SizeColumn, sizes},
                                            std::pair{PreviewOpenDialog::TypeColumn, types},
                                            std::pair{PreviewOpenDialog::DateColumn, dates}}) {
            for (const QString &text : texts) {
                QVERIFY2(header->sectionSize(column) >= metrics.horizontalAdvance(text) + margins,
                         qPrintable(text));
            }
        }
    }

    // Entry 6 lists only NOEXT and the folder. Selecting the folder leaves the preview empty. An
    // arrow key onto the file previews it through the view's own selection change. Open then
    // returns the bare path and entry 6.
    void arrowKeysPreviewAndConfirm() {
        auto dialog = MakeDialog(6);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QTRY_COMPARE(Listed(*dialog).size(), 2);
        auto *view = dialog->findChild<QListView *>(QStringLiteral("listView"));
        // The folder first, then an arrow key onto the file.
        const QModelIndex root = view->rootIndex();
        // The folder's row is looked up, since the listing order is not fixed here.
        const int folderRow =
            view->model()->index(0, 0, root).data().toString() == U("sub") ? 0 : 1;
        view->setCurrentIndex(view->model()->index(folderRow, 0, root));
        QCOMPARE(dialog->previewView->toPlainText(), QString());
        QTest::keyClick(view, folderRow == 0 ? Qt::Key_Down : Qt::Key_Up);
        QTRY_COMPARE(dialog->previewView->toPlainText(), U("O4\n"));
        QVERIFY(Boxes.empty());

        // Confirming the file gives its full path (no default extension put
        // on a name without one) and the entry in force.
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        QVERIFY(buttons && buttons->button(QDialogButtonBox::Open));
        QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(dialog->selectedPath(), Path("NOEXT"));
        QCOMPARE(dialog->selectedFilterIndex(), 6);
    }
};

QTEST_MAIN(PreviewOpenDialogTest)
#include "PreviewOpenDialogTest.moc"
