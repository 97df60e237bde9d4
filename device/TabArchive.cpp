/*
 * Lets the user browse the calibrator's archive files, import them, export the checked records and
 * hand them to a running verification. A button press becomes a request to ArchiveHandler or
 * ModbusHandler, and the outcome comes back later through their finish signals, which refresh the
 * page. A network download ends in a rescan request, and the finished rescan reloads the tree,
 * while an import from a drive reloads it directly. Export and hand-over work on the records
 * checked in ModelArchive, without a request to either handler.
 */
#include "device/TabArchive.h"

#include "device/ArchiveHandler.h"
#include "device/DeviceNavu.h"
#include "device/ModbusHandler.h"
#include "device/ModelArchive.h"
#include "framework/EditField.h"
#include "framework/HButton.h"
#include "framework/HTreeView.h"
#include "framework/IconSet.h"
#include "framework/PrField.h"
#include "framework/StyleSet.h"
#include "framework/UserMessage.h"

#include <QDir>
#include <QFileDialog>

namespace {

// Kept as a function-local static, so it is built on first use and can be set before a page
// exists. An empty function means that the file dialog is used.
TabArchive::SavePathPicker &savePathPicker()
{
    static TabArchive::SavePathPicker picker;
    return picker;
}

TabArchive::DrivePicker &drivePicker()
{
    static TabArchive::DrivePicker picker;
    return picker;
}

QString askSavePath(QWidget *parent)
{
    // A picker that is set replaces the dialog completely, and its empty result counts as a cancel
    // just as the dialog's does.
    if (savePathPicker())
        return savePathPicker()(parent);
    QFileDialog dialog(parent, TabArchive::tr("Выбор файла..."), QString(),
                       TabArchive::tr("Текстовый файл (*.txt)"));
    dialog.setDefaultSuffix(QStringLiteral(".txt"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

// Reached only with two or more drives, since onButtonPressed() settles the cases of none and one
// itself. An empty result means that the user cancelled.
QString askDrive(const QStringList &drives)
{
    if (drivePicker())
        return drivePicker()(drives);
    DialogPickUsbDisk dialog(TabArchive::tr("Выбор диска для загрузки архивов"), drives);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedText();
}

} // namespace

void TabArchive::setSavePathPicker(SavePathPicker picker)
{
    savePathPicker() = std::move(picker);
}

void TabArchive::setDrivePicker(DrivePicker picker)
{
    drivePicker() = std::move(picker);
}

TabArchive::TabArchive(QWidget *parent) : Tab(tr("Архив"), 11, parent)
{
    ArchiveHandler *handler = ArchiveHandler::instance();
    ArchiveHandler::registerFolderSource();
    createButtonBar();
    setLayoutTarget(buttonBar());
    // Without a handler m_folder stays null, so the other methods test it before use.
    if (handler)
        m_folder = addField(handler->folderSelector(), this, SLOT(onDeviceSelectChanged()));
    addSpacer(QSizePolicy::Expanding);
    IconSet *icons = IconSet::instance();
    // The ids tie each button to its case in onButtonPressed() and to button(), so a change here
    // must be made there too. The value 3 is not used, and the order of the rows is the order on
    // the bar.
    const struct {
        QString text;
        uchar id;
        QIcon icon;
    } buttons[] = {{tr("Обновить"), 0, icons->iconUpdate},
                   {tr("Загрузить с USB диска..."), 1, icons->iconRead},
                   {tr("Загрузить по сети..."), 2, icons->iconRead},
                   {tr("Сохранить в файл"), 4, icons->iconSave},
                   {tr("Перенести в поверку"), 5, icons->iconMenu}};
    for (const auto &b : buttons) {
        HButton *button = addButton(b.text, b.id, this, SLOT(onButtonPressed()));
        button->setIcon(b.icon);
        // The folder's name and five captions share the bar: on a narrow screen the
        // captions break into two lines.
        button->setWrapAllowed(true);
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        m_buttons.append(button);
    }

    setLayoutTarget(contentWidget());
    m_tree = new HTreeView(contentWidget());
    if (ModelArchive *model = ModelArchive::instance())
        m_tree->setModel(model);
    reloadTree();
    addWidget(m_tree);

    if (handler) {
        connect(handler, &ArchiveHandler::signalActionFinish, this, &TabArchive::onActionFinishArchive);
        connect(handler, &ArchiveHandler::signalTreeLoaded, this, &TabArchive::onTreeLoaded);
    }
    if (ModbusHandler *driver = ModbusHandler::instance())
        connect(driver, &ModbusHandler::signalActionFinished, this, &TabArchive::onActionFinishModbus);
}

// Searches the list by id, not by position: id 4 is the fourth button, at index 3. An id without a
// button, such as 3, gives null.
HButton *TabArchive::button(uchar id) const
{
    for (HButton *b : m_buttons) {
        if (b->id() == id)
            return b;
    }
    return nullptr;
}

void TabArchive::updateView()
{
    // qAsConst keeps the loop from detaching the shared list, which would copy it.
    for (HButton *b : qAsConst(m_buttons))
        fitIconButtonToText(b);
    if (m_folder)
        setControlHeight(m_folder);
}

// The first scan waits until the page is shown. As long as isScanned() is false, each showing asks
// again; afterwards only the button and a finished download ask from this page.
void TabArchive::showEvent(QShowEvent *event)
{
    Tab::showEvent(event);
    ArchiveHandler *handler = ArchiveHandler::instance();
    if (handler && !handler->isScanned())
        handler->requestAction(ArchiveHandler::ActionRescan);
}

// With the worker running this only places a request, and the tree changes later in
// onTreeLoaded(), so callers can't count on new contents on return. Otherwise the model reloads
// within the call.
void TabArchive::reloadTree()
{
    ArchiveHandler *handler = ArchiveHandler::instance();
    ModelArchive *model = ModelArchive::instance();
    if (!model)
        return;
    // The files are read by the archive worker while it runs, so that a large
    // archive never holds up the window.
    if (handler && handler->isRunning())
        handler->requestLoad(ArchiveHandler::selectedDeviceFolder());
    else
        model->reload();
}

// If the user picks folder A and then B before A's files arrive, A's data no longer matches the
// selected folder and is ignored, so the tree never shows A's files under B's name.
void TabArchive::onTreeLoaded(const ArchiveTreeData &data)
{
    ModelArchive *model = ModelArchive::instance();
    // Files of a folder no longer selected are dropped: its successor's follow.
    if (model && data.folder == ArchiveHandler::selectedDeviceFolder())
        model->install(data);
}

void TabArchive::onDeviceSelectChanged()
{
    reloadTree();
}

void TabArchive::onButtonPressed()
{
    // sender() is set only while a signal is being delivered, so a direct call of this slot ends
    // at the check below.
    auto *b = qobject_cast<HButton *>(sender());
    ArchiveHandler *handler = ArchiveHandler::instance();
    ModelArchive *model = ModelArchive::instance();
    if (!b || !handler || !model)
        return;
    switch (b->id()) {
    case 0:
        handler->requestAction(ArchiveHandler::ActionRescan);
        break;
    case 1: {
        const QStringList drives = handler->removableDrives();
        QString drive;
        if (drives.isEmpty()) {
            UserMessage::show(tr("Внешний диск не найден!"));
            break;
        }
        // A single drive is taken without a question; with two or more the user chooses, and a
        // cancelled choice starts no import.
        drive = drives.size() == 1 ? drives.first() : askDrive(drives);
        if (drive.isEmpty())
            break;
        // The request carries only the action, so the path has to be stored before it is made.
        handler->setSourcePath(drive);
        handler->requestAction(ArchiveHandler::ActionImport);
        break;
    }
    case 2: {
        DeviceNavu *device = DeviceNavu::instance();
        ModbusHandler *driver = ModbusHandler::instance();
        if (device && device->isConnected() && driver)
            driver->requestAction(ModbusHandler::actDownloadArchive);
        else
            UserMessage::show(tr("Связь с НАВУ не установлена!"));
        break;
    }
    case 4: {
        // Tested before the path is asked for, so that the user doesn't choose a file with nothing
        // to write into it.
        if (!model->anyRecordChecked()) {
            UserMessage::show(tr("Элементы архива не выбраны!"));
            break;
        }
        const QString path = askSavePath(this);
        if (!path.isEmpty())
            model->saveChecked(path);
        break;
    }
    case 5: {
        const ModelArchive::VerificationHooks &hooks = ModelArchive::verificationHooks();
        // The order decides which message appears: no checked records first, then no running
        // verification, then a failed transfer. Each hook may be unset and is tested before its
        // call; an unset running hook counts as no verification running.
        if (!model->anyRecordChecked()) {
            UserMessage::show(tr("Элементы архива не выбраны!"));
        } else if (!hooks.running || !hooks.running()) {
            UserMessage::show(tr("Для переноса архивных данных необходимо запустить поверку (вкладка "
                                 "«Поверка»)\u200E!"));
        } else if (model->transferToVerification()) {
            if (hooks.showResults)
                hooks.showResults();
        } else {
            UserMessage::show(tr("Ошибка переноса в результаты поверки!"));
        }
        break;
    }
    default:
        break;
    }
}

void TabArchive::onActionFinishArchive(int action, int result)
{
    // A rescan may change the set of folders, so the selector is refreshed before reloadTree()
    // reads the selected folder. The result of a rescan is not looked at.
    if (action == ArchiveHandler::ActionRescan) {
        if (m_folder) {
            m_folder->refresh();
            // The sample text is measured in the style's current font to reserve room for a folder
            // name of that length, and measured again after each rescan.
            if (StyleSet *style = StyleSet::instance())
                m_folder->editor()->setMinimumWidth(style->fontMetrics()->horizontalAdvance(
                    QStringLiteral("АРМ-НАВУ-000000000000#########")));
        }
        updateView();
        reloadTree();
    } else if (action == ArchiveHandler::ActionImport) {
        // A failure adds the failed path on a second line when there is one. The tree is reloaded
        // in either case.
        if (result != 0) {
            ArchiveHandler *handler = ArchiveHandler::instance();
            const QString failed = handler ? handler->importFailure() : QString();
            UserMessage::show(
                tr("Ошибка загрузки с диска!") +
                (failed.isEmpty() ? QString() : QStringLiteral("\n") + QDir::toNativeSeparators(failed)));
        }
        reloadTree();
    }
}

// The driver reports its other actions through the same signal, so they are filtered out first.
// The rescan is requested after a failed download too, and its finish brings the tree up to date.
void TabArchive::onActionFinishModbus(int action, int result)
{
    if (action != ModbusHandler::actDownloadArchive)
        return;
    if (result != 0)
        UserMessage::show(tr("Ошибка загрузки архива по сети!"));
    if (ArchiveHandler *handler = ArchiveHandler::instance())
        handler->requestAction(ArchiveHandler::ActionRescan);
}
