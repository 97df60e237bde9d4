// The any-command page end to end: a typed hex command goes through the relay and
// engine to hart-sim and the device's answer frame comes back in hex; a text that
// is no whole number of hex bytes is refused with a hint and nothing is sent.

#include "FindPageRig.h"

#include "hart/data/HParameter.h"
#include "hart/pages/TabHartAnyCommand.h"
#include "hart/ui/kit/HButton.h"

#include <QtTest>

using namespace NavuHart;

class TstHartPageFindAnyCommand : public QObject {
    Q_OBJECT

    FindPageRig m_rig;

    TabHartAnyCommand *page() const { return m_rig.page<TabHartAnyCommand>(Tab::PageAnyCommand); }

    void type(const QString &text)
    {
        page()->requestText()->setValue(text);
        page()->onInputChanged();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_rig.start({QStringLiteral("0:7:1234:000010")}));
        QVERIFY(page());
        QVERIFY(m_rig.choose(0));
    }

    void cleanupTestCase() { m_rig.stop(); }

    void normalised_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("spaces and case") << "0d 00"
                                         << "0D00";
        QTest::newRow("odd stays odd") << "abc"
                                       << "ABC";
    }

    void normalised()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        type(typed);
        QCOMPARE(page()->requestText()->value(), stored);
    }

    // Command 13 without data: the engine frames it for the chosen device and the
    // answer frame (delimiter, address, command, count, status, tag...) is shown.
    void commandAndAnswer()
    {
        const int before = m_rig.requests().size();
        type(QStringLiteral("0d 00"));
        QSignalSpy sent(page(), &TabHartAnyCommand::SgnBtnSendAnyClicked);
        page()->sendButton()->click();
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sent.at(0).at(0).toString(), QStringLiteral("0D00"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_rig.requests(13, before).isEmpty(), FindPageRig::EventMs);
        QCOMPARE(m_rig.requests(13, before).first().data, QString());
        QTRY_VERIFY_WITH_TIMEOUT(!page()->answerText()->value().isEmpty(), FindPageRig::EventMs);
        const QString answer = page()->answerText()->value();
        QVERIFY2(answer.startsWith(QStringLiteral("86")), qPrintable(answer));
        QCOMPARE(answer.mid(12, 2), QStringLiteral("0D"));
        // Tag "SIM TAG" packed by hand, right after the two status bytes.
        QCOMPARE(answer.mid(20, 12), QStringLiteral("4C93605011E0"));
        QCOMPARE(answer, answer.toUpper());
        m_rig.screenshot(Tab::PageAnyCommand, QStringLiteral("anycommand"));
    }

    // The data bytes after the command and count reach the device as typed.
    void commandWithData()
    {
        const int before = m_rig.requests().size();
        type(QStringLiteral("26 01 05"));
        page()->sendButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!m_rig.requests(38, before).isEmpty(), FindPageRig::EventMs);
        QCOMPARE(m_rig.requests(38, before).first().data, QStringLiteral("05"));
    }

    void refused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("hint");
        QTest::newRow("odd length") << "0D0"
                                    << "нечётное";
        QTest::newRow("not hex") << "0D0G"
                                 << "недопустимый символ G";
        QTest::newRow("cyrillic") << QString::fromUtf8("0DА0") << QString::fromUtf8("недопустимый символ А");
        QTest::newRow("command alone") << "0D"
                                       << "не менее 4";
        QTest::newRow("empty") << ""
                               << "не менее 4";
    }

    void refused()
    {
        QFETCH(QString, typed);
        QFETCH(QString, hint);
        m_rig.closeMessages();
        type(typed);
        QSignalSpy sent(page(), &TabHartAnyCommand::SgnBtnSendAnyClicked);
        const int before = m_rig.requests().size();
        page()->sendButton()->click();
        QCOMPARE(sent.count(), 0);
        QTRY_VERIFY(!m_rig.messages().filter(hint).isEmpty());
        m_rig.closeMessages();
        QVERIFY(FindPageRig::passes(2));
        QCOMPARE(m_rig.requests().size(), before);
    }
};

QTEST_MAIN(TstHartPageFindAnyCommand)
#include "tst_hartpage_find_anycommand.moc"
