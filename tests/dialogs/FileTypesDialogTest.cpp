/*
 * Drives the file-types dialog the way a user would, reaching its controls through their object
 * names, and checks its fixed layout and tab order, where it is placed, how its fields are
 * refilled, Cancel, Back and Change, mask completion and the characters refused while typing. Each
 * test starts with default settings, a shown owner window and a new dialog built on the fixture's
 * settings member. The dialog writes into that member, and the tests read it back. Prompt boxes
 * are recorded in Boxes and answered with Ok at once, so a test can check what would have been
 * shown without blocking.
 */
#include "dialogs/FileTypesDialog.h"

#include <vector>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include "dialogs/DialogTexts.h"
#include "engine/Text.h"
#include "settings/OpenFilter.h"
#include "settings/Settings.h"
#include "ui/DisplayText.h"
#include "ui/Prompt.h"

using namespace segmora;

namespace {

// Widget texts are compared as QString, so the UTF-8 literals, including the Japanese ones, are
// decoded as UTF-8 rather than Latin-1.
QString U(const char *utf8) {
    return QString::fromUtf8(utf8);
}
// The settings fields hold UTF-8 in std::string; this overload lets them be compared with widget
// texts.
QString U(const std::string &utf8) {
    return QString::fromUtf8(utf8.c_str());
}

} // namespace

class FileTypesDialogTest : public QObject {
    Q_OBJECT

    SettingsFields settings;
    // Every prompt the dialog raised since init, in order. A test may also clear it partway
    // through to count the boxes of one step.
    std::vector<PromptRequest> Boxes;
    // The dialog's parent window. The placement tests expect the dialog at this window's position.
    QWidget *owner = nullptr;
    // Owned by owner through Qt's parent chain, so it is never deleted on its own.
    FileTypesDialog *Dialog = nullptr;

    // Fields are refilled from settings at each showing, so a test must change settings before
    // calling this.
    void ShowDialog() {
        Dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(Dialog));
    }

    // The dialog's controls, found by their names as a user's clicks find
    // them.
    QLineEdit *Edit(const char *name) const {
        // A control whose object name differs from the one asked for is not found and comes back
        // as nullptr.
        return Dialog->findChild<QLineEdit *>(QString::fromLatin1(name));
    }
    QLabel *Label(const char *name) const {
        return Dialog->findChild<QLabel *>(QString::fromLatin1(name));
    }
    QPushButton *Button(const char *name) const {
        return Dialog->findChild<QPushButton *>(QString::fromLatin1(name));
    }

private slots:
    // Test mode sends QStandardPaths' writable locations to test folders, so nothing a test stores
    // reaches the user's own files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Fresh default settings and an empty box list for each test, so no test sees another's edits.
    void init() {
        settings = DefaultSettings();
        Boxes.clear();
        // Every box is recorded and answered with Ok, so no modal message box ever waits for
        // input.
        Prompt::setHandler([this](const PromptRequest &request) {
            Boxes.push_back(request);
            return QMessageBox::Ok;
        });
        // The owner is placed away from the origin and is exposed before the dialog exists, so
        // "placed on the owner" can be told apart from a default position.
        owner = new QWidget;
        owner->resize(500, 400);
        owner->move(120, 90);
        owner->show();
        QVERIFY(QTest::qWaitForWindowExposed(owner));
        // Created hidden; each test shows it through ShowDialog after setting up what it needs.
        Dialog = new FileTypesDialog(settings, owner);
    }

    void cleanup() {
        delete owner; // and the dialog with it
        owner = nullptr;
        // The dialog went with its owner, so this pointer would dangle.
        Dialog = nullptr;
        // The handler captures this fixture, so it is removed before the fixture could outlive it.
        Prompt::setHandler({});
    }

    // Checks a fixed 379x173 window (minimum equal to maximum, so it cannot be resized), no close
    // button or system menu, modality, the exact geometry of each control and the tab order.
    void layout() {
        ShowDialog();
        QCOMPARE(Dialog->windowTitle(), U(Text(TextId::FileTypesCaption)));
        QCOMPARE(Dialog->size(), QSize(379, 173));
        QCOMPARE(Dialog->minimumSize(), Dialog->maximumSize());
        QVERIFY(!(Dialog->windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(Dialog->windowFlags() & Qt::WindowSystemMenuHint));
        QVERIFY(Dialog->isModal());

        const struct {
            QWidget *Control;
            QRect Bounds;
        } controls[] = {
            {Edit("type1NameEdit"), QRect(16, 32, 233, 20)},
            {Edit("type1MaskEdit"), QRect(256, 32, 105, 20)},
            {Edit("type2NameEdit"), QRect(16, 80, 233, 20)},
            {Edit("type2MaskEdit"), QRect(256, 80, 97, 20)},
            {Button("changeButton"), QRect(64, 128, 113, 25)},
            {Button("cancelButton"), QRect(208, 128, 57, 25)},
            {Button("backButton"), QRect(288, 128, 65, 25)},
        };
        // The bounds are relative to the dialog's client area, the same frame that geometry()
        // reports in.
        for (const auto &control : controls)
            QCOMPARE(control.Control->geometry(), control.Bounds);
        // The first field has the focus; Tab walks the table's order and
        // comes back round.
        QTRY_COMPARE(QApplication::focusWidget(), controls[0].Control);
        // i runs one past the last index, so the seventh Tab must wrap back to controls[0]: Tab 1
        // reaches type1MaskEdit, and so on until Tab 7 returns to type1NameEdit.
        for (size_t i = 1; i <= std::size(controls); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), controls[i % std::size(controls)].Control);
        }

        // Each caption sits above its own edit.
        const std::pair<QLabel *, QLineEdit *> labels[] = {
            {Label("type1NameLabel"), Edit("type1NameEdit")},
            {Label("type1MaskLabel"), Edit("type1MaskEdit")},
            {Label("type2NameLabel"), Edit("type2NameEdit")},
            {Label("type2MaskLabel"), Edit("type2MaskEdit")}};
        for (const auto &[label, edit] : labels) {
            QCOMPARE(label->geometry().left(), edit->geometry().left());
            // QRect::bottom() is top+height-1, so bottom()+1 is the first row below the label. The
            // edit must start 3 px lower. For the type-1 row, whose edit top is 32, the label's
            // bottom must be 28.
            QCOMPARE(label->geometry().bottom() + 1 + 3, edit->geometry().top());
            QVERIFY(label->geometry().top() >= 0);
            // The caption fits its label (nothing clipped).
            QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(label->text()));
        }
        // Spot checks that the texts come from the text table. The type-2 mask caption uses the
        // shared MaskLabel id.
        QCOMPARE(Label("type1NameLabel")->text(), U(Text(TextId::Type1NameLabel)));
        QCOMPARE(Label("type2MaskLabel")->text(), U(Text(TextId::MaskLabel)));
        QCOMPARE(Button("cancelButton")->text(), U(Text(TextId::CancelButton)));
    }

    // The dialog is dragged away and then hidden with Back. It must still open on the owner's new
    // position, so the position is worked out again at each showing and not remembered.
    void placedOnOwnerAtEveryShowing() {
        ShowDialog();
        QCOMPARE(Dialog->pos(), owner->pos());
        Dialog->move(10, 10);
        Button("backButton")->click();
        QVERIFY(!Dialog->isVisible());
        owner->move(300, 200);
        // A move goes through the window system and may land later, so the test waits for it.
        QTRY_COMPARE(owner->pos(), QPoint(300, 200));
        ShowDialog();
        QCOMPARE(Dialog->pos(), QPoint(300, 200));
    }

    // Settings changed before showing appear in the fields. The default type-2 mask is "*.*".
    void fieldsRefilledAtEveryShowing() {
        settings.UserType1Name = "ABC";
        settings.UserType1Mask = "*.abc";
        ShowDialog();
        QCOMPARE(Edit("type1NameEdit")->text(), U("ABC"));
        QCOMPARE(Edit("type1MaskEdit")->text(), U("*.abc"));
        QCOMPARE(Edit("type2NameEdit")->text(), U(settings.UserType2Name));
        QCOMPARE(Edit("type2MaskEdit")->text(), U("*.*"));
        // An edit abandoned with "戻る" is gone at the next showing.
        Edit("type1NameEdit")->setText(U("XYZ"));
        // Back hides the dialog without storing, so the settings keep "ABC".
        QTest::mouseClick(Button("backButton"), Qt::LeftButton);
        QVERIFY(!Dialog->isVisible());
        QCOMPARE(settings.UserType1Name, std::string("ABC"));
        ShowDialog();
        QCOMPARE(Edit("type1NameEdit")->text(), U("ABC"));
    }

    // The fields are read while the dialog is already hidden, so Cancel puts the stored values
    // back into them at once, and none of the four settings change.
    void cancelRestoresStoredValues() {
        const SettingsFields before = settings;
        ShowDialog();
        for (QLineEdit *field : {Edit("type1NameEdit"), Edit("type1MaskEdit"),
                                 Edit("type2NameEdit"), Edit("type2MaskEdit")})
            field->setText(U("edited"));
        QTest::mouseClick(Button("cancelButton"), Qt::LeftButton);
        QVERIFY(!Dialog->isVisible());
        QCOMPARE(Edit("type1NameEdit")->text(), U(before.UserType1Name));
        QCOMPARE(Edit("type1MaskEdit")->text(), U(before.UserType1Mask));
        QCOMPARE(Edit("type2NameEdit")->text(), U(before.UserType2Name));
        QCOMPARE(Edit("type2MaskEdit")->text(), U(before.UserType2Mask));
        QCOMPARE(settings.UserType1Name, before.UserType1Name);
        QCOMPARE(settings.UserType1Mask, before.UserType1Mask);
        QCOMPARE(settings.UserType2Name, before.UserType2Name);
        QCOMPARE(settings.UserType2Mask, before.UserType2Mask);
    }

    // When the fields are emptied and Change is clicked, each name takes its type's default and
    // each mask becomes "*.*". The dialog is accepted and no box is raised.
    void changeCompletesEmptyFields() {
        ShowDialog();
        for (QLineEdit *field : {Edit("type1NameEdit"), Edit("type1MaskEdit"),
                                 Edit("type2NameEdit"), Edit("type2MaskEdit")})
            field->clear();
        QTest::mouseClick(Button("changeButton"), Qt::LeftButton);
        QVERIFY(!Dialog->isVisible());
        QCOMPARE(Dialog->result(), int(QDialog::Accepted));
        // The edit shows the dialog-text default; the stored names are compared with their literal
        // default texts.
        QCOMPARE(Edit("type1NameEdit")->text(), U(dialogtexts::EmptyName1));
        QCOMPARE(Edit("type1MaskEdit")->text(), U("*.*"));
        QCOMPARE(U(settings.UserType1Name), U("ﾕｰｻﾞ定義1"));
        QCOMPARE(U(settings.UserType2Name), U("ﾕｰｻﾞ定義2"));
        QCOMPARE(settings.UserType1Mask, std::string("*.*"));
        QCOMPARE(settings.UserType2Mask, std::string("*.*"));
        QVERIFY(Boxes.empty());
    }

    // Traced rules: a bare extension gains "*." ("nc2" becomes "*.nc2"); a mask starting with "."
    // or holding a "." without "*." gains "*" ("a.nc2" becomes "*a.nc2"); any mask that already
    // holds "*." is kept ("x*.y"). Trailing blanks and full-width letters are left as typed.
    void masksCompleted_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bare extension") << "nc2"
                                        << "*.nc2";
        QTest::newRow("leading dot") << ".nc2"
                                     << "*.nc2";
        QTest::newRow("name and extension") << "a.nc2"
                                            << "*a.nc2";
        QTest::newRow("complete mask") << "*.nc2"
                                       << "*.nc2";
        QTest::newRow("star dot inside") << "x*.y"
                                         << "x*.y";
        QTest::newRow("trailing blank kept") << "nc2 "
                                             << "*.nc2 ";
        QTest::newRow("japanese") << QString::fromUtf8("ＮＣ") << QString::fromUtf8("*.ＮＣ");
    }

    // Enter completes only the focused mask field. Change completes again and then stores.
    void masksCompleted() {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        // Both names are set and non-empty, so Change has no empty name to fill with a default,
        // and the name checked at the end is the one typed here.
        settings.UserType1Name = "first";
        settings.UserType2Name = "second";
        ShowDialog();

        // Enter in the first mask field completes it and moves to "変更";
        // the dialog stays open.
        Edit("type1MaskEdit")->setFocus();
        QTRY_VERIFY(Edit("type1MaskEdit")->hasFocus());
        Edit("type1MaskEdit")->setText(typed);
        QTest::keyClick(Edit("type1MaskEdit"), Qt::Key_Return);
        QCOMPARE(Edit("type1MaskEdit")->text(), expected);
        QTRY_VERIFY(Button("changeButton")->hasFocus());
        QVERIFY(Dialog->isVisible());
        // Still the default from DefaultSettings: Enter alone stores nothing.
        QCOMPARE(settings.UserType1Mask, std::string("*.*")); // not stored yet

        // "変更" completes the second one and stores both.
        Edit("type2MaskEdit")->setText(typed);
        QTest::mouseClick(Button("changeButton"), Qt::LeftButton);
        QCOMPARE(Edit("type2MaskEdit")->text(), expected);
        QCOMPARE(U(settings.UserType2Mask), expected);
        QCOMPARE(U(settings.UserType2Name), U("second"));
        // (The first field went through the completion twice, Enter and
        // "変更": a mask without "*." gains another "*" each time.)
        QCOMPARE(U(settings.UserType1Mask),
                 expected.contains(U("*.")) ? expected : U("*") + expected);
        // The stored values are what the filter is rebuilt from.
        const std::vector<FilterEntry> filter =
            OpenFilterEntries(settings.UserType1Name, settings.UserType1Mask,
                              settings.UserType2Name, settings.UserType2Mask);
        QCOMPARE(U(filter[3].Display), U("second(") + expected + U(")"));
        QCOMPARE(filter[3].Patterns, std::vector<std::string>{expected.toStdString()});
    }

    // Enter on an empty mask field does nothing. Enter on a name field only moves the focus to
    // Change. Escape does not close the dialog. Return on the focused Change button accepts it.
    void enterInFields() {
        ShowDialog();
        // Empty mask field: nothing happens, the focus stays, nothing closes.
        Edit("type2MaskEdit")->clear();
        Edit("type2MaskEdit")->setFocus();
        QTRY_VERIFY(Edit("type2MaskEdit")->hasFocus());
        QTest::keyClick(Edit("type2MaskEdit"), Qt::Key_Return);
        QVERIFY(Edit("type2MaskEdit")->hasFocus());
        QVERIFY(Edit("type2MaskEdit")->text().isEmpty());
        QVERIFY(Dialog->isVisible());

        // Name fields: Enter moves to "変更" and changes nothing.
        for (QLineEdit *name : {Edit("type1NameEdit"), Edit("type2NameEdit")}) {
            name->setText(U("nc2"));
            name->setFocus();
            QTRY_VERIFY(name->hasFocus());
            // The name fields get keypad Enter and the mask fields Return, so both keys are
            // exercised.
            QTest::keyClick(name, Qt::Key_Enter);
            QTRY_VERIFY(Button("changeButton")->hasFocus());
            QCOMPARE(name->text(), U("nc2"));
            QVERIFY(Dialog->isVisible());
        }
        // Escape does not close it either; Enter on the focused button does.
        QTest::keyClick(Button("changeButton"), Qt::Key_Escape);
        QVERIFY(Dialog->isVisible());
        QTest::keyClick(Button("changeButton"), Qt::Key_Return);
        QVERIFY(!Dialog->isVisible());
        // The last name typed in the loop is stored. The type-2 mask left empty is stored without
        // raising any box.
        QCOMPARE(settings.UserType1Name, std::string("nc2"));
        QVERIFY(Boxes.empty());
    }

    // The refused set is "/:,;?<>|". The passing samples cover the star, dot, backslash, blank,
    // letters, digits and parentheses. Iterating a std::string skips its terminating NUL.
    void maskKeyFilter_data() {
        QTest::addColumn<QChar>("typed");
        QTest::addColumn<bool>("refused");
        for (char c : std::string("/:,;?<>|"))
            QTest::addRow("refused %c", c) << QChar::fromLatin1(c) << true;
        for (char c : std::string("*.\\ aZ9()"))
            QTest::addRow("passes '%c'", c) << QChar::fromLatin1(c) << false;
    }

    // In both mask fields a refused character leaves the text unchanged and raises one Critical,
    // Ok-only box parented to the dialog. A passing character is appended with no box.
    void maskKeyFilter() {
        QFETCH(QChar, typed);
        QFETCH(bool, refused);
        ShowDialog();
        for (QLineEdit *field : {Edit("type1MaskEdit"), Edit("type2MaskEdit")}) {
            Boxes.clear();
            field->setText(U("nc"));
            field->setFocus();
            QTRY_VERIFY(field->hasFocus());
            QTest::keyClicks(field, QString(typed));
            if (refused) {
                QCOMPARE(field->text(), U("nc"));
                QCOMPARE(Boxes.size(), size_t(1));
                QCOMPARE(Boxes[0].text, U("この文字は拡張子に使えません。\n/:,;?<>|"));
                QCOMPARE(Boxes[0].caption, U("確認"));
                QCOMPARE(Boxes[0].icon, QMessageBox::Critical);
                QVERIFY(!Boxes[0].yesNo);
                QCOMPARE(Boxes[0].parent, static_cast<QWidget *>(Dialog));
            } else {
                QCOMPARE(field->text(), U("nc") + typed);
                QVERIFY(Boxes.empty());
            }
            // Backspace always works.
            QTest::keyClick(field, Qt::Key_Backspace);
            QCOMPARE(field->text(), refused ? U("n") : U("nc"));
            // Backspace itself never adds a box.
            QVERIFY(Boxes.size() <= 1);
        }
        // Names refuse only "|" (with a box of their own); the mask's other
        // characters pass.
        for (QLineEdit *field : {Edit("type1NameEdit"), Edit("type2NameEdit")}) {
            Boxes.clear();
            field->setText(U("A"));
            field->setFocus();
            QTRY_VERIFY(field->hasFocus());
            // The "B" that follows shows that typing goes on normally after a refusal: "A|B"
            // leaves "AB".
            QTest::keyClicks(field, QString(typed) + U("B"));
            if (typed == QLatin1Char('|')) {
                QCOMPARE(field->text(), U("AB"));
                QCOMPARE(Boxes.size(), size_t(1));
                QCOMPARE(Boxes[0].text, U("この文字は表示名に使えません。\n|"));
                QCOMPARE(Boxes[0].caption, U("確認"));
                QCOMPARE(Boxes[0].icon, QMessageBox::Critical);
                QCOMPARE(Boxes[0].parent, static_cast<QWidget *>(Dialog));
            } else {
                QCOMPARE(field->text(), U("A") + typed + U("B"));
                QVERIFY(Boxes.empty());
            }
        }
    }
};

QTEST_MAIN(FileTypesDialogTest)
#include "FileTypesDialogTest.moc"
