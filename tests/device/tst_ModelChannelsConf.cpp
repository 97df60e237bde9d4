// The channel table's view settings travel with "conf.ini".

#include "ChannelsFixture.h"

#include "framework/Configurator.h"
#include "framework/ProtocolDataLists.h"
#include "framework/Settings.h"
#include "framework/UserMessage.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace ChannelsFixture;

// Takes the settings through the program's own configurator, not a backend opened by hand, and so
// also covers the hook that connects the table to it.
class TestModelChannelsConf : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Set before the singletons are created, so that paths derived from the home folder lie in
        // the temporary one.
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_home.path() + "/config").toUtf8());
        UserMessage::setHandler([](const QString &) {});
        GlobalTexts::create();
        ProtocolDataLists::create();
        Settings::create(this);
        Configurator::create(this);
        createAll();
    }

    void cleanupTestCase() { UserMessage::setHandler(UserMessage::Handler()); }

    void saveAndLoad()
    {
        Configurator *c = Configurator::instance();
        QVERIFY(c->hasHook(Configurator::ViewChannels));
        ModelChannels *t = ModelChannels::instance();
        t->setDisplayMode(2);
        t->setViewOption(4, true);
        QVERIFY(c->saveConf());

        QFile f(c->configFolder() + QStringLiteral("conf.ini"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        const int view = text.indexOf(QStringLiteral("[VIEW]"));
        QVERIFY(view >= 0);
        // The search starts at the section heading, so an earlier match is not taken; a missing
        // key gives -1 and fails too.
        QVERIFY2(text.indexOf(QStringLiteral("&prDisplayTemp=2"), view) > view, qPrintable(text));

        // Both are changed first, as otherwise a load that does nothing would pass.
        t->setDisplayMode(0);
        t->setViewOption(4, false);
        c->loadConf();
        QCOMPARE(t->displayMode(), 2);
        QVERIFY(t->viewOption(4));
        // Never switched on, so it shows that option 4 is not mixed up with its neighbour.
        QVERIFY(!t->viewOption(5));
    }
};

QTEST_MAIN(TestModelChannelsConf)
#include "tst_ModelChannelsConf.moc"
