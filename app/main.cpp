#include "app/MainWindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ARM_NAVU"));
    QApplication::setApplicationVersion(QStringLiteral("1.1.10"));
    MainWindow window;
    window.show();
    return app.exec();
}
