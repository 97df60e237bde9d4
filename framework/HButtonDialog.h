#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLabel;

// A text above a column of HButtons; exec() returns the id of the pressed
// button, 0 when the dialog is closed otherwise.
class HButtonDialog : public QDialog {
    Q_OBJECT

public:
    HButtonDialog(QWidget *parent, Qt::WindowFlags flags = Qt::WindowFlags());

    void setText(const QString &text);
    // The first button added becomes the default button.
    void addButton(const QString &text, uchar id);

private slots:
    void onButtonPressed();

private:
    QLabel *m_label;
    QDialogButtonBox *m_box;
};
