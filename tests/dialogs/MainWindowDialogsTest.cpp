// The two dialogs on the main window: its menu item and its file button,
// through the program's own wiring.
#include <functional>
#include <memory>
#include <optional>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/ProgramWindows.h"
#include "dialogs/FileTypesDialog.h"
#include "dialogs/PreviewOpenDialog.h"
#include "ui/DisplayText.h"
#include "ui/Prompt.h"

using namespace segmora;

namespace {

QString U(const char *utf8) {
    return QString::fromUtf8(utf8);
}

// Closes whatever modal dialog is still up when a scripted answer ends, so a
// failed check inside it fails the test instead of hanging it.
struct CloseModalOnExit {
    ~CloseModalOnExit() {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    }
};

} // namespace

// Each test builds the whole program's windows against an INI file in a temporary folder, then
// works the main window's menu action and browse button as a user would.
class MainWindowDialogsTest : public QObject {
    Q_OBJECT

    QTemporaryDir Folder;
    // Owns the windows; reset in cleanup, so each test starts from a fresh program.
    std::unique_ptr<ProgramWindows> Windows;
    MainWindow *Window = nullptr;

    // Looks a control up among the main window's children by its object name.
    template <typename Control> Control *Find(const char *name) const {
        return Window->findChild<Control *>(QString::fromLatin1(name));
    }

    // The file types the open dialog offers, as its type list shows them;
    // the dialog is closed unanswered.
    QStringList OfferedTypes() {
        QStringList types;
        QTimer::singleShot(0, this, [&] {
            CloseModalOnExit guard;
            PreviewOpenDialog *dialog = nullptr;
            // The modal dialog may not be up yet when the queued call runs, so it waits. If it
            // fails, only the lambda returns, and the guard still closes whatever modal is up.
            QTRY_VERIFY((dialog = qobject_cast<PreviewOpenDialog *>(
                             QApplication::activeModalWidget())) != nullptr);
            auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            for (int i = 0; i < combo->count(); ++i)
                types << combo->itemText(i);
        });
        QTest::mouseClick(Find<QPushButton>("browseInputButton"), Qt::LeftButton);
        return types;
    }

    // Opens the file-types dialog from its menu item; edit runs with the
    // dialog shown and closes it.
    void EditFileTypes(const std::function<void(FileTypesDialog &dialog)> &edit) {
        QTimer::singleShot(0, this, [&] {
            CloseModalOnExit guard;
            FileTypesDialog *dialog = nullptr;
            QTRY_VERIFY((dialog = qobject_cast<FileTypesDialog *>(
                             QApplication::activeModalWidget())) != nullptr);
            edit(*dialog);
        });
        Find<QAction>("fileTypesAction")->trigger();
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Every box is answered with Ok. Settings go to test.INI inside the temporary folder, so each
    // test starts from defaults.
    void init() {
        QVERIFY(Folder.isValid());
        Prompt::setHandler([](const PromptRequest &) { return QMessageBox::Ok; });
        Windows =
            std::make_unique<ProgramWindows>(toNative(Folder.filePath(QStringLiteral("test.INI"))),
                                             QStringList{QStringLiteral("segmora")}, "segmora");
        Window = &Windows->mainWindow();
        Window->show();
        QVERIFY(QTest::qWaitForWindowExposed(Window));
    }

    void cleanup() {
        Windows.reset();
        Window = nullptr;
        Prompt::setHandler({});
    }

    // Six entries by default. Change with mask "abc" stores the completed "*.abc" and puts
    // "ABC(*.abc)" at list position 2, the first user type. The dialog opened at the main window's
    // position. Cancel then leaves the list exactly as it was.
    void fileTypesRebuildTheFilter() {
        const QStringList before = OfferedTypes();
        QCOMPARE(before.size(), 6);
        // "変更" with a new first type.
        QPoint dialogAt;
        EditFileTypes([&](FileTypesDialog &dialog) {
            dialogAt = dialog.pos();
            dialog.findChild<QLineEdit *>(QStringLiteral("type1NameEdit"))->setText(U("ABC"));
            dialog.findChild<QLineEdit *>(QStringLiteral("type1MaskEdit"))->setText(U("abc"));
            QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("changeButton")),
                              Qt::LeftButton);
        });
        QCOMPARE(dialogAt, Window->pos());
        QCOMPARE(Window->settings.UserType1Mask, std::string("*.abc"));
        const QStringList changed = OfferedTypes();
        QCOMPARE(changed[2], U("ABC(*.abc)"));
        QVERIFY(changed != before);

        // "中止" leaves everything as it was.
        EditFileTypes([&](FileTypesDialog &dialog) {
            dialog.findChild<QLineEdit *>(QStringLiteral("type2NameEdit"))->setText(U("XYZ"));
            QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("cancelButton")),
                              Qt::LeftButton);
        });
        QCOMPARE(OfferedTypes(), changed);
    }

    // The settings are set directly, and the file-types dialog is closed with Back so the entries
    // are made again. The open dialog starts on entry 3; the user moves down twice to entry 5 and
    // opens. The path, the folder and index 5 are stored, and the output folder is left as it was.
    void chosenFileStoresPathFolderAndIndex() {
        QVERIFY(QDir(Folder.path()).mkdir(QStringLiteral("nc")));
        const QString file = Folder.filePath(QStringLiteral("nc/part.abc"));
        // Opening write-only creates the empty file that the dialog will list.
        QFile(file).open(QIODevice::WriteOnly);
        Window->settings.UserType1Name = "ABC";
        Window->settings.UserType1Mask = "*.abc";
        // The dialog closed with "戻る" stores nothing; the types are made
        // again from the settings.
        EditFileTypes([](FileTypesDialog &dialog) {
            QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("backButton")),
                              Qt::LeftButton);
        });
        // A preset folder and a 1-based entry that the open dialog must start from.
        Window->settings.LastInputFolder = toNative(Folder.filePath(QStringLiteral("nc")));
        Window->settings.FilterIndex = 3;
        const QString outputFolder = Find<QLineEdit>("outputFolderEdit")->text();

        int shownEntry = 0;
        QString title;
        QTimer::singleShot(0, this, [&] {
            CloseModalOnExit guard;
            PreviewOpenDialog *dialog = nullptr;
            QTRY_VERIFY((dialog = qobject_cast<PreviewOpenDialog *>(
                             QApplication::activeModalWidget())) != nullptr);
            title = dialog->windowTitle();
            shownEntry = dialog->selectedFilterIndex();
            dialog->selectFile(file);
            // The user switches to "all files" (entry 5) before confirming.
            auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            QTest::keyClick(types, Qt::Key_Down);
            QTest::keyClick(types, Qt::Key_Down);
            // The file is selected again after the type switch, so the Open click confirms this
            // file under the new entry.
            dialog->selectFile(file);
            auto *buttons = dialog->findChild<QDialogButtonBox *>();
            QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
        });
        QTest::mouseClick(Find<QPushButton>("browseInputButton"), Qt::LeftButton);
        QCOMPARE(title, U("ﾌｧｲﾙ選択"));
        QCOMPARE(shownEntry, 3);
        QCOMPARE(Find<QLineEdit>("inputPathEdit")->text(), file);
        QCOMPARE(Window->settings.LastInputFolder, toNative(Folder.filePath(QStringLiteral("nc"))));
        // The stored index is the entry in force at confirmation, not the one the dialog opened
        // with.
        QCOMPARE(Window->settings.FilterIndex, 5);
        QCOMPARE(Find<QLineEdit>("outputFolderEdit")->text(), outputFolder);
    }
};

QTEST_MAIN(MainWindowDialogsTest)
#include "MainWindowDialogsTest.moc"
