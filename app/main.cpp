#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ARM_NAVU"));
    QApplication::setApplicationVersion(QStringLiteral("1.1.10"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("ARM_NAVU"));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
