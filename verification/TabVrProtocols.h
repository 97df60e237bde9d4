#pragma once

#include "framework/Tab.h"

#include <QModelIndex>

class HButton;
class HTableView;
class PrField;

// The sub-page "Протоколы": the saved protocols, opened, deleted, and their folders.
class TabVrProtocols : public Tab {
    Q_OBJECT

public:
    explicit TabVrProtocols(QWidget *parent);

    void updateView() override;
    HTableView *table() const { return m_table; }
    PrField *filterField() const { return m_filter; }

public slots:
    void onButtonPressed();
    void onItemDoubleclick(QModelIndex index);
    void onFilterChanged(QString txtValue);

protected:
    void showEvent(QShowEvent *event) override;

private:
    HButton *m_buttons[4] = {};
    PrField *m_filter = nullptr;
    HTableView *m_table = nullptr;
};
