// What the user edits on a page is written, and only a row the user edited changes what
// the device holds: an edit equal to the value the row starts with is still an edit, a
// value read beyond a row's limits goes back as read when the row is not edited, and
// the row edited goes as typed. Rows are typed into and picked from as the user does,
// against hart-sim on the UDP link.

#include "writes_given_rig.h"

#include "hart/pages/TabHartTrimCurrent.h"
#include "hart/ui/kit/EditField.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

using namespace WritesGiven;

namespace {

const QString RangeUpper = QStringLiteral("Максим. преоб-я\n\r осн. переменной");
const QString RangeLower = QStringLiteral("Миним. преоб-я\nосн. переменной:");
const QString TransferFunction = QStringLiteral("Передаточная\n функция");
const QString LoopCurrentMode = QStringLiteral("Режим токов.петли");
const QString Tag = QStringLiteral("Заголовок:");

ParameterField *row(Tab::PageId page, const QString &caption)
{
    Tab *tab = TabHandler::instance()->page(page);
    for (ParameterField *f : tab ? tab->findChildren<ParameterField *>() : QList<ParameterField *>()) {
        if (f->parameter() && f->parameter()->name() == caption && f->isVisible())
            return f;
    }
    qWarning("no row %s", qUtf8Printable(caption.simplified()));
    return nullptr;
}

// Typed into the row's editor and ended with Return.
bool type(Tab::PageId page, const QString &caption, const QString &text)
{
    ParameterField *f = row(page, caption);
    auto *line = f && f->editField()->editor() ? f->editField()->editor()->findChild<QLineEdit *>() : nullptr;
    if (!line)
        line = f ? qobject_cast<QLineEdit *>(f->editField()->editor()) : nullptr;
    if (!line)
        return false;
    line->setFocus();
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(line, Qt::Key_Backspace);
    QTest::keyClicks(line, text);
    QTest::keyClick(line, Qt::Key_Return);
    return true;
}

// Picked from the row's list: the list opened, the item chosen with Return, as a
// re-pick of the item shown is made too.
bool pick(Tab::PageId page, const QString &caption, const QString &item)
{
    ParameterField *f = row(page, caption);
    auto *box = f ? f->findChild<QComboBox *>() : nullptr;
    const int index = box ? box->findText(item) : -1;
    if (index < 0)
        return false;
    box->showPopup();
    if (!TestSupport::waitFor([box] { return box->view()->isVisible(); }, 5000))
        return false;
    box->view()->setCurrentIndex(box->model()->index(index, box->modelColumn()));
    QTest::keyClick(box->view(), Qt::Key_Return);
    return TestSupport::waitFor([box] { return !box->view()->isVisible(); }, 5000) &&
           box->currentIndex() == index;
}

TabHartTrimCurrent *loopPage()
{
    return dynamic_cast<TabHartTrimCurrent *>(TabHandler::instance()->page(Tab::PageTrimCurrent));
}

// The loop page's row of that parameter (two rows of one family may share a caption).
ParameterField *rowOf(HParameter *parameter)
{
    Tab *tab = loopPage();
    for (ParameterField *f : tab ? tab->findChildren<ParameterField *>() : QList<ParameterField *>()) {
        if (f->parameter() == parameter && f->isVisible())
            return f;
    }
    return nullptr;
}

// Typed into the row's editor and ended with Return.
bool typeIntoRow(ParameterField *f, const QString &text)
{
    QWidget *editor = f && f->editField()->isVisible() ? f->editField()->editor() : nullptr;
    auto *line = editor ? editor->findChild<QLineEdit *>() : nullptr;
    if (!line)
        return false;
    line->setFocus();
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(line, Qt::Key_Backspace);
    QTest::keyClicks(line, text);
    QTest::keyClick(line, Qt::Key_Return);
    return true;
}

using MaskRow = ParameterInt *TabHartTrimCurrent::*;

QByteArray sentData(const QList<Request> &sent, int command)
{
    const QList<Request> found = matching(sent, QString::number(command));
    return found.isEmpty() ? QByteArray("<not sent>") : found.first().data;
}

// Command 15's answer: range unit, upper and lower range, damping (transfer function 0,
// write protection off).
QString rangeAnswer(uchar unit, float upper, float lower, float damping)
{
    return QStringLiteral("0:15:0000%1%2%3%400fa00")
        .arg(unit, 2, 16, QLatin1Char('0'))
        .arg(QString::fromLatin1(floatBytes(upper).toHex()), QString::fromLatin1(floatBytes(lower).toHex()),
             QString::fromLatin1(floatBytes(damping).toHex()));
}

} // namespace

Q_DECLARE_METATYPE(MaskRow)

class TstHartPageWritesEdited : public QObject {
    Q_OBJECT

    PageWrites m_writes;

private slots:
    void initTestCase() { QVERIFY(m_writes.start()); }
    void cleanupTestCase() { m_writes.stop(); }

    // A choice equal to what the row starts with is still the user's choice: written even
    // though the read that would have given the field failed.
    void editEqualToTheStartValueIsWritten_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<Tab::PageId>("page");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("write");
        QTest::addColumn<QByteArray>("data");
        // Polling address 0 and the loop current mode chosen.
        QTest::newRow("PX 0612/M3-H loop current mode, 7 refused")
            << "E4D5"
            << "error=64@7" << Tab::PageTrimCurrent << LoopCurrentMode << "ВКЛ"
            << "6" << QByteArray("\x00\x01", 2);
        QTest::newRow("EJX transfer function, 15 cut")
            << "3751"
            << "short=1@15" << Tab::PageConfiguration << TransferFunction << "линейная"
            << "47" << QByteArray(1, '\0');
    }
    void editEqualToTheStartValueIsWritten()
    {
        QFETCH(QString, type);
        QFETCH(QString, fault);
        QFETCH(Tab::PageId, page);
        QFETCH(QString, caption);
        QFETCH(QString, item);
        QFETCH(QString, write);
        QFETCH(QByteArray, data);
        const int before = messages().size();
        QList<Request> sent;
        QVERIFY(m_writes.pressAfter(
            type, page, Write, {QStringLiteral("--fault"), fault}, [&] { return pick(page, caption, item); },
            &sent));
        const QList<Request> found = matching(sent, write);
        QVERIFY2(!found.isEmpty(),
                 qPrintable(QStringLiteral("command %1 not sent; said: %2")
                                .arg(write, (messages().mid(before) + m_writes.shown()).join('|'))));
        QCOMPARE(found.first().data.toHex(), data.toHex());
    }

    // Part of a command set by the user, the rest neither given nor set: the command is
    // not sent, and the message asks for the rest rather than blaming the device.
    void partOfACommandSetAsksForTheRest()
    {
        const int before = messages().size();
        QList<Request> sent;
        QVERIFY(m_writes.pressAfter(
            QStringLiteral("3E01"), Tab::PageInfo, Write,
            {QStringLiteral("--fault"), QStringLiteral("error=64@13")},
            [] { return type(Tab::PageInfo, Tag, QStringLiteral("PT-7")); }, &sent));
        QVERIFY(matching(sent, QStringLiteral("18")).isEmpty());
        const QStringList said = messages().mid(before) + m_writes.shown();
        QVERIFY2(said.join('|').contains(QStringLiteral("введите также")), qPrintable(said.join('|')));
    }

    // A mask bit the user sets goes to the device with the other bits as the device gave
    // them, in the family's own command (the alarm mask of the analog output, the relay's).
    void editedMaskBitIsWritten_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<MaskRow>("row");
        QTest::addColumn<QString>("write");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("PX 0612/M3-H, electronics")
            << "E4D5" << &TabHartTrimCurrent::maskElectronics << "133" << QByteArray(1, '\x01');
        QTest::newRow("PX 0612/M3-H, maintenance")
            << "E4D5" << &TabHartTrimCurrent::maskMaintenance << "133" << QByteArray(1, '\x10');
        QTest::newRow("СК 0612-ВТ, sensor")
            << "E47A" << &TabHartTrimCurrent::maskSensor << "133" << QByteArray(1, '\x02');
        QTest::newRow("VEYA TM-2Ex relay, function check")
            << "E332" << &TabHartTrimCurrent::relayMaskFunctionCheck << "145" << QByteArray(1, '\x08');
        // Bit 3 of the DAV-10SH's mask is the power (command 187 gives the mask).
        QTest::newRow("DAV-10SH, power")
            << "E1F1" << &TabHartTrimCurrent::maskPower << "188" << QByteArray(1, '\x08');
    }
    void editedMaskBitIsWritten()
    {
        QFETCH(QString, type);
        QFETCH(MaskRow, row);
        QFETCH(QString, write);
        QFETCH(QByteArray, data);
        const int before = messages().size();
        QList<Request> sent;
        QVERIFY(m_writes.pressAfter(
            type, Tab::PageTrimCurrent, Write, {}, [&] { return typeIntoRow(rowOf(loopPage()->*row), "1"); },
            &sent));
        // After the write's re-read the row shows what the simulator reports; the frame
        // is what was written.
        const QList<Request> found = matching(sent, write);
        QVERIFY2(!found.isEmpty(),
                 qPrintable(QStringLiteral("command %1 not sent; said: %2")
                                .arg(write, (messages().mid(before) + m_writes.shown()).join('|'))));
        QCOMPARE(found.first().data.toHex(), data.toHex());
    }

    // A mask the device did not give, one bit of it set: the other bits would go as
    // guesses, so the mask is not written and the user is told which bit has no value.
    void maskWithABitNotGivenIsNotWritten()
    {
        QList<Request> sent;
        QVERIFY(m_writes.pressAfter(
            QStringLiteral("E4D5"), Tab::PageTrimCurrent, Write,
            {QStringLiteral("--fault"), QStringLiteral("error=64@129")},
            [&] { return typeIntoRow(rowOf(loopPage()->maskElectronics), "1"); }, &sent));
        QVERIFY(matching(sent, QStringLiteral("133")).isEmpty());
        QVERIFY2(m_writes.shown().join('|').contains(
                     QString::fromUtf8("Нет значения «Отказ сенсора»: маска не записана")),
                 qPrintable(m_writes.shown().join('|')));
    }

    // A row whose value no command of the family's output write carries cannot be edited.
    void rowsTheWriteDoesNotSendAreReadOnly_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("readOnly");
        QTest::addColumn<QStringList>("editable");
        QTest::newRow("VEYA TM-2Ex") << "E332"
                                     << QStringList{"maskElectronics", "maskMaintenance", "saturationHigh",
                                                    "saturationLow"}
                                     << QStringList{"relayMaskElectronics", "relayLock", "alarmCurrentHigh",
                                                    "loopCurrentMode"};
        QTest::newRow("PX 0612/M3-H")
            << "E4D5" << QStringList{} << QStringList{"maskElectronics", "saturationHigh", "loopCurrentMode"};
        QTest::newRow("DAV-30M") << "E330" << QStringList{"loopCurrentMode"}
                                 << QStringList{"relayDefault", "relay2Setpoint", "alarmCurrentLow"};
        QTest::newRow("DAV-20H") << "E0CB" << QStringList{"alarmDelay", "holdType", "holdTime"}
                                 << QStringList{"currentScaleShift", "outputCurrentType", "buttonZero"};
    }
    void rowsTheWriteDoesNotSendAreReadOnly()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, readOnly);
        QFETCH(QStringList, editable);
        QVERIFY(m_writes.rig().restartSim({device(type)}));
        QVERIFY(m_writes.rig().read(0));
        QVERIFY(Rig::open(Tab::PageTrimCurrent));
        TabHartTrimCurrent *page = loopPage();
        QVERIFY(page);
        const QMap<QString, HParameter *> rows = {
            {"maskElectronics", page->maskElectronics},
            {"maskMaintenance", page->maskMaintenance},
            {"saturationHigh", page->saturationHigh},
            {"saturationLow", page->saturationLow},
            {"relayMaskElectronics", page->relayMaskElectronics},
            {"relayLock", page->relayLock},
            {"alarmCurrentHigh", page->alarmCurrentHigh},
            {"alarmCurrentLow", page->alarmCurrentLow},
            {"loopCurrentMode", page->loopCurrentMode},
            {"relayDefault", page->relayDefault},
            {"relay2Setpoint", page->relay2Setpoint},
            {"alarmDelay", page->alarmDelay},
            {"holdType", page->holdType},
            {"holdTime", page->holdTime},
            {"currentScaleShift", page->currentScaleShift},
            {"outputCurrentType", page->outputCurrentType},
            {"buttonZero", page->buttonZero},
        };
        for (const QString &name : readOnly) {
            ParameterField *f = rowOf(rows.value(name));
            QVERIFY2(f, qPrintable(name));
            QVERIFY2(!f->parameter()->isEditable(), qPrintable(name));
        }
        for (const QString &name : editable) {
            ParameterField *f = rowOf(rows.value(name));
            QVERIFY2(f, qPrintable(name));
            QVERIFY2(f->parameter()->isEditable(), qPrintable(name));
        }
    }

    // A range of 0 to 2 500 000 (in hart-sim's PV unit, kPa) and a damping of 120 s are
    // beyond the rows' limits: a write with no edit gives the device back what it holds, and a range end
    // the user types goes as typed beside the other end as read.
    void valueBeyondARowsLimits_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("typedUpper");
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<QByteArray>("damping");
        const QByteArray held = QByteArray(1, '\x0c') + floatBytes(2500000.0f) + floatBytes(0.0f);
        const QByteArray typed = QByteArray(1, '\x0c') + floatBytes(500000.0f) + floatBytes(0.0f);
        for (const char *t : {"3E01", "3751"}) {
            const QString type = QString::fromLatin1(t);
            QTest::newRow(qPrintable(type + QStringLiteral(" not edited")))
                << type << QString() << held << floatBytes(120.0f);
            QTest::newRow(qPrintable(type + QStringLiteral(" upper end typed")))
                << type << QStringLiteral("500000") << typed << floatBytes(120.0f);
        }
    }
    void valueBeyondARowsLimits()
    {
        QFETCH(QString, type);
        QFETCH(QString, typedUpper);
        QFETCH(QByteArray, range);
        QFETCH(QByteArray, damping);
        QList<Request> sent;
        const std::function<bool()> edit = [&] {
            return typedUpper.isEmpty() || ::type(Tab::PageConfiguration, RangeUpper, typedUpper);
        };
        QVERIFY(m_writes.pressAfter(type, Tab::PageConfiguration, Write,
                                    {QStringLiteral("--answer"), rangeAnswer(0x0c, 2500000.0f, 0.0f, 120.0f)},
                                    edit, &sent));
        QCOMPARE(sentData(sent, 35).toHex(), range.toHex());
        QCOMPARE(sentData(sent, 34).toHex(), damping.toHex());
    }
};

QTEST_MAIN(TstHartPageWritesEdited)
#include "tst_hartpage_writes_edited.moc"
