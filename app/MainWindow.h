#pragma once

#include <QMainWindow>

// The workstation's one main window.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    static MainWindow *instance();

private:
    static MainWindow *s_instance;
};
