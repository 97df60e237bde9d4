// Values typed into the verification setup table as a user types them, in a
// decimal-comma and a decimal-point locale: the verification conditions and the
// reserve factor keep what was typed whichever way the cell is left.

#include "verification/VrModelsFixture.h"

#include "framework/Configurator.h"
#include "framework/EditField.h"
#include "framework/HTableView.h"
#include "framework/PrField.h"
#include "framework/UserMessage.h"
#include "verification/TabVrSettings.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

using namespace VrModels;

namespace {

// Key clicks carrying any text (QTest::keyClicks takes ASCII only).
void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

class TestVrSettingsEdits : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;
    QStringList m_messages;
    TabVrSettings *m_page = nullptr;

    // Opens the editor of the row's value cell; its line edit, or null.
    QLineEdit *openEditor(int row)
    {
        HTableView *table = m_page->configTable();
        const QModelIndex cell = table->model()->index(row, 1);
        table->setCurrentIndex(cell);
        table->edit(cell);
        auto *field = qobject_cast<PrField *>(table->indexWidget(cell));
        if (!field)
            return nullptr;
        QLineEdit *line = field->editor()->editor()->findChild<QLineEdit *>();
        if (!line)
            line = qobject_cast<QLineEdit *>(field->editor()->editor());
        if (line) {
            line->setFocus();
            line->selectAll();
        }
        return line;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_home.path() + QStringLiteral("/config")).toUtf8());
        UserMessage::setHandler([this](const QString &text) { m_messages << text; });
        VrModels::create(this);
        Configurator::create(this);
    }
    void cleanupTestCase() { UserMessage::setHandler(nullptr); }
    void init()
    {
        m_messages.clear();
        config()->setFilter(QString());
        config()->prVrType->setValue(1);
        // The setup shows its rows while a device is in place.
        device()->setRunning(true);
        config()->prCoeffReserve->setValue(1.0);
        for (ParameterString *p :
             {config()->prConTemperature, config()->prConHumidity, config()->prConPressure})
            p->setString(QStringLiteral("-"));
        m_page = new TabVrSettings(nullptr);
        m_page->resize(1200, 900);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page));
    }
    void cleanup()
    {
        delete m_page;
        m_page = nullptr;
        *GlobalTexts::instance()->locale() = QLocale(QStringLiteral("C"));
    }

    // Return, a click on another cell and Tab all keep the typed value; the
    // cell shows it with its unit and the protocol's value is the typed text.
    void typedValueKept_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("commit");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        const QString ru = QStringLiteral("ru_RU"), c = QStringLiteral("C");
        const QString temperature = QStringLiteral("Температура окружающей среды");
        const QString humidity = QStringLiteral("Относительная влажность");
        const QString pressure = QStringLiteral("Атмосферное давление");
        const QString reserve = QStringLiteral("Коэффициент запаса");
        for (const QString &commit :
             {QStringLiteral("return"), QStringLiteral("click"), QStringLiteral("tab")}) {
            for (const QString &locale : {ru, c}) {
                const QByteArray tag = (locale + QLatin1Char(' ') + commit).toUtf8();
                QTest::addRow("temperature, %s", tag.constData())
                    << locale << temperature << QStringLiteral("20,5") << commit << QStringLiteral("20,5")
                    << QStringLiteral("20,5 °C");
                QTest::addRow("humidity, %s", tag.constData())
                    << locale << humidity << QStringLiteral("65") << commit << QStringLiteral("65")
                    << QStringLiteral("65 %");
                QTest::addRow("pressure, %s", tag.constData())
                    << locale << pressure << QStringLiteral("750.1") << commit << QStringLiteral("750.1")
                    << QStringLiteral("750.1 мм рт. ст.");
            }
        }
        // A separator after a leading 0 in a field whose minimum is above 0.
        QTest::newRow("reserve, point in comma locale")
            << ru << reserve << QStringLiteral("0.8") << QStringLiteral("return") << QStringLiteral("0,8")
            << QStringLiteral("0,8");
        QTest::newRow("reserve, comma in point locale")
            << c << reserve << QStringLiteral("0,9") << QStringLiteral("click") << QStringLiteral("0.9")
            << QStringLiteral("0.9");
    }
    void typedValueKept()
    {
        QFETCH(QString, locale);
        QFETCH(QString, row);
        QFETCH(QString, typed);
        QFETCH(QString, commit);
        QFETCH(QString, value);
        QFETCH(QString, shown);
        *GlobalTexts::instance()->locale() = QLocale(locale);
        const int r = rowOf(config(), row);
        QVERIFY(r >= 0);
        QLineEdit *line = openEditor(r);
        QVERIFY(line);
        typeText(line, typed);
        if (commit == QLatin1String("return")) {
            QTest::keyClick(line, Qt::Key_Return);
        } else if (commit == QLatin1String("tab")) {
            QTest::keyClick(line, Qt::Key_Tab);
        } else {
            HTableView *table = m_page->configTable();
            const QModelIndex other =
                table->model()->index(rowOf(config(), QStringLiteral("Тип поверки")), 0);
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(other).center());
        }
        // Whatever the model and the page do after the edit (queued) is done too.
        QTest::qWait(50);
        QTRY_COMPARE(config()->index(rowOf(config(), row), 1).data().toString(), shown);
        HParameter *p = static_cast<HParameter *>(
            config()->index(rowOf(config(), row), 1).data(ParameterRole).value<void *>());
        QVERIFY(p);
        QCOMPARE(p->toString(), value);
        QCOMPARE(m_messages, QStringList());
    }

    // A reserve factor outside 0,1..1 is refused with a message and the factor stays.
    void reserveOutsideRangeRefused()
    {
        *GlobalTexts::instance()->locale() = QLocale(QStringLiteral("ru_RU"));
        config()->prCoeffReserve->setValue(0.5);
        QLineEdit *line = openEditor(rowOf(config(), QStringLiteral("Коэффициент запаса")));
        QVERIFY(line);
        typeText(line, QStringLiteral("5"));
        QTest::keyClick(line, Qt::Key_Return);
        QCOMPARE(config()->prCoeffReserve->value(), 0.5);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().contains(QStringLiteral("«Коэффициент запаса»")),
                 qPrintable(m_messages.first()));
    }
};

QTEST_MAIN(TestVrSettingsEdits)
#include "tst_VrSettingsEdits.moc"
