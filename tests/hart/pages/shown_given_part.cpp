// The rows of the configuration, information and loop-current pages against hart-sim on
// the UDP link: a row whose field this device did not give (its read refused or cut
// short) shows "-" (a text shows nothing), never a start value, a zero or another
// device's value; with nothing refused the same row shows the device's own value.
// Built once per part (see CMakeLists.txt): part SHOWN_PART of SHOWN_PARTS takes every
// SHOWN_PARTS-th row, the last part the cases beside the table too, so that each
// executable stays short on a busy machine.

#include "tst_hartpage_config_fixture.h"

#include <QComboBox>
#include <QtTest>

#include <cmath>

using namespace ConfigRig;

Q_DECLARE_METATYPE(NavuHart::Tab::PageId)

namespace {

struct ShownRow {
    const char *name;
    const char *type; // expanded device type, 4 hex digits
    const char *fault;
    Tab::PageId page;
    QString caption;
    bool text; // a text row: empty for no value
};

// Per family, the reads that fill a shown row, and one row each fills.
const QList<ShownRow> &shownRows()
{
    const Tab::PageId conf = Tab::PageConfiguration, info = Tab::PageInfo, trim = Tab::PageTrimCurrent;
    static const QList<ShownRow> rows = {
        {"transfer function, command 15 cut", "3E01", "short=1@15", conf,
         QStringLiteral("Передаточная\n функция"), false},
        {"write protection, command 15 refused", "3E01", "error=64@15", conf,
         QStringLiteral("Защита от\n записи "), false},
        {"sensor limit, command 14 refused", "3E01", "error=64@14", conf,
         QStringLiteral("Нижняя граница\nсенсора:"), false},
        {"sensor serial, command 14 refused", "3E01", "error=64@14", conf, QStringLiteral("Серийный номер:"),
         true},
        {"tag, command 13 refused", "3E01", "error=64@13", info, QStringLiteral("Заголовок:"), true},
        {"date, command 13 cut", "3E01", "short=1@13", info, QStringLiteral("Дата:"), true},
        {"message, command 12 refused", "3E01", "error=64@12", info, QStringLiteral("Заметки:"), true},
        {"long tag, command 20 refused", "3E01", "error=64@20", info, QStringLiteral("Длинный\nзаголовок:"),
         true},
        {"METRAN-150 write protection, command 15 cut", "9979", "short=1@15", conf,
         QStringLiteral("Защита от\n записи "), false},
        {"EJX static pressure side, command 135 refused", "3751", "error=64@135", conf,
         QStringLiteral("SP(Абс\\ИзбДавл)\nВыс/НизкСтороне"), false},
        {"EJX gauge or absolute, command 135 cut", "3751", "short=1@135", conf,
         QStringLiteral("SP(Абс\\ИзбДавл)\nA/G(Абс./Изб.)"), false},
        {"EJX sensor serial, command 177 refused", "3751", "error=64@177", conf,
         QStringLiteral("Серийный номер:"), true},
        {"EJX software revision, command 178 refused", "3751", "error=64@178", info,
         QStringLiteral("Версия ПО:"), false},
        {"EJX output limit, command 130 refused", "3751", "error=64@130", trim,
         QStringLiteral("Нижний предел"), false},
        {"PX 0612/M3-H safety profile, command 146 refused", "E4D5", "error=64@146", conf,
         QStringLiteral("Профиль\nбезопасности:"), false},
        {"PX 0612/M3-H CRC, command 146 cut", "E4D5", "short=1@146", conf, QStringLiteral(" CRC "), false},
        {"PX 0612/M3-H saturation current, command 129 refused", "E4D5", "error=64@129", trim,
         QStringLiteral("Ток насыщения верхнего уровня"), false},
        {"Rosemount 644 sensor type, command 140 refused", "2618", "error=64@140", conf,
         QStringLiteral("Тип датчика:"), false},
        {"Rosemount 644 second sensor option, command 138 refused", "2618", "error=64@138", conf,
         QStringLiteral("Опц.Второго\nсенсора"), false},
        {"Rosemount 644 open sensor response, command 176 refused", "2618", "error=64@176", conf,
         QStringLiteral("Скор.Реакции\nнаОткр.Сенсор"), false},
        {"Rosemount 644 mains filter, command 150 refused", "2618", "error=64@150", conf,
         QStringLiteral("Фильтр-яШума\nЧаст.Сети~Тока"), false},
        {"Pretop 5335 sensor type, command 140 refused", "6DEF", "error=64@140", conf,
         QStringLiteral("Тип датчика:"), false},
        {"WIKA T32 sensor type, command 130 refused", "6BEF", "error=64@130", conf,
         QStringLiteral("Тип датчика:"), false},
        {"SITRANS P DS measured quantity, command 50 refused", "2A0B", "error=64@50", conf,
         QStringLiteral("Тип Сенсора"), false},
        {"3051C LP sensor type, command 128 refused", "260F", "error=64@128", conf,
         QStringLiteral("Тип Сенсора"), false},
        {"flow meter type, command 132 refused", "E4B8", "error=64@132", conf,
         QStringLiteral("Тип расходомера:"), false},
        {"flow meter temperature source, command 132 cut", "E4B8", "short=1@132", conf,
         QStringLiteral("Фикс./Измер.\nТемпература"), false},
        {"flow meter PV quantity, command 50 refused", "E4B8", "error=64@50", conf,
         QStringLiteral("PV-параметр\nосн. переменной:"), false},
        {"Samson actual mode, command 136 refused", "42EF", "error=64@136", conf,
         QStringLiteral("Текущий режим\nActual mode:"), false},
        {"TMT82 sensor type, command 174 refused", "11CC", "error=64@174", conf,
         QStringLiteral("Тип датчика:"), false},
        {"EJA module type, command 160 refused", "3704", "error=64@160", conf, QStringLiteral("Тип модуля"),
         false},
    };
    return rows;
}

// The rows of this part.
QList<ShownRow> partRows()
{
    QList<ShownRow> out;
    for (int i = 0; i < shownRows().size(); ++i) {
        if (i % SHOWN_PARTS == SHOWN_PART)
            out << shownRows().at(i);
    }
    return out;
}

constexpr bool LastPart = SHOWN_PART == SHOWN_PARTS - 1;

// The page shown and filled for the device just read: the page asks the engine for its
// values as it is shown, and two passes of the engine later its answers have been sent
// and are delivered here.
bool openFilled(Tab::PageId page)
{
    TabHandler::instance()->openPage(Tab::PageSearch);
    return Rig::open(page) && TestSupport::waitFor([] { return !Tab::isExchangeLocked(); }, 30000);
}

} // namespace

class TstHartPageShownGiven : public QObject {
    Q_OBJECT

    Rig m_rig;

    // Most families as HART 5 devices (see the writes test): the generic device and the
    // families that read their loop current mode with command 7 stay HART 7.
    static QString device(const QString &type, const QString &id = QStringLiteral("010203"))
    {
        const bool seven = QStringList{"3E01", "E4D5", "E332"}.contains(type);
        return QStringLiteral("0:%1:%2:%3").arg(seven ? 7 : 5).arg(type, id);
    }

    static void addRowColumns()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<Tab::PageId>("page");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("text");
    }

private slots:
    void initTestCase() { QVERIFY(m_rig.start({QStringLiteral("0:7:3E01:010203")})); }
    void cleanupTestCase() { m_rig.stop(); }

    // What a refused or cut read would have given is shown as "-", never as a default,
    // a zero or another device's value.
    void notGivenIsShownAsNoValue_data()
    {
        addRowColumns();
        for (const ShownRow &r : partRows())
            QTest::newRow(r.name) << QString::fromLatin1(r.type) << QString::fromLatin1(r.fault) << r.page
                                  << r.caption << r.text;
    }
    void notGivenIsShownAsNoValue()
    {
        QFETCH(QString, type);
        QFETCH(QString, fault);
        QFETCH(Tab::PageId, page);
        QFETCH(QString, caption);
        QFETCH(bool, text);
        QVERIFY(m_rig.restartSim({device(type)}, {QStringLiteral("--fault"), fault}));
        QVERIFY(m_rig.read(0));
        QVERIFY(openFilled(page));
        QCOMPARE(shownRow(page, caption), text ? QString() : QStringLiteral("-"));
        // An editable choice shows "-" too, not the code the record starts with.
        for (ParameterField *f : TabHandler::instance()->page(page)->findChildren<ParameterField *>()) {
            if (f->parameter() && f->parameter()->name() == caption && f->isVisible()) {
                // The box takes the row's text when the row is painted (as when scrolled to).
                f->grab();
                if (auto *box = f->findChild<QComboBox *>())
                    QCOMPARE(box->currentText(), QStringLiteral("-"));
            }
        }
    }

    // With nothing refused the same rows show what the device holds: "-" is not shown
    // whatever comes.
    void givenIsShownAsTheDevicesValue_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<Tab::PageId>("page");
        QTest::addColumn<QString>("caption");
        QSet<QString> seen;
        for (const ShownRow &r : partRows()) {
            const QString name = QStringLiteral("%1 %2").arg(QLatin1String(r.type), r.caption.simplified());
            if (seen.contains(name))
                continue;
            seen.insert(name);
            QTest::newRow(qPrintable(name)) << QString::fromLatin1(r.type) << r.page << r.caption;
        }
    }
    void givenIsShownAsTheDevicesValue()
    {
        QFETCH(QString, type);
        QFETCH(Tab::PageId, page);
        QFETCH(QString, caption);
        QVERIFY(m_rig.restartSim({device(type)}));
        QVERIFY(m_rig.read(0));
        QVERIFY(openFilled(page));
        const QSet<QString> noValue = {QStringLiteral("-"), QString(), QStringLiteral("<no row>")};
        const QString shown = shownRow(page, caption);
        QVERIFY2(!noValue.contains(shown), qPrintable(shown));
    }

    // Values the device holds, checked as they read: hart-sim's serial bytes 01 02 03 and
    // the EJX's sensor serial text.
    void givenTextsAreTheDevicesOwn()
    {
        if (!LastPart)
            QSKIP("in the last part");
        QVERIFY(m_rig.restartSim({device(QStringLiteral("3751"))}));
        QVERIFY(m_rig.read(0));
        Rig::open();
        // All 32 characters of the packed text, the last two the padding.
        QTRY_COMPARE_WITH_TIMEOUT(
            shownRow(Tab::PageConfiguration, QStringLiteral("Серийный номер:")).trimmed(),
            QStringLiteral("EJX SENSOR SERIAL 0123456789AB"), 20000);
        TabHandler::instance()->openPage(Tab::PageInfo);
        QTRY_COMPARE_WITH_TIMEOUT(shownRow(Tab::PageInfo, QStringLiteral("Заводской\nномер:")),
                                  QStringLiteral("66051"), 20000);
    }

    // Sensor limits the device sends as infinities are no values: "-", never "-0.00".
    void infiniteSensorLimitsAreShownAsNoValue()
    {
        if (!LastPart)
            QSKIP("in the last part");
        // Serial 01 02 03, unit 12, upper +Inf, lower -Inf, minimum span 1.
        const QByteArray limits = QByteArray("\x01\x02\x03\x0c", 4) + floatBytes(INFINITY) +
                                  floatBytes(-INFINITY) + floatBytes(1.0f);
        QVERIFY(m_rig.restartSim(
            {device(QStringLiteral("3751"))},
            {QStringLiteral("--answer"), QStringLiteral("0:14:") + QString::fromLatin1(limits.toHex())}));
        QVERIFY(m_rig.read(0));
        QVERIFY(openFilled(Tab::PageConfiguration));
        QCOMPARE(Rig::text(QStringLiteral("Минимальный\nдиапазон:")), QStringLiteral("1,00"));
        QCOMPARE(Rig::text(QStringLiteral("Нижняя граница\nсенсора:")), QStringLiteral("-"));
        QCOMPARE(Rig::text(QStringLiteral("Верхняя граница\nсенсора:")), QStringLiteral("-"));
    }

    // Device A gives its static-pressure selections; device B of the same family refuses
    // them: B shows "-", never A's choice.
    void nextDeviceNeverShowsThePreviousOnesValue()
    {
        if (!LastPart)
            QSKIP("in the last part");
        // Unit 0x20, range 500 to 0, damping 2.5, selections 1 and 1, atmosphere 101.3.
        const QByteArray settings = QByteArray(1, '\x20') + floatBytes(500.0f) + floatBytes(0.0f) +
                                    floatBytes(2.5f) + QByteArray("\x01\x01", 2) + floatBytes(101.3f);
        QVERIFY(m_rig.restartSim(
            {device(QStringLiteral("3751"))},
            {QStringLiteral("--answer"), QStringLiteral("0:135:") + QString::fromLatin1(settings.toHex())}));
        QVERIFY(m_rig.read(0));
        Rig::open();
        const QString side = QStringLiteral("SP(Абс\\ИзбДавл)\nВыс/НизкСтороне");
        QTRY_VERIFY_WITH_TIMEOUT(Rig::parameter<ParameterEnum>(side) &&
                                     Rig::parameter<ParameterEnum>(side)->value() == 1 &&
                                     Rig::text(side) != QStringLiteral("-"),
                                 20000);
        QVERIFY(m_rig.restartSim({device(QStringLiteral("3751"), QStringLiteral("040506"))},
                                 {QStringLiteral("--fault"), QStringLiteral("error=64@135")}));
        QVERIFY(m_rig.read(0));
        QVERIFY(openFilled(Tab::PageConfiguration));
        QCOMPARE(Rig::text(side), QStringLiteral("-"));
    }
};

QTEST_MAIN(TstHartPageShownGiven)
#include "shown_given_part.moc"
