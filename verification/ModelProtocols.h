#pragma once

#include "framework/HAbstractTableModel.h"

#include <QStringList>

#include <memory>

class ParameterStringEnum;

// The protocols saved in the protocols folder, newest first, filtered by a text with history.
class ModelProtocols : public HAbstractTableModel {
    Q_OBJECT

public:
    explicit ModelProtocols(QObject *parent = nullptr);
    ~ModelProtocols() override;

    static void create(QObject *parent);
    static ModelProtocols *instance();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void reload();
    void setFilter(const QString &text);
    void openProtocol(const QModelIndex &index) const;
    static void openPath(const QString &path);
    void deleteProtocol(const QModelIndex &index);
    // The file of a shown row; empty for an invalid index.
    QString protocolPath(const QModelIndex &index) const;

    ParameterStringEnum *filterParameter() const { return m_filterParameter.get(); }

private:
    void applyFilter();

    std::unique_ptr<ParameterStringEnum> m_filterParameter;
    QString m_filterText;
    QStringList m_allNames;
    QStringList m_shownNames;
};
