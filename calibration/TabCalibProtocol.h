#pragma once

#include "framework/Tab.h"

class FlukeHandler;
class HTableEditItem;
class HTableView;
class ModelCalibProtocolCommon;
class ModelCalibProtocolPoints;

// The page "Протокол": the protocol header and the points side by side. The calibration
// page's buttons "Загрузить из базы данных" and "Сформировать протокол" call
// loadFromDatabase and generateProtocol.
class TabCalibProtocol : public Tab {
    Q_OBJECT
public:
    TabCalibProtocol(FlukeHandler *handler, QWidget *parent);

    HTableView *headerView() const { return m_headerView; }
    HTableView *pointsView() const { return m_pointsView; }
    HTableEditItem *headerDelegate() const { return m_headerDelegate; }
    HTableEditItem *pointsDelegate() const { return m_pointsDelegate; }

public slots:
    void loadFromDatabase();
    void generateProtocol();
    void updateSpans();
    void updateView() override;

private slots:
    void onHeaderChanged();
    void onPointsChanged();
    void fitWidths();

private:
    FlukeHandler *m_handler = nullptr;
    ModelCalibProtocolCommon *m_common = nullptr;
    ModelCalibProtocolPoints *m_points = nullptr;
    HTableView *m_headerView = nullptr;
    HTableView *m_pointsView = nullptr;
    HTableEditItem *m_headerDelegate = nullptr;
    HTableEditItem *m_pointsDelegate = nullptr;
};
