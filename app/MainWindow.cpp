#include "app/MainWindow.h"

MainWindow *MainWindow::s_instance = nullptr;

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    s_instance = this;
    setWindowTitle(QStringLiteral("ARM_NAVU"));
    resize(1024, 700);
}

MainWindow::~MainWindow()
{
    if (s_instance == this)
        s_instance = nullptr;
}

MainWindow *MainWindow::instance()
{
    return s_instance;
}
