// The clipping editor without the main window: the plane buttons, SHOW
// ALL and the resets, read on press before the toggle; the dialog's
// buttons; the slots no control reaches.
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "EditorChoosers.h"
#include "FileAnswer.h"
#include "FileNames.h"
#include "QtCLippingWidget.h"
#include "QtTransformEditorDialogue.h"

namespace {

// Members initialise in declaration order: the dialog is built first, the tab pointer is read from
// it, and only then are the four spies attached to that tab. Each test therefore starts with fresh
// widgets and every spy at zero.
class ClippingEditor : public ::testing::Test {
protected:
    QtTransformEditorDialogue dialog{nullptr, "QtTransformEditor"};
    QtCLippingWidget* tab = dialog.cliptab;
    QSignalSpy select{tab, &QtCLippingWidget::cutplane_select_signal};
    QSignalSpy showall{tab, &QtCLippingWidget::cutplane_showall_signal};
    QSignalSpy resetall{tab, &QtCLippingWidget::cutplane_resetall_signal};
    QSignalSpy resetcurrent{tab, &QtCLippingWidget::cutplane_resetcurrent_signal};

    // "1".."6" for the plane buttons that are on.
    std::string planes_on() const
    {
        // Collects the one-based numbers of the checked buttons in button order. With buttons 2
        // and 5 on it gives "25"; with none on it gives "".
        std::string s;
        for (int k = 0; k < 6; ++k)
            if (tab->planeButtons[k]->isChecked())
                s += char('1' + k);
        return s;
    }

    // Turns each recorded select signal into its first argument, in the order sent. That argument
    // is a zero-based plane index, or -1 when no plane is left selected.
    std::vector<int> selections() const
    {
        std::vector<int> v;
        for (const QList<QVariant>& args : select)
            v.push_back(args[0].toInt());
        return v;
    }
};

} // namespace

TEST_F(ClippingEditor, BuiltWithOneTabAndClose)
{
    EXPECT_EQ(dialog.objectName(), "QtTransformEditor");
    EXPECT_EQ(dialog.windowTitle(), "Clipping Editor");
    EXPECT_FALSE(dialog.isModal());
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_EQ(dialog.tabWidget()->count(), 1);
    EXPECT_EQ(dialog.tabWidget()->widget(0), tab);
    EXPECT_EQ(dialog.tabWidget()->tabText(0), "Clipping");
    EXPECT_EQ(tab->objectName(), "cliptab");
    ASSERT_NE(dialog.cancelButton(), nullptr);
    EXPECT_EQ(dialog.cancelButton()->text(), "Close");
    EXPECT_EQ(dialog.applyButton(), nullptr);
    EXPECT_EQ(dialog.defaultButton(), nullptr);
    EXPECT_EQ(dialog.helpButton(), nullptr);

    EXPECT_EQ(tab->resetAllButton->text(), "RESET ALL");
    EXPECT_EQ(tab->resetCurrentButton->text(), "RESET CURRENT");
    EXPECT_EQ(tab->showAllButton->text(), "SHOW ALL");
    EXPECT_FALSE(tab->resetAllButton->isCheckable());
    EXPECT_FALSE(tab->resetCurrentButton->isCheckable());
    EXPECT_TRUE(tab->showAllButton->isCheckable());
    EXPECT_FALSE(tab->showAllButton->isChecked());
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(tab->planeButtons[k]->text(), QString("Cutting Plane %1").arg(k + 1));
        EXPECT_TRUE(tab->planeButtons[k]->isCheckable());
    }
    EXPECT_EQ(planes_on(), "");
    // Exactly the panel's buttons: no invert, load or save control.
    EXPECT_EQ(tab->findChildren<QPushButton*>().size(), 9);
}

// Each row presses plane buttons (1..6) in turn; the selections sent and
// the buttons left on follow.
TEST_F(ClippingEditor, PlaneButtonsSelectAtMostOnePlane)
{
    // presses are one-based button numbers, sent holds the zero-based indices the select signal
    // carries (-1 for none), and on is what planes_on() must return afterwards.
    struct Case {
        const char* name;
        std::vector<int> presses;
        std::vector<int> sent;
        const char* on;
    };
    // For example, "off and on again": the first press of button 1 sends 0 and turns it on, the
    // second sends -1 and turns it off, and the third sends 0 again, leaving "1".
    const Case cases[] = {
        {"one plane", {3}, {2}, "3"},
        {"another plane switches the first off", {3, 5}, {2, 4}, "5"},
        {"the same plane again selects none", {3, 5, 5}, {2, 4, -1}, ""},
        {"every plane in turn", {1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5}, "6"},
        {"off and on again", {1, 1, 1}, {0, -1, 0}, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Calling the reset slot directly switches every plane off, so each row starts from no
        // selection. Clearing the spy afterwards keeps the previous row's selections out of this
        // row's check.
        tab->resetall_button_event();
        select.clear();
        for (int k : c.presses)
            tab->planeButtons[k - 1]->click();
        EXPECT_EQ(selections(), c.sent);
        EXPECT_EQ(planes_on(), c.on);
    }
}

TEST_F(ClippingEditor, ShowAllAndResetsReadTheStateBeforeThePress)
{
    // Each press sends the state the button will take, which is the opposite of its state before
    // the press. Starting unchecked, the three presses send 1, 0, 1 and leave it checked.
    tab->showAllButton->click();
    tab->showAllButton->click();
    tab->showAllButton->click();
    ASSERT_EQ(showall.size(), 3);
    EXPECT_EQ(showall[0][0].toInt(), 1);
    EXPECT_EQ(showall[1][0].toInt(), 0);
    EXPECT_EQ(showall[2][0].toInt(), 1);
    EXPECT_TRUE(tab->showAllButton->isChecked());

    // RESET CURRENT needs a plane button on.
    tab->resetCurrentButton->click();
    // With no plane button checked, the slot returns without sending anything.
    EXPECT_EQ(resetcurrent.size(), 0);
    tab->planeButtons[3]->click();
    tab->resetCurrentButton->click();
    EXPECT_EQ(resetcurrent.size(), 1);
    EXPECT_EQ(planes_on(), "4");   // the plane stays selected

    // RESET ALL switches the planes off before it tells the view; SHOW ALL
    // keeps its state.
    bool planes_off_when_sent = false;
    // Qt calls this lambda directly during the emit, so it sees the plane buttons as they are at
    // the moment the reset is sent.
    QObject::connect(tab, &QtCLippingWidget::cutplane_resetall_signal,
                     [&] { planes_off_when_sent = planes_on().empty(); });
    tab->resetAllButton->click();
    EXPECT_EQ(resetall.size(), 1);
    EXPECT_TRUE(planes_off_when_sent);
    EXPECT_TRUE(tab->showAllButton->isChecked());
    // RESET ALL has left no plane checked, so this press sends nothing and the count stays at 1.
    tab->resetCurrentButton->click();
    EXPECT_EQ(resetcurrent.size(), 1);
    EXPECT_EQ(select.size(), 1);   // resets select nothing themselves
}

// The mouse press alone sends, before the button toggles; the release
// toggles it and sends nothing more.
TEST_F(ClippingEditor, SlotsRunOnThePress)
{
    // The press alone reports plane index 2 while the button is still unchecked. The release then
    // checks it without a second select signal.
    QPushButton* plane3 = tab->planeButtons[2];
    QTest::mousePress(plane3, Qt::LeftButton);
    EXPECT_EQ(selections(), std::vector<int>{2});
    EXPECT_FALSE(plane3->isChecked());
    QTest::mouseRelease(plane3, Qt::LeftButton);
    EXPECT_TRUE(plane3->isChecked());
    EXPECT_EQ(select.size(), 1);

    // SHOW ALL behaves the same way: it sends 1 on the press while still unchecked, and the
    // release adds no second signal.
    QTest::mousePress(tab->showAllButton, Qt::LeftButton);
    ASSERT_EQ(showall.size(), 1);
    EXPECT_EQ(showall[0][0].toInt(), 1);
    EXPECT_FALSE(tab->showAllButton->isChecked());
    QTest::mouseRelease(tab->showAllButton, Qt::LeftButton);
    EXPECT_EQ(showall.size(), 1);

    QTest::mousePress(tab->resetCurrentButton, Qt::LeftButton);
    EXPECT_EQ(resetcurrent.size(), 1);
    QTest::mouseRelease(tab->resetCurrentButton, Qt::LeftButton);
    // RESET ALL has already switched the planes off by the time the press returns, before any
    // release.
    QTest::mousePress(tab->resetAllButton, Qt::LeftButton);
    EXPECT_EQ(resetall.size(), 1);
    EXPECT_EQ(planes_on(), "");
    QTest::mouseRelease(tab->resetAllButton, Qt::LeftButton);
    EXPECT_EQ(resetall.size(), 1);
}

TEST_F(ClippingEditor, DialogSignals)
{
    // The dialog has no Apply, Default or Help button, so its clip, undo and reload slots are only
    // reached by calling them directly, as below.
    QSignalSpy close(&dialog, &QtTransformEditorDialogue::close_signal);
    QSignalSpy clip(&dialog, &QtTransformEditorDialogue::clip_signal);
    QSignalSpy undo(&dialog, &QtTransformEditorDialogue::undo_signal);
    QSignalSpy reload(&dialog, &QtTransformEditorDialogue::reload_signal);
    dialog.show();
    // Close both sends close_signal and hides the dialog.
    dialog.cancelButton()->click();
    EXPECT_EQ(close.size(), 1);
    EXPECT_FALSE(dialog.isVisible());
    dialog.apply_event();
    dialog.undo_event();
    dialog.reload_event();
    EXPECT_EQ(clip.size(), 1);
    EXPECT_EQ(undo.size(), 1);
    EXPECT_EQ(reload.size(), 1);
    // Showing and hiding keep the buttons.
    tab->planeButtons[1]->click();
    // Hiding and showing again must not reset the plane buttons, so button 2 stays checked.
    dialog.show();
    dialog.hide();
    EXPECT_EQ(planes_on(), "2");
}

// The slots that no control reaches still work when called.
TEST_F(ClippingEditor, InvertLoadAndSaveSlots)
{
    // Each call flips the invert state and sends the new value: 1 on the first call, 0 on the
    // second.
    QSignalSpy invert(tab, &QtCLippingWidget::cutplane_invert_signal);
    tab->invert_button_event();
    tab->invert_button_event();
    ASSERT_EQ(invert.size(), 2);
    EXPECT_EQ(invert[0][0].toInt(), 1);
    EXPECT_EQ(invert[1][0].toInt(), 0);

    QSignalSpy load(tab, &QtCLippingWidget::cutplane_load_signal);
    QSignalSpy save(tab, &QtCLippingWidget::cutplane_save_signal);
    // files.answer starts empty, which the load slot treats as a cancelled dialog. The references
    // let later assignments reach the hook installed for this scope.
    FileAnswer files;
    QString& answer = files.answer;
    const FileRequest& asked = files.asked;
    // A cancelled dialog sends no load signal.
    tab->cutplane_load_event();   // cancelled
    EXPECT_EQ(load.size(), 0);
    answer = "data/planes.slc";
    tab->cutplane_load_event();
    EXPECT_EQ(asked.mode, FileMode::Open);
    EXPECT_EQ(asked.start, "data");
    EXPECT_EQ(asked.filter, "*.slc");
    ASSERT_EQ(load.size(), 1);
    EXPECT_EQ(load[0][0].toString(), "data/planes.slc");

    // A name without an extension gets ".slc" added ("cut" becomes "cut.slc", "c" becomes
    // "c.slc"). A name that already has an extension, such as "cut.txt" or "cut.slc", is sent
    // unchanged.
    const std::pair<const char*, const char*> names[] = {
        {"cut", "cut.slc"}, {"cut.slc", "cut.slc"}, {"cut.txt", "cut.txt"}, {"c", "c.slc"}, {"abc", "abc.slc"},
    };
    for (const auto& [typed, sent] : names) {
        answer = typed;
        tab->cutplane_save_event();
        EXPECT_EQ(asked.mode, FileMode::Save);
        // The ASSERT guards takeLast(), which needs a non-empty list. takeLast also removes the
        // entry, so each row reads only its own save.
        ASSERT_FALSE(save.isEmpty());
        EXPECT_EQ(save.takeLast()[0].toString(), sent) << typed;
    }
}
