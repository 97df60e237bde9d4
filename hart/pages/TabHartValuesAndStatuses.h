#pragma once

#include "hart/ui/PageUpdates.h"
#include "hart/ui/Tab.h"

#include <QMutex>

namespace NavuHart {

class HButton;

// The current values and every status bit of the chosen device. The rows show the
// parameters of the values-and-statuses data set, which the engine's worker refreshes
// while the page is visible; a row paints only while the page holds the data set's
// group lock, taken without waiting.
class TabHartValuesAndStatuses : public Tab, public ValuesPageUpdates {
    Q_OBJECT
public:
    explicit TabHartValuesAndStatuses(QWidget *parent);
    ~TabHartValuesAndStatuses() override;

    void buildPage() override;
    void Read_values_and_statuses_Update() override;

    HButton *resetButton() const { return m_resetButton; }
    // Rows that could not paint because the worker held the data set; they paint on
    // the next values update.
    bool repaintPending() const { return m_repaintPending; }

signals:
    void SgnSet_flag_values_and_statuses();
    void SgnClear_flag_values_and_statuses();
    void SgnBtnSbrosConfigCount();

public slots:
    void SbrosConfigCountBtnClicked();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *addRow(int position, int row, int column, bool centred);
    void addHeader(const QString &text, int row, int column);

    QMutex m_pageMutex;
    HButton *m_resetButton = nullptr;
    bool m_repaintPending = false;
    bool m_painting = false;
};

} // namespace NavuHart
