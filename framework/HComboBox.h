#pragma once

#include <QComboBox>

// Editable combo box whose popup list removes the current entry on Delete.
class HComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit HComboBox(QWidget *parent = nullptr);

signals:
    void signalRemoveItem(QString txtData);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
