#pragma once

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>

namespace TerminationGuard {
class Work;
}

class ConfiguratorBackend;
class HMenuBar;
class HStatusBar;
class HTabWidget;
class Tab;

// The workstation's one main window: creates the process-wide objects, loads
// "conf.ini", holds the pages, menus and status bar, and closes only after the
// calibrator driver has finished.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The one main window; null before construction and after destruction.
    static MainWindow *instance();

    // The program's version text.
    static QString versionText();

    // Disables the central widget and the menu bar while locked.
    void setLocked(bool locked);
    // Makes the page with that id current; false when there is none.
    bool showTab(uchar tabId);
    // Window geometry and state in "conf.ini" group "VIEW".
    void exchangeSettings(ConfiguratorBackend *backend);
    // Check marks, enabled states and the font-size caption of the menu.
    void updateFontMenu();

    HTabWidget *tabWidget() const { return m_tabs; }
    HStatusBar *hStatusBar() const { return m_statusBar; }
    HMenuBar *hMenuBar() const { return m_menuBar; }
    // 0 open, 1 stopping (waiting for the driver), 2 stopped.
    uchar closeState() const { return m_closeState; }
    // Told when a close stops waiting for the calibrator driver.
    static QString closeGaveUpText();
    // Told before the window goes when the calibrator could not be taken out of that mode.
    static QString modeNotLeftText(int mode);
    // How long the program may take to end after a terminate request: the close's own waits
    // and a margin for what follows them.
    static int terminationBoundMs();
    // From now on a terminate request answers every box with its safe answer, closes the main
    // window (once built) as its close button does, and ends the process within
    // terminationBoundMs(). The reader lives as long as `owner`.
    static bool endOnTerminateRequest(QObject *owner);

    // Asked in order before a close begins; one that answers false keeps the window open.
    // Under a terminate request a question asks nothing (it says on standard error what is
    // lost) and its answer does not keep the window.
    using CloseQuestion = std::function<bool()>;
    void addCloseQuestion(CloseQuestion question);

    // Starts a detached program; the restart uses it. Tests replace it; an
    // empty function restores QProcess::startDetached.
    using Launcher = std::function<bool(const QString &program, const QStringList &arguments)>;
    static void setLauncher(Launcher launcher);

    // The pages in the order the user sees them. The program registers the
    // pages of the libraries above this one before it builds the window; the
    // window adds a registered page when its start option allows it.
    enum PageSlot {
        PageConnection,
        PageSettings,
        PageMeasure,
        PageEmulation,
        PageVerification,
        PageGraduation,  // with the graduation option
        PageCalibration, // with the calibration option
        PageHart,        // while the HART option is on
        PageArchive,
        PageSlotCount
    };
    using PageFactory = std::function<Tab *(QWidget *parent)>;
    static void setPageFactory(PageSlot slot, PageFactory factory);

    // Process-wide objects of the libraries above this one join the start at
    // their place; StageClosing runs after "conf.ini" was saved on close.
    enum Stage {
        StageArchiveWorker,      // after the driver
        StageCalibrationModel,   // after the device settings model
        StageArchiveModel,       // after the channel control model
        StageVerificationModels, // after the configuration store
        StageProtocolList,
        StageGraduationModels, // with the graduation option only
        StageHartBridge,       // after "conf.ini" was loaded
        StageProtocolWriter,
        StageArchiveStart, // after the fonts were applied
        StageClosing,
        StageCount
    };
    // A stage may hold several hooks, run in the order they were added;
    // setStageHook replaces all of them, addStageHook appends one.
    using StageHook = std::function<void(MainWindow *window)>;
    static void setStageHook(Stage stage, StageHook hook);
    static void addStageHook(Stage stage, StageHook hook);

    // Selects a sub-page of the verification page (ids 7 to 10), or of the
    // page given by id (the calibration page: ids 18 to 21).
    using SubPageHandler = std::function<bool(Tab *verificationPage, uchar tabId)>;
    static void setSubPageHandler(SubPageHandler handler);
    static void setSubPageHandler(uchar pageId, SubPageHandler handler);

signals:
    void signalResize();

public slots:
    void onActionFinished(int act, int result);
    void onConnectedStateChanged(bool state);
    void onMobusHandlerFinish();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void refreshTitle();
    // The close after its questions: the pages' closing, then the driver's end.
    void runClose();
    void endClose(bool driverEnded);
    // The close's last step: no box after it, the window goes.
    void closeNow();
    bool waitForHartLeaving();
    void createSingletons();
    void registerHooks();
    void createPages();
    void restart();
    static void runStage(Stage stage, MainWindow *window);

    QWidget *m_central = nullptr;
    HTabWidget *m_tabs = nullptr;
    HStatusBar *m_statusBar = nullptr;
    HMenuBar *m_menuBar = nullptr;
    QString m_title;
    uchar m_closeState = 0;
    bool m_closeEnding = false;
    bool m_hartEndAsked = false;
    bool m_built = false;
    QList<CloseQuestion> m_closeQuestions;
    std::unique_ptr<TerminationGuard::Work> m_closeWork;
};
