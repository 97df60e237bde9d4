#pragma once

#include <algorithm>

#include <cstring>

// The configurator's window with the real configuration page, relay and engine,
// talking to hart-sim; devices are read as the search page's choice reads them.

#include "framework/Timing.h"
#include "hart/data/HartDictionary.h"
#include "hart/engine/ExternalCommandHandler.h"
#include "hart/engine/HartHandler.h"
#include "hart/engine/HartSimProcess.h"
#include "hart/pages/PageRegistration.h"
#include "hart/pages/TabConfiguration.h"
#include "hart/ui/Bars.h"
#include "hart/ui/MainMenu.h"
#include "hart/ui/TabHandler.h"
#include "hart/ui/kit/HButton.h"
#include "hart/ui/kit/ParameterField.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

namespace ConfigRig {

// A float as HART sends it: IEEE 754 single precision, most significant byte first.
inline QByteArray floatBytes(float v)
{
    quint32 bits;
    std::memcpy(&bits, &v, 4);
    QByteArray out;
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((bits >> shift) & 0xFF));
    return out;
}

using namespace NavuHart;

// What a visible row of the page shows, by its caption ("<no row>" when none does).
inline QString shownRow(Tab::PageId page, const QString &caption)
{
    Tab *tab = TabHandler::instance()->page(page);
    for (ParameterField *f : tab ? tab->findChildren<ParameterField *>() : QList<ParameterField *>()) {
        if (f->parameter() && f->parameter()->name() == caption && f->isVisible())
            return f->parameter()->toString();
    }
    return QStringLiteral("<no row>");
}

// One HART request as hart-sim logged it.
struct Request {
    int command;
    QByteArray data;
};

// Answers the modal dialogs the page opens, one action each, in order.
class DialogAnswers : public QObject {
public:
    using Action = std::function<void(QWidget *)>;
    DialogAnswers()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }
    void add(Action action) { m_actions.push_back(std::move(action)); }
    bool done() const { return m_actions.empty(); }
    // Texts of the dialogs answered so far (label or message text).
    QStringList seen;
    // Dialogs that came when no answer was left.
    QStringList unexpected;

    static Action chooseItem(const QString &item)
    {
        return [item](QWidget *w) {
            auto *d = qobject_cast<QInputDialog *>(w);
            if (!d)
                return;
            d->setTextValue(item);
            d->accept();
        };
    }
    static Action enterInt(int value)
    {
        return [value](QWidget *w) {
            if (auto *d = qobject_cast<QInputDialog *>(w)) {
                d->setTextValue(QString::number(value));
                d->accept();
            }
        };
    }
    static Action enterDouble(double value)
    {
        return [value](QWidget *w) {
            if (auto *d = qobject_cast<QInputDialog *>(w)) {
                d->setTextValue(QString::number(value));
                d->accept();
            }
        };
    }
    static Action cancel()
    {
        return [](QWidget *w) {
            if (auto *box = qobject_cast<QMessageBox *>(w)) {
                box->button(QMessageBox::Cancel)->click();
                return;
            }
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
        };
    }
    static Action press(QMessageBox::StandardButton which)
    {
        return [which](QWidget *w) {
            if (auto *box = qobject_cast<QMessageBox *>(w))
                box->button(which)->click();
        };
    }

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        // A dialog is answered once, however long it stays on screen after its answer.
        if (!modal || m_handled.contains(modal))
            return;
        m_handled.insert(modal);
        QObject::connect(modal, &QObject::destroyed, this, [this, modal] { m_handled.remove(modal); });
        if (m_actions.empty()) {
            // Nothing was expected: noted and closed, so no test waits on it forever.
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                unexpected << box->text();
            else
                unexpected << modal->windowTitle();
            QTimer::singleShot(0, modal, [modal] {
                if (auto *d = qobject_cast<QDialog *>(modal))
                    d->reject();
            });
            return;
        }
        if (auto *d = qobject_cast<QInputDialog *>(modal))
            seen << d->labelText();
        else if (auto *box = qobject_cast<QMessageBox *>(modal))
            seen << box->text();
        Action action = std::move(m_actions.front());
        m_actions.pop_front();
        // Answered from the event loop, not inside the dialog's show.
        QTimer::singleShot(0, modal, [action, modal] { action(modal); });
    }

    QTimer m_timer;
    std::deque<Action> m_actions;
    QSet<QWidget *> m_handled;
};

class Rig {
public:
    // Starts hart-sim with the devices (ADDR:REV:TYPE[:ID]) and the window.
    bool start(const QStringList &devices)
    {
        Timing::setScale(0.01);
        m_own = TestSupport::freeUdpPort();
        m_peer = TestSupport::freeUdpPort();
        if (!startSim(devices))
            return false;
        ExternalCommandHandler::setPorts(m_own, m_peer);
        registerPages();
        m_window = std::make_unique<MainMenu>();
        m_window->resize(800, 480);
        m_window->show();
        // One spy for the window's life: a spy destroyed while the engine's worker
        // may be emitting to it can lose its queued slot object.
        m_passes = std::make_unique<TestSupport::QueuedSpy>(HartHandler::instance(),
                                                            &HartHandler::hartActionHandled);
        return true;
    }

    // Another set of devices on the same link.
    // The engine first finishes what it still reads of the old devices: a re-poll
    // whose command 0 the old simulator answered would go on with that device's
    // long address and find nobody.
    // `extra`: further hart-sim options (canned answers, faults).
    bool restartSim(const QStringList &devices, const QStringList &extra = {})
    {
        if (!waitEngineIdle())
            return false;
        m_sim.reset();
        return startSim(devices, extra);
    }

    void stop()
    {
        m_window.reset();
        m_passes.reset();
    }

    HartSimProcess &sim() { return *m_sim; }
    MainMenu *window() const { return m_window.get(); }

    static TabHartConfiguration *page()
    {
        return dynamic_cast<TabHartConfiguration *>(TabHandler::instance()->page(Tab::PageConfiguration));
    }

    // The device at that address read as the search page's choice reads it; the
    // page is rebuilt and filled from the record.
    // The read has ended for this device once its end is reported with the device's own
    // type: the identity that rebuilds the pages came before it, in the same order. An
    // end of an earlier read (another device, or none found) does not count.
    bool read(int address)
    {
        const int type = deviceType(address);
        // A read whose command 0 a loaded machine kept from the device within its
        // attempts ends finding nobody (type 0): the device is chosen again, as a user
        // would. The first end with another device's type is an earlier read's.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt > 0 && !TestSupport::waitFor([] { return !Tab::isExchangeLocked(); }, 30000))
                return false;
            TestSupport::QueuedSpy done(HartHandler::instance(), &HartHandler::ArrowCursorAdjustAct);
            TabHandler::instance()->onDblClickTabSlt(address);
            bool nobody = false;
            const bool ended = TestSupport::waitFor(
                [&] {
                    for (const QList<QVariant> &args : done) {
                        const int ended = args.at(0).toInt() << 8 | args.at(1).toInt();
                        if (type < 0 || ended == type)
                            return true;
                        nobody = nobody || (ended == 0 && type != 0);
                    }
                    return nobody && !Tab::isExchangeLocked();
                },
                60000);
            if (!ended)
                return false;
            if (nobody && !std::any_of(done.cbegin(), done.cend(), [type](const QList<QVariant> &args) {
                    return (args.at(0).toInt() << 8 | args.at(1).toInt()) == type;
                })) {
                qWarning("device %d not found by its read (attempt %d); chosen again", address, attempt + 1);
                continue;
            }
            return TestSupport::waitFor([] { return !Tab::isExchangeLocked(); }, 30000);
        }
        return false;
    }

    // Shows the page (a showing rebuilds it and asks the engine to fill it); returns once
    // two passes of the engine have ended since, their answers delivered: the page is
    // filled for the device read.
    static bool open(Tab::PageId id = Tab::PageConfiguration)
    {
        const HartHandler *engine = HartHandler::instance();
        const unsigned start = engine->passesDone();
        TabHandler::instance()->openPage(id);
        const bool passed = TestSupport::waitFor([&] { return engine->passesDone() - start >= 2; }, 60000);
        QCoreApplication::processEvents();
        return passed;
    }

    static QList<ParameterField *> fields()
    {
        QList<ParameterField *> result;
        if (TabHartConfiguration *p = page(); p && p->contentWidget())
            result = p->contentWidget()->findChildren<ParameterField *>();
        return result;
    }
    static ParameterField *field(const QString &caption, int nth = 0)
    {
        for (ParameterField *f : fields()) {
            if (f->parameter() && f->parameter()->name() == caption && nth-- == 0)
                return f;
        }
        return nullptr;
    }
    static QString text(const QString &caption)
    {
        ParameterField *f = field(caption);
        return f && f->parameter() ? f->parameter()->toString() : QStringLiteral("<no row>");
    }
    template <class P> static P *parameter(const QString &caption)
    {
        ParameterField *f = field(caption);
        return f ? dynamic_cast<P *>(f->parameter()) : nullptr;
    }
    // A value the user finished editing in the row: the row reports the change.
    static bool edit(const QString &caption, double value)
    {
        ParameterField *f = field(caption);
        if (!f || !f->parameter())
            return false;
        if (auto *d = dynamic_cast<ParameterDouble *>(f->parameter()))
            d->setValue(value);
        else if (auto *e = dynamic_cast<ParameterEnum *>(f->parameter()))
            e->setValue(uchar(value));
        else
            return false;
        // As an editor applies it: the user's edit.
        f->parameter()->markEdited();
        emit f->signalChanged();
        return true;
    }
    static HButton *button(const QString &caption)
    {
        TabHartConfiguration *p = page();
        if (!p)
            return nullptr;
        for (HButton *b : p->findChildren<HButton *>()) {
            if (b->text() == caption && (b->parentWidget() == p->contentWidget() ||
                                         b->parentWidget() == static_cast<QWidget *>(p->titleBar())))
                return b;
        }
        return nullptr;
    }
    // The button once the page shows it: a read can rebuild the page's rows a moment
    // after the screen is free.
    static HButton *shownButton(const QString &caption)
    {
        HButton *b = nullptr;
        TestSupport::waitFor([&] { return (b = button(caption)) != nullptr; }, 20000);
        return b;
    }
    static QStringList labels()
    {
        QStringList result;
        if (TabHartConfiguration *p = page(); p && p->contentWidget()) {
            for (QLabel *l : p->contentWidget()->findChildren<QLabel *>())
                result << l->text();
        }
        return result;
    }

    QList<Request> requests() const
    {
        static const QRegularExpression re(QStringLiteral("cmd=(\\d+) data=([0-9a-f]*)"));
        QList<Request> result;
        for (const QString &line : m_sim->requests()) {
            const QRegularExpressionMatch m = re.match(line);
            if (m.hasMatch())
                result.append({m.captured(1).toInt(), QByteArray::fromHex(m.captured(2).toLatin1())});
        }
        return result;
    }
    // Requests logged after the first `from`.
    QList<Request> requestsSince(int from) const { return requests().mid(from); }
    static bool hasCommand(const QList<Request> &list, int command)
    {
        for (const Request &r : list) {
            if (r.command == command)
                return true;
        }
        return false;
    }

private:
    // Two ends of a pass after the lock went: the pass running at the start has ended
    // and a re-poll requested during it has been served.
    bool waitEngineIdle()
    {
        if (!TestSupport::waitFor([] { return !Tab::isExchangeLocked(); }, 30000))
            return false;
        const int from = m_passes->size();
        return TestSupport::waitFor(
            [&] {
                int ends = 0;
                for (int i = from; i < m_passes->size(); ++i)
                    ends += m_passes->at(i).at(0).toInt() == 0;
                return ends >= 2;
            },
            60000);
    }

    // The expanded device type hart-sim answers with at that address, -1 when unknown.
    int deviceType(int address) const
    {
        for (const QString &d : m_devices) {
            const QStringList parts = d.split(QLatin1Char(':'));
            bool ok = false;
            if (parts.size() >= 3 && parts.at(0).toInt() == address) {
                const int type = parts.at(2).toInt(&ok, 16);
                return ok ? type : -1;
            }
        }
        return -1;
    }

    bool startSim(const QStringList &devices, const QStringList &extra = {})
    {
        m_devices = devices;
        m_sim = std::make_unique<HartSimProcess>();
        QStringList args;
        for (const QString &d : devices)
            args << QStringLiteral("--device") << d;
        return m_sim->start(m_peer, m_own, args + extra);
    }

    quint16 m_own = 0, m_peer = 0;
    QStringList m_devices;
    std::unique_ptr<HartSimProcess> m_sim;
    // Declared before the window: destroyed after it, once the engine has stopped.
    std::unique_ptr<TestSupport::QueuedSpy> m_passes;
    std::unique_ptr<MainMenu> m_window;
};

} // namespace ConfigRig
Q_DECLARE_METATYPE(ConfigRig::DialogAnswers::Action)
