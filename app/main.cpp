#include "app/MainWindow.h"
#include "framework/QtTranslations.h"
#include "framework/StartOptions.h"
#include "framework/TerminationGuard.h"
#include "framework/TerminationSignal.h"
#include "framework/UserMessage.h"
#include "program/ProgramLayers.h"

#include <QApplication>

#include <csignal>

int main(int argc, char *argv[])
{
    // A write past the file-size limit then fails and is reported, instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // A terminate request closes the window as its close button does (settings saved, the
    // calibrator's exchange ended), instead of ending the program where it stands.
    TerminationSignal::catchEarly();
    // Nothing here draws with OpenGL; without this, Qt's X11 platform would load the OpenGL
    // libraries (a software renderer where there is no GPU) for nothing. A user's choice stays.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    int result = 0;
    {
        QApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("ARM_NAVU"));
        QCoreApplication::setApplicationVersion(MainWindow::versionText());
        QtTranslations::install(&app);
        StartOptions::instance().parse();
        ProgramLayers::registerInMainWindow();
        MainWindow::endOnTerminateRequest(&app);
        MainWindow window;
        window.show();
        result = app.exec();
        UserMessage::sayUnshown();
    }
    TerminationGuard::finished();
    return result;
}
