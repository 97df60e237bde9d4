// Every lock ends with its action, in the configurator's window with the real relay and
// engine against hart-sim: the loop-current page of a PX writes an edited mask row, the
// write is read back, and its message boxes are closed at different moments (as they
// come, under the lock or over it, by key or by click, with another read raised while a
// box is up). After each round the screen is free: no shade, no box, no panel left.

#include "tst_hartpage_service_rig.h"

#include "hart/data/HParameter.h"
#include "hart/pages/TabHartTrimCurrent.h"
#include "hart/ui/kit/HButton.h"
#include "hart/ui/kit/MessageBox.h"
#include "hart/ui/kit/ScreenLocker.h"

#include <QRandomGenerator>
#include <QWindow>

using namespace NavuHart;

namespace {

constexpr int Px612m3h = 0xE4D5;

// What of the lockers is still on the screen, for a failure's report; empty when nothing.
QString leftOnScreen(QWidget *window)
{
    QStringList out;
    for (ScreenLocker *l : window->findChildren<ScreenLocker *>()) {
        if (l->isVisible() || l->isShown())
            out << QStringLiteral("%1 shown=%2 visible=%3")
                       .arg(QString::fromLatin1(l->metaObject()->className()))
                       .arg(l->isShown())
                       .arg(l->isVisible());
    }
    for (ScreenLockerWindow *p : window->findChildren<ScreenLockerWindow *>()) {
        if (p->isVisible())
            out << QStringLiteral("panel %1,%2 %3x%4")
                       .arg(p->x())
                       .arg(p->y())
                       .arg(p->width())
                       .arg(p->height());
    }
    if (Tab::isExchangeLocked())
        out << QStringLiteral("exchange locked");
    if (ScreenLocker::visibleCount() != 0)
        out << QStringLiteral("counted %1").arg(ScreenLocker::visibleCount());
    return out.join(QStringLiteral("; "));
}

} // namespace

class TstHartPageLockEndings : public QObject {
    Q_OBJECT

    ServiceRig::Rig m_rig;

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        QVERIFY(m_rig.start({QStringLiteral("--device"), QStringLiteral("0:7:E4D5:020300")}));
    }

    void cleanupTestCase() { m_rig.stop(); }

    void maskWriteAndItsBoxesEndEveryLock()
    {
        QVERIFY(m_rig.chooseDevice(0, Px612m3h));
        auto *page = m_rig.open<TabHartTrimCurrent>(Tab::PageTrimCurrent);
        QVERIFY(page && page->writeButton() && page->readButton());
        ServiceRig::closeMessages();
        QWindow *window = m_rig.window->windowHandle();
        QVERIFY(window);
        const quint32 seed = quint32(qEnvironmentVariableIntValue("NAVU_LOCK_SEED"));
        QRandomGenerator random(seed != 0 ? seed : QRandomGenerator::global()->generate());
        const int rounds = qMax(8, qEnvironmentVariableIntValue("NAVU_LOCK_ROUNDS"));
        int roundsWithBox = 0;
        for (int round = 0; round < rounds; ++round) {
            // 0: Enter as each box comes, under the lock or over it; 1: Enter once the lock
            // is gone; 2: the box's button clicked as it comes; 3: a read raised while a box
            // is up, then Enter.
            const int mode = int(random.bounded(4));
            page->maskSensor->setValue(page->maskSensor->value() == 0 ? 1 : 0);
            page->maskSensor->markEdited();
            page->writeButton()->click();
            bool readRaised = false;
            bool sawBox = false;
            const bool ended = TestSupport::waitFor(
                [&] {
                    const QList<NavuHart::MessageBox *> boxes = ServiceRig::messageBoxes();
                    if (!boxes.isEmpty()) {
                        if (!sawBox)
                            ++roundsWithBox;
                        sawBox = true;
                        const bool locked = Tab::isExchangeLocked();
                        if (mode == 0 || (mode == 1 && !locked)) {
                            QTest::keyClick(window, Qt::Key_Return);
                        } else if (mode == 2) {
                            boxes.first()->buttons().first()->click();
                        } else if (mode == 3) {
                            if (!readRaised && !locked) {
                                readRaised = true;
                                page->readButton()->click();
                            }
                            QTest::keyClick(window, random.bounded(2) ? Qt::Key_Return : Qt::Key_Space);
                        }
                        return false;
                    }
                    return !Tab::isExchangeLocked() && ScreenLocker::visibleCount() == 0;
                },
                60000);
            QVERIFY2(ended, qPrintable(QStringLiteral("round %1 mode %2 seed %3: %4")
                                           .arg(round)
                                           .arg(mode)
                                           .arg(seed)
                                           .arg(leftOnScreen(m_rig.window.get()))));
            // Boxes told after the lock went (a read-back's message) come and are closed too.
            m_rig.settle(2);
            ServiceRig::closeMessages();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            QVERIFY2(leftOnScreen(m_rig.window.get()).isEmpty(),
                     qPrintable(QStringLiteral("round %1 mode %2: %3")
                                    .arg(round)
                                    .arg(mode)
                                    .arg(leftOnScreen(m_rig.window.get()))));
            // The page takes clicks again: its buttons are enabled and nothing covers them.
            QVERIFY(page->isEnabled());
            const QPoint centre =
                page->writeButton()->mapTo(m_rig.window.get(), page->writeButton()->rect().center());
            QCOMPARE(m_rig.window->childAt(centre), static_cast<QWidget *>(page->writeButton()));
        }
        // The write's read-back tells that the simulator keeps no mask: a box each round.
        QVERIFY(roundsWithBox > rounds / 2);
    }
};

QTEST_MAIN(TstHartPageLockEndings)
#include "tst_hartpage_lock_endings.moc"
