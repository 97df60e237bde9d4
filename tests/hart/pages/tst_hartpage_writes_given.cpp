// Every write button of the configuration, loop-current and information pages, pressed
// with no edit, against hart-sim on the UDP link: with nothing refused the frames carry
// the device's own values, and with a read refused or cut short no frame carries a field
// of that read (the write command that depends on it is left out and named in a message).
// The cases come from one list: which write commands carry the fields of which read.

#include "tst_hartpage_config_fixture.h"

#include "hart/engine/HartEngineReports.h"
#include "hart/ui/kit/HButton.h"

#include <QMutex>
#include <QtTest>

#include <cstring>

using namespace ConfigRig;

namespace {

struct Dependency {
    const char *family;
    const char *type; // expanded device type, 4 hex digits
    int read;         // the frame's command number of the read
    Tab::PageId page;
    // Frame command numbers of the writes that carry its fields. (Command 44 carries the
    // PV unit the page shows, which commands 1 and 9 read.)
    QList<int> writes;
};

// The rule: the write commands of each page that carry a read's fields.
const QList<Dependency> &dependencies()
{
    static const QList<Dependency> list = {
        {"generic", "3E01", 15, Tab::PageConfiguration, {35, 34}},
        {"generic", "3E01", 13, Tab::PageInfo, {18}},
        {"generic", "3E01", 12, Tab::PageInfo, {17}},
        {"generic", "3E01", 20, Tab::PageInfo, {22}},
        {"METRAN-150", "9979", 15, Tab::PageConfiguration, {35, 34}},
        {"EJX", "3751", 15, Tab::PageConfiguration, {35, 34, 47}},
        {"EJX", "3751", 135, Tab::PageConfiguration, {137, 136, 138, 139}},
        {"EJX", "3751", 183, Tab::PageTrimCurrent, {184}},
        {"EJX", "3751", 130, Tab::PageTrimCurrent, {133}},
        {"PX 0612/M3-H", "E4D5", 15, Tab::PageConfiguration, {35, 34}},
        {"PX 0612/M3-H", "E4D5", 50, Tab::PageConfiguration, {51}},
        {"PX 0612/M3-H", "E4D5", 146, Tab::PageConfiguration, {147}},
        {"PX 0612/M3-H", "E4D5", 148, Tab::PageConfiguration, {149}},
        {"PX 0612/M3-H", "E4D5", 129, Tab::PageTrimCurrent, {130, 134, 131, 132, 133}},
        {"PX 0612/M3-H", "E4D5", 7, Tab::PageTrimCurrent, {6}},
        {"VEYA TM-2Ex", "E332", 136, Tab::PageTrimCurrent, {137, 138, 139, 140, 141, 142, 143, 144, 145}},
        {"DAV-30M", "E330", 168, Tab::PageConfiguration, {169}},
        {"DAV-30M", "E330", 170, Tab::PageConfiguration, {171}},
        {"DAV-30M", "E330", 164, Tab::PageTrimCurrent, {165, 166, 167}},
        {"DAV-20H", "E0CB", 147, Tab::PageTrimCurrent, {148}},
        {"DAV-20H", "E0CB", 132, Tab::PageTrimCurrent, {133}},
        {"DAV-20H", "E0CB", 134, Tab::PageTrimCurrent, {135}},
        {"Rosemount 644", "2618", 140, Tab::PageConfiguration, {141}},
        {"Rosemount 644", "2618", 186, Tab::PageConfiguration, {188}},
        {"Rosemount 644", "2618", 150, Tab::PageConfiguration, {151}},
        {"Rosemount 644", "2618", 176, Tab::PageConfiguration, {177}},
        {"Pretop 5335", "6DEF", 140, Tab::PageConfiguration, {141}},
        {"Pretop 5335", "6DEF", 142, Tab::PageConfiguration, {143}},
        {"WIKA T32", "6BEF", 130, Tab::PageConfiguration, {131}},
        {"SITRANS P DS", "2A0B", 15, Tab::PageConfiguration, {35, 34, 47}},
        {"3051C LP", "260F", 15, Tab::PageConfiguration, {35, 34, 47}},
    };
    return list;
}

QString pageName(Tab::PageId page)
{
    switch (page) {
    case Tab::PageConfiguration:
        return QStringLiteral("parameters");
    case Tab::PageTrimCurrent:
        return QStringLiteral("loop current");
    default:
        return QStringLiteral("information");
    }
}

// What hart-sim's devices hold and a write with no edit gives back: the range (unit 12,
// upper 100, lower 0), the damping 0.5, the transfer function 0, the unit 12.
QByteArray ownValue(int command)
{
    switch (command) {
    case 35:
        return QByteArray(1, '\x0c') + floatBytes(100.0f) + floatBytes(0.0f);
    case 34:
        return floatBytes(0.5f);
    case 47:
        return QByteArray(1, '\0');
    case 44:
        return QByteArray(1, '\x0c');
    case 6:
        // Polling address 0 and the device's loop current mode 1.
        return QByteArray("\x00\x01", 2);
    default:
        return QByteArray();
    }
}

// Messages the engine shows, recorded from its worker thread.
QMutex messagesMutex;
QStringList engineMessages;

QStringList messages()
{
    QMutexLocker lock(&messagesMutex);
    return engineMessages;
}

} // namespace

Q_DECLARE_METATYPE(NavuHart::Tab::PageId)

class TstHartPageWritesGiven : public QObject {
    Q_OBJECT

    Rig m_rig;

    // Most families as HART 5 devices: hart-sim does not answer command 128 of those
    // families (read from HART 6 on), whose failed retries would only slow the test
    // down. The generic device (its long tag) and the families that read their loop
    // current mode with command 7 (HART 6 on) stay HART 7.
    static QString device(const QString &type)
    {
        const bool seven = QStringList{"3E01", "E4D5", "E332"}.contains(type);
        return QStringLiteral("0:%1:%2:010203").arg(seven ? 7 : 5).arg(type);
    }

    static HButton *writeButton(Tab::PageId id)
    {
        Tab *page = TabHandler::instance()->page(id);
        if (!page)
            return nullptr;
        for (HButton *b : page->findChildren<HButton *>()) {
            if (b->text() == QStringLiteral("Запись параметров") && b->isVisible())
                return b;
        }
        return nullptr;
    }

    // The device read as a choice reads it, its page shown, its write button pressed
    // with no edit; the frames sent by the write, up to the re-poll that follows it.
    bool writeWithNoEdit(const QString &type, Tab::PageId page, const QStringList &faults,
                         QList<Request> *sent)
    {
        QStringList extra;
        for (const QString &f : faults)
            extra << QStringLiteral("--fault") << f;
        if (!m_rig.restartSim({device(type)}, extra) || !m_rig.read(0))
            return false;
        TabHandler::instance()->openPage(page);
        if (!TestSupport::waitFor([page] { return writeButton(page) && !Tab::isExchangeLocked(); }, 20000))
            return false;
        const int from = m_rig.requests().size();
        writeButton(page)->click();
        // The write has ended once the re-poll it asks for has begun (command 0) and the
        // screen is free again.
        if (!TestSupport::waitFor([&] { return Rig::hasCommand(m_rig.requestsSince(from), 0); }, 60000) ||
            !TestSupport::waitFor([] { return !Tab::isExchangeLocked(); }, 60000))
            return false;
        const QList<Request> all = m_rig.requestsSince(from);
        sent->clear();
        for (const Request &r : all) {
            if (r.command == 0)
                break;
            sent->append(r);
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_rig.start({QStringLiteral("0:7:3E01:010203")}));
        EngineReports::setErrorHandler([](const QString &text) {
            QMutexLocker lock(&messagesMutex);
            engineMessages << text;
        });
    }
    void cleanupTestCase() { m_rig.stop(); }

    // With nothing refused every write of the list goes, and the universal ones carry
    // exactly what the device holds.
    void nothingRefusedWritesTheDevicesValues_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<Tab::PageId>("page");
        QTest::addColumn<QList<int>>("writes");
        // One row per family and page, with every write the list names for them.
        struct Row {
            QString name, type;
            Tab::PageId page;
            QList<int> writes;
        };
        QList<Row> rows;
        for (const Dependency &d : dependencies()) {
            const QString name = QStringLiteral("%1, %2").arg(QLatin1String(d.family), pageName(d.page));
            if (rows.isEmpty() || rows.last().name != name)
                rows.append({name, QString::fromLatin1(d.type), d.page, {}});
            for (int w : d.writes) {
                if (!rows.last().writes.contains(w))
                    rows.last().writes << w;
            }
        }
        for (const Row &row : rows)
            QTest::newRow(qPrintable(row.name)) << row.type << row.page << row.writes;
    }
    void nothingRefusedWritesTheDevicesValues()
    {
        QFETCH(QString, type);
        QFETCH(Tab::PageId, page);
        QFETCH(QList<int>, writes);
        QList<Request> sent;
        QVERIFY(writeWithNoEdit(type, page, {}, &sent));
        for (int w : writes) {
            QVERIFY2(Rig::hasCommand(sent, w), qPrintable(QStringLiteral("command %1 not sent").arg(w)));
            if (ownValue(w).isEmpty())
                continue;
            for (const Request &r : sent) {
                if (r.command == w)
                    QCOMPARE(r.data.toHex(), ownValue(w).toHex());
            }
        }
    }

    // Each read refused (or cut short) in turn: the writes that carry its fields are not
    // sent, the message after the write says why, and the rest of the write still goes.
    void failedReadIsNotWritten_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<Tab::PageId>("page");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QList<int>>("absent");
        QSet<QString> cut;
        for (const Dependency &d : dependencies()) {
            // A family's first read is cut short, the others refused.
            const bool first = !cut.contains(QLatin1String(d.family));
            cut.insert(QLatin1String(d.family));
            const QString fault =
                first ? QStringLiteral("short=1@%1").arg(d.read) : QStringLiteral("error=64@%1").arg(d.read);
            QTest::newRow(qPrintable(
                QStringLiteral("%1, %2, %3").arg(QLatin1String(d.family), pageName(d.page), fault)))
                << QString::fromLatin1(d.type) << d.page << fault << d.writes;
        }
    }
    void failedReadIsNotWritten()
    {
        QFETCH(QString, type);
        QFETCH(Tab::PageId, page);
        QFETCH(QString, fault);
        QFETCH(QList<int>, absent);
        const int before = messages().size();
        QList<Request> sent;
        QVERIFY(writeWithNoEdit(type, page, {fault}, &sent));
        for (int w : absent)
            QVERIFY2(!Rig::hasCommand(sent, w), qPrintable(QStringLiteral("command %1 sent").arg(w)));
        bool named = false;
        for (const QString &m : messages().mid(before))
            named = named || m.contains(QStringLiteral("не прочитан с прибора"));
        QVERIFY2(named, qPrintable(messages().mid(before).join(QLatin1Char('|'))));
    }

    // A device that does not tell its loop current mode (no command 7 for it) and whose
    // output settings cannot be read (command 128): the loop-current page's write sends
    // neither command 6 (it would switch the mode to whatever the record held) nor 129.
    void genericOutputWriteSendsNothingNotRead()
    {
        const int before = messages().size();
        QList<Request> sent;
        QVERIFY(writeWithNoEdit(QStringLiteral("3E01"), Tab::PageTrimCurrent, {}, &sent));
        QVERIFY(!Rig::hasCommand(sent, 6));
        QVERIFY(!Rig::hasCommand(sent, 129));
        QVERIFY(
            messages().mid(before).join(QLatin1Char('|')).contains(QStringLiteral("не прочитан с прибора")));
    }

    // Two EJX, the second refusing its static-pressure settings: what the first gave
    // (range 500, damping 2.5, atmosphere 101.3) never goes to the second.
    void settingsOfOneDeviceNeverGoToTheNext()
    {
        // Unit 0x20, range 500 to 0, damping 2.5, selections 1 and 2, atmosphere 101.3.
        const QByteArray settings = QByteArray(1, '\x20') + floatBytes(500.0f) + floatBytes(0.0f) +
                                    floatBytes(2.5f) + QByteArray("\x01\x02", 2) + floatBytes(101.3f);
        const QString first = QStringLiteral("0:135:") + QString::fromLatin1(settings.toHex());
        QVERIFY(m_rig.restartSim({device(QStringLiteral("3751"))}, {QStringLiteral("--answer"), first}));
        QVERIFY(m_rig.read(0));
        Rig::open();
        const QString spDamping = QStringLiteral("SP(Абс\\ИзбДавл)\nВремяДемпфир-я");
        QTRY_VERIFY_WITH_TIMEOUT(Rig::parameter<ParameterDouble>(spDamping) &&
                                     Rig::parameter<ParameterDouble>(spDamping)->value() == 2.5,
                                 20000);
        QList<Request> sent;
        QVERIFY(writeWithNoEdit(QStringLiteral("3751"), Tab::PageConfiguration,
                                {QStringLiteral("error=64@135")}, &sent));
        for (int command : {136, 137, 138, 139})
            QVERIFY2(!Rig::hasCommand(sent, command), qPrintable(QString::number(command)));
        QCOMPARE(Rig::text(spDamping), QStringLiteral("-"));
    }
};

QTEST_MAIN(TstHartPageWritesGiven)
#include "tst_hartpage_writes_given.moc"
