// The configuration picker saving, loading and deleting named sets as real INI
// files in a temporary configuration folder, with its dialogs answered while modal.
#include "framework/ConfigPickerWidget.h"
#include "framework/Configurator.h"
#include "framework/ConfiguratorBackend.h"
#include "framework/DialogNamePick.h"
#include "framework/GlobalTexts.h"
#include "framework/HButton.h"
#include "framework/HMessageBox.h"
#include "framework/HParameterTableModel.h"
#include "framework/PrField.h"
#include "framework/StyleSet.h"
#include "framework/UserMessage.h"

#include "OffscreenLeaks.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

#include <sys/stat.h>

namespace {
// Two parameters stored under their keys.
class SampleTable : public HParameterTableModel {
public:
    // The limits matter to the tests: a file with prValue=5000 lies beyond 1000 and has to be
    // refused.
    SampleTable() : value(QStringLiteral("Значение"), -1000, 1000), mode(QStringLiteral("Режим"), 0, 9)
    {
        value.setValue(1.5);
        mode.setValue(2);
    }
    // The name offered by the add dialog when no set is selected; it is empty unless a test fills
    // `proposal`.
    QString configName() const override { return proposal; }
    // One function serves both saving and loading, with the backend deciding the direction. The
    // order of the calls is the order of the keys in the file, which saveLoadDelete() compares as
    // exact text.
    void exchangeSettings(ConfiguratorBackend *backend) override
    {
        backend->parameter(QStringLiteral("prValue"), &value);
        backend->parameter(QStringLiteral("prMode"), &mode);
    }
    ParameterDouble value;
    ParameterInt mode;
    QString proposal;
};

// Runs the steps in turn, one per modal dialog as it appears.
void answerModals(QList<std::function<void(QWidget *)>> steps)
{
    // A modal dialog runs its own event loop inside the call that opened it, so the test cannot
    // act after that call. The timer has to be armed before the click or save, and then fires
    // inside the dialog's loop.
    auto *timer = new QTimer;
    timer->setInterval(5);
    // The timer goes on after this function has returned, so the remaining steps and the last
    // dialog seen are kept in shared storage owned by the lambda. The list must hold at least one
    // step, because takeFirst() needs an element.
    auto remaining = std::make_shared<QList<std::function<void(QWidget *)>>>(std::move(steps));
    auto last = std::make_shared<QWidget *>(nullptr);
    QObject::connect(timer, &QTimer::timeout, [timer, remaining, last]() {
        QWidget *modal = QApplication::activeModalWidget();
        // A dialog can stay active for several ticks of 5 ms. Remembering the last one keeps a
        // second step from being spent on a dialog already answered.
        if (!modal || !modal->isVisible() || modal == *last)
            return;
        *last = modal;
        auto step = remaining->takeFirst();
        // The timer is stopped before the last step runs, so later dialogs are left alone. It is
        // released with deleteLater() because the lambda being executed belongs to its connection.
        if (remaining->isEmpty()) {
            timer->stop();
            timer->deleteLater();
        }
        step(modal);
    });
    timer->start();
}

// Dialog buttons are found by their visible Russian label, so changing a label breaks the tests
// that press it. Null means that no button carries the text.
QPushButton *buttonWithText(QWidget *w, const QString &text)
{
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // The marker keeps a file that cannot be opened distinct from an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Decodes the file as UTF-8; a file that cannot be opened reads as an empty string.
QString fileText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

void touch(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The set holds prValue only. A missing prMode is not a fault: setRefusedWhole() loads such a
    // file and gets 7 for the value.
    f.write("[SETTINGS]\nprValue=7\n\n");
}
} // namespace

// Tests the picker against real files, with SampleTable as the table whose values are saved and
// loaded. The environment points to a temporary home, and init() removes the folder of sets before
// each test, so a test sees only the files it makes. Dialogs are answered by steps armed
// beforehand with answerModals(), while messages about refused files are caught through
// UserMessage. Most checks look at three things together: the file on disk, the list with its
// selection, and the values in the table.
class TestConfigPicker : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        // Both variables are set before the Configurator is created, and the check below confirms
        // that its folder lies in the temporary home. Otherwise the tests would write to and
        // delete from the user's own configuration.
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
        GlobalTexts::create();
        StyleSet::create();
        Configurator::create(nullptr);
        QVERIFY(Configurator::instance()->configFolder().startsWith(home.path()));
    }
    void cleanupTestCase() { delete Configurator::instance(); }
    // The whole folder goes, so tests that place files themselves first create it again with
    // mkpath().
    void init() { QDir(Configurator::instance()->configSelectFolder()).removeRecursively(); }

    void emptyFolder()
    {
        SampleTable table;
        ConfigPickerWidget picker(QStringLiteral("Measure"), &table, nullptr);
        QCOMPARE(picker.setFolder(), Configurator::instance()->configFolder() + "ConfigSelect/Measure/");
        // The list starts with an empty entry even when there are no sets. Saved sets therefore
        // begin at index 1, and code 0 means that none is selected.
        QCOMPARE(picker.names(), QStringList({QString()}));
        QVERIFY(!picker.field()->isEnabled());
        QVERIFY(!picker.deleteButton()->isEnabled());
        QVERIFY(picker.addButton()->isEnabled());
        QCOMPARE(picker.title(), QStringLiteral("Выбор конфигурации"));
    }

    void saveLoadDelete()
    {
        SampleTable table;
        ConfigPickerWidget picker(QStringLiteral("Emulation"), &table, nullptr);
        QSignalSpy changed(&picker, &ConfigPickerWidget::signalChanged);
        table.value.setValue(12.5);
        table.mode.setValue(7);
        // The colon and the slash cannot stay in the file name and become %3a and %2f, while the
        // Cyrillic letters and the space are kept. The list must turn them back into the name as
        // typed.
        const QString name = QStringLiteral("Режим: A/B");
        QVERIFY(picker.saveConfig(name));
        const QString path = picker.setFolder() + QStringLiteral("Режим%3a A%2fB.ini");
        QCOMPARE(picker.setFilePath(name), path);
        QCOMPARE(fileText(path), QStringLiteral("[SETTINGS]\nprValue=12.5\nprMode=7\n\n"));
        QCOMPARE(picker.names(), QStringList({QString(), name}));
        QCOMPARE(picker.selectedName(), name);
        QVERIFY(picker.deleteButton()->isEnabled());
        QVERIFY(picker.field()->isEnabled());
        // Saving selects the new set without emitting signalChanged: the table already holds those
        // values, so nothing was loaded.
        QCOMPARE(changed.count(), 0);

        // Picking the set loads it.
        table.value.setValue(-3);
        table.mode.setValue(0);
        // QComboBox reports only a change of index. The saved set is already selected at index 1,
        // so the selection must go back to 0 before picking 1 can load anything.
        picker.resetSelection();
        QCOMPARE(picker.selectedCode(), uchar(0));
        QVERIFY(!picker.deleteButton()->isEnabled());
        auto *combo = picker.field()->findChild<QComboBox *>();
        QVERIFY(combo);
        combo->setCurrentIndex(1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(table.value.value(), 12.5);
        QCOMPARE(table.mode.value(), 7);
        // Picking the empty entry loads nothing and emits nothing.
        table.value.setValue(-3);
        combo->setCurrentIndex(0);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(table.value.value(), -3.0);

        QVERIFY(picker.deleteConfig(name));
        QVERIFY(!QFile::exists(path));
        QCOMPARE(picker.names(), QStringList({QString()}));
        // Deleting the set a second time reports failure, since its file is gone.
        QVERIFY(!picker.deleteConfig(name));
    }

    void listingRules()
    {
        SampleTable table;
        const QString folder = Configurator::instance()->configSelectFolder() + "VrConfig/";
        QVERIFY(QDir().mkpath(folder));
        touch(folder + "Поверка 1.ini");
        // Four entries follow that must stay out of the list: a suffix in capitals, the two kinds
        // of file connected with saving, and a directory whose name ends in .ini.
        touch(folder + "UPPER.INI");
        touch(folder + "old.ini.delete");
        touch(folder + "half.ini.save");
        QVERIFY(QDir().mkpath(folder + "dir.ini"));
        ConfigPickerWidget picker(QStringLiteral("VrConfig"), &table, nullptr);
        QCOMPARE(picker.names(), QStringList({QString(), QStringLiteral("Поверка 1")}));
    }

    void addLimit_data()
    {
        QTest::addColumn<int>("sets");
        QTest::addColumn<bool>("addEnabled");
        // Counting the empty entry, 62 sets make 63 entries and one more may be added. 63 sets
        // make 64 entries, and the add button is disabled.
        QTest::newRow("62 sets") << 62 << true;
        QTest::newRow("63 sets") << 63 << false;
    }
    void addLimit()
    {
        QFETCH(int, sets);
        QFETCH(bool, addEnabled);
        SampleTable table;
        const QString folder = Configurator::instance()->configSelectFolder() + "Measure/";
        QVERIFY(QDir().mkpath(folder));
        for (int i = 0; i < sets; ++i)
            touch(folder + QStringLiteral("set %1.ini").arg(i));
        // Created after the files, because the picker reads the folder when it is constructed.
        ConfigPickerWidget picker(QStringLiteral("Measure"), &table, nullptr);
        QCOMPARE(picker.names().size(), sets + 1);
        QCOMPARE(picker.addButton()->isEnabled(), addEnabled);
    }

    // The add button: an empty name is refused, then a new name is saved.
    void addThroughDialogs()
    {
        SampleTable table;
        table.proposal = QStringLiteral("Предложение");
        ConfigPickerWidget picker(QStringLiteral("Measure"), &table, nullptr);
        QString firstProposal, message, secondProposal;
        // The steps match the expected order of dialogs: the name dialog confirmed with an empty
        // line, the message refusing it, and the name dialog again. If one of them did not appear,
        // the later steps would meet the wrong widget.
        answerModals({[&](QWidget *w) {
                          auto *d = qobject_cast<DialogNamePick *>(w);
                          firstProposal = d->name();
                          QLineEdit *line = d->field()->findChild<QLineEdit *>();
                          line->clear();
                          QTest::keyClick(line, Qt::Key_Return);
                      },
                      [&](QWidget *w) {
                          auto *box = qobject_cast<HMessageBox *>(w);
                          message = box->text();
                          box->buttons().first()->click();
                      },
                      [&](QWidget *w) {
                          auto *d = qobject_cast<DialogNamePick *>(w);
                          secondProposal = d->name();
                          QLineEdit *line = d->field()->findChild<QLineEdit *>();
                          QTest::keyClicks(line, "Set 1");
                          buttonWithText(w, QStringLiteral("Выбрать"))->click();
                      }});
        // The dialogs run inside the click handler, so this call returns only after the last one
        // has closed, and the checks below need no wait.
        QTest::mouseClick(picker.addButton(), Qt::LeftButton);
        QCOMPARE(firstProposal, QStringLiteral("Предложение"));
        QCOMPARE(message, QStringLiteral("Имя конфигурации некорректно!"));
        // The second dialog starts from the rejected empty text, not from the table's proposal
        // again.
        QCOMPARE(secondProposal, QString());
        QVERIFY(QFile::exists(picker.setFilePath(QStringLiteral("Set 1"))));
        QCOMPARE(picker.selectedName(), QStringLiteral("Set 1"));
    }

    // Saving under the selected set's name asks first; "Отмена" asks for the
    // name again, "Перезаписать" replaces the file safely and keeps the selection.
    void overwriteSelected()
    {
        SampleTable table;
        ConfigPickerWidget picker(QStringLiteral("Measure"), &table, nullptr);
        QVERIFY(picker.saveConfig(QStringLiteral("A")));
        const QString path = picker.setFilePath(QStringLiteral("A"));
        // Kept for comparison with the `.delete` file, which must hold exactly the text being
        // replaced.
        const QString before = fileText(path);
        table.value.setValue(99);
        QString proposal, question, again;
        // Four dialogs are expected: name, question, name again and question again. Cancelling the
        // question leads back to the name and does not end the saving.
        answerModals({[&](QWidget *w) {
                          proposal = qobject_cast<DialogNamePick *>(w)->name();
                          buttonWithText(w, QStringLiteral("Выбрать"))->click();
                      },
                      [&](QWidget *w) {
                          question = qobject_cast<HMessageBox *>(w)->text();
                          buttonWithText(w, QStringLiteral("Отмена"))->click();
                      },
                      [&](QWidget *w) {
                          again = qobject_cast<DialogNamePick *>(w)->name();
                          buttonWithText(w, QStringLiteral("Выбрать"))->click();
                      },
                      [&](QWidget *w) { buttonWithText(w, QStringLiteral("Перезаписать"))->click(); }});
        QTest::mouseClick(picker.addButton(), Qt::LeftButton);
        // The table proposes no name here, so the dialog offers that of the selected set.
        QCOMPARE(proposal, QStringLiteral("A"));
        QCOMPARE(question, QStringLiteral(
                               "Конфигурация с таким именем уже существует! Перезаписать конфигурацию «A»?"));
        QCOMPARE(again, QStringLiteral("A"));
        QVERIFY(fileText(path).contains(QStringLiteral("prValue=99\n")));
        // The replaced text remains beside the set under `.delete`, while the `.save` file used
        // for the new text must be gone.
        QCOMPARE(fileText(path + ".delete"), before);
        QVERIFY(!QFile::exists(path + ".save"));
        QCOMPARE(picker.selectedName(), QStringLiteral("A"));
        QCOMPARE(picker.names(), QStringList({QString(), QStringLiteral("A")}));
    }

    // A save that cannot be written keeps the old set and tells the user.
    void failedSaveKeepsOldSet()
    {
        SampleTable table;
        ConfigPickerWidget picker(QStringLiteral("Measure"), &table, nullptr);
        QVERIFY(picker.saveConfig(QStringLiteral("B")));
        const QString path = picker.setFilePath(QStringLiteral("B"));
        const QString before = fileText(path);
        // With nothing selected beforehand, code 0 at the end shows that a failed save does not
        // select the set.
        picker.resetSelection();
        QVERIFY(QDir().mkpath(path + ".save")); // the new text cannot be written
        table.value.setValue(-7);
        QString message;
        // saveConfig() shows its message before it returns, so the answer has to be armed first.
        answerModals({[&](QWidget *w) {
            auto *box = qobject_cast<HMessageBox *>(w);
            message = box->text();
            box->buttons().first()->click();
        }});
        QVERIFY(!picker.saveConfig(QStringLiteral("B")));
        QVERIFY(message.contains(QDir::toNativeSeparators(path)));
        QCOMPARE(fileText(path), before);
        QCOMPARE(picker.selectedCode(), uchar(0));
    }

    // A set is taken whole or refused whole, as every settings file: on any
    // fault of its form or of one value no value of it is taken, the box names
    // the file and the cause and says when the file is written, a copy is kept,
    // and the set's file stays as it was. A whole set picked next is taken.
    void setRefusedWhole_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("cause");
        const QByteArray set("[SETTINGS]\nprValue=12.5\nprMode=7\n\n");
        const QString s = QString::fromUtf8(set);
        // utf16() gives two bytes per character in the machine's own order. The row below puts FF
        // FE in front, the byte order mark for lowest byte first.
        const QByteArray utf16(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
        QTest::newRow("value beyond its limits") << QByteArray(set).replace("=12.5", "=5000")
                                                 << "[SETTINGS] prValue=5000: вне пределов -1000 … 1000";
        QTest::newRow("value not a number")
            << QByteArray(set).replace("=7", "=7x") << "[SETTINGS] prMode=7x: не целое число";
        // The cut leaves `prValue=12`, which is a valid number within the limits. Only the missing
        // end of the line shows that the file is incomplete.
        QTest::newRow("cut inside a number") << set.left(set.indexOf("=12.5") + 3)
                                             << "последняя строка 2 «prValue=12» не закончена: файл обрезан";
        // The repeated group is well formed and its value is valid, so the repetition itself must
        // be the reason for refusing the file.
        QTest::newRow("group twice") << set + "[SETTINGS]\nprMode=3\n\n"
                                     << "группа [SETTINGS] записана в файле не один раз";
        QTest::newRow("UTF-16") << "\xFF\xFE" + utf16 << "UTF-16";
        QTest::newRow("key cut short") << QByteArray(set).replace("prMode=", "prMod=")
                                       << "[SETTINGS] строка 3 «prMod=7»: ключ не читается";
        QTest::newRow("key twice") << QByteArray(set).replace("prMode=7\n", "prMode=7\nprMode=3\n")
                                   << "[SETTINGS] строка 4 «prMode=3»: ключ записан не один раз";
    }
    void setRefusedWhole()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, cause);
        QStringList told;
        UserMessage::setHandler([&told](const QString &text) { told << text; });
        // The handler refers to the local `told`, so it must be removed before that list is
        // destroyed. The guard does this also when a failed check leaves the function early.
        auto restore = qScopeGuard([] { UserMessage::setHandler(UserMessage::Handler()); });
        const QString folder = Configurator::instance()->configSelectFolder() + "Measure/";
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "Плохой.ini";
        {
            // The inner block closes the file before the picker reads it, so the whole content is
            // on disk by then.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(file), file.size());
        }
        touch(folder + "Хороший.ini");
        SampleTable table;
        // The starting values -3 and 1 occur in none of the files, so a single value taken from a
        // refused set would show.
        table.value.setValue(-3);
        table.mode.setValue(1);
        ConfigPickerWidget picker(QStringLiteral("Measure"), &table, nullptr);
        QSignalSpy changed(&picker, &ConfigPickerWidget::signalChanged);
        auto *combo = picker.field()->findChild<QComboBox *>();
        QVERIFY(combo);
        const int bad = picker.names().indexOf(QStringLiteral("Плохой"));
        const int good = picker.names().indexOf(QStringLiteral("Хороший"));
        // An index of -1 would mean a set is missing from the list, and 0 is the empty entry. The
        // positions in names() are used as positions in the combo box.
        QVERIFY(bad > 0 && good > 0);

        combo->setCurrentIndex(bad);
        // The message can arrive after the index change has returned, so the test waits for it.
        QTRY_COMPARE(told.size(), 1);
        const QString text = told.first();
        QVERIFY2(text.startsWith(QStringLiteral("Файл %1 не прочитан").arg(QDir::toNativeSeparators(path))),
                 qPrintable(text));
        QVERIFY2(text.contains(cause), qPrintable(text));
        QVERIFY2(
            text.endsWith(QStringLiteral("\nФайл останется как есть: программа запишет его заново, только "
                                         "если сохранить под этим именем конфигурацию (кнопка «Добавить»).")),
            qPrintable(text));
        QCOMPARE(table.value.value(), -3.0);
        QCOMPARE(table.mode.value(), 1);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(picker.selectedCode(), uchar(0)); // the table equals no saved set
        QVERIFY(!picker.deleteButton()->isEnabled());
        QCOMPARE(fileBytes(path), file);
        // The end of the copy's name is not fixed, so it is found by pattern, and there must be
        // exactly one.
        const QStringList copies = QDir(folder).entryList({"Плохой.ini.copy-*"}, QDir::Files);
        QCOMPARE(copies.size(), 1);
        QVERIFY2(text.contains(QDir::toNativeSeparators(folder + copies.first())), qPrintable(text));
        QCOMPARE(fileBytes(folder + copies.first()), file);
        // The copy is no set of the list.
        QCOMPARE(picker.names().size(), 3);

        // Picked again: told again, the same copy.
        combo->setCurrentIndex(bad);
        QTRY_COMPARE(told.size(), 2);
        // The text includes the name of the copy, so equal texts also mean that the same copy was
        // named again.
        QCOMPARE(told.last(), text);
        QCOMPARE(QDir(folder).entryList({"Плохой.ini.copy-*"}, QDir::Files), copies);
        QCOMPARE(table.value.value(), -3.0);

        combo->setCurrentIndex(good);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(table.value.value(), 7.0);
        // Gives a delayed message the chance to arrive before the count is checked to be still 2.
        QCoreApplication::processEvents();
        QCOMPARE(told.size(), 2);
        QCOMPARE(fileBytes(path), file);
    }

    // A set removed since the list was made is told, takes nothing and leaves the list.
    void removedSetIsTold()
    {
        SampleTable table;
        ConfigPickerWidget picker(QStringLiteral("Measure"), &table, nullptr);
        QVERIFY(picker.saveConfig(QStringLiteral("Ушедший")));
        const QString path = picker.setFilePath(QStringLiteral("Ушедший"));
        // The file is removed behind the picker's back, so its list still offers the set.
        QVERIFY(QFile::remove(path));
        table.value.setValue(-3);
        QSignalSpy changed(&picker, &ConfigPickerWidget::signalChanged);
        QString message;
        answerModals({[&](QWidget *w) {
            auto *box = qobject_cast<HMessageBox *>(w);
            message = box->text();
            box->buttons().first()->click();
        }});
        // The saved set is selected, and choosing it again would be no change of index, so the
        // selection is cleared first.
        picker.resetSelection();
        picker.field()->findChild<QComboBox *>()->setCurrentIndex(1);
        QCOMPARE(
            message,
            QStringLiteral("Файл %1 не прочитан: такого файла нет.").arg(QDir::toNativeSeparators(path)));
        QCOMPARE(table.value.value(), -3.0);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(picker.selectedCode(), uchar(0));
        // The failed load also refreshes the list, which drops the set that is gone.
        QCOMPARE(picker.names(), QStringList({QString()}));
    }

    // A set that cannot be copied (a pipe in its place) is refused and told
    // so, and no save writes over it.
    void uncopiedSetIsNotWrittenOver()
    {
        QStringList told;
        UserMessage::setHandler([&told](const QString &text) { told << text; });
        auto restore = qScopeGuard([] { UserMessage::setHandler(UserMessage::Handler()); });
        const QString folder = Configurator::instance()->configSelectFolder() + "Measure/";
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "Канал.ini";
        // Opening a pipe for reading normally blocks until a writer appears, so a load that simply
        // opened it would hang the test. The refusal has to come from the kind of file.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        SampleTable table;
        table.value.setValue(-3);
        ConfigPickerWidget picker(QStringLiteral("Measure"), &table, nullptr);
        QVERIFY(!picker.loadConfig(QStringLiteral("Канал")));
        QTRY_COMPARE(told.size(), 1);
        QVERIFY2(told.first().contains(QStringLiteral("это не файл")), qPrintable(told.first()));
        QVERIFY2(told.first().endsWith(QStringLiteral(
                     "Копию файла сделать не удалось: программа не будет его перезаписывать.")),
                 qPrintable(told.first()));
        QCOMPARE(table.value.value(), -3.0);

        QString message;
        // The refusal to save appears in a dialog, while the message about the load above went to
        // the handler.
        answerModals({[&](QWidget *w) {
            auto *box = qobject_cast<HMessageBox *>(w);
            message = box->text();
            box->buttons().first()->click();
        }});
        table.value.setValue(4);
        // With no copy of the unread file, saving would destroy the only one, so the save is
        // refused although the table's values are valid.
        QVERIFY(!picker.saveConfig(QStringLiteral("Канал")));
        QCOMPARE(message,
                 QStringLiteral("Конфигурация «Канал» не сохранена: файл %1 не был прочитан, а сделать "
                                "его копию не удалось; программа его не перезаписывает.")
                     .arg(QDir::toNativeSeparators(path)));
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        // Had the save replaced the path, an ordinary file would stand here in place of the pipe.
        QVERIFY(S_ISFIFO(info.st_mode));
        QVERIFY(!QFile::exists(path + ".save"));
        // The pattern matches names derived from the set, such as `.save`, `.delete` or a copy,
        // but not the pipe itself. QDir::System makes pipes and other special files count as well.
        QVERIFY(QDir(folder).entryList({"Канал.ini.*"}, QDir::AllEntries | QDir::System).isEmpty());
    }

    void deleteThroughQuestion()
    {
        SampleTable table;
        ConfigPickerWidget picker(QStringLiteral("Measure"), &table, nullptr);
        QVERIFY(picker.saveConfig(QStringLiteral("C")));
        QString question;
        // The first round cancels and the file must stay; the second confirms. Each round needs
        // its own answerModals(), whose timer ends with its last step.
        answerModals({[&](QWidget *w) {
            question = qobject_cast<HMessageBox *>(w)->text();
            buttonWithText(w, QStringLiteral("Отмена"))->click();
        }});
        QTest::mouseClick(picker.deleteButton(), Qt::LeftButton);
        QCOMPARE(question, QStringLiteral("Удалить конфигурацию «C»?"));
        QVERIFY(QFile::exists(picker.setFilePath(QStringLiteral("C"))));
        answerModals({[&](QWidget *w) { buttonWithText(w, QStringLiteral("Удалить"))->click(); }});
        QTest::mouseClick(picker.deleteButton(), Qt::LeftButton);
        QVERIFY(!QFile::exists(picker.setFilePath(QStringLiteral("C"))));
        // After deletion the selection returns to the empty entry, for which the delete button is
        // disabled.
        QCOMPARE(picker.selectedCode(), uchar(0));
        QVERIFY(!picker.deleteButton()->isEnabled());
    }

private:
    // Removes the folder and its files when the test object is destroyed, after cleanupTestCase()
    // has deleted the Configurator that uses it.
    QTemporaryDir home;
};

QTEST_MAIN(TestConfigPicker)
#include "tst_configpicker.moc"
