#include "app/MainWindow.h"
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
        MainWindow window;
        window.show();
        result = app.exec();
    }
    return result;
}
