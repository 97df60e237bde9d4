// The configuration page keeps the user's place: the standard scroll interactions (the
// wheel over the editors, a click on the scroll bar's track, Tab out of an editor) move
// the page, and nothing the program does afterwards (a read of the device, its values
// sent again) moves the scroll position or the focus.

#include "tst_hartpage_config_fixture.h"

#include "hart/engine/HartEngineReports.h"
#include "hart/ui/kit/EditField.h"
#include "hart/ui/kit/MessageBox.h"

#include <QAbstractSpinBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
#include <QtTest>

using namespace ConfigRig;

namespace {

enum class Move { Wheel, Track, Tab, TabRefused };
enum class Refresh { None, ReadOnPage, DeviceRead, ValuesAgain, Message };

const QString RangeUpper = QStringLiteral("Максим. преоб-я\n\r осн. переменной");
const QString WireCjc = QStringLiteral("Провод КХС(Ом)");
const QString CvdR0 = QStringLiteral("КВД R0(Ом)");

constexpr int EventMs = 60000;

QScrollBar *bar()
{
    return Rig::page()->scrollArea()->verticalScrollBar();
}

QWidget *editorOf(const QString &caption)
{
    ParameterField *f = Rig::field(caption);
    return f ? f->editField()->editor() : nullptr;
}

// The caption of the row whose editor holds the focus, empty when none does.
QString focusedRow()
{
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (auto *f = qobject_cast<ParameterField *>(w))
            return f->parameter() ? f->parameter()->name() : QString();
    }
    return QString();
}

// Whether the widget lies wholly within the part of the page the scroll area shows.
bool inView(QWidget *w)
{
    QWidget *viewport = Rig::page()->scrollArea()->viewport();
    const QRect shown(w->mapTo(viewport, QPoint(0, 0)), w->size());
    return w->isVisible() && viewport->rect().contains(shown);
}

// Notches of the wheel (negative: towards the user, down the page) over a widget, as the
// window hands them on: a spontaneous event to the widget under the pointer, which Qt
// passes up to its parents while none takes it (a sent event would stop at the widget).
void wheel(QWidget *over, int notches)
{
    const QPoint at = over->rect().center();
    for (int i = 0; i < qAbs(notches); ++i) {
        QWheelEvent event(QPointF(at), QPointF(over->mapToGlobal(at)), QPoint(),
                          QPoint(0, notches > 0 ? 120 : -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(over, &event);
    }
    QCoreApplication::processEvents();
}

// A click on the scroll bar's track under its handle.
void clickTrack(QScrollBar *scrollBar)
{
    QStyleOptionSlider option;
    option.initFrom(scrollBar);
    option.subControls = QStyle::SC_All;
    option.orientation = scrollBar->orientation();
    option.minimum = scrollBar->minimum();
    option.maximum = scrollBar->maximum();
    option.sliderPosition = scrollBar->sliderPosition();
    option.sliderValue = scrollBar->value();
    option.singleStep = scrollBar->singleStep();
    option.pageStep = scrollBar->pageStep();
    option.upsideDown = scrollBar->invertedAppearance();
    const QRect track = scrollBar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                           QStyle::SC_ScrollBarAddPage, scrollBar);
    QVERIFY2(track.height() > 4, "the track under the handle is too small to click");
    QTest::mouseClick(scrollBar, Qt::LeftButton, Qt::NoModifier, track.center());
    QCoreApplication::processEvents();
}

} // namespace

Q_DECLARE_METATYPE(Move)
Q_DECLARE_METATYPE(Refresh)

class TstHartPageConfigPlace : public QObject {
    Q_OBJECT

    Rig m_rig;

    void showPage()
    {
        QVERIFY(Rig::open());
        QTRY_VERIFY_WITH_TIMEOUT(!Tab::isExchangeLocked(), EventMs);
        QApplication::setActiveWindow(m_rig.window());
        QVERIFY(QTest::qWaitForWindowActive(m_rig.window()));
        QVERIFY(Rig::page()->scrollArea());
        QTRY_VERIFY(bar()->maximum() > bar()->pageStep());
    }

    // The program refreshes the page as it does on its own, and the answers are shown.
    void refresh(Refresh how)
    {
        const HartHandler *engine = HartHandler::instance();
        const unsigned start = engine->passesDone();
        switch (how) {
        case Refresh::None:
            return;
        case Refresh::ReadOnPage:
            // The read the page asks for (its button's slot, the focus left where it is).
            Rig::page()->ReadBtnParamClicked();
            break;
        case Refresh::DeviceRead:
            // The device chosen again (the workstation's command, the search page's choice).
            QVERIFY(m_rig.read(0));
            break;
        case Refresh::ValuesAgain:
            emit Rig::page()->signalDisplay();
            break;
        case Refresh::Message: {
            // A message of the engine covers the window and is closed.
            MessageHandler::instance()->showWarning(QStringLiteral("Проверка"));
            QTRY_VERIFY(!m_rig.window()->findChildren<MessageBox *>().isEmpty());
            for (MessageBox *box : m_rig.window()->findChildren<MessageBox *>())
                box->setShown(false);
            break;
        }
        }
        QVERIFY(TestSupport::waitFor([&] { return engine->passesDone() - start >= 2; }, EventMs));
        QTRY_VERIFY_WITH_TIMEOUT(!Tab::isExchangeLocked(), EventMs);
        // The queued focus of the unlock and the rows' deferred showing.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_rig.start({QStringLiteral("0:7:E4D5:010203")}));
        EngineReports::setErrorHandler(
            [](const QString &text) { qWarning("engine: %s", qUtf8Printable(text)); });
        QVERIFY(m_rig.read(0));
        showPage();
    }

    void cleanupTestCase() { m_rig.stop(); }

    void placeKept_data()
    {
        QTest::addColumn<Move>("move");
        QTest::addColumn<Refresh>("refresh");
        const std::pair<const char *, Move> moves[] = {{"wheel over an editor", Move::Wheel},
                                                       {"click on the track", Move::Track},
                                                       {"Tab", Move::Tab},
                                                       {"Tab from a refused value", Move::TabRefused}};
        const std::pair<const char *, Refresh> refreshes[] = {{"nothing after", Refresh::None},
                                                              {"read asked on the page", Refresh::ReadOnPage},
                                                              {"device read again", Refresh::DeviceRead},
                                                              {"values sent again", Refresh::ValuesAgain},
                                                              {"message closed", Refresh::Message}};
        for (const auto &m : moves) {
            for (const auto &r : refreshes)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(m.first, r.first)))
                    << m.second << r.second;
        }
    }

    void placeKept()
    {
        QFETCH(Move, move);
        QFETCH(Refresh, refresh);
        showPage();
        bar()->setValue(0);
        QCoreApplication::processEvents();
        QString focused;
        switch (move) {
        case Move::Wheel: {
            // Over an editor without the focus: the page scrolls, the editor keeps its value.
            auto *box = qobject_cast<QAbstractSpinBox *>(editorOf(RangeUpper));
            QVERIFY(box);
            QVERIFY(inView(box));
            QVERIFY(!box->hasFocus());
            const QString before = box->text();
            wheel(box, -3);
            QVERIFY2(bar()->value() > 0, "the wheel over an editor did not scroll the page");
            QCOMPARE(box->text(), before);
            break;
        }
        case Move::Track:
            clickTrack(bar());
            QCOMPARE(bar()->value(), qMin(bar()->pageStep(), bar()->maximum()));
            break;
        case Move::Tab:
        case Move::TabRefused: {
            QWidget *from = editorOf(WireCjc);
            QVERIFY(from);
            Rig::page()->scrollArea()->ensureWidgetVisible(from);
            QTest::mouseClick(from, Qt::LeftButton, Qt::NoModifier, from->rect().center());
            QVERIFY(from->hasFocus());
            if (move == Move::TabRefused) {
                QTest::keyClick(from, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(from, QStringLiteral("2000000"));
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCoreApplication::processEvents();
            if (move == Move::TabRefused) {
                // The value beyond the row's limits is refused with a message, which the user closes.
                QTRY_VERIFY(!m_rig.window()->findChildren<MessageBox *>().isEmpty());
                const int shown = bar()->value();
                for (MessageBox *box : m_rig.window()->findChildren<MessageBox *>())
                    box->setShown(false);
                for (int i = 0; i < 3; ++i)
                    QCoreApplication::processEvents();
                QCOMPARE(bar()->value(), shown);
            }
            // A refused value keeps the focus on its row; another goes on to the next.
            QCOMPARE(focusedRow(), move == Move::TabRefused ? WireCjc : CvdR0);
            QVERIFY2(inView(QApplication::focusWidget()), "the focused editor is out of sight");
            focused = focusedRow();
            break;
        }
        }
        const int value = bar()->value();
        this->refresh(refresh);
        QCOMPARE(bar()->value(), value);
        if (!focused.isEmpty()) {
            QCOMPARE(focusedRow(), focused);
            QVERIFY2(inView(QApplication::focusWidget()), "the focused editor went out of sight");
        }
    }

    // Every scrolling page keeps the place the user moved to and the editor the user
    // clicked while its values come again (the values page polls on its own) or a
    // message covers the window and goes.
    void placeKeptOnEveryPage_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<Refresh>("refresh");
        const std::pair<const char *, int> pages[] = {{"information", Tab::PageInfo},
                                                      {"parameters", Tab::PageConfiguration},
                                                      {"loop-current trim", Tab::PageTrimCurrent},
                                                      {"sensor trim", Tab::PageTrimSensor},
                                                      {"values and statuses", Tab::PageValues}};
        for (const auto &p : pages) {
            QTest::newRow(qPrintable(QStringLiteral("%1, values sent again").arg(p.first)))
                << p.second << Refresh::ValuesAgain;
            QTest::newRow(qPrintable(QStringLiteral("%1, message closed").arg(p.first)))
                << p.second << Refresh::Message;
        }
    }

    void placeKeptOnEveryPage()
    {
        QFETCH(int, page);
        QFETCH(Refresh, refresh);
        QVERIFY(Rig::open(Tab::PageId(page)));
        QTRY_VERIFY_WITH_TIMEOUT(!Tab::isExchangeLocked(), EventMs);
        Tab *tab = TabHandler::instance()->page(page);
        QVERIFY(tab && tab->scrollArea());
        QScrollBar *scrollBar = tab->scrollArea()->verticalScrollBar();
        QTRY_VERIFY(scrollBar->maximum() > 0);
        scrollBar->setValue(0);
        clickTrack(scrollBar);
        QVERIFY(scrollBar->value() > 0);
        // A widget the user clicks in the part shown.
        QWidget *viewport = tab->scrollArea()->viewport();
        QWidget *editor = nullptr;
        for (QWidget *w : tab->scrollArea()->widget()->findChildren<QWidget *>()) {
            const QRect shown(w->mapTo(viewport, QPoint(0, 0)), w->size());
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus) &&
                viewport->rect().contains(shown)) {
                editor = w;
                break;
            }
        }
        QVERIFY2(editor, "no editor in the part shown");
        QTest::mouseClick(editor, Qt::LeftButton, Qt::NoModifier, editor->rect().center());
        QCoreApplication::processEvents();
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused && (focused == editor || editor->isAncestorOf(focused)));
        const int value = scrollBar->value();
        this->refresh(refresh);
        QCOMPARE(scrollBar->value(), value);
        QCOMPARE(QApplication::focusWidget(), focused);
    }
};

QTEST_MAIN(TstHartPageConfigPlace)
#include "tst_hartpage_config_place.moc"
