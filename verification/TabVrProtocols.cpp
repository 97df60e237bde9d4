#include "verification/TabVrProtocols.h"

#include "framework/Configurator.h"
#include "framework/GlobalTexts.h"
#include "framework/HButton.h"
#include "framework/HMessageBox.h"
#include "framework/HTableView.h"
#include "framework/IconSet.h"
#include "framework/PrField.h"
#include "verification/ModelProtocols.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>

TabVrProtocols::TabVrProtocols(QWidget *parent) : Tab(tr("Протоколы"), 10, parent)
{
    ModelProtocols::create(nullptr);
    ModelProtocols *model = ModelProtocols::instance();
    IconSet *icons = IconSet::instance();

    createButtonBar();
    setLayoutTarget(buttonBar());
    setLayoutReceiver(this, QString::fromLatin1(SLOT(onButtonPressed())));
    m_buttons[0] = addButton(tr("Открыть протокол"), 0);
    m_buttons[1] = addButton(tr("Папка протоколов"), 1);
    m_buttons[2] = addButton(tr("Папка шаблонов"), 2);
    m_buttons[3] = addButton(tr("Удалить протокол"), 3);
    if (icons) {
        m_buttons[0]->setIcon(icons->iconExcel);
        m_buttons[1]->setIcon(icons->iconOpen);
        m_buttons[2]->setIcon(icons->iconOpen);
        m_buttons[3]->setIcon(icons->iconRemove);
    }
    setLayoutReceiver(nullptr, QString());
    addSpacer(QSizePolicy::Expanding);

    setLayoutTarget(contentWidget());
    m_filter = new PrField(model->filterParameter(), contentWidget(), 2);
    m_filter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    addWidget(m_filter);
    m_table = addTable(model);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    connect(m_table, &QAbstractItemView::doubleClicked, this, &TabVrProtocols::onItemDoubleclick);
    if (QComboBox *combo = m_filter->findChild<QComboBox *>())
        connect(combo, &QComboBox::currentTextChanged, this, &TabVrProtocols::onFilterChanged);
}

void TabVrProtocols::updateView()
{
    for (HButton *b : m_buttons)
        fitButtonToText(b);
}

void TabVrProtocols::showEvent(QShowEvent *event)
{
    ModelProtocols::instance()->reload();
    Tab::showEvent(event);
}

void TabVrProtocols::onItemDoubleclick(QModelIndex index)
{
    ModelProtocols::instance()->openProtocol(index);
}

void TabVrProtocols::onFilterChanged(QString txtValue)
{
    ModelProtocols::instance()->setFilter(txtValue);
}

void TabVrProtocols::onButtonPressed()
{
    auto *button = qobject_cast<HButton *>(sender());
    if (!button)
        return;
    ModelProtocols *model = ModelProtocols::instance();
    Configurator *config = Configurator::instance();
    const QModelIndex index = m_table->currentIndex();
    switch (button->id()) {
    case 0:
        model->openProtocol(index);
        break;
    case 1:
        if (config)
            ModelProtocols::openPath(config->protocolsFolder());
        break;
    case 2:
        if (config)
            ModelProtocols::openPath(config->templatesFolder());
        break;
    case 3: {
        if (!index.isValid())
            break;
        GlobalTexts *texts = GlobalTexts::instance();
        if (askToDrop(this, tr("Удалить протокол «%1»?").arg(model->data(index).toString()),
                      texts ? texts->strDelete : QStringLiteral("Удалить"),
                      texts ? texts->strCancel : QStringLiteral("Отмена")))
            model->deleteProtocol(index);
        break;
    }
    default:
        break;
    }
}
