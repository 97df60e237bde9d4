// The editor overlay: one edit at a time over a parameter row, with an on-screen
// field editor or a plain field; back, a press outside and the field's own finish
// end it, give the row its focus back and tell the page.
#include "framework/Timing.h"
#include "hart/data/HParameter.h"
#include "hart/engine/ExternalCommandHandler.h"
#include "hart/ui/MainMenu.h"
#include "hart/ui/kit/FieldEditor.h"
#include "hart/ui/kit/GlobalTexts.h"
#include "hart/ui/kit/KitWidgets.h"
#include "hart/ui/kit/ParameterEditor.h"
#include "hart/ui/kit/ParameterField.h"
#include "hart/ui/kit/PrField.h"
#include "hart/ui/kit/UiStyle.h"
#include "support/TestSupport.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace NavuHart;

class TstParameterEditor : public QObject {
    Q_OBJECT
    std::unique_ptr<MainMenu> m_window;
    QList<EnumItem> m_items{EnumItem(QStringLiteral("Линейная"), 0),
                            EnumItem(QStringLiteral("Квадратичная"), 1),
                            EnumItem(QStringLiteral("Табличная"), 4)};
    std::unique_ptr<ParameterEnum> m_parameter;
    ParameterField *m_row = nullptr;

private slots:
    void initTestCase()
    {
        Timing::setScale(0.01);
        ExternalCommandHandler::setPorts(TestSupport::freeUdpPort(), TestSupport::freeUdpPort());
        // Before any edit the overlay does not exist and nothing is being edited.
        QVERIFY(!ParameterEditor::isEditing());
        m_window = std::make_unique<MainMenu>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(!ParameterEditor::isEditing());
    }

    void cleanupTestCase()
    {
        delete ParameterEditor::instance();
        m_window.reset();
    }

    void init()
    {
        m_parameter = std::make_unique<ParameterEnum>(QStringLiteral("Функция"), &m_items, 0);
        m_parameter->setValue(0);
        m_row = new ParameterField(m_parameter.get(), m_window.get());
        m_row->setGeometry(20, 100, 500, 50);
        m_row->show();
        QTRY_VERIFY(m_row->isVisible());
    }

    void cleanup()
    {
        delete m_row;
        m_row = nullptr;
        m_parameter.reset();
        QVERIFY(!ParameterEditor::isEditing());
    }

    void nullEditorChangesNothing()
    {
        ParameterEditor::instance()->edit(nullptr, m_row);
        QVERIFY(!ParameterEditor::isEditing());
        QVERIFY(!ParameterEditor::instance()->isVisible());
    }

    void backEndsTheEdit()
    {
        auto *editor = new FieldEditorEnum(ParameterEditor::instance());
        QSignalSpy finished(m_row, &ParameterField::signalFinishEdit);
        QSignalSpy changed(m_row, &ParameterField::signalChanged);
        ParameterEditor::instance()->edit(editor, m_row);
        QVERIFY(ParameterEditor::isEditing());
        QVERIFY(editor->isVisible());
        // The start rectangle is the row's edit area in window coordinates.
        const QPoint corner = m_row->mapTo(m_window.get(), m_row->editRect().topLeft());
        QCOMPARE(editor->startRect().topLeft(), corner);
        QCOMPARE(editor->startRect().size(), m_row->editRect().size());

        // The window's back action ends the edit instead of leaving the page.
        m_window->focusBack();
        QVERIFY(!ParameterEditor::isEditing());
        QVERIFY(!editor->isVisible());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(m_parameter->value(), uchar(0));

        // An Escape in the editor does the same.
        ParameterEditor::instance()->edit(editor, m_row);
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(!ParameterEditor::isEditing());
        QCOMPARE(finished.count(), 2);
        QTRY_VERIFY(m_row->hasFocus() || QApplication::focusWidget() == m_row);
        delete editor;
    }

    void appliedChangeReachesThePage()
    {
        auto *editor = new FieldEditorEnum(ParameterEditor::instance());
        QSignalSpy finished(m_row, &ParameterField::signalFinishEdit);
        QSignalSpy changed(m_row, &ParameterField::signalChanged);
        ParameterEditor::instance()->edit(editor, m_row);
        const QModelIndex third = editor->model()->index(2, 0);
        editor->list()->setCurrentIndex(third);
        editor->apply();
        QCOMPARE(m_parameter->value(), uchar(4));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(finished.count(), 1);
        QVERIFY(!ParameterEditor::isEditing());
        // The editor registered with the overlay is hidden and disconnected.
        QCOMPARE(ParameterEditor::instance()->editorCount(), 1);
        QVERIFY(!editor->isVisible());
        emit editor->signalChanged();
        QCOMPARE(changed.count(), 1);
        delete editor;
        // A deleted editor is forgotten, not touched.
        ParameterEditor::instance()->finishEdit();
        ParameterEditor::instance()->focusEditors();
    }

    void pressOnTheOverlayAppliesNothing()
    {
        auto *editor = new FieldEditorEnum(ParameterEditor::instance());
        QSignalSpy changed(m_row, &ParameterField::signalChanged);
        ParameterEditor::instance()->edit(editor, m_row);
        editor->list()->setCurrentIndex(editor->model()->index(1, 0));
        QTest::mouseClick(ParameterEditor::instance(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        QVERIFY(!ParameterEditor::isEditing());
        QCOMPARE(m_parameter->value(), uchar(0));
        QCOMPARE(changed.count(), 0);
        delete editor;
    }

    void editInPlace()
    {
        QSignalSpy finished(m_row, &ParameterField::signalFinishEdit);
        ParameterEditor::instance()->editInPlace(m_row);
        QVERIFY(ParameterEditor::isEditing());
        QPointer<PrField> field = m_row->findChild<PrField *>();
        QVERIFY(field);
        QCOMPARE(field->geometry(), m_row->editRect());
        QVERIFY(field->isVisible());
        // The field's finish closes the edit one event-loop turn later.
        emit field->changed();
        QVERIFY(ParameterEditor::isEditing());
        QTRY_VERIFY(!ParameterEditor::isEditing());
        QCOMPARE(finished.count(), 1);
        // Once hidden, the field deletes itself.
        field->hide();
        emit field->signalHide();
        QTRY_VERIFY(field.isNull());
    }

    // A row whose parameter was deleted opens no edit, so an editor used before never
    // writes into the parameter it was last bound to.
    void rowWithDeletedParameterOpensNoEdit()
    {
        auto *editor = new FieldEditorEnum(ParameterEditor::instance());
        ParameterEditor::instance()->edit(editor, m_row);
        ParameterEditor::instance()->finishEdit();
        auto gone = std::make_unique<ParameterEnum>(QStringLiteral("Режим"), &m_items, 0);
        auto *other = new ParameterField(gone.get(), m_window.get());
        other->setGeometry(20, 200, 500, 50);
        other->show();
        gone.reset();
        ParameterEditor::instance()->edit(editor, other);
        QVERIFY(!ParameterEditor::isEditing());
        QVERIFY(!editor->isVisible());
        ParameterEditor::instance()->editInPlace(other);
        QVERIFY(!ParameterEditor::isEditing());
        QVERIFY(!other->findChild<PrField *>());
        QCOMPARE(m_parameter->value(), uchar(0));
        delete other;
        delete editor;
    }

    void rowDeletedDuringTheEdit()
    {
        auto *editor = new FieldEditorEnum(ParameterEditor::instance());
        ParameterEditor::instance()->edit(editor, m_row);
        delete m_row;
        m_row = nullptr;
        m_parameter.reset();
        // Ending the edit never reaches the deleted row.
        ParameterEditor::instance()->finishEdit();
        QVERIFY(!ParameterEditor::isEditing());
        delete editor;
    }
};

QTEST_MAIN(TstParameterEditor)
#include "tst_parameter_editor.moc"
