#pragma once

// Every write button of the configuration, loop-current, information and sensor pages,
// pressed with no edit, against hart-sim on the UDP link: with nothing refused the frames
// carry the device's own values, and with a read refused or cut short no frame carries a
// field of that read (the write command that depends on it is left out and named in a
// message). The cases come from one list: which write commands carry the fields of which
// read. Each page's cases (a long page's in parts) run in executables of their own, side
// by side.

#include "tst_hartpage_config_fixture.h"

#include "hart/engine/HartEngineReports.h"
#include "hart/ui/kit/HButton.h"

#include <QMutex>
#include <QtTest>

Q_DECLARE_METATYPE(NavuHart::Tab::PageId)

namespace WritesGiven {

using namespace ConfigRig;

struct Dependency {
    const char *family;
    const char *type; // expanded device type, 4 hex digits
    // The frame's command numbers of the reads that fill those fields (a field that two
    // reads fill is not given only when both failed); none when the family never reads
    // them, so that even with nothing refused those writes are left out.
    QList<int> reads;
    Tab::PageId page;
    // The writes that carry its fields: the frame's command number, and after a colon the
    // first data bytes in hex where one command writes several parameters ("171:180a").
    QStringList writes;
};

// The rule: the write commands of each page that carry a read's fields. Command 44
// carries the unit the page shows, which command 15 reads (commands 1 and 9 for the QEX).
inline const QList<Dependency> &dependencies()
{
    static const QList<Dependency> list = {
        // The configuration page.
        {"generic", "3E01", {15}, Tab::PageConfiguration, {"35", "34"}},
        {"METRAN-150", "9979", {15}, Tab::PageConfiguration, {"35", "34", "44"}},
        {"EJX", "3751", {15}, Tab::PageConfiguration, {"35", "34", "44", "47"}},
        {"EJX", "3751", {135}, Tab::PageConfiguration, {"137", "136", "138", "139"}},
        {"PX 0612/M3-H", "E4D5", {15}, Tab::PageConfiguration, {"35", "34"}},
        {"PX 0612/M3-H", "E4D5", {50}, Tab::PageConfiguration, {"51"}},
        {"PX 0612/M3-H", "E4D5", {146}, Tab::PageConfiguration, {"147"}},
        {"PX 0612/M3-H", "E4D5", {148}, Tab::PageConfiguration, {"149", "150"}},
        {"PX 0612/M3-H",
         "E4D5",
         {31},
         Tab::PageConfiguration,
         {"31:0480", "31:0482", "31:0483", "31:0484", "31:0485"}},
        {"DAV-30M", "E330", {15}, Tab::PageConfiguration, {"35", "34"}},
        {"DAV-30M", "E330", {50}, Tab::PageConfiguration, {"51"}},
        {"DAV-30M", "E330", {168}, Tab::PageConfiguration, {"169"}},
        {"DAV-30M", "E330", {170}, Tab::PageConfiguration, {"171"}},
        {"DAV-20H", "E0CB", {15}, Tab::PageConfiguration, {"35", "34", "44", "47"}},
        {"QEX", "E4B8", {15}, Tab::PageConfiguration, {"34"}},
        {"QEX", "E4B8", {1, 9}, Tab::PageConfiguration, {"44"}},
        {"QEX", "E4B8", {9}, Tab::PageConfiguration, {"53"}},
        {"QEX", "E4B8", {50}, Tab::PageConfiguration, {"51"}},
        {"Rosemount 644", "2618", {15}, Tab::PageConfiguration, {"35", "34", "44"}},
        {"Rosemount 644", "2618", {140}, Tab::PageConfiguration, {"141"}},
        {"Rosemount 644", "2618", {186}, Tab::PageConfiguration, {"188"}},
        {"Rosemount 644", "2618", {150}, Tab::PageConfiguration, {"151"}},
        {"Rosemount 644", "2618", {176}, Tab::PageConfiguration, {"177"}},
        {"Pretop 5335", "6DEF", {15}, Tab::PageConfiguration, {"35", "34", "44"}},
        {"Pretop 5335", "6DEF", {140}, Tab::PageConfiguration, {"141"}},
        {"Pretop 5335", "6DEF", {142}, Tab::PageConfiguration, {"143"}},
        {"WIKA T32", "6BEF", {15}, Tab::PageConfiguration, {"35", "34"}},
        {"WIKA T32", "6BEF", {130}, Tab::PageConfiguration, {"131"}},
        {"VEYA TM-2Ex", "E332", {15}, Tab::PageConfiguration, {"35", "34"}},
        {"VEYA TM-2Ex", "E332", {50}, Tab::PageConfiguration, {"51"}},
        {"VEYA TM-2Ex", "E332", {146}, Tab::PageConfiguration, {"147"}},
        {"EJA", "3704", {15}, Tab::PageConfiguration, {"35", "34", "44", "47"}},
        {"EJA", "3704", {160, 150}, Tab::PageConfiguration, {"168", "151", "152"}},
        {"TMT82", "11CC", {174}, Tab::PageConfiguration, {"171:2801", "171:1804", "171:180b"}},
        {"TMT82", "11CC", {15}, Tab::PageConfiguration, {"171:081a", "171:081b", "171:3867"}},
        {"TMT82", "11CC", {170}, Tab::PageConfiguration, {"171:180a", "171:180e", "171:180f", "171:1810"}},
        {"Deltabar S", "1117", {15}, Tab::PageConfiguration, {"35", "34", "44"}},
        {"Deltabar S", "1117", {172}, Tab::PageConfiguration, {"173:0043"}},
        {"SITRANS P DS", "2A0B", {15}, Tab::PageConfiguration, {"35", "34", "47"}},
        {"SITRANS P DS", "2A0B", {50}, Tab::PageConfiguration, {"51"}},
        {"SITRANS P DS", "2A0B", {9}, Tab::PageConfiguration, {"53"}},
        {"3051C LP", "260F", {15}, Tab::PageConfiguration, {"35", "34", "44", "47"}},
        // The loop-current page.
        {"EJX", "3751", {183}, Tab::PageTrimCurrent, {"184"}},
        {"EJX", "3751", {130}, Tab::PageTrimCurrent, {"133"}},
        {"PX 0612/M3-H", "E4D5", {129}, Tab::PageTrimCurrent, {"130", "134", "131", "132", "133"}},
        {"PX 0612/M3-H", "E4D5", {7}, Tab::PageTrimCurrent, {"6"}},
        {"VEYA TM-2Ex",
         "E332",
         {136},
         Tab::PageTrimCurrent,
         {"137", "138", "139", "140", "141", "142", "143", "144", "145"}},
        {"DAV-30M", "E330", {164}, Tab::PageTrimCurrent, {"165", "166", "167"}},
        {"DAV-20H", "E0CB", {147}, Tab::PageTrimCurrent, {"148"}},
        {"DAV-20H", "E0CB", {132}, Tab::PageTrimCurrent, {"133"}},
        {"DAV-20H", "E0CB", {134}, Tab::PageTrimCurrent, {"135"}},
        // The sensor page.
        {"DAV-20H", "E0CB", {130}, Tab::PageTrimSensor, {"131"}},
        {"WIKA T32", "6BEF", {172}, Tab::PageTrimSensor, {"173"}},
        {"PX 0612/M3-H", "E4D5", {152, 154}, Tab::PageTrimSensor, {"153"}},
        {"EJA", "3704", {160, 163}, Tab::PageTrimSensor, {"131", "130"}},
        {"Deltabar S", "1117", {172}, Tab::PageTrimSensor, {"173:004d", "173:004c"}},
        // The information page.
        {"generic", "3E01", {13}, Tab::PageInfo, {"18"}},
        {"generic", "3E01", {12}, Tab::PageInfo, {"17"}},
        {"generic", "3E01", {20}, Tab::PageInfo, {"22"}},
        {"EJX", "3751", {13}, Tab::PageInfo, {"18"}},
        {"EJX", "3751", {12}, Tab::PageInfo, {"17"}},
        {"EJX", "3751", {20}, Tab::PageInfo, {"22"}},
        {"EJA", "3704", {13}, Tab::PageInfo, {"18"}},
        {"EJA", "3704", {12}, Tab::PageInfo, {"17"}},
        {"PX 0612/M3-H", "E4D5", {13}, Tab::PageInfo, {"18"}},
        {"PX 0612/M3-H", "E4D5", {12}, Tab::PageInfo, {"17"}},
        {"PX 0612/M3-H", "E4D5", {20}, Tab::PageInfo, {"22"}},
        {"WIKA T32", "6BEF", {13}, Tab::PageInfo, {"18"}},
        {"WIKA T32", "6BEF", {12}, Tab::PageInfo, {"17"}},
        {"WIKA T32", "6BEF", {}, Tab::PageInfo, {"22"}},
        {"TMT82", "11CC", {13}, Tab::PageInfo, {"18"}},
        {"TMT82", "11CC", {12}, Tab::PageInfo, {"17"}},
        {"TMT82", "11CC", {20}, Tab::PageInfo, {"22"}},
        {"Deltabar S", "1117", {13}, Tab::PageInfo, {"18"}},
        {"Deltabar S", "1117", {12}, Tab::PageInfo, {"17"}},
        {"Deltabar S", "1117", {20}, Tab::PageInfo, {"22"}},
        {"SITRANS P DS", "2A0B", {13}, Tab::PageInfo, {"18"}},
        {"SITRANS P DS", "2A0B", {12}, Tab::PageInfo, {"17"}},
        {"SITRANS P DS", "2A0B", {20}, Tab::PageInfo, {"22"}},
        {"Samson 373X-3", "42EF", {13}, Tab::PageInfo, {"18"}},
        {"Samson 373X-3", "42EF", {12}, Tab::PageInfo, {"17"}},
        {"Samson 373X-3", "42EF", {20}, Tab::PageInfo, {"22"}},
        {"METRAN-150", "9979", {13}, Tab::PageInfo, {"18"}},
        {"METRAN-150", "9979", {12}, Tab::PageInfo, {"17"}},
        {"METRAN-150", "9979", {20}, Tab::PageInfo, {"22"}},
        {"Pretop 5335", "6DEF", {13}, Tab::PageInfo, {"18"}},
        {"Pretop 5335", "6DEF", {12}, Tab::PageInfo, {"17"}},
        {"Pretop 5335", "6DEF", {20}, Tab::PageInfo, {"22"}},
        {"PR 5337", "6DEB", {13}, Tab::PageInfo, {"18"}},
        {"PR 5337", "6DEB", {12}, Tab::PageInfo, {"17"}},
        {"PR 5337", "6DEB", {20}, Tab::PageInfo, {"22"}},
        {"Rosemount 644", "2618", {13}, Tab::PageInfo, {"18"}},
        {"Rosemount 644", "2618", {12}, Tab::PageInfo, {"17"}},
        {"Rosemount 644", "2618", {20}, Tab::PageInfo, {"22"}},
        {"3051C LP", "260F", {13}, Tab::PageInfo, {"18"}},
        {"3051C LP", "260F", {12}, Tab::PageInfo, {"17"}},
        {"3051C LP", "260F", {20}, Tab::PageInfo, {"22"}},
        {"DAV-30M", "E330", {13}, Tab::PageInfo, {"18"}},
        {"DAV-30M", "E330", {12}, Tab::PageInfo, {"17"}},
        {"DAV-30M", "E330", {20}, Tab::PageInfo, {"22"}},
        {"DAV-20H", "E0CB", {13}, Tab::PageInfo, {"18"}},
        {"DAV-20H", "E0CB", {12}, Tab::PageInfo, {"17"}},
        {"DAV-20H", "E0CB", {20}, Tab::PageInfo, {"22"}},
        {"QEX", "E4B8", {13}, Tab::PageInfo, {"18"}},
        {"QEX", "E4B8", {12}, Tab::PageInfo, {"17"}},
        {"QEX", "E4B8", {20}, Tab::PageInfo, {"22"}},
        {"VEYA TM-2Ex", "E332", {13}, Tab::PageInfo, {"18"}},
        {"VEYA TM-2Ex", "E332", {12}, Tab::PageInfo, {"17"}},
        {"VEYA TM-2Ex", "E332", {20}, Tab::PageInfo, {"22"}},
    };
    return list;
}

inline QString pageName(Tab::PageId page)
{
    switch (page) {
    case Tab::PageConfiguration:
        return QStringLiteral("parameters");
    case Tab::PageTrimCurrent:
        return QStringLiteral("loop current");
    case Tab::PageTrimSensor:
        return QStringLiteral("sensor");
    default:
        return QStringLiteral("information");
    }
}

// What hart-sim's devices hold and a write with no edit gives back: the range (unit 12,
// upper 100, lower 0), the damping 0.5, the transfer function 0, the unit 12; the TMT82
// writes each range end and the damping in whole seconds on its own.
inline QByteArray ownValue(const QString &write)
{
    if (write == QStringLiteral("171:081a"))
        return QByteArray("\x08\x1a", 2) + floatBytes(0.0f);
    if (write == QStringLiteral("171:081b"))
        return QByteArray("\x08\x1b", 2) + floatBytes(100.0f);
    if (write == QStringLiteral("171:3867"))
        return QByteArray("\x38\x67\x00", 3);
    if (write.contains(QLatin1Char(':')))
        return QByteArray();
    switch (write.toInt()) {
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

// The requests that are that write ("CMD" or "CMD:HEXPREFIX").
inline QList<Request> matching(const QList<Request> &sent, const QString &write)
{
    const int colon = write.indexOf(QLatin1Char(':'));
    const int command = write.left(colon).toInt();
    const QByteArray prefix = colon < 0 ? QByteArray() : QByteArray::fromHex(write.mid(colon + 1).toLatin1());
    QList<Request> found;
    for (const Request &r : sent) {
        if (r.command == command && r.data.startsWith(prefix))
            found << r;
    }
    return found;
}

// Messages the engine shows, recorded from its worker thread.
inline QMutex &messagesMutex()
{
    static QMutex mutex;
    return mutex;
}
inline QStringList &engineMessages()
{
    static QStringList list;
    return list;
}
inline QStringList messages()
{
    QMutexLocker lock(&messagesMutex());
    return engineMessages();
}

// Every family as the HART 7 device it is.
inline QString device(const QString &type)
{
    return QStringLiteral("0:7:%1:010203").arg(type);
}

inline HButton *writeButton(Tab::PageId id)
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

// The window, its engine and hart-sim of one test executable.
class PageWrites {
public:
    bool start()
    {
        if (!m_rig.start({device(QStringLiteral("3E01"))}))
            return false;
        EngineReports::setErrorHandler([](const QString &text) {
            QMutexLocker lock(&messagesMutex());
            engineMessages() << text;
        });
        return true;
    }
    void stop() { m_rig.stop(); }
    Rig &rig() { return m_rig; }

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
        // The sensor page of the PX 0612/M3-H asks for the service password (hart-sim's is 0).
        // The Deltabar S asks what to write.
        DialogAnswers dialogs;
        if (page == Tab::PageTrimSensor && type == QStringLiteral("E4D5"))
            dialogs.add(DialogAnswers::enterInt(0));
        if (page == Tab::PageConfiguration && type == QStringLiteral("1117"))
            dialogs.add(DialogAnswers::chooseItem(QStringLiteral("Запись Всех Пар-ов")));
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

    // The rows of one executable.
    using Filter = std::function<bool(const Dependency &)>;
    static Filter onPage(Tab::PageId page)
    {
        return [page](const Dependency &d) { return d.page == page; };
    }
    // Part k of n of a page's families, dealt out in the list's order: a page whose cases
    // would take too long for one executable runs in n of them.
    static Filter part(Tab::PageId page, int k, int n)
    {
        return [page, k, n](const Dependency &d) {
            if (d.page != page)
                return false;
            QStringList families;
            for (const Dependency &e : dependencies()) {
                if (e.page == page && !families.contains(QLatin1String(e.family)))
                    families << QLatin1String(e.family);
            }
            return families.indexOf(QLatin1String(d.family)) % n == k;
        };
    }

    // One row per family of these pages, with every write the list names for them.
    static void nothingRefusedRows(const Filter &take)
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<Tab::PageId>("page");
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<QStringList>("absent");
        struct Row {
            QString name, type;
            Tab::PageId page;
            QStringList writes, absent;
        };
        QList<Row> rows;
        for (const Dependency &d : dependencies()) {
            if (!take(d))
                continue;
            const QString name = QStringLiteral("%1, %2").arg(QLatin1String(d.family), pageName(d.page));
            auto row = std::find_if(rows.begin(), rows.end(), [&](const Row &r) { return r.name == name; });
            if (row == rows.end())
                row = rows.insert(rows.end(), {name, QString::fromLatin1(d.type), d.page, {}, {}});
            QStringList &into = d.reads.isEmpty() ? row->absent : row->writes;
            for (const QString &w : d.writes) {
                if (!into.contains(w))
                    into << w;
            }
        }
        for (const Row &row : rows)
            QTest::newRow(qPrintable(row.name)) << row.type << row.page << row.writes << row.absent;
    }
    // With nothing refused every write of the list goes, and the universal ones carry
    // exactly what the device holds; a write of fields the family never reads does not.
    void nothingRefusedWritesTheDevicesValues()
    {
        QFETCH(QString, type);
        QFETCH(Tab::PageId, page);
        QFETCH(QStringList, writes);
        QFETCH(QStringList, absent);
        QList<Request> sent;
        QVERIFY(writeWithNoEdit(type, page, {}, &sent));
        for (const QString &w : absent)
            QVERIFY2(matching(sent, w).isEmpty(), qPrintable(QStringLiteral("command %1 sent").arg(w)));
        for (const QString &w : writes) {
            const QList<Request> found = matching(sent, w);
            QVERIFY2(!found.isEmpty(), qPrintable(QStringLiteral("command %1 not sent").arg(w)));
            if (ownValue(w).isEmpty())
                continue;
            for (const Request &r : found)
                QCOMPARE(r.data.toHex(), ownValue(w).toHex());
        }
    }

    // A family's first reads of a page are cut short, the others refused.
    static void failedReadRows(const Filter &take)
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<Tab::PageId>("page");
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<QStringList>("absent");
        QSet<QString> cut;
        for (const Dependency &d : dependencies()) {
            if (!take(d) || d.reads.isEmpty())
                continue;
            const QString key = QStringLiteral("%1, %2").arg(QLatin1String(d.family), pageName(d.page));
            const bool first = !cut.contains(key);
            cut.insert(key);
            QStringList faults;
            for (int read : d.reads)
                faults << (first ? QStringLiteral("short=1@%1") : QStringLiteral("error=64@%1")).arg(read);
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(key, faults.join(QLatin1Char('+')))))
                << QString::fromLatin1(d.type) << d.page << faults << d.writes;
        }
    }
    // Each read refused (or cut short) in turn: the writes that carry its fields are not
    // sent, and the message after the write says why.
    void failedReadIsNotWritten()
    {
        QFETCH(QString, type);
        QFETCH(Tab::PageId, page);
        QFETCH(QStringList, faults);
        QFETCH(QStringList, absent);
        const int before = messages().size();
        QList<Request> sent;
        QVERIFY(writeWithNoEdit(type, page, faults, &sent));
        for (const QString &w : absent) {
            const QList<Request> found = matching(sent, w);
            QVERIFY2(found.isEmpty(),
                     qPrintable(QStringLiteral("command %1 sent: %2")
                                    .arg(w, QString::fromLatin1(found.value(0).data.toHex()))));
        }
        bool named = false;
        for (const QString &m : messages().mid(before))
            named = named || m.contains(QStringLiteral("не прочитан с прибора"));
        QVERIFY2(named, qPrintable(messages().mid(before).join(QLatin1Char('|'))));
    }

private:
    Rig m_rig;
};

} // namespace WritesGiven
