// The values-and-statuses data set: its members as the values page lists them, the
// refresh from a device record per device family, the re-binding of the assignment
// lists, and the group lock shared by the worker's refresh and the page's re-binding.

#include "hart/data/HartDictionary.h"
#include "hart/engine/ExternalCommandHandler.h"
#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartGroupDataValuesAndStatuses.h"
#include "hart/engine/HartHandler.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QMutexLocker>
#include <QSet>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

using namespace NavuHart;
using Set = HartGroupDataValuesAndStatuses;

namespace {

// Expanded device types of the families.
enum : int {
    // Each value packs the two type bytes with the high byte first: 0x1234 goes into a record as
    // 0x12 in expandedDeviceType[0] and 0x34 in expandedDeviceType[1]. Generic must stay a type
    // that no family claims, because the "no family" rows rely on it.
    Generic = 0x1234,
    Px612m3h = 0xE4D5,
    Px612m1h = 0xE30E,
    Sk612vt = 0xE47A,
    VeyaTm2ex = 0xE332,
    WikaT32 = 0x6BEF,
    Pr5335 = 0x6DEF,
    Pr5337 = 0x6DEB,
    Dav20h = 0xE0CB,
    Qex = 0xE4B8,
    Qj = 0xE4C2,
    Dav10h = 0xE0CA,
    Dav30m = 0xE330,
    Dav10sh = 0xE1F1,
    Rosemount644 = 0x2618,
    Tmt82 = 0x11CC,
    Eja = 0x3704,
    Ejx = 0x3751,
    DeltabarS = 0x1117,
    SitransPDs = 0x2A0B,
    Lp3051c = 0x260F,
    Samson373x3 = 0x42EF,
};

using Ranges = QVector<QPair<int, int>>;

// Expands inclusive ranges of member numbers, so {48, 55} gives the eight members 48 to 55. An
// empty list gives an empty set, which is how a family without status blocks is written.
QSet<int> members(const Ranges &ranges)
{
    QSet<int> out;
    for (const auto &r : ranges)
        for (int n = r.first; n <= r.second; ++n)
            out.insert(n);
    return out;
}

// Turns a list name from a data row into the address of the dictionary's own list. The tests
// compare these addresses with items(), so a copy with equal content would not match. An unknown
// name gives a null pointer, and the comparison that uses it then fails unless the member has no
// list either.
const QList<EnumItem> *listNamed(const QString &name)
{
    using namespace HartDictionary;
    // The table is local, but its pointers lead to lists that live outside the function, so
    // returning one is valid after the table is gone. A list named in a data row needs an entry
    // here.
    const QPair<const char *, const QList<EnumItem> *> lists[] = {
        {"variableAssignmentDefault", &variableAssignmentDefault},
        {"dualSensorAssignmentPv", &dualSensorAssignmentPv},
        {"dualSensorAssignmentSv", &dualSensorAssignmentSv},
        {"dualSensorAssignmentPvVeya", &dualSensorAssignmentPvVeya},
        {"dualSensorAssignmentSvVeya", &dualSensorAssignmentSvVeya},
        {"variableAssignmentDav30m", &variableAssignmentDav30m},
        {"variableAssignmentTemperature", &variableAssignmentTemperature},
        {"variableAssignmentDav10h", &variableAssignmentDav10h},
        {"variableAssignmentPr5337", &variableAssignmentPr5337},
        {"variableAssignmentPv", &variableAssignmentPv},
        {"flowQuantityListB", &flowQuantityListB},
        {"variableAssignmentEjx", &variableAssignmentEjx},
        {"variableAssignmentRosemount644", &variableAssignmentRosemount644},
        {"positionerVariableList", &positionerVariableList},
        {"unitList", &unitList},
        {"presenceList", &presenceList},
        {"solenoidLevelList", &solenoidLevelList},
        {"positionerModeListRu", &positionerModeListRu},
        {"positionerStatusList", &positionerStatusList},
    };
    for (const auto &l : lists)
        if (name == QLatin1String(l.first))
            return l.second;
    return nullptr;
}

// The cast is unchecked, so the number must belong to an integer member: 14 to 17 for the
// counters, or 26 and above for the status bits. Another number would read a different parameter
// type as ParameterInt.
int intValue(const Set *set, int number)
{
    return static_cast<const ParameterInt *>(set->member(number))->value();
}

} // namespace

// Qt Test runs the private slots in the order they are declared and feeds each X from its X_data.
// The functions init, initTestCase and cleanupTestCase are called by name: init runs before every
// test function and again before every data row, so each row starts with a newly made set on the
// shared engine. The engine itself is replaced only by destroyedWithTheEngine, declared last.
class TestValuesStatuses : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void membersAsBuilt();
    void captions_data();
    void captions();
    void repeatedCaptions();
    void commonValuesAndStatusBits();
    void liveValuesShownAsReported();
    void notGivenShownAsNoValue();
    void anotherDeviceClearsEveryValue();
    void noFourthVariable_data();
    void noFourthVariable();
    void communicationCounts_data();
    void communicationCounts();
    void familyBlocks_data();
    void familyBlocks();
    void blockBits_data();
    void blockBits();
    void assignmentLists_data();
    void assignmentLists();
    void positionerListsBoundAgain();
    void heldGroupLockSkipsTheWork();
    void refreshAndRebindingMeetOnlyUnderTheLock();
    void destroyedWithTheEngine();

private:
    // The engine's current device is of this type; the record passed to the refresh is
    // a fresh one set up by setUp, of a device that gave every field.
    void refresh(int type, const std::function<void(HartDeviceRecord &)> &setUp = {});
    // Changes the type in the engine's records only; the set's values and lists stay as they are
    // until updateFromRecord or adaptToDevice is called.
    void setType(int type);

    // Made in initTestCase and owned by the test. It is the parent of the set, so deleting it also
    // deletes the set and leaves m_set dangling until it is assigned again.
    HartHandler *m_engine = nullptr;
    // Replaced in init. It must be null or point to a live set whenever init runs, since init
    // deletes it without a check.
    Set *m_set = nullptr;
};

void TestValuesStatuses::initTestCase()
{
    // The expected texts are written with a decimal point and no digit grouping, such as
    // "2500000.0000000", so the locale is fixed rather than taken from the machine running the
    // test.
    QLocale::setDefault(QLocale::c());
    // Two separate ports are needed. Asking twice for a free port can return the same number, so
    // the second request is repeated until it differs from the first.
    const quint16 own = TestSupport::freeUdpPort();
    quint16 peer;
    do
        peer = TestSupport::freeUdpPort();
    while (peer == own);
    // The ports are set before the engine is created, so nothing started along with the engine
    // sees other ones.
    ExternalCommandHandler::setPorts(own, peer);
    m_engine = HartHandler::create(nullptr);
    QVERIFY(m_engine);
    QVERIFY(HartDictionary::isPrepared());
}

void TestValuesStatuses::cleanupTestCase()
{
    // m_set is not deleted here as well: the engine is its parent, and a second delete would free
    // it twice.
    delete m_engine; // takes the set with it
    QVERIFY(!HartHandler::instance());
}

void TestValuesStatuses::init()
{
    // A fresh set for every test: the one a test leaves behind is deleted first.
    delete m_set;
    // The first call after the delete makes a new set; the comparison below shows that a second
    // call returns the same object and not another one.
    m_set = Set::instance();
    QVERIFY(m_set);
    QCOMPARE(Set::instance(), m_set);
    QCOMPARE(m_set->parent(), static_cast<QObject *>(m_engine));
    setType(Generic);
}

void TestValuesStatuses::setType(int type)
{
    // The device of the last read: the family the set follows is the published record's.
    QMutexLocker lock(m_engine->recordMutex());
    // Both the working and the published record get the type, so the result does not depend on
    // which of them a reader consults. The lock covers both writes, so a reader that holds it
    // cannot see a type with one byte old and one new.
    for (HartDeviceRecord *r : {m_engine->record(), m_engine->published()}) {
        r->expandedDeviceType[0] = uchar(type >> 8);
        r->expandedDeviceType[1] = uchar(type);
    }
}

// Runs the whole path of a read: the engine's records get the type, a local record is reset and
// filled, and the set is updated from it. The record lock is taken and released inside setType, so
// it is not held by this function while the set updates.
void TestValuesStatuses::refresh(int type, const std::function<void(HartDeviceRecord &)> &setUp)
{
    setType(type);
    HartDeviceRecord r;
    r.reset();
    r.expandedDeviceType[0] = uchar(type >> 8);
    r.expandedDeviceType[1] = uchar(type);
    // setUp runs after the reset, which would otherwise wipe what it wrote. Fields it does not
    // touch keep their reset values and are still marked as given below.
    if (setUp)
        setUp(r);
    // Marks every byte of the device fields as given. Without this the members would show "-"
    // instead of the values, as notGivenShownAsNoValue checks with a partly marked record.
    r.markGiven(FieldBytes{0, sizeof(HartDeviceFields)});
    m_set->updateFromRecord(r);
}

void TestValuesStatuses::membersAsBuilt()
{
    // Collects the addresses so that one parameter registered under two numbers is noticed: the
    // set would then end up smaller than MemberCount.
    QSet<const HParameter *> seen;
    int doubles = 0, ints = 0, enums = 0;
    for (int n = 1; n <= Set::MemberCount; ++n) {
        const HParameter *p = m_set->member(n);
        QVERIFY2(p, qPrintable(QString::number(n)));
        seen.insert(p);
        // Own caption and read-only, nothing else.
        QVERIFY(p->testFlag(HParameter::OwnName) && p->testFlag(HParameter::ReadOnly));
        QVERIFY(!p->testFlag(HParameter::Hidden) && !p->testFlag(HParameter::Display));
        QVERIFY(!p->name().isEmpty());
        // The type is checked before each cast, so the static_casts in the branches are valid. An
        // unexpected type fails the test with the member's number.
        switch (p->type()) {
        case HParameter::TypeDouble:
            ++doubles;
            QVERIFY(std::isnan(static_cast<const ParameterDouble *>(p)->value()));
            break;
        case HParameter::TypeInt: {
            ++ints;
            const auto *i = static_cast<const ParameterInt *>(p);
            QCOMPARE(i->value(), 0);
            QCOMPARE(i->minimum(), 0);
            // Members 14 to 17 are counters and may grow to INT_MAX; the other integer members are
            // status bits, limited to 0 and 1.
            QCOMPARE(i->maximum(), n >= 14 && n <= 17 ? INT_MAX : 1);
            break;
        }
        case HParameter::TypeEnum:
            ++enums;
            QCOMPARE(static_cast<const ParameterEnum *>(p)->value(), uchar(0));
            break;
        default:
            QFAIL(qPrintable(QStringLiteral("member %1 of type %2").arg(n).arg(p->type())));
        }
    }
    QCOMPARE(seen.size(), Set::MemberCount);
    // Member numbers start at 1, and a number just outside either end gives a null pointer rather
    // than a neighbouring member.
    QVERIFY(!m_set->member(0) && !m_set->member(Set::MemberCount + 1));
    // The sums follow from the layout. Doubles: four variable values, the loop current and the
    // operating time. Enumerations: eight assignments and units plus members 19 to 25, which makes
    // 15. Integers: four counters and the 496 bits from 26 to 521, which makes 500. A new member
    // changes one of these counts.
    QCOMPARE(doubles, 6);
    QCOMPARE(enums, 15);
    QCOMPARE(ints, 500);

    // The members by name are the numbered ones.
    QCOMPARE(m_set->member(1), static_cast<HParameter *>(m_set->prPvAssignment));
    // Spot checks at the edges of the groups tie the named pointers to the numbers. The specific
    // status bits start at 48, so entry i is member 48 + i and the last one, 473, is member 521.
    QCOMPARE(m_set->member(13), static_cast<HParameter *>(m_set->prLoopCurrent));
    QCOMPARE(m_set->member(25), static_cast<HParameter *>(m_set->prPositionerStatus));
    QCOMPARE(m_set->member(26), static_cast<HParameter *>(m_set->prDeviceStatusBits[0]));
    QCOMPARE(m_set->member(39), static_cast<HParameter *>(m_set->prExtendedStatusBits[5]));
    QCOMPARE(m_set->member(40), static_cast<HParameter *>(m_set->prStandardStatus0Bits[0]));
    QCOMPARE(m_set->member(48), static_cast<HParameter *>(m_set->prSpecificStatusBits[0]));
    QCOMPARE(m_set->member(521), static_cast<HParameter *>(m_set->prSpecificStatusBits[473]));

    // The lists each enumeration is made with.
    const QPair<int, const char *> bound[] = {
        {1, "variableAssignmentDefault"},
        {3, "unitList"},
        {4, "variableAssignmentDefault"},
        {6, "unitList"},
        {7, "variableAssignmentDefault"},
        {9, "unitList"},
        {10, "variableAssignmentDefault"},
        {12, "unitList"},
        {19, "presenceList"},
        {20, "solenoidLevelList"},
        {21, "presenceList"},
        {22, "solenoidLevelList"},
        {23, "presenceList"},
        {24, "positionerModeListRu"},
        {25, "positionerStatusList"},
    };
    // Compares addresses: each enumeration must point at the dictionary's own list, not at an
    // equal copy.
    for (const auto &b : bound)
        QCOMPARE(static_cast<const ParameterEnum *>(m_set->member(b.first))->items(), listNamed(b.second));
    // The unit list has no code 0: an unread unit shows the code.
    QCOMPARE(m_set->prPvUnit->toString(), QStringLiteral("[0]"));
    // The operating time keeps the editing limits.
    QCOMPARE(m_set->prOperatingTime->minimum(), -1000000.0);
    QCOMPARE(m_set->prOperatingTime->maximum(), 1000000.0);

    // The status bit table: command 48 data bytes in member order, each bit within a byte.
    int lastByte = 0;
    // Equal neighbours are allowed, since many entries share a byte, but the byte number may not
    // fall back. Bytes 6 to 13 must not appear in this table; byte 8, for example, feeds the
    // standardized status members 40 to 47. An entry with no family bit would never be refreshed,
    // so it is refused too.
    for (const auto &b : Set::specificStatusBits) {
        QVERIFY(b.byte >= lastByte);
        QVERIFY((b.byte <= 5 || (b.byte >= 14 && b.byte <= 18)) && b.bit < 8 && b.families != 0);
        lastByte = b.byte;
    }
}

// The texts are compared character by character, so stray spaces, line breaks, a doubled "&&" or a
// literal "/n" in a row are part of the expected caption and must not be tidied up here alone.
void TestValuesStatuses::captions_data()
{
    QTest::addColumn<int>("member");
    QTest::addColumn<QString>("caption");
    // Copied from the member tables; "\n" a line break, "\\" a backslash kept.
    const QPair<int, const char *> rows[] = {
        {1, "PV сенсор:"},
        {2, "Текущее знач. PV"},
        {12, "QV единицы изм.:"},
        {13, "Выходной\nТок_PV(ма) "},
        {14, "STX count"},
        {17, "Счетчик изменений\nконфигурации"},
        {18, "Время \nнаработки"},
        {20, "Сост-е A1 концевика :"},
        {25, "Действующий статус:"},
        {26, "PV вне эксплуат.\nпределов (1/0) "},
        {33, "Апп.неисправ-\nсть прибора(1/0)"},
        {34, "Требуется \nобслужив-е(1/0)"},
        {39, "Проверка рабо-\nты(1/0)"},
        {40, "Режим симуляции(1/0)"},
        {47, "Конфиг-ция устр-\nва защищена(1/0)"},
        {48, "Таймаут\nизмерений(1/0)"},
        {56, "AMP EEPROM\n error(1/0)"},
        {116, "D\\A не обновляется(1/0)"},
        {130, "Control loop (1/0)"},
        {131, "Обрыв К1К2 (1/0)"},
        {224, "Hardware(1/0)"},
        {245, "Ош.Последовательности (1/0)Лог.Ош3\nЛог.Ош.АЦП(1/0)"},
        {344, "Ток ошибки\nВкл.\\Выкл.(1/0)"},
        {365, "DevTemp.IsTooHigh\nAmbTempIsOutOf\nAllowed limits(1/0)"},
        {398, "Реле Вкл.\\Выкл.(1/0)"},
        {448, "Current output /nsaturation alarm(1/0)"},
        {454, "C501-CDI(интерфейс\nE&&H)Подкл-ие(1/0)"},
        {496, "(Limiter 2 warning1/0)"},
        {504, "Not used"},
        {509, "С402-Иниц-яКонфиг-и\nТемпер.Прибора(1/0)"},
        {521, "F525-HART Соединение(1/0)"},
    };
    // The row is tagged with the member number, so a failure names the member. The captions hold
    // Cyrillic text and have to be decoded as UTF-8.
    for (const auto &r : rows)
        QTest::addRow("%d", r.first) << r.first << QString::fromUtf8(r.second);
}

void TestValuesStatuses::captions()
{
    QFETCH(int, member);
    QFETCH(QString, caption);
    QCOMPARE(m_set->member(member)->name(), caption);
}

// Captions are not unique, so a member cannot be found by its caption alone. The counts fix how
// often the repeated ones occur, which shows when a caption is altered or a member is dropped.
void TestValuesStatuses::repeatedCaptions()
{
    QHash<QString, int> count;
    // The hash creates a missing entry with 0 before the increment, so the first occurrence counts
    // as 1.
    for (int n = 1; n <= Set::MemberCount; ++n)
        ++count[m_set->member(n)->name()];
    QCOMPARE(count.value(QStringLiteral("Reserved(1/0)")), 4);
    QCOMPARE(count.value(QStringLiteral("do not care (1/0)")), 4);
    QCOMPARE(count.value(QStringLiteral("Not used")), 4);
    QCOMPARE(count.value(QString::fromUtf8("Обрыв К1К2 (1/0)")), 3);
    QCOMPARE(count.value(QString::fromUtf8("Обрыв К3К4 (1/0)")), 3);
    QCOMPARE(count.value(QStringLiteral("A711-B>LRVorURVoutof\nEditLimit(1/0)")), 3);
    int twice = 0;
    // Counts the captions that occur exactly twice; those with three or four occurrences are not
    // included. qAsConst keeps the range loop from detaching the hash.
    for (int c : qAsConst(count))
        twice += c == 2;
    QCOMPARE(twice, 9);
    // The two TMT82 "M842" members of data byte 0 stand for bits 3 and 4.
    const QString m842 = QString::fromUtf8("M842-Предел\nТоковый выход(1/0)");
    QCOMPARE(m_set->member(95)->name(), m842);
    QCOMPARE(m_set->member(96)->name(), m842);
    // The index is the member number minus 48: member 95 is entry 47 of the table and member 96 is
    // entry 48. The equal captions stand for different bits, so neither entry is a duplicate to be
    // removed.
    QCOMPARE(int(Set::specificStatusBits[95 - 48].bit), 3);
    QCOMPARE(int(Set::specificStatusBits[96 - 48].bit), 4);
}

void TestValuesStatuses::commonValuesAndStatusBits()
{
    refresh(Generic, [](HartDeviceRecord &r) {
        // The sample numbers are exact in binary floating point, so widening float to double
        // changes nothing and they can be compared without a tolerance. The four values and units
        // differ, so a swap between variables would show.
        const float values[] = {1.5f, -2.25f, 3.0f, 4.125f};
        const uchar units[] = {12, 32, 39, 57};
        for (int i = 0; i < 4; ++i) {
            r.dynamicVariables[i].value = values[i];
            r.dynamicVariables[i].unit = units[i];
        }
        r.pvCode = 1;
        r.svCode = 2;
        r.tvCode = 3;
        r.qvCode = 4;
        r.loopCurrent = 12.5f;
        r.deviceStatus = 0xA5;
        r.variablesStatus = 0xE9; // bits 6 and 7 have no member
        r.additionalStatus[8] = 0x3C;
        // The counter is copied in as raw bytes, independent of the host's byte order. The set has
        // to read the high byte first: 0x12 * 256 + 0x34 = 4660.
        const uchar counter[2] = {0x12, 0x34};
        std::memcpy(&r.configChangeCounter, counter, 2);
        r.operatingHours = 1234.5f;
        // The numbers 1 to 7 are given in the order of members 19 to 25, not in the order of the
        // field names: samsonParam88 feeds member 21 and samsonParam82 feeds member 22. The loop
        // over 19 + i below depends on this order.
        auto &s = r.samsonBlock;
        s.samsonParam71 = 1;
        s.samsonParam81 = 2;
        s.samsonParam88 = 3;
        s.samsonParam82 = 4;
        s.samsonParam89 = 5;
        s.samsonParam86 = 6;
        s.samsonCmd136Byte24 = 7;
    });
    const Set *s = m_set;
    QCOMPARE(s->prPvValue->toString(), QStringLiteral("1.5000000"));
    QCOMPARE(s->prSvValue->toString(), QStringLiteral("-2.2500000"));
    QCOMPARE(s->prTvValue->toString(), QStringLiteral("3.0000000"));
    QCOMPARE(s->prQvValue->toString(), QStringLiteral("4.1250000"));
    QCOMPARE(s->prPvUnit->toString(), QString::fromUtf8("кПа"));
    QCOMPARE(s->prSvUnit->value(), uchar(32));
    QCOMPARE(s->prTvUnit->value(), uchar(39));
    QCOMPARE(s->prQvUnit->value(), uchar(57));
    QCOMPARE(s->prPvAssignment->value(), uchar(1));
    QCOMPARE(s->prQvAssignment->value(), uchar(4));
    QCOMPARE(s->prLoopCurrent->value(), 12.5);
    QCOMPARE(s->prLoopCurrent->toString(), QStringLiteral("12.5"));
    QCOMPARE(s->prConfigChangeCounter->value(), 4660);
    QCOMPARE(s->prOperatingTime->value(), 1234.5);
    const uchar positioner[] = {1, 2, 3, 4, 5, 6, 7};
    for (int i = 0; i < 7; ++i)
        QCOMPARE(static_cast<const ParameterEnum *>(s->member(19 + i))->value(), positioner[i]);

    // Each string is built from the lowest member up, so its first character is bit 0. For 0xE9,
    // binary 11101001, the six low bits read from bit 0 are 1, 0, 0, 1, 0, 1; the two bits above
    // them are dropped.
    QString device, extended, standard;
    for (int n = 26; n <= 33; ++n)
        device += QString::number(intValue(s, n));
    for (int n = 34; n <= 39; ++n)
        extended += QString::number(intValue(s, n));
    for (int n = 40; n <= 47; ++n)
        standard += QString::number(intValue(s, n));
    QCOMPARE(device, QStringLiteral("10100101"));   // 0xA5, bit 0 first
    QCOMPARE(extended, QStringLiteral("100101"));   // 0xE9
    QCOMPARE(standard, QStringLiteral("00111100")); // 0x3C

    // A device of no family leaves the counters alone.
    QCOMPARE(s->prStxCount->value(), 0);
}

// Values the device reports must not be clamped to a parameter's limits. The samples lie beyond
// one million on both sides, with 999999.5 just below it, and one is NaN.
void TestValuesStatuses::liveValuesShownAsReported()
{
    refresh(Generic, [](HartDeviceRecord &r) {
        r.dynamicVariables[0].value = 2.5e6f;
        r.dynamicVariables[1].value = -7.0e7f;
        r.dynamicVariables[2].value = std::nanf("");
        r.dynamicVariables[3].value = 999999.5f;
        r.loopCurrent = -3.0e6f;
        r.operatingHours = 2.0e6f;
    });
    QCOMPARE(m_set->prPvValue->value(), 2.5e6);
    QCOMPARE(m_set->prPvValue->toString(), QStringLiteral("2500000.0000000"));
    QCOMPARE(m_set->prSvValue->value(), -7.0e7);
    QVERIFY(std::isnan(m_set->prTvValue->value()));
    QCOMPARE(m_set->prQvValue->value(), 999999.5);
    QCOMPARE(m_set->prLoopCurrent->value(), -3.0e6);
    // An operating time beyond the row's limits is shown as reported, with its note.
    QCOMPARE(m_set->prOperatingTime->value(), 2.0e6);
    // The limits are -1000000 to 1000000, so 2000000 is outside. The value is kept, and only this
    // flag tells that it is beyond the limits.
    QVERIFY(m_set->prOperatingTime->isOutOfLimits());

    // A NaN after a number replaces it.
    refresh(Generic, [](HartDeviceRecord &r) {
        r.dynamicVariables[0].value = std::nanf("");
        r.loopCurrent = std::nanf("");
    });
    QVERIFY(std::isnan(m_set->prPvValue->value()));
    QVERIFY(std::isnan(m_set->prLoopCurrent->value()));
}

// Only the PV value and the command 48 byte 0 given (the other reads refused): every other
// value, code, counter and status bit of the set shows "-", none a start value or zero.
void TestValuesStatuses::notGivenShownAsNoValue()
{
    // The type is written to the engine's records as well as to the local one, because the refresh
    // helper, which marks everything as given, cannot be used here.
    setType(Px612m3h);
    HartDeviceRecord r;
    r.reset();
    r.expandedDeviceType[0] = uchar(Px612m3h >> 8);
    r.expandedDeviceType[1] = uchar(Px612m3h & 0xFF);
    r.dynamicVariables[0].value = 1.5f;
    // Marks only the four bytes of the float inside slot 0. The unit in the same slot stays not
    // given, which is why prPvUnit is expected to show "-" while prPvValue shows a number.
    r.markGiven(FieldBytes{RECORD_ITEM(dynamicVariables, 0).at + offsetof(DeviceVariableSlot, value), 4});
    r.additionalStatus[0] = 0x01;
    // Marks a single status byte. The mark covers all eight bits, so the zero bits of this byte
    // are real answers and are shown as "0", not as "-".
    r.markGiven(RECORD_ITEM(additionalStatus, 0));
    m_set->updateFromRecord(r);
    const Set *s = m_set;
    QCOMPARE(s->prPvValue->toString(), QStringLiteral("1.5000000"));
    // The list type is spelled out because the pointers are of different parameter classes, and
    // the compiler could not deduce a common element type from them.
    for (const HParameter *p : std::initializer_list<const HParameter *>{
             s->prSvValue, s->prPvUnit, s->prQvUnit, s->prPvAssignment, s->prLoopCurrent, s->prStxCount,
             s->prConfigChangeCounter, s->prOperatingTime, s->prPositionerMode, s->prExtendedStatusBits[0],
             s->prStandardStatus0Bits[3]})
        QCOMPARE(p->toString(), QStringLiteral("-"));
    // A PX 0612/M3-H bit of byte 0 shows what the device gave; one of byte 1 shows "-".
    int shownBits = 0, noValues = 0;
    for (int i = 0; i < Set::SpecificStatusCount; ++i) {
        const Set::SpecificStatusBit &b = Set::specificStatusBits[i];
        // Bits outside this family are passed over; the two counters are about the PX 0612/M3-H
        // members only.
        if (!(b.families & Set::FamilyPx612m3h))
            continue;
        const QString text = s->prSpecificStatusBits[i]->toString();
        if (b.byte == 0)
            shownBits += text != QStringLiteral("-");
        else
            noValues += text == QStringLiteral("-");
        if (b.byte == 0 && b.bit == 0)
            QCOMPARE(text, QStringLiteral("1"));
    }
    // Both kinds must have been met at least once; otherwise a table without matching entries
    // would let the loop pass without testing anything.
    QVERIFY(shownBits > 0);
    QVERIFY(noValues > 0);
}

// A device refreshed into the set, then another chosen: no member keeps the last one's
// value, code or bit; the next refresh shows the new device's.
void TestValuesStatuses::anotherDeviceClearsEveryValue()
{
    // The refresh puts numbers and set bits into the set first, so the check after clearValues
    // does not pass merely because the set is new.
    refresh(Px612m3h, [](HartDeviceRecord &r) {
        r.dynamicVariables[0].value = 1.5f;
        r.loopCurrent = 12.0f;
        r.additionalStatus[0] = 0xFF;
    });
    QCOMPARE(m_set->prLoopCurrent->toString(), QStringLiteral("12"));
    m_set->clearValues();
    // Goes through all members, so enumerations and status bits must show "-" as well, not their
    // code 0 or a cleared bit.
    for (int number = 1; number <= Set::MemberCount; ++number)
        QCOMPARE(m_set->member(number)->toString(), QStringLiteral("-"));
    refresh(Px612m3h, [](HartDeviceRecord &r) { r.loopCurrent = 4.0f; });
    QCOMPARE(m_set->prLoopCurrent->toString(), QStringLiteral("4"));
}

// The first four rows are families whose fourth variable is not taken from the record. The last
// two show that this is a property of certain families and not of having a family at all.
void TestValuesStatuses::noFourthVariable_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("hasQv");
    QTest::newRow("EJA") << int(Eja) << false;
    QTest::newRow("DAV-20H") << int(Dav20h) << false;
    QTest::newRow("EJX") << int(Ejx) << false;
    QTest::newRow("3051C LP") << int(Lp3051c) << false;
    QTest::newRow("TMT82") << int(Tmt82) << true;
    QTest::newRow("no family") << int(Generic) << true;
}

void TestValuesStatuses::noFourthVariable()
{
    QFETCH(int, type);
    QFETCH(bool, hasQv);
    // The record holds a fourth variable for every type, so a missing one in the set comes from
    // the family and not from the data.
    refresh(type, [](HartDeviceRecord &r) {
        r.dynamicVariables[2].value = 7.0f;
        r.dynamicVariables[2].unit = 32;
        r.dynamicVariables[3].value = 8.0f;
        r.dynamicVariables[3].unit = 57;
    });
    QCOMPARE(m_set->prTvValue->value(), 7.0);
    QCOMPARE(m_set->prTvUnit->value(), uchar(32));
    if (hasQv) {
        QCOMPARE(m_set->prQvValue->value(), 8.0);
        QCOMPARE(m_set->prQvUnit->value(), uchar(57));
    } else {
        // Neither the value 8 nor the unit code 57 may come through: the value becomes NaN and the
        // unit gets the fixed code 250.
        QVERIFY(std::isnan(m_set->prQvValue->value()));
        QCOMPARE(m_set->prQvUnit->value(), uchar(250));
    }
}

void TestValuesStatuses::communicationCounts_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("taken");
    QTest::newRow("PX 0612/M3-H") << int(Px612m3h) << true;
    QTest::newRow("VEYA TM-2Ex") << int(VeyaTm2ex) << true;
    QTest::newRow("SK 0612-VT") << int(Sk612vt) << true;
    QTest::newRow("EJA") << int(Eja) << false;
    QTest::newRow("PX 0612/M1-H") << int(Px612m1h) << false;
    QTest::newRow("no family") << int(Generic) << false;
}

void TestValuesStatuses::communicationCounts()
{
    QFETCH(int, type);
    QFETCH(bool, taken);
    // Recognisable marks are put in first. For a family without these counters they must survive
    // the refresh, which a start value of 0 could not tell apart from a counter of 0 that was
    // written.
    m_set->prStxCount->setValue(77);
    m_set->prAckCount->setValue(78);
    m_set->prBackCount->setValue(79);
    refresh(type, [](HartDeviceRecord &r) {
        // Three counters of two bytes each, high byte first: 0x0102 is 258, 0x0005 is 5 and 0x0000
        // is 0. The last one shows that a zero from the device replaces the mark 79.
        const uchar wire[6] = {0x01, 0x02, 0x00, 0x05, 0x00, 0x00};
        std::memcpy(r.commCounters, wire, 6);
    });
    QCOMPARE(m_set->prStxCount->value(), taken ? 258 : 77);
    QCOMPARE(m_set->prAckCount->value(), taken ? 5 : 78);
    QCOMPARE(m_set->prBackCount->value(), taken ? 0 : 79);
}

void TestValuesStatuses::familyBlocks_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<Ranges>("ranges");
    // The members of each family's blocks, from the member tables.
    QTest::newRow("PX 0612/M3-H") << int(Px612m3h) << Ranges{{48, 55},   {131, 137}, {225, 232},
                                                             {288, 295}, {344, 351}, {398, 403}};
    QTest::newRow("SK 0612-VT") << int(Sk612vt) << Ranges{{48, 55}, {138, 144}, {243, 248}, {288, 295}};
    // Blocks can belong to several families: 138 to 144 are also in the SK 0612-VT row, just as 48
    // to 55 are shared by PX 0612/M3-H and SK 0612-VT. A change to a shared block therefore
    // affects each of these rows.
    QTest::newRow("VEYA TM-2Ex") << int(VeyaTm2ex) << Ranges{{138, 144}};
    QTest::newRow("EJX") << int(Ejx) << Ranges{{56, 60},   {145, 146}, {233, 236}, {296, 297}, {352, 357},
                                               {404, 411}, {443, 445}, {470, 476}, {484, 489}};
    QTest::newRow("DAV-10SH") << int(Dav10sh) << Ranges{{61, 64}, {147, 154}};
    QTest::newRow("DAV-20H") << int(Dav20h) << Ranges{{147, 154}};
    QTest::newRow("PR 5337") << int(Pr5337) << Ranges{{65, 67}, {155, 157}, {237, 242}};
    QTest::newRow("T32") << int(WikaT32) << Ranges{{68, 75}, {158, 165}, {298, 305}, {358, 365}};
    QTest::newRow("DAV-30M") << int(Dav30m) << Ranges{{166, 172}};
    QTest::newRow("PX 0612/M1-H") << int(Px612m1h) << Ranges{{166, 172}};
    QTest::newRow("QEX") << int(Qex) << Ranges{{76, 83}, {173, 174}};
    QTest::newRow("QJ") << int(Qj) << Ranges{{76, 83}, {173, 174}};
    QTest::newRow("644") << int(Rosemount644)
                         << Ranges{{84, 91}, {175, 182}, {249, 256}, {306, 313}, {366, 373}};
    QTest::newRow("TMT82") << int(Tmt82)
                           << Ranges{{92, 98},   {183, 190}, {257, 264}, {314, 321}, {374, 381}, {412, 419},
                                     {428, 434}, {454, 461}, {482, 483}, {505, 512}, {518, 521}};
    QTest::newRow("EJA") << int(Eja) << Ranges{{99, 103}, {191, 194}};
    QTest::newRow("Deltabar S") << int(DeltabarS)
                                << Ranges{{104, 110}, {195, 202}, {265, 272}, {322, 329}, {382, 389},
                                          {420, 427}, {435, 442}, {462, 469}, {497, 504}};
    QTest::newRow("SITRANS P DS") << int(SitransPDs)
                                  << Ranges{{111, 115}, {203, 210}, {273, 280}, {330, 335},
                                            {446, 453}, {477, 481}, {490, 496}, {513, 517}};
    QTest::newRow("3051C LP") << int(Lp3051c) << Ranges{{116, 122}, {211, 217}};
    QTest::newRow("373X-3") << int(Samson373x3)
                            << Ranges{{123, 130}, {218, 224}, {281, 287}, {336, 343}, {390, 397}};
    // The last three rows expect no member from 48 up to change, although the record carries
    // status bytes for them too.
    QTest::newRow("Pretop 5335") << int(Pr5335) << Ranges{};
    QTest::newRow("DAV-10H") << int(Dav10h) << Ranges{};
    QTest::newRow("no family") << int(Generic) << Ranges{};
}

void TestValuesStatuses::familyBlocks()
{
    QFETCH(int, type);
    QFETCH(Ranges, ranges);
    const QSet<int> own = members(ranges);
    // Every listed bit set, then every bit clear: exactly the family's members follow;
    // the others keep what they held (marked here with the opposite value).
    for (const int fill : {0xFF, 0x00}) {
        // The mark is the opposite of what the fill produces: with 0xFF a followed member goes
        // from 0 to 1, with 0x00 from 1 to 0. Two passes are needed to show that a member both
        // sets and clears.
        const int mark = fill ? 0 : 1;
        for (int n = 48; n <= Set::MemberCount; ++n)
            static_cast<ParameterInt *>(m_set->member(n))->setValue(mark);
        refresh(type, [fill](HartDeviceRecord &r) {
            std::memset(r.additionalStatus, fill, sizeof r.additionalStatus);
            // Byte 8 feeds members 40 to 47, which lie below the range compared here, so its value
            // does not affect the result.
            r.additionalStatus[8] = 0; // standardized status 0
        });
        QList<int> changed;
        for (int n = 48; n <= Set::MemberCount; ++n)
            if (intValue(m_set, n) != mark)
                changed << n;
        // A QSet has no defined order, while the changed members were collected in ascending
        // order, so the expected ones are sorted before the lists are compared.
        QList<int> expected = own.values();
        std::sort(expected.begin(), expected.end());
        QCOMPARE(changed, expected);
    }
}

// Each row sets one status byte and gives the expected digits of consecutive members starting at
// "first". Example: 0xA4 has bits 2, 5 and 7 set, and EJX members 352 to 357 stand for bits 2 to
// 7, so they show 1, 0, 0, 1, 0, 1.
void TestValuesStatuses::blockBits_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("first");
    QTest::addColumn<QString>("shown");
    // Members in order; the bits each shows, from the member tables.
    QTest::newRow("EJX byte 4, bits 2-7") << int(Ejx) << 4 << 0xA4 << 352 << "100101";
    QTest::newRow("EJX byte 14, bits 7 6 3") << int(Ejx) << 14 << 0x80 << 443 << "100";
    QTest::newRow("EJX byte 14, bit 3") << int(Ejx) << 14 << 0x08 << 443 << "001";
    // Here the members run from the high bit to the low one: 484 is bit 7 and 489 is bit 2. With
    // 0x84 the first and the last are set. The member order alone therefore does not tell the bit
    // number.
    QTest::newRow("EJX byte 16, bits 7-2 down") << int(Ejx) << 16 << 0x84 << 484 << "100001";
    QTest::newRow("EJX byte 0, bits 1 2 4 5 7") << int(Ejx) << 0 << 0xA6 << 56 << "11011";
    QTest::newRow("Deltabar S byte 14") << int(DeltabarS) << 14 << 0x5A << 435 << "01011010";
    // Bit 4 of this byte has no member, so setting it alone must leave all seven members at 0. The
    // next row shows that the members after the gap stand for bits 5 to 7.
    QTest::newRow("TMT82 byte 14 without bit 4") << int(Tmt82) << 14 << 0x10 << 428 << "0000000";
    QTest::newRow("TMT82 byte 14 bits 5-7") << int(Tmt82) << 14 << 0xE0 << 428 << "0000111";
    QTest::newRow("TMT82 byte 0, two M842") << int(Tmt82) << 0 << 0x18 << 92 << "0001100";
    QTest::newRow("TMT82 byte 18, bits 4-7") << int(Tmt82) << 18 << 0x30 << 518 << "1100";
    QTest::newRow("TMT82 byte 16, bits 6-7") << int(Tmt82) << 16 << 0x40 << 482 << "10";
    // Both bit 3 and bit 4 are set, but only bit 4 has a member. It is the fourth one, 221,
    // because the gap moves the later bits down by one.
    QTest::newRow("373X-3 byte 1 without bit 3") << int(Samson373x3) << 1 << 0x18 << 218 << "0001000";
    QTest::newRow("373X-3 byte 2 without bit 6") << int(Samson373x3) << 2 << 0xC0 << 281 << "0000001";
    QTest::newRow("EJA byte 1, bits 0 2 3 7") << int(Eja) << 1 << 0x85 << 191 << "1101";
    QTest::newRow("PR 5337 byte 2 without bit 4") << int(Pr5337) << 2 << 0x30 << 237 << "000010";
    QTest::newRow("SITRANS byte 16 without bit 2") << int(SitransPDs) << 16 << 0x0C << 490 << "0010000";
    QTest::newRow("SITRANS byte 17") << int(SitransPDs) << 17 << 0x11 << 513 << "10001";
    QTest::newRow("Deltabar S byte 5") << int(DeltabarS) << 5 << 0x81 << 420 << "10000001";
    QTest::newRow("PX 0612/M3-H byte 5") << int(Px612m3h) << 5 << 0x21 << 398 << "100001";
    QTest::newRow("EJX byte 15") << int(Ejx) << 15 << 0x41 << 470 << "1000001";
}

void TestValuesStatuses::blockBits()
{
    QFETCH(int, type);
    QFETCH(int, byte);
    QFETCH(int, value);
    QFETCH(int, first);
    QFETCH(QString, shown);
    // The other status bytes keep their reset values, and the local index selects only the byte
    // under test.
    refresh(type, [&](HartDeviceRecord &r) { r.additionalStatus[byte] = uchar(value); });
    QString got;
    // The length of the expected text decides how many members are read, so a row has to hold one
    // digit for each member of its block.
    for (int n = first; n < first + shown.size(); ++n)
        got += QString::number(intValue(m_set, n));
    QCOMPARE(got, shown);
}

// The PV list and the list shared by SV, TV and QV are separate columns because the two dual
// sensor families bind a different list to PV. In the other rows both columns name the same list.
void TestValuesStatuses::assignmentLists_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("pv");
    QTest::addColumn<QString>("others");
    QTest::newRow("PX 0612/M3-H") << int(Px612m3h) << "dualSensorAssignmentPv"
                                  << "dualSensorAssignmentSv";
    QTest::newRow("VEYA TM-2Ex") << int(VeyaTm2ex) << "dualSensorAssignmentPvVeya"
                                 << "dualSensorAssignmentSvVeya";
    QTest::newRow("DAV-30M") << int(Dav30m) << "variableAssignmentDav30m"
                             << "variableAssignmentDav30m";
    QTest::newRow("PX 0612/M1-H") << int(Px612m1h) << "variableAssignmentTemperature"
                                  << "variableAssignmentTemperature";
    QTest::newRow("DAV-10H") << int(Dav10h) << "variableAssignmentDav10h"
                             << "variableAssignmentDav10h";
    QTest::newRow("PR 5337") << int(Pr5337) << "variableAssignmentPr5337"
                             << "variableAssignmentPr5337";
    // Pretop 5335 has a list of its own although it has no status block in familyBlocks; EJA below
    // is the reverse, with status blocks and the default list. The two properties have to be kept
    // up separately for each type.
    QTest::newRow("Pretop 5335") << int(Pr5335) << "variableAssignmentPv"
                                 << "variableAssignmentPv";
    QTest::newRow("QJ") << int(Qj) << "flowQuantityListB"
                        << "flowQuantityListB";
    QTest::newRow("EJX") << int(Ejx) << "variableAssignmentEjx"
                         << "variableAssignmentEjx";
    QTest::newRow("644") << int(Rosemount644) << "variableAssignmentRosemount644"
                         << "variableAssignmentRosemount644";
    QTest::newRow("373X-3") << int(Samson373x3) << "positionerVariableList"
                            << "positionerVariableList";
    QTest::newRow("EJA") << int(Eja) << "variableAssignmentDefault"
                         << "variableAssignmentDefault";
    QTest::newRow("no family") << int(Generic) << "variableAssignmentDefault"
                               << "variableAssignmentDefault";
}

void TestValuesStatuses::assignmentLists()
{
    QFETCH(int, type);
    QFETCH(QString, pv);
    QFETCH(QString, others);
    // Bound first to another device's lists, with codes that must stay.
    setType(Px612m3h);
    // Starting from other lists makes the default rows meaningful: a new set already has the
    // default lists, so without this step a re-binding that does nothing would pass them.
    m_set->adaptToDevice();
    // The assignments are members 1, 4, 7 and 10, three apart, and get the codes 1 to 4.
    // Re-binding changes the list a code is looked up in, not the code itself.
    for (int i = 0; i < 4; ++i)
        static_cast<ParameterEnum *>(m_set->member(1 + 3 * i))->setValue(uchar(i + 1));
    setType(type);
    m_set->adaptToDevice();
    QCOMPARE(m_set->prPvAssignment->items(), listNamed(pv));
    QCOMPARE(m_set->prSvAssignment->items(), listNamed(others));
    QCOMPARE(m_set->prTvAssignment->items(), listNamed(others));
    QCOMPARE(m_set->prQvAssignment->items(), listNamed(others));
    for (int i = 0; i < 4; ++i)
        QCOMPARE(static_cast<ParameterEnum *>(m_set->member(1 + 3 * i))->value(), uchar(i + 1));
    // The unit lists are never re-bound.
    QCOMPARE(m_set->prQvUnit->items(), &HartDictionary::unitList);
}

// Only some families bind the seven positioner lists. The test uses one type that leaves them
// alone and one that binds them.
void TestValuesStatuses::positionerListsBoundAgain()
{
    ParameterEnum *const positioner[] = {m_set->prPositionerErrorA3, m_set->prPositionerSwitchA1,
                                         m_set->prPositionerBelowA1, m_set->prPositionerSwitchA2,
                                         m_set->prPositionerAboveA2, m_set->prPositionerMode,
                                         m_set->prPositionerStatus};
    const char *const lists[] = {"presenceList",        "solenoidLevelList", "presenceList",
                                 "solenoidLevelList",   "presenceList",      "positionerModeListRu",
                                 "positionerStatusList"};
    // The unit list serves as a mark, since none of these members is ever bound to it. It shows
    // whether adaptToDevice touched a member.
    for (ParameterEnum *p : positioner)
        p->setItems(&HartDictionary::unitList);
    // The TMT82 binding must leave the marks in place; for the 373X-3 below all seven have to be
    // replaced, in the order of the lists array.
    setType(Tmt82);
    m_set->adaptToDevice();
    for (ParameterEnum *p : positioner)
        QCOMPARE(p->items(), &HartDictionary::unitList);
    setType(Samson373x3);
    m_set->adaptToDevice();
    for (int i = 0; i < 7; ++i)
        QCOMPARE(positioner[i]->items(), listNamed(lists[i]));
}

void TestValuesStatuses::heldGroupLockSkipsTheWork()
{
    // Another thread holds the group lock: neither operation waits or changes anything.
    std::atomic<bool> held{false}, release{false};
    // The holder takes its references from this function's stack, so it must be joined before the
    // function ends. It keeps the lock until release is set, which also shows that the calls below
    // do not block: if they waited for the lock, the test would never reach the line that sets
    // release.
    std::thread holder([&] {
        m_set->groupMutex()->lock();
        held = true;
        while (!release.load())
            std::this_thread::yield();
        m_set->groupMutex()->unlock();
    });
    // Waits until the lock is really taken. Without this the refresh could run before the other
    // thread has started, and would then do its work.
    QVERIFY(TestSupport::waitFor([&] { return held.load(); }, 10000));
    refresh(Ejx, [](HartDeviceRecord &r) {
        r.dynamicVariables[0].value = 5.0f;
        r.deviceStatus = 0xFF;
        r.additionalStatus[0] = 0xFF;
    });
    m_set->adaptToDevice();
    // Release has to come before the join, because the holder spins until it sees the flag.
    release = true;
    holder.join();
    // A new set still has NaN, zero bits and the default list, so these checks show that nothing
    // was written: neither the value 5, nor device status bit 0 in member 26, nor the EJX bit in
    // member 56.
    QVERIFY(std::isnan(m_set->prPvValue->value()));
    QCOMPARE(intValue(m_set, 26), 0);
    QCOMPARE(intValue(m_set, 56), 0);
    QCOMPARE(m_set->prPvAssignment->items(), &HartDictionary::variableAssignmentDefault);

    // With the lock free again both do their work.
    refresh(Ejx, [](HartDeviceRecord &r) { r.dynamicVariables[0].value = 5.0f; });
    m_set->adaptToDevice();
    QCOMPARE(m_set->prPvValue->value(), 5.0);
    QCOMPARE(m_set->prPvAssignment->items(), &HartDictionary::variableAssignmentEjx);
}

void TestValuesStatuses::refreshAndRebindingMeetOnlyUnderTheLock()
{
    // The worker refreshes as often as it can while the page re-binds for a device that
    // turns from one family to another; under the thread checker any touch of a member
    // outside the lock is reported. A re-binding that meets a refresh is skipped, and the
    // worker leaves the lock free only for moments: the page tries again until its
    // binding shows, and it shows whole, never another family's lists.
    setType(Px612m3h);
    // The two records carry no device type of their own; the family is taken from the engine's
    // published record, which the page side changes below. Their contents differ in the PV value
    // and in status byte 0, so consecutive refreshes really write to the members.
    HartDeviceRecord a, b;
    a.reset();
    b.reset();
    a.dynamicVariables[0].value = 1.0f;
    a.additionalStatus[0] = 0xFF;
    b.dynamicVariables[0].value = 2.0f;
    b.additionalStatus[0] = 0x00;
    // Devices that gave every field.
    for (HartDeviceRecord *r : {&a, &b})
        r->markGiven(FieldBytes{0, sizeof(HartDeviceFields)});
    std::atomic<bool> stop{false};
    std::atomic<int> passes{0};
    std::thread worker([&] {
        while (!stop.load()) {
            // Even passes use a and odd passes use b. Only this thread changes the counter; the
            // page side reads it to decide how long to go on.
            m_set->updateFromRecord(passes.load() % 2 ? b : a);
            ++passes;
        }
        // One more refresh after the loop gives a known end state whatever the last pass was: PV
        // 1.0 and the bits of byte 0 set.
        m_set->updateFromRecord(a); // the lock is free once the page stopped
    });
    // A failed check leaves the test with the worker stopped.
    struct Join {
        // The checks below return from the function when they fail, and destroying a thread that
        // is still joinable ends the program. This guard is declared after the thread and the
        // flag, so it is destroyed first and can still use both. After the normal join further
        // down, joinable() is false and it has nothing to wait for.
        std::atomic<bool> &stop;
        std::thread &worker;
        ~Join()
        {
            stop = true;
            if (worker.joinable())
                worker.join();
        }
    } join{stop, worker};
    struct Binding {
        int type;
        const QList<EnumItem> *pv;
        const QList<EnumItem> *others;
    };
    using namespace HartDictionary;
    // The PX 0612/M3-H entry must stay last: the checks at the end expect its lists, and member 48
    // belongs to its status blocks but not to those of the VEYA TM-2Ex.
    const Binding bindings[] = {{VeyaTm2ex, &dualSensorAssignmentPvVeya, &dualSensorAssignmentSvVeya},
                                {Px612m3h, &dualSensorAssignmentPv, &dualSensorAssignmentSv}};
    QElapsedTimer clock;
    clock.start();
    bool bound = true;
    // Runs for at least ten rounds and until the worker has made 200 passes, so both sides have
    // really been running against each other. A failed binding ends it early.
    for (int round = 0; bound && (round < 10 || passes.load() < 200); ++round) {
        for (const Binding &binding : bindings) {
            {
                // The worker reads the device type under the record lock.
                QMutexLocker recordLock(m_engine->recordMutex());
                // setType locks the record mutex again on the same thread, so this works only with
                // a recursive mutex.
                setType(binding.type);
            }
            // The time limit of 60000 ms is counted from the start of all rounds, not afresh for
            // each binding.
            do
                m_set->adaptToDevice();
            while (m_set->prPvAssignment->items() != binding.pv && clock.elapsed() < 60000);
            // The loop above also ends when the time has run out, so the binding is looked at once
            // more to tell the two cases apart.
            bound = m_set->prPvAssignment->items() == binding.pv;
            if (!bound)
                break;
            // Once the PV list is the new one, the other three must be new as well: the four are
            // bound under one hold of the lock, without a gap in which only some of them have
            // changed.
            QCOMPARE(m_set->prSvAssignment->items(), binding.others);
            QCOMPARE(m_set->prTvAssignment->items(), binding.others);
            QCOMPARE(m_set->prQvAssignment->items(), binding.others);
        }
    }
    // The worker is stopped and joined before the failure is reported, so the final checks read
    // the members with no other thread running.
    stop = true;
    worker.join();
    QVERIFY2(bound, "a re-binding never took while the worker refreshed");
    QCOMPARE(m_set->prPvValue->value(), 1.0);
    // Member 48 is a bit of status byte 0, which is 0xFF in record a, so the last refresh leaves
    // it at 1.
    QCOMPARE(intValue(m_set, 48), 1);
    QCOMPARE(m_set->prPvAssignment->items(), &HartDictionary::dualSensorAssignmentPv);
    QCOMPARE(m_set->prSvAssignment->items(), &HartDictionary::dualSensorAssignmentSv);
}

void TestValuesStatuses::destroyedWithTheEngine()
{
    // A set of its own engine: both go, and the next set is a new one.
    delete m_set;
    // Cleared at once, so that a check failing further down does not leave a pointer to the
    // deleted set.
    m_set = nullptr;
    delete m_engine;
    QVERIFY(!HartHandler::instance());
    // Without an engine a set can still be made, but it has no parent and nobody else frees it. It
    // has to be deleted here, so that the next call makes a new set under the new engine.
    Set *orphan = Set::instance();
    QCOMPARE(orphan->parent(), static_cast<QObject *>(nullptr));
    delete orphan;
    m_engine = HartHandler::create(nullptr);
    Set *set = Set::instance();
    QCOMPARE(set->parent(), static_cast<QObject *>(m_engine));
    // QPointer turns null when its object is destroyed, so it can show that the set went with the
    // engine without touching freed memory.
    QPointer<QObject> watch(set);
    delete m_engine;
    QVERIFY(watch.isNull());
    m_engine = HartHandler::create(nullptr);
    QVERIFY(Set::instance() != nullptr);
    // Restores what the other functions rely on, a live engine and its current set, for init and
    // cleanupTestCase to delete.
    m_set = Set::instance();
}

// Starts the tests with a QCoreApplication, so no display is needed. The .moc file is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestValuesStatuses)
#include "tst_values_statuses.moc"
