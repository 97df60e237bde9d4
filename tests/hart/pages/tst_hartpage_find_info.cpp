// The device information page end to end: the chosen device read through the relay
// and engine from hart-sim, its information written back and read again (frames from
// hart-sim's log against bytes packed by hand from the HART rules), and every text
// or date the device can't keep refused with a message before anything is sent.

#include "FindPageRig.h"

#include "hart/data/HParameter.h"
#include "hart/pages/TabHartInfo.h"
#include "hart/ui/kit/EditField.h"
#include "hart/ui/kit/HButton.h"

#include <QApplication>
#include <QLineEdit>
#include <QtTest>

using namespace NavuHart;

class TstHartPageFindInfo : public QObject {
    Q_OBJECT

    FindPageRig m_rig;

    TabHartInfo *info() const { return m_rig.page<TabHartInfo>(Tab::PageInfo); }
    // The text box of the "Кол-во преамбул" row.
    QLineEdit *preamblesLine() const
    {
        for (EditField *f : info()->findChildren<EditField *>()) {
            if (f->parameter() == info()->preambles() && f->editor())
                return f->editor()->findChild<QLineEdit *>();
        }
        return nullptr;
    }

    // The device's texts as the page shows them, the flags last.
    QStringList shown() const
    {
        QStringList out{info()->tag()->value(),     info()->descriptor()->value(),
                        info()->date()->value(),    info()->message()->value(),
                        info()->longTag()->value(), QString::number(info()->preambles()->value())};
        for (int i = 0; i < 6; ++i)
            out << QString::number(info()->flag(i)->value());
        return out;
    }

    void choose(int address) { QVERIFY(m_rig.choose(address)); }

    // Where the keyboard is, what an editor holds and what is on the screen, for a failed check.
    QString focusState(const QLineEdit *line) const
    {
        auto name = [](const QWidget *w) {
            return w ? QString::fromLatin1(w->metaObject()->className()) : QStringLiteral("none");
        };
        return QStringLiteral("focus %1, active window %2, editor \"%3\", exchange %4, boxes [%5]")
            .arg(name(QApplication::focusWidget()), name(QApplication::activeWindow()), line->text(),
                 Tab::isExchangeLocked() ? QStringLiteral("locked") : QStringLiteral("free"),
                 m_rig.messages().join(QStringLiteral(" | ")));
    }

    void fill(const QString &tag, const QString &descriptor, const QString &date, const QString &message,
              const QString &longTag)
    {
        info()->tag()->setValue(tag);
        info()->descriptor()->setValue(descriptor);
        info()->date()->setValue(date);
        info()->message()->setValue(message);
        info()->longTag()->setValue(longTag);
        // As the editors apply them: the user's edits.
        for (HParameter *p :
             {static_cast<HParameter *>(info()->tag()), static_cast<HParameter *>(info()->descriptor()),
              static_cast<HParameter *>(info()->date()), static_cast<HParameter *>(info()->message()),
              static_cast<HParameter *>(info()->longTag())})
            p->markEdited();
    }

private slots:
    void initTestCase()
    {
        // The device at 1 answers its tag, descriptor and date as zero bytes and fails
        // the read of its message.
        QVERIFY(
            m_rig.start({QStringLiteral("0:7:1234:000010"), QStringLiteral("1:7:1234:000011")},
                        {QStringLiteral("--answer"), QStringLiteral("1:13:") + QString(42, QLatin1Char('0')),
                         QStringLiteral("--answer"), QStringLiteral("1:12::64")}));
        QVERIFY(info());
        choose(0);
    }

    void cleanupTestCase() { m_rig.stop(); }

    // What hart-sim's device holds at start, as read by the engine's re-poll.
    void readShowsTheDevice()
    {
        QTRY_COMPARE_WITH_TIMEOUT(info()->tag()->value(), QStringLiteral("SIM TAG "), FindPageRig::EventMs);
        QCOMPARE(shown(), (QStringList{"SIM TAG ", "HART SIMULATOR", "14/07/2024", "SIMULATED FIELD DEVICE",
                                       "SIMULATED LONG TAG", "5", "0", "0", "0", "0", "0", "0"}));
        QCOMPARE(info()->serialNumber()->value(), QStringLiteral("16"));
        QCOMPARE(info()->expandedType()->value(), QStringLiteral("0x12:34"));
        QVERIFY(info()->preambles()->isEditable());
        QVERIFY(info()->longTag()->isEditable());
    }

    // Lower-case packed texts are upper-cased, the long tag keeps its Latin-1
    // letters, and 15 response preambles (command 59 takes 5 to 20) are written and
    // shown as they are; a second write sends them back unchanged.
    void writeRoundTrip()
    {
        const QString longTag = QString::fromUtf8("Zähler Nr. 7 Süd ÄÖÜ ß");
        fill(QStringLiteral("pt-101a"), QStringLiteral("line 4 flow"), QStringLiteral("24/12/2025"),
             QStringLiteral("checked 2025/12"), longTag);
        info()->preambles()->setValue(15);
        info()->preambles()->markEdited();
        QCOMPARE(info()->preambles()->value(), 15);
        const int before = m_rig.requests().size();
        info()->writeButton()->click();
        QVERIFY(Tab::isExchangeLocked());
        QTRY_VERIFY_WITH_TIMEOUT(!m_rig.requests(59, before).isEmpty(), FindPageRig::EventMs);
        QCOMPARE(m_rig.requests(18, before).value(0).data,
                 QStringLiteral("414b71c3106030938583480630f5e0820820180c7d"));
        QCOMPARE(m_rig.requests(17, before).value(0).data,
                 QStringLiteral("0c81432c5120cb0cb5bf1ca0820820820820820820820820"));
        QCOMPARE(m_rig.requests(22, before).value(0).data,
                 QStringLiteral("5ae4686c6572204e722e20372053fc6420c4d6dc20df20202020202020202020"));
        QCOMPARE(m_rig.requests(59, before).value(0).data, QStringLiteral("0f"));

        // Read back after the write's re-poll.
        QTRY_COMPARE_WITH_TIMEOUT(info()->tag()->value(), QStringLiteral("PT-101A "), FindPageRig::EventMs);
        QTRY_VERIFY_WITH_TIMEOUT(!Tab::isExchangeLocked(), FindPageRig::EventMs);
        QCOMPARE(shown().mid(0, 6),
                 (QStringList{"PT-101A ", "LINE 4 FLOW", "24/12/2025", "CHECKED 2025/12", longTag, "15"}));

        const int again = m_rig.requests().size();
        info()->writeButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!m_rig.requests(59, again).isEmpty(), FindPageRig::EventMs);
        QCOMPARE(m_rig.requests(59, again).value(0).data, QStringLiteral("0f"));
        QCOMPARE(m_rig.requests(22, again).value(0).data, m_rig.requests(22, before).value(0).data);
        QTRY_VERIFY_WITH_TIMEOUT(!Tab::isExchangeLocked(), FindPageRig::EventMs);
        QVERIFY(FindPageRig::passes(2));
        m_rig.screenshot(Tab::PageInfo, QStringLiteral("info"));
    }

    // A preamble count typed outside 5..20 is refused with a message as the edit ends: it is
    // never cut to the digits that fit ("205" to 20), and the write sends the count kept.
    void typedPreamblesOutOfRangeNotWritten()
    {
        m_rig.closeMessages();
        const int kept = info()->preambles()->value();
        QVERIFY(kept >= 5 && kept <= 20);
        QLineEdit *line = preamblesLine();
        QVERIFY(line);
        line->setFocus();
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(line, Qt::Key_Backspace);
        QTest::keyClicks(line, QStringLiteral("205"));
        QTest::keyClick(line, Qt::Key_Return);
        QTRY_VERIFY(!m_rig.messages().filter(QString::fromUtf8("Допустимо от 5 до 20.")).isEmpty());
        m_rig.closeMessages();
        QCOMPARE(info()->preambles()->value(), kept);
        const int before = m_rig.requests().size();
        info()->writeButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!m_rig.requests(59, before).isEmpty(), FindPageRig::EventMs);
        QCOMPARE(m_rig.requests(59, before).value(0).data,
                 QStringLiteral("%1").arg(kept, 2, 16, QLatin1Char('0')));
        QTRY_VERIFY_WITH_TIMEOUT(!Tab::isExchangeLocked(), FindPageRig::EventMs);
    }

    // "Запись параметров" clicked straight from a preamble count out of range: the count
    // is refused as the click takes the focus, and that click writes nothing; the next
    // one writes the count kept, once.
    void refusedCountStopsTheWriteClickedWithIt()
    {
        // The last write's read-back ends in a box of its own for this device (it refuses command
        // 128), which a loaded machine shows late: shown and closed before the focus is placed, as
        // it would take the focus from the editor.
        QVERIFY(FindPageRig::passes(2));
        m_rig.closeMessages();
        m_rig.window->show();
        QApplication::setActiveWindow(m_rig.window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_rig.window.get()));
        TabHandler::instance()->openPage(Tab::PageInfo);
        QTRY_VERIFY(info()->writeButton()->isVisible());
        // A click while the screen is locked goes to the locker, not the button.
        QTRY_VERIFY_WITH_TIMEOUT(!Tab::isExchangeLocked(), FindPageRig::EventMs);
        const int kept = info()->preambles()->value();
        QLineEdit *line = preamblesLine();
        QVERIFY(line);
        line->setFocus();
        QTRY_VERIFY(line->hasFocus());
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(line, Qt::Key_Backspace);
        QTest::keyClicks(line, QStringLiteral("150"));
        QSignalSpy writes(info(), &TabHartInfo::sgnWriteBtn);
        const int before = m_rig.requests().size();
        const QString focusBefore = focusState(line);
        QTest::mouseClick(info()->writeButton(), Qt::LeftButton);
        const QString focusAfter = focusState(line);
        // The refusal comes with the click's move of the focus; the engine has no part in it.
        QVERIFY2(
            TestSupport::waitFor(
                [&] {
                    return !m_rig.messages().filter(QString::fromUtf8("Допустимо от 5 до 20.")).isEmpty();
                },
                TestSupport::loadedMs(5000)),
            qPrintable(QStringLiteral("no refusal; before the click: %1; after it: %2; now: %3")
                           .arg(focusBefore, focusAfter, focusState(line))));
        // A press the button takes flashes it and emits its click before the flash ends.
        QTRY_VERIFY_WITH_TIMEOUT(!info()->writeButton()->isAnimating(), FindPageRig::EventMs);
        QCOMPARE(writes.count(), 0);
        QVERIFY(!Tab::isExchangeLocked());
        QCOMPARE(info()->preambles()->value(), kept);
        m_rig.closeMessages();

        QTest::mouseClick(info()->writeButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_rig.requests(59, before).isEmpty(), FindPageRig::EventMs);
        QTRY_VERIFY_WITH_TIMEOUT(!Tab::isExchangeLocked(), FindPageRig::EventMs);
        // The refused click's write, had it been made, came before this one's.
        QCOMPARE(writes.count(), 1);
        for (int command : {17, 18, 22, 59})
            QCOMPARE(m_rig.requests(command, before).size(), 1);
        QCOMPARE(m_rig.requests(59, before).value(0).data,
                 QStringLiteral("%1").arg(kept, 2, 16, QLatin1Char('0')));
    }

    // A text or date the device can't keep is refused with a message naming the
    // field; nothing reaches the device and the screen stays unlocked.
    void refused_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("descriptor");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("longTag");
        QTest::addColumn<QString>("shown");
        const QString ok = QStringLiteral("OK");
        const QString day = QStringLiteral("01/02/2025");
        QTest::newRow("cyrillic tag") << QString::fromUtf8("ДАТЧИК") << ok << day << ok << ok
                                      << QString::fromUtf8("Заголовок: недопустимый символ Д!");
        QTest::newRow("brace in descriptor") << ok << QStringLiteral("A{B}") << day << ok << ok
                                             << QString::fromUtf8("Описание: недопустимый символ {!");
        QTest::newRow("tilde in message") << ok << ok << day << QStringLiteral("A~B") << ok
                                          << QString::fromUtf8("Заметки: недопустимый символ ~!");
        QTest::newRow("long tag beyond Latin-1")
            << ok << ok << day << ok << QString::fromUtf8("Ω-7")
            << QString::fromUtf8("Длинный заголовок: недопустимый символ Ω!");
        QTest::newRow("empty date") << ok << ok << QString() << ok << ok
                                    << QString::fromUtf8("Дата: введите дату в виде ДД/ММ/ГГГГ");
        QTest::newRow("no such day") << ok << ok << QStringLiteral("31/02/2025") << ok << ok
                                     << QString::fromUtf8("Дата: введите дату в виде ДД/ММ/ГГГГ");
        QTest::newRow("not a date") << ok << ok << QStringLiteral("2025-02-01") << ok << ok
                                    << QString::fromUtf8("Дата: введите дату в виде ДД/ММ/ГГГГ");
        QTest::newRow("year beyond one byte") << ok << ok << QStringLiteral("01/01/2156") << ok << ok
                                              << QString::fromUtf8("Дата: введите дату в виде ДД/ММ/ГГГГ");
    }

    void refused()
    {
        QFETCH(QString, tag);
        QFETCH(QString, descriptor);
        QFETCH(QString, date);
        QFETCH(QString, message);
        QFETCH(QString, longTag);
        QFETCH(QString, shown);
        m_rig.closeMessages();
        fill(tag, descriptor, date, message, longTag);
        QSignalSpy sent(info(), &TabHartInfo::sgnWriteBtn);
        const int before = m_rig.requests().size();
        info()->writeButton()->click();
        QCOMPARE(sent.count(), 0);
        QVERIFY(!Tab::isExchangeLocked());
        QTRY_VERIFY(m_rig.messages().contains(shown));
        m_rig.closeMessages();
        QVERIFY(FindPageRig::passes(2));
        QCOMPARE(m_rig.requests().size(), before);
    }

    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("year");
        QTest::newRow("last of the year") << "31/12/2024" << 31 << 12 << 124;
        QTest::newRow("single digits") << "5/1/2024" << 5 << 1 << 124;
        QTest::newRow("1900") << "01/01/1900" << 1 << 1 << 0;
        QTest::newRow("2100 is no 1900") << "01/01/2100" << 1 << 1 << 200;
        QTest::newRow("leap day") << "29/02/2024" << 29 << 2 << 124;
    }

    void dates()
    {
        QFETCH(QString, text);
        QFETCH(int, day);
        QFETCH(int, month);
        QFETCH(int, year);
        uchar d = 0, m = 0, y = 0;
        QVERIFY(TabHartInfo::parseDate(text, &d, &m, &y));
        QCOMPARE(int(d), day);
        QCOMPARE(int(m), month);
        QCOMPARE(int(y), year);
    }

    // The device's date reaches the field as dd/MM/yyyy; an impossible one leaves it empty.
    void receivedDates()
    {
        info()->setDate(0, 0, 0);
        info()->applyInformation(QString());
        QCOMPARE(info()->date()->value(), QString());
        info()->setDate(31, 12, 124);
        info()->setPreamblesAndFlags(20, 0x41);
        info()->applyInformation(QString());
        QCOMPARE(info()->date()->value(), QStringLiteral("31/12/2024"));
        QCOMPARE(info()->preambles()->value(), 20);
        QCOMPARE(shown().mid(6), (QStringList{"1", "0", "0", "0", "1", "0"}));
    }

    // Packed texts that hold nothing (zero bytes read, or the blanks a failed read
    // leaves) show empty, never what unpacking them gives ("@@@@@@@@", "HB@ HB@ ...").
    void blankTextsShowNothing()
    {
        choose(1);
        QTRY_COMPARE_WITH_TIMEOUT(info()->serialNumber()->value(), QStringLiteral("17"),
                                  FindPageRig::EventMs);
        QTRY_COMPARE_WITH_TIMEOUT(shown().mid(0, 4), (QStringList{"", "", "", ""}), FindPageRig::EventMs);
        m_rig.closeMessages();
    }
};

QTEST_MAIN(TstHartPageFindInfo)
#include "tst_hartpage_find_info.moc"
