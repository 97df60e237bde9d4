#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("NAVU_HART"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("NAVU_HART"));
    window.resize(800, 480);
    window.show();
    return app.exec();
}
