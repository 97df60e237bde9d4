// Every message box is painted when it is shown, in a real window on an X server without a
// window manager: a PX whose choice and re-reads are refused shows its boxes while pages
// are rebuilt, scrolled, locked and unlocked around them. After each write of a mask row
// the screen at the box's place shows the box's own rendering (its text and its "Ок"),
// and after its "Ок" the window is free again.
// The test runs itself again under xvfb-run on the xcb platform and skips where no X
// server can be had.

#include "tst_hartpage_service_rig.h"

#include "hart/data/HParameter.h"
#include "hart/pages/TabHartTrimCurrent.h"
#include "hart/ui/kit/EditField.h"
#include "hart/ui/kit/HButton.h"
#include "hart/ui/kit/MessageBox.h"
#include "hart/ui/kit/ParameterField.h"
#include "hart/ui/kit/ScreenLocker.h"

#include <QAbstractSpinBox>
#include <QElapsedTimer>
#include <QImage>
#include <QScreen>
#include <QScrollArea>
#include <QWindow>


using namespace NavuHart;

namespace {

constexpr int Px612m3h = 0xE4D5;
// The share of pixels that differ between two pictures of one size (1 when the sizes differ).
double differing(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 1;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 different = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const QRgb u = p[col], v = q[col];
            if (qAbs(qRed(u) - qRed(v)) > 8 || qAbs(qGreen(u) - qGreen(v)) > 8 ||
                qAbs(qBlue(u) - qBlue(v)) > 8)
                ++different;
        }
    }
    return double(different) / (double(x.width()) * x.height());
}

// What the X server shows at the panel's place, against the panel's own rendering.
double boxOnScreen(QWidget *window, MessageBox *box)
{
    QWidget *panel = box->panel();
    const QRect place(panel->mapTo(window, QPoint(0, 0)), panel->size());
    const QImage screen =
        window->windowHandle()
            ->screen()
            ->grabWindow(window->winId(), place.x(), place.y(), place.width(), place.height())
            .toImage();
    return differing(screen, panel->grab().toImage());
}

// The top box is drawn on the screen (waited for, as the X server shows what was
// flushed), its text and its button among what is drawn.
bool topBoxPainted(QWidget *window, QString *why)
{
    double last = 1;
    bool painted = false;
    QElapsedTimer waited;
    waited.start();
    while (!painted && waited.elapsed() < 30000) {
        // The window's own event loop runs undisturbed between two looks.
        QTest::qWait(100);
        MessageBox *top = qobject_cast<MessageBox *>(ScreenLocker::top());
        // A box that left before it was judged (closed by its own action) left nothing
        // on the screen; the caller looks at what is on top now.
        if (!top)
            return true;
        if (!top->panel()->isVisible())
            continue;
        last = boxOnScreen(window, top);
        painted = last < 0.01;
    }
    if (!painted && why) {
        MessageBox *top = qobject_cast<MessageBox *>(ScreenLocker::top());
        *why = QStringLiteral("box %1 differs on the screen by %2%")
                   .arg(top ? top->text().left(80) : QStringLiteral("(none on top)"))
                   .arg(last * 100, 0, 'f', 1);
        if (top) {
            const QString dir = qEnvironmentVariable("NAVU_SCREENSHOT_DIR");
            if (!dir.isEmpty()) {
                window->windowHandle()->screen()->grabWindow(window->winId()).save(dir + "/blank-screen.png");
                top->panel()->grab().save(dir + "/blank-own.png");
            }
        }
    }
    return painted;
}

// The "Ок" of the box on top clicked where the screen shows it.
bool clickTopBox(QWidget *window)
{
    MessageBox *top = qobject_cast<MessageBox *>(ScreenLocker::top());
    if (!top || top->buttons().isEmpty())
        return false;
    HButton *ok = top->buttons().first();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      ok->mapTo(window, ok->rect().center()));
    return true;
}

// Every box as it comes is painted and closed by its "Ок"; then the screen is free.
bool closeBoxesAsPainted(QWidget *window, QString *why)
{
    return TestSupport::waitFor(
               [&] {
                   if (ScreenLocker::top() && qobject_cast<MessageBox *>(ScreenLocker::top())) {
                       if (!topBoxPainted(window, why))
                           return true;
                       why->clear();
                       clickTopBox(window);
                       return false;
                   }
                   return !Tab::isExchangeLocked() && ServiceRig::messageBoxes().isEmpty() &&
                          ScreenLocker::visibleCount() == 0;
               },
               60000) &&
           why->isEmpty();
}

} // namespace

class TstHartPageBoxPainted : public QObject {
    Q_OBJECT

    ServiceRig::Rig m_rig;

private slots:
    void initTestCase()
    {
        if (!TestSupport::onXDisplay())
            QFAIL("no X server (xvfb-run) for a real window");
        // The device refuses the reads its choice and its re-reads make: two kinds of
        // refusal in one box of several lines.
        QStringList args{QStringLiteral("--device"), QStringLiteral("0:7:E4D5:020300")};
        for (const char *command : {"31", "148", "146", "154", "152"})
            args << QStringLiteral("--fault") << QStringLiteral("error=64@%1").arg(QLatin1String(command));
        for (const char *command : {"80", "81"})
            args << QStringLiteral("--fault") << QStringLiteral("error=17@%1").arg(QLatin1String(command));
        QVERIFY(m_rig.start(args));
    }

    void cleanupTestCase() { m_rig.stop(); }

    void everyBoxPaintedAfterEachWrite()
    {
        QWidget *window = m_rig.window.get();
        // The choice's own refusals: one box, painted, closed by its "Ок".
        TabHandler::instance()->openPage(Tab::PageSearch);
        TabHandler::instance()->onDblClickTabSlt(0);
        QString why;
        QVERIFY2(TestSupport::waitFor([] { return !ServiceRig::messageBoxes().isEmpty(); }, 60000),
                 "the refused reads of the choice show no box");
        QVERIFY2(closeBoxesAsPainted(window, &why), qPrintable(why));
        m_rig.settle(3);
        QVERIFY2(closeBoxesAsPainted(window, &why), qPrintable(why));

        auto *page = m_rig.open<TabHartTrimCurrent>(Tab::PageTrimCurrent);
        QVERIFY(page && page->writeButton());
        QVERIFY2(closeBoxesAsPainted(window, &why), qPrintable(why));
        const int rounds = qMax(6, qEnvironmentVariableIntValue("NAVU_BOX_ROUNDS"));
        for (int round = 0; round < rounds; ++round) {
            // The mask row scrolled into sight and stepped with its arrow key, as a user does.
            ParameterField *row = nullptr;
            for (ParameterField *f : page->findChildren<ParameterField *>()) {
                if (f->parameter() == page->maskElectronics && f->isVisible())
                    row = f;
            }
            QVERIFY(row && row->editField());
            auto *box = qobject_cast<QAbstractSpinBox *>(row->editField()->editor());
            QVERIFY(box);
            QVERIFY(page->scrollArea());
            // A box of the periodic reading may come meanwhile: closed, then the row clicked.
            QVERIFY2(TestSupport::waitFor(
                         [&] {
                             if (!closeBoxesAsPainted(window, &why))
                                 return true;
                             page->scrollArea()->ensureWidgetVisible(row);
                             QCoreApplication::processEvents();
                             const QPoint at = box->mapTo(window, box->rect().center());
                             if (!window->rect().contains(at))
                                 return false;
                             QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
                             return box->hasFocus();
                         },
                         30000) &&
                         why.isEmpty(),
                     qPrintable(QStringLiteral("round %1: the row not reached; %2").arg(round).arg(why)));
            const int before = page->maskElectronics->value();
            QTest::keyClick(window->windowHandle(), before == 0 ? Qt::Key_Up : Qt::Key_Down);
            HButton *write = page->writeButton();
            QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              write->mapTo(window, write->rect().center()));
            QVERIFY2(closeBoxesAsPainted(window, &why),
                     qPrintable(QStringLiteral("round %1: %2").arg(round).arg(why)));
            m_rig.settle(3);
            QVERIFY2(closeBoxesAsPainted(window, &why),
                     qPrintable(QStringLiteral("round %1, after: %2").arg(round).arg(why)));
            // The window is free: the page takes the click at its write button.
            QCOMPARE(window->childAt(write->mapTo(window, write->rect().center())),
                     static_cast<QWidget *>(write));
        }
    }
};

int main(int argc, char *argv[])
{
    TestSupport::rerunOnXServer(argc, argv);
    QApplication app(argc, argv);
    TstHartPageBoxPainted test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hartpage_box_painted.moc"
