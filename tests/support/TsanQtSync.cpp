// Makes Qt's synchronisation visible to ThreadSanitizer in builds with
// NAVU_TSAN. The distribution's Qt is not instrumented: its mutexes, wait
// conditions and event queues synchronise through atomics and futexes that
// ThreadSanitizer never sees, so every hand-over between threads would look
// like a race. Linked into each test program, this file defines the exported
// Qt functions that our code calls; each one calls Qt's own implementation
// (found with dlsym(RTLD_NEXT)) and tells ThreadSanitizer what ordering it
// gives:
// - QMutex lock, try-lock and unlock, QWaitCondition and QSemaphore, and
//   QThread start, finish and wait order the calling threads as they do;
// - a signal emitted, an event posted or a call queued from our code releases
//   the emitting thread's work, and every event Qt delivers acquires it
//   (through Qt's event notification callback), as the lock of Qt's event
//   queue does. Qt copies a queued signal's arguments inside the emission, so
//   an emission holds a read lock that a delivered queued call takes for
//   writing before the receiver runs: the copies are ordered before their use;
// - a blocking queued call (QMetaObject::invokeMethod with a functor) orders
//   its caller after the receiver's slot, and lets go of the caller's read
//   lock while it waits, so that the receiver need not wait for it.
// Programs of ours that the tests start are annotated the same way; they write
// their reports to files (NAVU_TSAN_REPORT_PATH), as their error output rarely
// reaches the test's log.
// Qt's calls inside its own library are left as they are; only what crosses
// our code is annotated, so a report names a real missing hand-over in it.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QWaitCondition>

#include <dlfcn.h>
#include <sanitizer/tsan_interface.h>

#include <pthread.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

#ifdef NAVU_TSAN_REPORT_PATH
extern "C" const char *__tsan_default_options()
{
    return "log_path=" NAVU_TSAN_REPORT_PATH ":log_exe_name=1";
}
#endif

namespace {

// One address for every hand-over through Qt's event queues.
char g_eventSync;
// Released when the slot of a blocking queued call has returned.
char g_blockingSync;
// Held for reading while this program emits, posts or queues into Qt.
pthread_rwlock_t g_emitLock = PTHREAD_RWLOCK_INITIALIZER;
thread_local int t_emitting = 0;

class Emitting {
public:
    Emitting()
    {
        __tsan_release(&g_eventSync);
        if (t_emitting++ == 0)
            pthread_rwlock_rdlock(&g_emitLock);
    }
    ~Emitting()
    {
        if (--t_emitting == 0)
            pthread_rwlock_unlock(&g_emitLock);
    }
    Emitting(const Emitting &) = delete;
    Emitting &operator=(const Emitting &) = delete;
};

template <typename F> F real(const char *symbol)
{
    void *p = dlsym(RTLD_NEXT, symbol);
    if (!p) {
        std::fprintf(stderr, "TsanQtSync: %s not found in Qt\n", symbol);
        std::abort();
    }
    return reinterpret_cast<F>(p);
}

// The slot of a blocking queued call: releases the receiver's work when it
// has run, before Qt wakes the caller.
class BlockingSlot : public QtPrivate::QSlotObjectBase {
public:
    explicit BlockingSlot(QtPrivate::QSlotObjectBase *slot) : QSlotObjectBase(&impl), m_slot(slot) {}

private:
    static void impl(int which, QSlotObjectBase *self, QObject *receiver, void **args, bool *ret)
    {
        auto *that = static_cast<BlockingSlot *>(self);
        switch (which) {
        case Destroy:
            // Usually the caller's last reference, inside the call it made.
            __tsan_acquire(&g_blockingSync);
            that->m_slot->destroyIfLastRef();
            delete that;
            break;
        case Call:
            that->m_slot->call(receiver, args);
            __tsan_release(&g_blockingSync);
            break;
        case Compare:
            if (ret)
                *ret = false;
            break;
        default:
            break;
        }
    }

    QtPrivate::QSlotObjectBase *m_slot;
};

#define NAVU_REAL(type, symbol)                                                                              \
    static const auto fn = real<type>(symbol);                                                               \
    (void)0

bool onEventNotify(void **data)
{
    const QEvent *event = static_cast<const QEvent *>(data[1]);
    // A queued call waits until the emissions under way have made their copies
    // (not in a thread that emits itself: it would wait for itself).
    if (event && event->type() == QEvent::MetaCall && t_emitting == 0) {
        timespec until;
        clock_gettime(CLOCK_REALTIME, &until);
        until.tv_nsec += 50 * 1000 * 1000;
        if (until.tv_nsec >= 1000 * 1000 * 1000) {
            until.tv_nsec -= 1000 * 1000 * 1000;
            ++until.tv_sec;
        }
        if (pthread_rwlock_timedwrlock(&g_emitLock, &until) == 0)
            pthread_rwlock_unlock(&g_emitLock);
    }
    __tsan_acquire(&g_eventSync);
    return false;
}

struct Registration {
    Registration() { QInternal::registerCallback(QInternal::EventNotifyCallback, onEventNotify); }
} g_registration;

} // namespace

// ---------------------------------------------------------------- mutexes

void QMutex::lock() QT_MUTEX_LOCK_NOEXCEPT
{
    NAVU_REAL(void (*)(QMutex *), "_ZN6QMutex4lockEv");
    fn(this);
    __tsan_acquire(this);
}

bool QMutex::tryLock(int timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    NAVU_REAL(bool (*)(QMutex *, int), "_ZN6QMutex7tryLockEi");
    const bool locked = fn(this, timeout);
    if (locked)
        __tsan_acquire(this);
    return locked;
}

void QMutex::unlock() noexcept
{
    NAVU_REAL(void (*)(QMutex *), "_ZN6QMutex6unlockEv");
    __tsan_release(this);
    fn(this);
}

// ---------------------------------------------------------------- wait conditions and semaphores

bool QWaitCondition::wait(QMutex *lockedMutex, QDeadlineTimer deadline)
{
    NAVU_REAL(bool (*)(QWaitCondition *, QMutex *, QDeadlineTimer),
              "_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    __tsan_release(lockedMutex);
    const bool woken = fn(this, lockedMutex, deadline);
    __tsan_acquire(lockedMutex);
    __tsan_acquire(this);
    return woken;
}

bool QWaitCondition::wait(QMutex *lockedMutex, unsigned long time)
{
    NAVU_REAL(bool (*)(QWaitCondition *, QMutex *, unsigned long), "_ZN14QWaitCondition4waitEP6QMutexm");
    __tsan_release(lockedMutex);
    const bool woken = fn(this, lockedMutex, time);
    __tsan_acquire(lockedMutex);
    __tsan_acquire(this);
    return woken;
}

void QWaitCondition::wakeOne()
{
    NAVU_REAL(void (*)(QWaitCondition *), "_ZN14QWaitCondition7wakeOneEv");
    __tsan_release(this);
    fn(this);
}

void QWaitCondition::wakeAll()
{
    NAVU_REAL(void (*)(QWaitCondition *), "_ZN14QWaitCondition7wakeAllEv");
    __tsan_release(this);
    fn(this);
}

void QSemaphore::acquire(int n)
{
    NAVU_REAL(void (*)(QSemaphore *, int), "_ZN10QSemaphore7acquireEi");
    fn(this, n);
    __tsan_acquire(this);
}

bool QSemaphore::tryAcquire(int n)
{
    NAVU_REAL(bool (*)(QSemaphore *, int), "_ZN10QSemaphore10tryAcquireEi");
    const bool taken = fn(this, n);
    if (taken)
        __tsan_acquire(this);
    return taken;
}

bool QSemaphore::tryAcquire(int n, int timeout)
{
    NAVU_REAL(bool (*)(QSemaphore *, int, int), "_ZN10QSemaphore10tryAcquireEii");
    const bool taken = fn(this, n, timeout);
    if (taken)
        __tsan_acquire(this);
    return taken;
}

void QSemaphore::release(int n)
{
    NAVU_REAL(void (*)(QSemaphore *, int), "_ZN10QSemaphore7releaseEi");
    __tsan_release(this);
    fn(this, n);
}

// ---------------------------------------------------------------- threads

void QThread::start(Priority priority)
{
    NAVU_REAL(void (*)(QThread *, Priority), "_ZN7QThread5startENS_8PriorityE");
    // Work done in the handlers of started() (a worker's whole loop) is
    // released when they return, before finished() is queued to anyone; the
    // thread's last work reaches whoever waits for it.
    QObject::connect(
        this, &QThread::started, this, [] { __tsan_release(&g_eventSync); }, Qt::DirectConnection);
    QObject::connect(
        this, &QThread::finished, this,
        // No capture: Qt frees this handler in another thread later.
        [] {
            __tsan_release(QThread::currentThread());
            __tsan_release(&g_eventSync);
        },
        Qt::DirectConnection);
    fn(this, priority);
}

bool QThread::wait(QDeadlineTimer deadline)
{
    NAVU_REAL(bool (*)(QThread *, QDeadlineTimer), "_ZN7QThread4waitE14QDeadlineTimer");
    const bool ended = fn(this, deadline);
    if (ended)
        __tsan_acquire(this);
    return ended;
}

bool QThread::wait(unsigned long time)
{
    NAVU_REAL(bool (*)(QThread *, unsigned long), "_ZN7QThread4waitEm");
    const bool ended = fn(this, time);
    if (ended)
        __tsan_acquire(this);
    return ended;
}

// ---------------------------------------------------------------- signals, events, queued calls

void QMetaObject::activate(QObject *sender, const QMetaObject *m, int localSignalIndex, void **argv)
{
    NAVU_REAL(void (*)(QObject *, const QMetaObject *, int, void **),
              "_ZN11QMetaObject8activateEP7QObjectPKS_iPPv");
    Emitting emitting;
    fn(sender, m, localSignalIndex, argv);
}

void QMetaObject::activate(QObject *sender, int signalIndex, void **argv)
{
    NAVU_REAL(void (*)(QObject *, int, void **), "_ZN11QMetaObject8activateEP7QObjectiPPv");
    Emitting emitting;
    fn(sender, signalIndex, argv);
}

void QMetaObject::activate(QObject *sender, int signalOffset, int localSignalIndex, void **argv)
{
    NAVU_REAL(void (*)(QObject *, int, int, void **), "_ZN11QMetaObject8activateEP7QObjectiiPPv");
    Emitting emitting;
    fn(sender, signalOffset, localSignalIndex, argv);
}

bool QMetaObject::invokeMethodImpl(QObject *object, QtPrivate::QSlotObjectBase *slot, Qt::ConnectionType type,
                                   void *ret)
{
    NAVU_REAL(
        bool (*)(QObject *, QtPrivate::QSlotObjectBase *, Qt::ConnectionType, void *),
        "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    if (type != Qt::BlockingQueuedConnection || !slot) {
        Emitting emitting;
        return fn(object, slot, type, ret);
    }
    auto *blocking = new BlockingSlot(slot);
    __tsan_release(&g_eventSync);
    // An emission under way in this thread (a signal whose direct handler
    // calls here) holds the read lock: the receiver's wait for it would only
    // end by its time-out. The copies made so far are released with it.
    const bool held = t_emitting > 0;
    if (held)
        pthread_rwlock_unlock(&g_emitLock);
    const bool invoked = fn(object, blocking, type, ret);
    if (held)
        pthread_rwlock_rdlock(&g_emitLock);
    __tsan_acquire(&g_blockingSync);
    return invoked;
}

void QCoreApplication::postEvent(QObject *receiver, QEvent *event, int priority)
{
    NAVU_REAL(void (*)(QObject *, QEvent *, int), "_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
    Emitting emitting;
    fn(receiver, event, priority);
}
