#include "framework/HMessageBox.h"

HMessageBox::HMessageBox(QWidget *parent) : QMessageBox(parent)
{
    setWindowTitle(tr("АРМ НАВУ-7700"));
}

void showMessage(const QString &text)
{
    HMessageBox box(nullptr);
    box.setText(text);
    box.exec();
}
