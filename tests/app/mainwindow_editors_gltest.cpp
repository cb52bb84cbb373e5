// The clipping and measure editors in the main window: created hidden,
// opened by Tools > Clipping Editor and by the measure opener.
#include <QAction>
#include <QMenu>
#include <QtTest>
#include <gtest/gtest.h>

#include "MainWindowDriver.h"
#include "QtMeasureEditorDialogue.h"
#include "QtTransformEditorDialogue.h"

namespace {

// Each test gets its own main window, shown and exposed before the body runs and deleted after it.
class EditorsInWindow : public ::testing::Test {
protected:
    QtMainWindow* window = nullptr;
    void SetUp() override
    {
        window = new QtMainWindow();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override { delete window; }

    // Matches the action text exactly, mnemonic ampersand included, and returns the first match,
    // or null when the Tools menu has none.
    QAction* tools_item(const QString& text) const
    {
        for (QAction* a : window->tools_menu->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
};

} // namespace

TEST_F(EditorsInWindow, CreatedHiddenAndOpenedByTheirSlots)
{
    ASSERT_NE(window->transform_editor, nullptr);
    ASSERT_NE(window->measure_editor, nullptr);
    EXPECT_EQ(window->findChild<QtTransformEditorDialogue*>("QtTransformEditor"), window->transform_editor);
    EXPECT_EQ(window->findChild<QtMeasureEditorDialogue*>("QtMeasureEditor"), window->measure_editor);
    EXPECT_FALSE(window->transform_editor->isVisible());
    EXPECT_FALSE(window->measure_editor->isVisible());
    EXPECT_FALSE(window->transform_editor->isModal());
    EXPECT_FALSE(window->measure_editor->isModal());

    QAction* clipping = tools_item("&Clipping Editor");
    ASSERT_NE(clipping, nullptr);
    EXPECT_EQ(clipping->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
    clipping->trigger();
    // qWaitForWindowExposed returns false when the dialog is not exposed within its timeout, so
    // this checks that the action actually brings the dialog up on screen.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window->transform_editor));
    EXPECT_FALSE(window->measure_editor->isVisible());

    window->measure_editor_event();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window->measure_editor));
    window->measure_editor->cancelButton()->click();
    EXPECT_FALSE(window->measure_editor->isVisible());
}
