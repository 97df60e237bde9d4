#pragma once

#include "framework/Tab.h"

#include <QList>

class DisplayVrValue;
class HButton;
class HSplitter;
class HTableView;
class QScrollArea;

// The sub-page where the verification is carried out: the current point in large displays,
// manual entries, the stored points and the protocol request.
class TabVrDisplay : public Tab {
    Q_OBJECT

public:
    enum DisplayId {
        DisplayEtalon = 0,
        DisplaySignal = 1,
        DisplayError = 2,
        DisplayTolerance = 3,
        DisplaySdEtalon = 4,
        DisplaySdSignal = 5,
        DisplayUncertainty = 6,
        DisplayCount = 7
    };

    explicit TabVrDisplay(QWidget *parent);

    void updateView() override;
    void setConnected(bool connected) override;

    DisplayVrValue *display(int id) const { return m_displays.value(id); }
    HButton *button(int id) const { return m_buttons.value(id); }
    HTableView *table() const { return m_table; }
    QWidget *displayArea() const { return m_displayArea; }
    HSplitter *splitter() const { return m_splitter; }

public slots:
    void onButtonPressed();
    void onUpdateDisplaysMode();
    void onConfigurationChanged(bool state);
    void onSplitterMove(int pos, int index);
    void onDisplayClickCopyInfo();
    void onDataMeasure();
    void onSignalChanged(double value);
    void onEtalonChanged(double value);
    void onViewChanged();
    // A reproduced reference that did not reach the calibrator is not the reference.
    void onDriverActionFinished(int act, int result);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

public:
    // The removal question of the point list: true when the user chose "Удалить".
    static bool askRemove(const QString &question);

private:
    void fitTableColumns();

    QList<DisplayVrValue *> m_displays;
    QList<HButton *> m_buttons;
    QWidget *m_displayArea = nullptr;
    QScrollArea *m_scroll = nullptr;
    HTableView *m_table = nullptr;
    HSplitter *m_splitter = nullptr;
};
