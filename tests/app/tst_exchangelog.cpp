/*
 * Checks a text log that holds a limited number of lines: which lines survive trimming, the colour
 * of each kind of entry, clearing, and the cursor position. QtTest calls initTestCase() once
 * before the tests, and runs a test once per row of its matching _data() function. Each test run
 * builds its own log, so no entries carry over.
 */
#include "app/HTextLog.h"
#include "framework/StyleSet.h"

#include <QApplication>
#include <QTextBlock>
#include <QtTest>

namespace {
// Splitting an empty text yields one empty string, so an empty log counts as one line here, not
// zero.
QStringList lines(const HTextLog &log)
{
    return log.toPlainText().split(QLatin1Char('\n'));
}
} // namespace

class TestExchangeLog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { StyleSet::create(); }
    void keepsTheNewestLines_data();
    void keepsTheNewestLines();
    void entriesAreColouredByKind_data();
    void entriesAreColouredByKind();
    void clearThenOneEntry();
    void readOnlyAndCursorAtStart();
};

void TestExchangeLog::keepsTheNewestLines_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("linesPerEntry");
    QTest::addColumn<int>("kept");
    QTest::addColumn<QString>("first");

    QTest::newRow("50 fit") << 50 << 1 << 50 << QStringLiteral("e1");
    // The 51st line cuts the log to the newest 45: 51 - 45 + 1 = 7, so e7 comes first.
    QTest::newRow("51st trims to 45") << 51 << 1 << 45 << QStringLiteral("e7");
    // From 45 lines at entry 51, the log reaches 50 at entry 56; entry 57 trims again, leaving e13
    // to e57.
    QTest::newRow("trimmed again at 51") << 57 << 1 << 45 << QStringLiteral("e13");
    QTest::newRow("trimmed twice") << 58 << 1 << 46 << QStringLiteral("e13");
    // An entry of three lines (HTML line breaks) counts three.
    QTest::newRow("multi-line entries") << 17 << 3 << 45 << QStringLiteral("e3");
}

void TestExchangeLog::keepsTheNewestLines()
{
    QFETCH(int, entries);
    QFETCH(int, linesPerEntry);
    QFETCH(int, kept);
    QFETCH(QString, first);

    HTextLog log;
    for (int i = 1; i <= entries; ++i) {
        QString text = QStringLiteral("e%1").arg(i);
        // Starts at 1 because the entry's own text is its first line; three lines end in e17.2 for
        // entry 17.
        for (int l = 1; l < linesPerEntry; ++l)
            text += QStringLiteral("<br>e%1.%2").arg(i).arg(l);
        log.appendInfo(text);
    }
    const QStringList shown = lines(log);
    QCOMPARE(shown.size(), kept);
    QCOMPARE(shown.first(), first);
    const QString last = linesPerEntry > 1 ? QStringLiteral("e%1.%2").arg(entries).arg(linesPerEntry - 1)
                                           : QStringLiteral("e%1").arg(entries);
    QCOMPARE(shown.last(), last);
}

void TestExchangeLog::entriesAreColouredByKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("received") << 0 << QColor(Qt::red);
    QTest::newRow("sent") << 1 << QColor(Qt::blue);
    QTest::newRow("info") << 2 << QColor(QStringLiteral("#4c565e"));
}

void TestExchangeLog::entriesAreColouredByKind()
{
    QFETCH(int, kind);
    QFETCH(QColor, colour);
    HTextLog log;
    const QString frame = QStringLiteral("0x82A1 <b>&amp;");
    if (kind == 0)
        log.appendReceived(frame);
    else if (kind == 1)
        log.appendSent(frame);
    else
        log.appendInfo(frame);
    // The entry's HTML is interpreted: tags vanish, entities are resolved.
    QCOMPARE(log.toPlainText(), QStringLiteral("0x82A1 &"));
    // The colour is read from the first text fragment, which exists because the text comparison
    // above has passed.
    const QTextBlock block = log.document()->firstBlock();
    const QTextCharFormat format = block.begin().fragment().charFormat();
    QCOMPARE(format.foreground().color(), colour);
}

void TestExchangeLog::clearThenOneEntry()
{
    HTextLog log;
    // Sixty entries exceed the 50-line limit, so clear() meets a log that has already been
    // trimmed.
    for (int i = 0; i < 60; ++i)
        log.appendSent(QStringLiteral("x%1").arg(i));
    log.clear();
    log.appendReceived(QStringLiteral("only"));
    QCOMPARE(lines(log), QStringList{QStringLiteral("only")});
}

void TestExchangeLog::readOnlyAndCursorAtStart()
{
    HTextLog log;
    QVERIFY(log.isReadOnly());
    // The 51st entry triggers a trim, so the cursor must stay at 0 through both appending and
    // removal.
    for (int i = 0; i < 51; ++i)
        log.appendInfo(QStringLiteral("line %1").arg(i));
    QCOMPARE(log.textCursor().position(), 0);
}

QTEST_MAIN(TestExchangeLog)
#include "tst_exchangelog.moc"
