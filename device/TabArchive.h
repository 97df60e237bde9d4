#pragma once

#include "device/ArchiveTree.h"
#include "framework/Tab.h"

#include <QList>

#include <functional>

class HButton;
class HTreeView;
class PrField;

// The page "Архив": the calibrator folder, its archive files and readings as a
// tree with check boxes, the imports from a removable drive and over the
// link, the text export and the hand-over to the verification.
class TabArchive : public Tab {
    Q_OBJECT

public:
    explicit TabArchive(QWidget *parent = nullptr);

    void updateView() override;

    PrField *folderField() const { return m_folder; }
    HTreeView *treeView() const { return m_tree; }
    HButton *button(uchar id) const;

    // The file the export writes to; tests answer it instead of the dialog.
    using SavePathPicker = std::function<QString(QWidget *parent)>;
    static void setSavePathPicker(SavePathPicker picker);
    // The drive chosen among several; empty when the user cancels.
    using DrivePicker = std::function<QString(const QStringList &drives)>;
    static void setDrivePicker(DrivePicker picker);

private slots:
    void onDeviceSelectChanged();
    void onButtonPressed();
    void onActionFinishArchive(int action, int result);
    void onActionFinishModbus(int action, int result);
    void onTreeLoaded(const ArchiveTreeData &data);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Rebuilds the tree of the selected folder.
    void reloadTree();

    PrField *m_folder = nullptr;
    HTreeView *m_tree = nullptr;
    QList<HButton *> m_buttons;
};
