#include "app/MainWindow.h"
#include "device/HartResender.h"
#include "framework/StartOptions.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    int result = 0;
    {
        QApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("ARM_NAVU"));
        QCoreApplication::setApplicationVersion(MainWindow::versionText());
        StartOptions::instance().parse();
        MainWindow::setStageHook(MainWindow::StageHartBridge, [](MainWindow *w) { HartResender::create(w); });
        MainWindow window;
        window.show();
        result = app.exec();
    }
    return result;
}
