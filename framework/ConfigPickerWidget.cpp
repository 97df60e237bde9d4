/*
 * Keeps a drop-down of saved configurations in step with the INI files of one folder and moves
 * values between a chosen file and the target table. The list is rebuilt from the folder, and an
 * entry's code is its position there, with 0 for no saved set; codes therefore hold only until the
 * next rebuild, while names identify a set. Picking an entry loads its file and emits
 * signalChanged() on success; the buttons lead through dialogs to saving or deleting. Loading and
 * saving share one exchange routine of the table, and the store's open mode decides the direction.
 */
#include "framework/ConfigPickerWidget.h"

#include "framework/Configurator.h"
#include "framework/ConfiguratorBackendDirect.h"
#include "framework/DialogNamePick.h"
#include "framework/FontHandler.h"
#include "framework/GlobalTexts.h"
#include "framework/HButton.h"
#include "framework/HMessageBox.h"
#include "framework/HParameterTableModel.h"
#include "framework/HeaderPainting.h"
#include "framework/PrField.h"
#include "framework/StyleSet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>

namespace {
// The member pointer lets one helper serve every text of GlobalTexts; the UTF-8 fallback is used
// when that object does not exist.
QString text(QString GlobalTexts::*member, const char *fallback)
{
    GlobalTexts *texts = GlobalTexts::instance();
    return texts ? texts->*member : QString::fromUtf8(fallback);
}

// Returns a reference, so the fallback is a static: a local string would be gone by the time the
// caller used it.
const QString &selectionCaption()
{
    static const QString fallback = QStringLiteral("Выбор конфигурации");
    GlobalTexts *texts = GlobalTexts::instance();
    return texts ? texts->strConfigSelect : fallback;
}

const int maxListItems = 64; // item 0 and at most 63 saved sets
} // namespace

ConfigPickerWidget::ConfigPickerWidget(const QString &folder, HParameterTableModel *target, QWidget *parent)
    : QWidget(parent), m_folder(folder), m_target(target)
{
    m_title = text(&GlobalTexts::strConfigSelect, "Выбор конфигурации");
    const StyleSet *style = StyleSet::instance();
    // One less than the style's height; paintEvent() adds the 1 back. With the fallback of 30 the
    // member is 29, the bar is drawn 30 high and the layout's top margin is 34.
    m_headerHeight = (style ? style->headerHeight : 30) - 1;

    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(5);
    layout->setContentsMargins(5, m_headerHeight + 5, 5, 6);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Maximum);

    m_store = new ConfiguratorBackendDirect;
    m_names.append(EnumItem(text(&GlobalTexts::strEmpty, ""), 0));
    // The parameter is given the address of m_names, so the list is changed in place and has to
    // live as long as the parameter.
    m_selection = new ParameterEnum(selectionCaption(), &m_names);
    m_selection->setValue(0);
    m_field = new PrField(m_selection, this, 2);
    m_field->setMinimumHeight(style ? style->compactHeight : 0);
    m_field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    connect(m_field, &PrField::changed, this, &ConfigPickerWidget::onFieldChanged);
    layout->addWidget(m_field);

    m_addButton = new HButton(tr("Добавить"), 0, this);
    m_deleteButton = new HButton(tr("Удалить"), 1, this);
    for (HButton *b : {m_addButton, m_deleteButton}) {
        b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        connect(b, &QPushButton::clicked, this, &ConfigPickerWidget::onButtonPressed);
        layout->addWidget(b);
    }
    // Both calls enable or disable the buttons, so they can run only after the buttons and the
    // field have been created.
    refreshList();
    resetSelection();
}

ConfigPickerWidget::~ConfigPickerWidget()
{
    delete m_field; // its editor points at the selection
    m_field = nullptr;
    delete m_selection;
    delete m_store;
}

void ConfigPickerWidget::setTitle(const QString &title)
{
    m_title = title;
    update();
}

// Only builds the path, from the configurator's folder or, without one, from the user folder;
// saveConfig() is what creates it on disk.
QString ConfigPickerWidget::setFolder() const
{
    const Configurator *configurator = Configurator::instance();
    const QString base = configurator ? configurator->configSelectFolder()
                                      : Configurator::userFolder() + QStringLiteral("ConfigSelect/");
    return base + m_folder + QLatin1Char('/');
}

// Characters a file name cannot hold are written as percent codes: the set "a/b" becomes
// "a%2fb.ini", and refreshList() turns it back into "a/b".
QString ConfigPickerWidget::setFilePath(const QString &name) const
{
    return setFolder() + Configurator::encodeFileName(name) + QStringLiteral(".ini");
}

QStringList ConfigPickerWidget::names() const
{
    QStringList list;
    for (const EnumItem &item : m_names)
        list.append(item.text);
    return list;
}

uchar ConfigPickerWidget::selectedCode() const
{
    return m_selection->value();
}

// Looks the code up in the current list and gives an empty string when no entry has it.
QString ConfigPickerWidget::selectedName() const
{
    for (const EnumItem &item : m_names)
        if (item.code == m_selection->value())
            return item.text;
    return QString();
}

// Changes the selection only; the table's values stay as they are.
void ConfigPickerWidget::resetSelection()
{
    if (m_selection->value() != 0) {
        m_selection->setValue(0);
        m_field->refresh();
        m_field->update();
    }
    m_deleteButton->setEnabled(m_selection->value() != 0);
}

void ConfigPickerWidget::refreshList()
{
    QList<EnumItem> list;
    list.append(EnumItem(text(&GlobalTexts::strEmpty, ""), 0));
    const QDir dir(setFolder());
    if (dir.exists()) {
        const QStringList files =
            dir.entryList(QStringList(QStringLiteral("*.ini")), QDir::Files, QDir::Unsorted);
        uchar code = 1;
        for (QString file : files) {
            // The name filter of QDir ignores case by default, so "X.INI" gets this far. It is
            // skipped because setFilePath() always builds a lower-case ".ini" and would not name
            // that file where case matters.
            if (!file.endsWith(QStringLiteral(".ini"), Qt::CaseSensitive))
                continue;
            file.chop(4);
            // The code wraps to 0 after the 255th file, and 0 is reserved for the empty entry, so
            // the list ends there with at most 256 entries.
            list.append(EnumItem(Configurator::decodeFileName(file), code++));
            if (code == 0) // more files than one byte of codes
                break;
        }
    }
    // Comparing the texts is enough: codes follow the position, so equal texts in equal order have
    // equal codes.
    bool same = list.size() == m_names.size();
    for (int i = 0; same && i < list.size(); ++i)
        same = list.at(i).text == m_names.at(i).text;
    if (!same) {
        m_names = list;
        m_field->refresh();
    }
    m_field->setEnabled(m_names.size() > 1);
    m_field->update();
    // With 62 files the list has 63 entries and adding is still possible; the 63rd file makes it
    // 64 and turns the button off.
    m_addButton->setEnabled(m_names.size() < maxListItems);
    m_deleteButton->setEnabled(m_selection->value() != 0);
}

bool ConfigPickerWidget::loadConfig(const QString &name)
{
    // A set is taken whole or not at all, as every settings file.
    Configurator *configurator = Configurator::instance();
    if (!configurator) {
        qWarning("ConfigPickerWidget: no configurator, the set is not read");
        return false;
    }
    // A set removed since the list was made gives nothing.
    const QString path = setFilePath(name);
    if (!QFileInfo::exists(path)) {
        showMessage(tr("Файл %1 не прочитан: такого файла нет.").arg(QDir::toNativeSeparators(path)));
        refreshList();
        return false;
    }
    // loadWhole() runs this sequence several times and in both directions: it first writes the
    // present values to a scratch file, then reads the set, and after a refusal may read the
    // scratch file back. A set that is steady at its second pass takes five runs: one to save, two
    // to read, two to write the state for comparison. The sequence must therefore bear repetition
    // and have no effects meant to happen once.
    const bool taken = configurator->loadWhole(
        m_store, path,
        [this] {
            m_store->beginGroup(QStringLiteral("SETTINGS"));
            if (m_target)
                m_target->exchangeSettings(m_store);
            m_store->endGroup();
        },
        Configurator::Rewrite::OnSave);
    // Told once, after the last pass, and only for a set that was taken; inside the sequence it
    // would be repeated with values not yet settled.
    if (taken && m_target)
        m_target->settingsTaken();
    return taken;
}

bool ConfigPickerWidget::saveConfig(const QString &name)
{
    const QString folder = setFolder();
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
    // The store replaces an existing file only once the new text is written.
    const QString path = setFilePath(name);
    const Configurator *configurator = Configurator::instance();
    // Checked before the store is opened for writing, so a refused file whose text exists nowhere
    // else is left untouched.
    if (configurator && !configurator->mayRewrite(path)) {
        showMessage(tr("Конфигурация «%1» не сохранена: файл %2 не был прочитан, а сделать его копию не "
                       "удалось; программа его не перезаписывает.")
                        .arg(name, QDir::toNativeSeparators(path)));
        return false;
    }
    m_store->open(true, path);
    m_store->beginGroup(QStringLiteral("SETTINGS"));
    if (m_target)
        m_target->exchangeSettings(m_store);
    m_store->endGroup();
    // The error text is picked up before close(); the text after it is used only if there was
    // none, as when closing itself is what failed.
    const QString reason = m_store->errorString();
    const bool ok = m_store->close();
    if (!ok) {
        showMessage(Configurator::saveFailedText(path, reason.isEmpty() ? m_store->errorString() : reason));
        return false;
    }
    refreshList();
    // The new file can shift the codes of the others, so the saved set is found again by name in
    // the rebuilt list.
    for (const EnumItem &item : qAsConst(m_names)) {
        if (item.text == name) {
            m_selection->setValue(item.code);
            m_field->refresh();
            break;
        }
    }
    m_deleteButton->setEnabled(m_selection->value() != 0);
    return true;
}

bool ConfigPickerWidget::deleteConfig(const QString &name)
{
    const QString path = setFilePath(name);
    bool removed = false;
    if (QFile::exists(path))
        removed = QFile::remove(path);
    // The selection is cleared before the list is rebuilt, as its old code could otherwise point
    // at a different set. This happens also when nothing was removed; the result is false then.
    resetSelection();
    refreshList();
    return removed;
}

// Picking the empty entry loads nothing and emits nothing: the table keeps its values and only the
// delete button goes off.
void ConfigPickerWidget::onFieldChanged()
{
    const bool selected = m_selection->value() != 0;
    m_deleteButton->setEnabled(selected);
    if (!selected)
        return;
    // A set refused leaves the table as it was: it equals no saved set.
    if (!loadConfig(selectedName())) {
        resetSelection();
        return;
    }
    emit signalChanged();
}

void ConfigPickerWidget::onButtonPressed()
{
    auto *button = qobject_cast<HButton *>(sender());
    if (!button)
        return;
    if (button->id() == 0)
        addSet();
    else if (button->id() == 1)
        deleteSelected();
}

void ConfigPickerWidget::addSet()
{
    QString proposal;
    // The name offered first is that of the selected set, else the table's own configName(), else
    // a fixed default.
    if (m_selection->value() != 0)
        proposal = selectedName();
    else if (m_target)
        proposal = m_target->configName();
    if (proposal.isEmpty())
        proposal = tr("Новая конфигурация");

    // Repeats until a set is saved or the name dialog is cancelled. An empty name asks again with
    // an empty proposal; a declined overwrite asks again with the name just typed, so it can be
    // altered.
    for (;;) {
        DialogNamePick dialog(tr("Выбор имени конфигурации"), proposal, 50);
        if (dialog.exec() != QDialog::Accepted)
            return;
        const QString name = dialog.name();
        if (name.isEmpty()) {
            showMessage(tr("Имя конфигурации некорректно!"));
            proposal.clear();
            continue;
        }
        bool exists = false;
        for (const EnumItem &item : qAsConst(m_names))
            exists = exists || item.text == name;
        if (exists) {
            if (!askToDrop(nullptr,
                           tr("Конфигурация с таким именем уже существует! Перезаписать конфигурацию «%1»?")
                               .arg(name),
                           text(&GlobalTexts::strOverwrite, "Перезаписать"),
                           text(&GlobalTexts::strCancel, "Отмена"))) {
                proposal = name;
                continue;
            }
        }
        saveConfig(name);
        return;
    }
}

void ConfigPickerWidget::deleteSelected()
{
    if (m_selection->value() == 0)
        return;
    // The name is taken before the question is shown, so the set deleted is the one the question
    // named.
    const QString name = selectedName();
    if (askToDrop(nullptr, tr("Удалить конфигурацию «%1»?").arg(name),
                  text(&GlobalTexts::strDelete, "Удалить"), text(&GlobalTexts::strCancel, "Отмена")))
        deleteConfig(name);
}

void ConfigPickerWidget::paintEvent(QPaintEvent *event)
{
    {
        // The inner block ends this painter before the base class handles the event, since a
        // widget can have only one active painter at a time.
        QPainter painter(this);
        painter.setFont(FontHandler::instance().headerFont);
        paintBoxFrame(&painter, this, QRect(0, 0, width(), height() - 1));
        paintHeaderBar(&painter, this, QRect(0, 0, width(), m_headerHeight + 1), m_title);
    }
    QWidget::paintEvent(event);
}
