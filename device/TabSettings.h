#pragma once

#include "framework/Tab.h"

class HButton;
class HTableView;
class PrField;
class QLabel;

// The page "Параметры": the calibrator's general settings in an editable
// table, read and written through the driver, and the calibrator's clock with
// its difference to the PC's clock.
class TabSettings : public Tab {
    Q_OBJECT

public:
    explicit TabSettings(QWidget *parent = nullptr);

    void updateView() override;

    HButton *readButton() const { return m_read; }
    HButton *writeButton() const { return m_write; }
    HTableView *table() const { return m_table; }
    PrField *clockField() const { return m_clockField; }
    QLabel *clockLabel() const { return m_clockLabel; }

private slots:
    void onButtonPressed();
    void onActionFinished(int action, int result);
    void onItemChange();

private:
    HButton *m_read = nullptr;
    HButton *m_write = nullptr;
    HButton *m_readTime = nullptr;
    HButton *m_writeTime = nullptr;
    HButton *m_writePcTime = nullptr;
    HTableView *m_table = nullptr;
    PrField *m_clockField = nullptr;
    QLabel *m_clockLabel = nullptr;
};
