// The two dialogs on the main window: its menu item and its file button, wired
// as the program wires them.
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

#include "dialogs/FileTypesDialog.h"
#include "dialogs/PreviewOpenDialog.h"
#include "mainwindow/MainWindow.h"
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

class MainWindowDialogsTest : public QObject {
    Q_OBJECT

    QTemporaryDir Folder;
    std::unique_ptr<MainWindow> Window;
    std::unique_ptr<FileTypesDialog> Dialog;

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init() {
        QVERIFY(Folder.isValid());
        Prompt::setHandler([](const PromptRequest &) { return QMessageBox::Ok; });
        Window = std::make_unique<MainWindow>(toNative(Folder.filePath(QStringLiteral("test.INI"))),
                                              QStringList{QStringLiteral("segmora")});
        Dialog = std::make_unique<FileTypesDialog>(Window->settings, Window.get());
        Window->plugins.fileTypesDialog = [this] { Dialog->exec(); };
        Window->plugins.openDialog =
            [](QWidget *parent, const OpenFileRequest &request) -> std::optional<OpenFileResult> {
            PreviewOpenDialog dialog(parent, request.filter, request.initialFolder,
                                     request.filterIndex, request.title, request.defaultExtension);
            if (dialog.exec() != QDialog::Accepted || dialog.selectedPath().isEmpty())
                return std::nullopt;
            return OpenFileResult{dialog.selectedPath(), dialog.selectedFilterIndex()};
        };
        Window->show();
        QVERIFY(QTest::qWaitForWindowExposed(Window.get()));
    }

    void cleanup() {
        Dialog.reset();
        Window.reset();
        Prompt::setHandler({});
    }

    void fileTypesRebuildTheFilter() {
        const std::string before = Window->openFilter;
        // "変更" with a new first type.
        QTimer::singleShot(0, this, [this] {
            CloseModalOnExit guard;
            QTRY_VERIFY(Dialog->isVisible());
            QCOMPARE(Dialog->pos(), Window->pos());
            Dialog->findChild<QLineEdit *>(QStringLiteral("type1NameEdit"))->setText(U("ABC"));
            Dialog->findChild<QLineEdit *>(QStringLiteral("type1MaskEdit"))->setText(U("abc"));
            QTest::mouseClick(Dialog->findChild<QPushButton *>(QStringLiteral("changeButton")),
                              Qt::LeftButton);
        });
        Window->fileTypesAction->trigger();
        QVERIFY(!Dialog->isVisible());
        QVERIFY(QString::fromStdString(Window->openFilter).contains(U("|ABC(*.abc)|*.abc|")));
        QCOMPARE(Window->settings.UserType1Mask, std::string("*.abc"));

        // "中止" leaves everything as it was.
        const std::string changed = Window->openFilter;
        QTimer::singleShot(0, this, [this] {
            CloseModalOnExit guard;
            QTRY_VERIFY(Dialog->isVisible());
            Dialog->findChild<QLineEdit *>(QStringLiteral("type2NameEdit"))->setText(U("XYZ"));
            QTest::mouseClick(Dialog->findChild<QPushButton *>(QStringLiteral("cancelButton")),
                              Qt::LeftButton);
        });
        Window->fileTypesAction->trigger();
        QCOMPARE(Window->openFilter, changed);
        QVERIFY(Window->openFilter != before);
    }

    void chosenFileStoresPathFolderAndIndex() {
        QVERIFY(QDir(Folder.path()).mkdir(QStringLiteral("nc")));
        const QString file = Folder.filePath(QStringLiteral("nc/part.abc"));
        QFile(file).open(QIODevice::WriteOnly);
        Window->settings.UserType1Name = "ABC";
        Window->settings.UserType1Mask = "*.abc";
        Window->plugins.fileTypesDialog = {};
        Window->editFileTypes(); // no dialog plugged: only the rebuild
        Window->settings.LastInputFolder = toNative(Folder.filePath(QStringLiteral("nc")));
        Window->settings.FilterIndex = 3;
        const QString outputFolder = Window->outputFolderEdit->text();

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
            dialog->selectFile(file);
            auto *buttons = dialog->findChild<QDialogButtonBox *>();
            QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
        });
        QTest::mouseClick(Window->browseInputButton, Qt::LeftButton);
        QCOMPARE(title, U("ﾌｧｲﾙ選択"));
        QCOMPARE(shownEntry, 3);
        QCOMPARE(Window->inputPathEdit->text(), file);
        QCOMPARE(Window->settings.LastInputFolder, toNative(Folder.filePath(QStringLiteral("nc"))));
        QCOMPARE(Window->settings.FilterIndex, 5);
        QCOMPARE(Window->outputFolderEdit->text(), outputFolder);
    }
};

QTEST_MAIN(MainWindowDialogsTest)
#include "MainWindowDialogsTest.moc"
