#include "ui/LineList.h"

#include <QTest>

using namespace segmora;

class LineListTest : public QObject {
    Q_OBJECT
private slots:
    // Lines come back as they went in, empty ones and ones of any length
    // included, however they were added.
    void holdsTheLinesAsAdded() {
        const QStringList lines = {QStringLiteral("O1000"), QString(), QStringLiteral("ﾃﾞｰﾀ 変更"),
                                   QString(70000, QLatin1Char('x')), QString()};
        LineList one;
        for (const QString &line : lines)
            one.append(line);
        const LineList converted = lines;
        LineList joined = QStringList(lines.mid(0, 2));
        joined.append(LineList(lines.mid(2)));
        for (const LineList *list : std::initializer_list<const LineList *>{&one, &converted, &joined}) {
            QCOMPARE(list->size(), lines.size());
            QCOMPARE(list->toStringList(), lines);
            for (qsizetype i = 0; i < lines.size(); ++i)
                QCOMPARE(list->lengthOf(i), lines[i].size());
        }
        QCOMPARE(one.join(QLatin1Char('\n')), lines.join(QLatin1Char('\n')));
        QCOMPARE(LineList().join(QLatin1Char('\n')), QString());
        QCOMPARE(one.mid(3, 10), lines.mid(3));
        QCOMPARE(one.mid(-2, 1), QStringList());
    }

    // A copy shares the lines until one of the two is changed; then the
    // other keeps what it had.
    void aCopyKeepsItsLines() {
        LineList log = QStringList{QStringLiteral("A"), QStringLiteral("B")};
        const LineList handed = log;
        QVERIFY(handed.sharesWith(log));
        log.append(QStringLiteral("C"));
        QVERIFY(!handed.sharesWith(log));
        QCOMPARE(handed.toStringList(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
        QCOMPARE(log.size(), qsizetype(3));
        log.clear();
        QVERIFY(log.isEmpty());
        QCOMPARE(handed.at(1), QStringLiteral("B"));
    }
};

QTEST_GUILESS_MAIN(LineListTest)
#include "LineListTest.moc"
